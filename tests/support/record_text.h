// What the tests compare of an output folder's record.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace henkan::test {

// A record's lines of what each output was made from hold stamps and
// digests no test can know before the run. Each must name a file beside
// the record, with that file's size; then the lines go, and the rest of
// the record is compared as it stands, but for the identity of the
// folder whose tree it mirrors, which must be two numbers and is
// written "<identity>". `utf8_of` gives a name's UTF-8,
// as the file system spells it, from the record's Shift-JIS.
template <class Utf8Of>
std::string record_without_stamps(const std::filesystem::path& record, const std::string& text, Utf8Of utf8_of) {
  const std::string heading = "outputs/what each was made from:\r\n";
  std::size_t start = text.find(heading);
  if (start == std::string::npos) {
    return text;
  }
  std::size_t end = start + heading.size();
  while (end < text.size()) {
    std::size_t line_end = text.find("\r\n", end);
    std::string line = text.substr(end, line_end - end);
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
      std::size_t slash = line.find('/', from);
      fields.push_back(line.substr(from, slash == std::string::npos ? slash : slash - from));
      if (slash == std::string::npos) {
        break;
      }
      from = slash + 1;
    }
    if (fields.size() != 8) {
      break;  // the pages' line, or the end
    }
    std::error_code error;
    std::string name = utf8_of(fields[0]);
    std::filesystem::path output = record.parent_path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
    std::uintmax_t size = std::filesystem::file_size(output, error);
    EXPECT_FALSE(error) << record << " records " << fields[0] << ", which is not there";
    EXPECT_EQ(std::to_string(size), fields[2]) << record << " records the size of " << fields[0];
    end = line_end + 2;
  }
  std::string rest = text.substr(end);
  const std::string top_heading = "tree top/the folder whose tree this mirrors:\r\n";
  if (rest.starts_with(top_heading)) {
    const std::size_t line_end = rest.find("\r\n", top_heading.size());
    const std::string identity = rest.substr(top_heading.size(), line_end - top_heading.size());
    const std::size_t slash = identity.find('/');
    EXPECT_TRUE(slash != std::string::npos && slash > 0 && slash + 1 < identity.size() &&
                identity.find_first_not_of("0123456789/") == std::string::npos &&
                identity.find('/', slash + 1) == std::string::npos)
        << record << " records the tree's top as " << identity;
    rest = top_heading + "<identity>" + (line_end == std::string::npos ? "" : rest.substr(line_end));
  }
  return text.substr(0, start) + rest;
}


}  // namespace henkan::test
