/*
 * Turns an output folder's record into text and back. Reading loads the file up to a size limit,
 * cuts it into lines, demands the heading as the first one, and then sorts the rest by the section
 * heading last seen. Writing emits the same headings and field order, so a change to one side
 * needs the same change in the other. Two lookups compare names through platform::name_key rather
 * than byte by byte.
 */
#include "run/plan/output_record.h"

#include <algorithm>
#include <charconv>

#include "platform/platform.h"

namespace henkan {

namespace {

template <class Number>
bool parse_number(std::string_view text, Number& value, int base = 10) {
  // The whole text has to be the number: "12x", " 12" and "+12" fail, and so does a value too
  // large for Number, which from_chars reports as an error.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A line of what an output was made from: its name, the digest in
// hexadecimal, the output's size, modification and change times, device
// and file, and the newest source time.
std::optional<MadeFrom> made_from_line(std::string_view line) {
  std::vector<std::string_view> fields;
  // Splitting stops at a ninth field, enough for the count check below to refuse a line with too
  // many, however many slashes it holds.
  for (std::size_t start = 0; fields.size() <= 8;) {
    // A byte search is enough in Shift-JIS text, where '/' is never the second byte of a
    // character.
    const std::size_t slash = line.find('/', start);
    fields.push_back(line.substr(start, slash - start));  // to the end where there is no slash
    if (slash == std::string_view::npos) {
      break;
    }
    start = slash + 1;
  }
  if (fields.size() != 8) {
    return std::nullopt;
  }
  MadeFrom made;
  made.output = std::string(fields[0]);
  bool read = !made.output.empty() && parse_number(fields[1], made.digest, 16) &&
              parse_number(fields[2], made.stamp.size) && parse_number(fields[3], made.stamp.modified) &&
              parse_number(fields[4], made.stamp.changed) && parse_number(fields[5], made.stamp.id.device) &&
              parse_number(fields[6], made.stamp.id.file) && parse_number(fields[7], made.newest_source);
  return read ? std::optional(std::move(made)) : std::nullopt;
}

std::string made_from_text(const MadeFrom& made) {
  // 64 bits take at most 16 hexadecimal digits. to_chars writes no terminator, so the string is
  // built up to `end`: a digest of 255 gives "ff", without leading zeros.
  char digest[17];
  auto end = std::to_chars(digest, digest + 16, made.digest, 16).ptr;
  return made.output + "/" + std::string(digest, end) + "/" + std::to_string(made.stamp.size) + "/" +
         std::to_string(made.stamp.modified) + "/" + std::to_string(made.stamp.changed) + "/" +
         std::to_string(made.stamp.id.device) + "/" + std::to_string(made.stamp.id.file) + "/" +
         std::to_string(made.newest_source);
}

}  // namespace

// Failure to open, read or recognise the file gives an empty record, so a caller that looks for
// its index in `generated` finds none and needs no separate error path.
OutputRecord read_output_record(const std::string& sjis_path) {
  Result<platform::File> file = platform::File::open(sjis_path, platform::File::Mode::read);
  if (!file.ok()) {
    return {};
  }
  std::string text;
  std::size_t got = 0;
  for (;;) {
    if (got == text.size()) {
      if (text.size() > output_record_most) {
        return {};
      }
      // The buffer starts at 64 KiB and doubles, up to one byte over the limit. That spare byte
      // tells a file of exactly the limit, whose next read returns 0, from a longer one, which
      // fills it and is refused on the next pass.
      text.resize(std::min(std::max<std::size_t>(2 * text.size(), 64 * 1024), output_record_most + 1));
    }
    Result<std::size_t> read = file->read(text.data() + got, text.size() - got);
    if (!read.ok()) {
      return {};
    }
    if (*read == 0) {
      break;
    }
    got += *read;
  }
  if (got > output_record_most) {
    return {};
  }
  // Cuts off the unused end of the buffer. The lines below are views into `text`, so it must not
  // change after this.
  text.resize(got);
  Result<platform::FileStamp> own = file->stamp();
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::string_view line = std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
    // Lines ending in LF alone are read as well as CR LF ones.
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  if (lines.empty() || lines.front() != output_record_heading) {
    return {};
  }
  OutputRecord record;
  // Without a stamp the record is still used, with `written` left unset.
  if (own.ok()) {
    record.written = own->modified;
  }
  // Names of generated outputs have no section heading of their own: they are whatever stands
  // between the first line and the first section heading. Sections are accepted in any order.
  enum class Part { generated, made, tree_top, note_folders, folders, pages } part = Part::generated;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.empty()) {
      continue;
    }
    if (line == output_record_made_heading) {
      part = Part::made;
      continue;
    }
    if (line == output_record_tree_top_heading) {
      part = Part::tree_top;
      continue;
    }
    if (line == output_record_note_folders_heading) {
      part = Part::note_folders;
      continue;
    }
    if (line == output_record_folders_heading) {
      part = Part::folders;
      continue;
    }
    if (line == output_record_pages_heading) {
      part = Part::pages;
      continue;
    }
    if (part == Part::generated) {
      record.generated.emplace_back(line);
      continue;
    }
    if (part == Part::made) {
      if (std::optional<MadeFrom> made = made_from_line(line)) {
        record.made.push_back(std::move(*made));
      }
      continue;
    }
    if (part == Part::tree_top) {
      const std::size_t slash = line.find('/');
      platform::FileId top;
      // Both numbers must parse before the identity is set, so a half-read line leaves `tree_top`
      // as it was.
      if (slash != std::string_view::npos && parse_number(line.substr(0, slash), top.device) &&
          parse_number(line.substr(slash + 1), top.file)) {
        record.tree_top = top;
      }
      continue;
    }
    if (part == Part::note_folders) {
      record.note_folders.emplace_back(line);
      continue;
    }
    const std::size_t slash = line.find('/');
    if (part == Part::folders) {
      RecordedFolder folder{std::string(line.substr(0, slash)), 0};
      // "A/12" gives the folder "A" with 12 pages; "/12", "A" and "A/" are passed over.
      if (slash != std::string_view::npos && slash > 0 && parse_number(line.substr(slash + 1), folder.pages)) {
        record.folders.push_back(std::move(folder));
      }
      continue;
    }
    // Both names must be there: "a.html/a.txt" is kept, "a.html/" and "/a.txt" are not.
    if (slash != std::string_view::npos && slash > 0 && slash + 1 < line.size()) {
      record.pages.push_back(RecordedPage{std::string(line.substr(0, slash)), std::string(line.substr(slash + 1))});
    }
  }
  return record;
}

// The generated names must come first, since a reader takes them for the section of any heading
// before them. `written` is not put in the text, as reading takes it from the file's own stamp.
std::string output_record_text(const OutputRecord& record) {
  std::string text(output_record_heading);
  text += "\r\n";
  for (const std::string& name : record.generated) {
    text += name + "\r\n";
  }
  // An empty section leaves out its heading too, and reads back as the same empty list.
  if (!record.made.empty()) {
    text += std::string(output_record_made_heading) + "\r\n";
    for (const MadeFrom& made : record.made) {
      text += made_from_text(made) + "\r\n";
    }
  }
  // After what each was made from: a version that knows neither reads
  // these lines as that section's, and passes them over.
  if (record.tree_top) {
    text += std::string(output_record_tree_top_heading) + "\r\n" + std::to_string(record.tree_top->device) + "/" +
            std::to_string(record.tree_top->file) + "\r\n";
  }
  if (!record.note_folders.empty()) {
    text += std::string(output_record_note_folders_heading) + "\r\n";
    for (const std::string& folder : record.note_folders) {
      text += folder + "\r\n";
    }
  }
  if (!record.folders.empty()) {
    text += std::string(output_record_folders_heading) + "\r\n";
    for (const RecordedFolder& folder : record.folders) {
      text += folder.name + "/" + std::to_string(folder.pages) + "\r\n";
    }
  }
  if (!record.pages.empty()) {
    text += std::string(output_record_pages_heading) + "\r\n";
    for (const RecordedPage& page : record.pages) {
      text += page.page + "/" + page.note + "\r\n";
    }
  }
  return text;
}

std::unordered_map<std::string, MadeFrom> made_from_by_name(const OutputRecord& record) {
  std::unordered_map<std::string, MadeFrom> made;
  for (const MadeFrom& entry : record.made) {
    // Where two entries have the same key, the later one wins. Entries are copied, so the map does
    // not depend on the record's lifetime.
    made.insert_or_assign(platform::name_key(entry.output), entry);
  }
  return made;
}

// Each call makes the key of every listed name until one matches, which suits a single lookup; an
// empty list gives false.
bool record_lists(const std::vector<std::string>& names, std::string_view name) {
  std::string key = platform::name_key(name);
  for (const std::string& listed : names) {
    if (platform::name_key(listed) == key) {
      return true;
    }
  }
  return false;
}

}  // namespace henkan
