// The record an output folder keeps of the generated outputs (its index)
// this program wrote there, and of its pages with the notes they were made
// from: a small hidden file, written whole like every output. In the
// inputs' own folder, where a user's own files live, an existing file is
// replaced by a generated output only where the record names it: a
// hand-made index.html is never written over. A page whose note is gone
// is known by it, and named until it is removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

struct RecordedPage {
  std::string page;  // the page's name in the output folder
  std::string note;  // the name of the input it was made from, in the folder of the inputs
  friend bool operator==(const RecordedPage&, const RecordedPage&) = default;
};

struct OutputRecord {
  std::vector<std::string> generated;  // the generated outputs' names
  std::vector<RecordedPage> pages;
};

// What the record at `sjis_path` lists; nothing where there is no record
// there, or a file that is not one.
OutputRecord read_output_record(const std::string& sjis_path);

// The record's text, CR LF line ends.
std::string output_record_text(const OutputRecord& record);

// Whether `names` holds `name`, as the file system compares names.
bool record_lists(const std::vector<std::string>& names, std::string_view name);

}  // namespace henkan
