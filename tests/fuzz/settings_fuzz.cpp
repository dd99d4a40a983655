// Any bytes as a settings file: the reader never fails on them, reads the
// same whatever the sizes of its reads, and agrees with the plain reading
// of the format over the file's lines.
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "run/reading/settings.h"
#include "support/memory_text.h"

namespace henkan {
namespace {

Settings read(const std::string& bytes, std::size_t fill_size, std::vector<std::size_t> pieces) {
  StringSource source(bytes, std::move(pieces));
  TextReader reader(source, fill_size);
  Result<Settings> settings = read_settings(reader);
  FUZZ_CHECK(settings.ok());
  return *settings;
}

bool is_key_line(const std::string& line, std::string_view key) {
  return line.size() == key.size() + 1 && line.back() == '\n' && line.compare(0, key.size(), key) == 0;
}

// A key line takes the next line as its value; that value line is then
// tested against the keys after the one it matched.
Settings read_plainly(const std::string& bytes) {
  Settings settings;
  std::vector<std::string> lines = split_lines(read_as_text(bytes));
  std::size_t next = 0;
  while (next < lines.size()) {
    std::string line = lines[next++];
    for (std::size_t k = 0; k < setting_count; ++k) {
      if (!is_key_line(line, setting_keys[k])) {
        continue;
      }
      if (next == lines.size()) {
        return settings;
      }
      line = lines[next++];
      std::string value = line;
      if (!value.empty() && value.back() == '\n') {
        value.pop_back();
      }
      settings.values[k] = value;
    }
  }
  return settings;
}

}  // namespace
}  // namespace henkan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace henkan;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Settings whole = read(bytes, text_buffer_size, {});
  Settings pieces = read(bytes, 1 + size % 7, {1 + size % 5, 3, 1});
  FUZZ_CHECK(whole.values == pieces.values);
  FUZZ_CHECK(whole.values == read_plainly(bytes).values);
  for (const auto& value : whole.values) {
    FUZZ_CHECK(!value || value->find('\n') == std::string::npos);
  }
  return 0;
}
