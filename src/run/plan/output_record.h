// The record an output folder keeps of the generated outputs (its index)
// this program wrote there, and of its pages with the notes they were made
// from: a small hidden file, written whole like every output. In the
// inputs' own folder, where a user's own files live, an existing file is
// replaced by a generated output only where the record names it: a
// hand-made index.html is never written over. A page whose note is gone
// is known by it, and named until it is removed. And it records what each
// output was made from, so that a later run knows an output that is up to
// date without making it again (made_from.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace henkan {

// Hidden on POSIX by its dot, on Windows by its attribute.
inline constexpr std::string_view output_record_name = ".henkan-outputs";

// Its first line, by which it is known as the program's own.
inline constexpr std::string_view output_record_heading =
    "henkan: the files it generated in this folder, and may replace";

// A record of more is not the program's. A page's line is its name and its
// note's: 16 MiB holds those of a hundred thousand pages and more. It is
// read as it grows, never more than this.
inline constexpr std::size_t output_record_most = std::size_t{16} << 20;

// Its line before the pages: a '/' is in no file name, so no name can be
// it, and each page's line is its name and its note's, a '/' between.
inline constexpr std::string_view output_record_pages_heading = "pages/the notes they were made from:";

// Its line before what each output was made from, which comes before the
// pages' line, each output's line its name and the values below, '/'
// between them. A record written before these lines were added has none:
// every output is made again and compared, once.
inline constexpr std::string_view output_record_made_heading = "outputs/what each was made from:";

// Its line before the folders its pages' notes are in, where the output
// folder is one of its own (a drive or a share, or a value that climbs
// with ".."), which may hold the pages of several: each a path from the
// output folder, "..\A\", never an absolute one. It comes after what each
// output was made from.
inline constexpr std::string_view output_record_note_folders_heading = "note folders/where the notes are, from here:";

// Its line before the folder whose tree it mirrors, where it is a folder
// of its own that a tree of notes was dropped into: that folder's
// identity, its device and file numbers, a '/' between. So a note of the
// tree dropped alone later finds the folder its pages mirror, whatever the
// tree's folders are called from here. It comes right after what each
// output was made from, whose lines an older version takes it for (and
// passes over: they hold more fields).
inline constexpr std::string_view output_record_tree_top_heading = "tree top/the folder whose tree this mirrors:";

// Its line before the sub-folders its index lists in a tree, which comes
// after what each output was made from: each sub-folder's line is its
// name and the pages at every depth below it, a '/' between.
inline constexpr std::string_view output_record_folders_heading = "sub-folders/the pages at every depth below each:";

// What an output was made from when it was put in place, or found equal
// to the file in place.
struct MadeFrom {
  std::string output;        // its name in the output folder
  std::uint64_t digest = 0;  // of everything it was made from (made_from.h)
  platform::FileStamp stamp = {};  // the output's own, once in place
  // The latest modification time in the stamps of what it was made from
  // (its note, the settings, the templates, the rules): an output is
  // trusted as up to date only where this is older than the record by
  // more than the file system can tell apart.
  std::int64_t newest_source = 0;
  friend bool operator==(const MadeFrom&, const MadeFrom&) = default;
};

struct RecordedPage {
  std::string page;  // the page's name in the output folder
  std::string note;  // the name of the input it was made from, in the folder of the inputs
  friend bool operator==(const RecordedPage&, const RecordedPage&) = default;
};

// A sub-folder an index listed, with the pages it counted below it.
struct RecordedFolder {
  std::string name;
  std::size_t pages = 0;
  friend bool operator==(const RecordedFolder&, const RecordedFolder&) = default;
};

struct OutputRecord {
  std::vector<std::string> generated;  // the generated outputs' names
  std::vector<RecordedPage> pages;
  std::vector<MadeFrom> made = {};
  std::vector<RecordedFolder> folders = {};
  std::vector<std::string> note_folders = {};
  std::optional<platform::FileId> tree_top = std::nullopt;
  // The record's own modification time, where it was read: what it says
  // was made from files older than that by more than the file system's
  // resolution.
  std::optional<std::int64_t> written = std::nullopt;
};

// What the record at `sjis_path` lists; nothing where there is no record
// there, or a file that is not one. A line it cannot read is passed over:
// a damaged record costs only time.
OutputRecord read_output_record(const std::string& sjis_path);

// The record's text, CR LF line ends.
std::string output_record_text(const OutputRecord& record);

// What the record says each output was made from, by the file system's
// key of its name (platform::name_key).
std::unordered_map<std::string, MadeFrom> made_from_by_name(const OutputRecord& record);

// Whether `names` holds `name`, as the file system compares names.
bool record_lists(const std::vector<std::string>& names, std::string_view name);

}  // namespace henkan
