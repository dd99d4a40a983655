// Inputs made to hurt: huge lines, huge rule sets, junk settings, names
// full of the separator's byte. Each gives the right output or one clear
// message.
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

using namespace std::string_literals;

// Whether the file at `path` holds `size` bytes equal to `fill` from
// `offset` on, read in pieces so that the test holds little of it.
bool holds_only(const std::string& path, std::size_t offset, std::size_t size, char fill) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  std::vector<char> piece(1 << 20);
  while (size > 0) {
    std::size_t n = std::min(size, piece.size());
    if (!file.read(piece.data(), static_cast<std::streamsize>(n))) {
      return false;
    }
    if (std::any_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n), [&](char c) { return c != fill; })) {
      return false;
    }
    size -= n;
  }
  return true;
}

TEST_F(Run, ConvertsAnInputOf200MBWithoutALineEndInAboutItsSizeOfMemory) {
  constexpr std::size_t size = 200'000'000;
  write_filled("data/line.txt", size, 'a');

  RunResult result = run({"data/line.txt"});

  expect_success(result);
  const std::string head = dos("<html>\n<body>\n");
  const std::string tail = dos("\n\n</body>\n</html>\n");
  const std::string output = root_ + "/data/out/line.html";
  ASSERT_EQ(std::filesystem::file_size(output), head.size() + size + tail.size());
  std::string start(head.size(), '\0');
  std::string end(tail.size(), '\0');
  std::ifstream file(output, std::ios::binary);
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  file.seekg(static_cast<std::streamoff>(head.size() + size));
  file.read(end.data(), static_cast<std::streamsize>(end.size()));
  EXPECT_EQ(start, head);
  EXPECT_EQ(end, tail);
  EXPECT_TRUE(holds_only(output, head.size(), size, 'a'));
#ifndef HENKAN_SANITIZED
  if (!under_wine()) {
    // The line whole in memory, and not much more.
    EXPECT_LT(result.peak_kib, static_cast<long>(size / 1024 * 3 / 2)) << "peak KiB";
  }
#endif
}

TEST_F(Run, AppliesTenThousandRules) {
  std::vector<std::pair<std::string, std::string>> rules;
  for (int i = 0; i < 10000; ++i) {
    std::string number = std::to_string(100000 + i).substr(1);
    rules.emplace_back("w" + number, "W" + number);
  }
  write("prog/設定/rules.txt", rules_file(rules));
  std::string text;
  std::string expected;
  for (int i = 0; i < 10000; i += 7) {
    text += rules[static_cast<std::size_t>(i)].first + " w" + std::to_string(i) + "x\n";
    expected += rules[static_cast<std::size_t>(i)].second + " w" + std::to_string(i) + "x\n";
  }
  write("data/words.txt", dos(text));

  RunResult result = run({"data/words.txt"});

  expect_success(result);
  EXPECT_EQ(read("data/out/words.html"), dos("<html>\n<body>\n" + expected + "\n</body>\n</html>\n"));
}

TEST_F(Run, ConvertsALineOf10MBWithTheNewlineRule) {
  std::string line;
  for (int i = 0; i < 1'000'000; ++i) {
    line += "a<b&c>d\x83\x5C";  // ソ ends in the separator's byte
  }
  write("data/long.txt", line + "\r\nshort\r\n");

  RunResult result = run({"data/long.txt"});

  expect_success(result);
  std::string body;
  for (int i = 0; i < 1'000'000; ++i) {
    body += "a&lt;b&amp;c&gt;d\x83\x5C";
  }
  EXPECT_TRUE(same_bytes(read("data/out/long.html"),
                         dos("<html>\n<body>\n") + body + "<br>\r\nshort<br>\r\n" + dos("\n</body>\n</html>\n")));
}

TEST_F(Run, FindsNoSettingsInAMegabyteOfJunk) {
  std::string junk;
  std::uint32_t state = 12345;
  while (junk.size() < 1'000'000) {
    state = state * 1103515245 + 12345;
    char c = static_cast<char>(state >> 16);
    junk += c == '\x1A' ? '\n' : c;  // 0x1A would end the file early
  }
  write("data/a.txt", dos("a\n"));
  write("prog/設定/基本設定.ini", junk);

  RunResult result = run({"data/a.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "henkan: the settings file " + shown("prog/設定/基本設定.ini") + " has no line \"" + settings_keys[0] + "\"; write the key exactly as shown\n");
  EXPECT_EQ(list("data"), std::vector<std::string>{"a.txt"});

  // The keys after the junk are found.
  write("prog/設定/基本設定.ini", junk + "\r\n" + sjis("@拡張子(無変換の場合は｢NOCHANGE｣)\r\nhtml\r\n@ヘッターパス\r\n"
                                                     "設定\\head.txt\r\n@フッターパス\r\n設定\\foot.txt\r\n@変換パス\r\n"
                                                     "設定\\rules.txt\r\n@出力フォルダ\r\nout\\\r\n"));
  result = run({"data/a.txt"});
  expect_success(result);
  EXPECT_EQ(read("data/out/a.html"), page("a<br>\n"));
}

// Every Shift-JIS character whose second byte is 0x5C, the separator's
// byte, in names of inputs converted in one run.
TEST_F(Run, ConvertsInputsNamedWithEveryCharacterEndingInTheSeparatorByte) {
  std::vector<std::string> inputs;
  std::vector<std::string> names;
  for (int first = 0x81; first <= 0xFC; ++first) {
    if (first > 0x9F && first < 0xE0) {
      continue;
    }
    std::string character = {static_cast<char>(first), '\x5C'};
    std::optional<std::string> name = utf8_if_valid(character);
    if (!name || sjis(*name) != character) {
      continue;  // not a character of the code page, or one of two codes for it
    }
    write("data/" + *name + ".txt", dos(*name + "\n"));
    inputs.push_back("data/" + *name + ".txt");
    names.push_back(*name);
  }
  ASSERT_GE(names.size(), 40u);

  RunResult result = run(inputs);

  expect_success(result);
  for (const std::string& name : names) {
    EXPECT_EQ(read("data/out/" + name + ".html"), page(name + "<br>\n")) << name;
  }
  EXPECT_EQ(list("data/out").size(), names.size());
}

}  // namespace
}  // namespace henkan::e2e
