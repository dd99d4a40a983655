/*
 * Reads an output folder's record into names and page-note pairs, and turns such a record back
 * into text. Reading gathers the whole file, checks its heading, then sorts the lines by whether
 * the pages heading has come yet. A file that cannot be opened or read, is too big or has another
 * heading gives an empty record, so callers cannot tell these apart.
 */
#include "run/output_record.h"

#include <algorithm>

#include "platform/platform.h"

namespace henkan {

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
      // The buffer doubles from 64 KiB up to one byte past the limit: a file of exactly 16 MiB
      // leaves that byte unfilled and is accepted, a longer one fills it and is refused.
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
  text.resize(got);
  // These views point into `text`, which must stay unchanged until the record has its own copies.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::string_view line = std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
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
  bool in_pages = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.empty()) {
      continue;
    }
    if (line == output_record_pages_heading) {
      in_pages = true;
      continue;
    }
    if (!in_pages) {
      record.generated.emplace_back(line);
      continue;
    }
    const std::size_t slash = line.find('/');
    // Split at the first slash: "a.html/a.txt" gives page "a.html" and note "a.txt", while
    // "/a.txt" and "a.html/" are passed over.
    if (slash != std::string_view::npos && slash > 0 && slash + 1 < line.size()) {
      record.pages.push_back(RecordedPage{std::string(line.substr(0, slash)), std::string(line.substr(slash + 1))});
    }
  }
  return record;
}

std::string output_record_text(const OutputRecord& record) {
  std::string text(output_record_heading);
  text += "\r\n";
  for (const std::string& name : record.generated) {
    text += name + "\r\n";
  }
  if (!record.pages.empty()) {
    text += std::string(output_record_pages_heading) + "\r\n";
    for (const RecordedPage& page : record.pages) {
      text += page.page + "/" + page.note + "\r\n";
    }
  }
  return text;
}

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
