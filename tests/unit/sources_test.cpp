// Each kind of file a run reads, read as the table of kinds says: in its
// encoding, its UTF-8 byte order mark dropped or kept.
#include "run/sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_folder.h"

namespace henkan {
namespace {

const std::string mark = "\xEF\xBB\xBF";
const std::string a_utf8 = "\xE3\x81\x82";  // あ
const std::string a_sjis = "\x82\xA0";

struct KindCase {
  const char* name;
  SourceKind kind;
  Encoding run_encoding;
  std::string file;
  std::string text;  // what the reader gives
  ErrorKind verdict;  // ErrorKind::other for none
};

TEST(SourceKinds, ReadEachKindInItsEncodingWithOrWithoutItsMark) {
  const KindCase cases[] = {
      {"header keeps its mark in a UTF-8 run", SourceKind::header_template, Encoding::utf8, mark + a_utf8,
       mark + a_utf8, ErrorKind::other},
      {"footer drops its mark in a UTF-8 run", SourceKind::footer_template, Encoding::utf8, mark + a_utf8, a_utf8,
       ErrorKind::other},
      {"rules drop their mark in a UTF-8 run", SourceKind::rules, Encoding::utf8, mark + a_utf8, a_utf8,
       ErrorKind::other},
      {"input drops its mark in a UTF-8 run", SourceKind::input, Encoding::utf8, mark + a_utf8, a_utf8,
       ErrorKind::other},
      {"input keeps a mark in a Shift-JIS run and is UTF-8", SourceKind::input, Encoding::shift_jis, mark + "x",
       mark + "x", ErrorKind::utf8_text},
      {"settings stay Shift-JIS in a UTF-8 run", SourceKind::settings, Encoding::utf8, a_utf8, a_utf8,
       ErrorKind::utf8_text},
      {"settings in Shift-JIS in a UTF-8 run", SourceKind::settings, Encoding::utf8, a_sjis, a_sjis,
       ErrorKind::other},
      {"template in Shift-JIS in a UTF-8 run", SourceKind::header_template, Encoding::utf8, a_sjis, a_sjis,
       ErrorKind::shift_jis_text},
      {"rules in UTF-16 in a Shift-JIS run", SourceKind::rules, Encoding::shift_jis, "\xFF\xFEx", "\xFF\xFEx",
       ErrorKind::utf16_text},
  };
  const std::filesystem::path folder = fresh_test_folder();
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = folder / "file.txt";
    std::ofstream(file, std::ios::binary) << c.file;

    SourceText source(c.kind, c.run_encoding, true);
    ASSERT_TRUE(source.open(file.string()).ok());
    std::string text;
    std::string_view line;
    while (*source.reader().next_line(line)) {
      text += line;
    }
    Status verdict = source.encoding_verdict();

    EXPECT_EQ(text, c.text);
    EXPECT_EQ(verdict.ok() ? ErrorKind::other : verdict.error().kind, c.verdict);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace henkan
