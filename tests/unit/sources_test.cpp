// Each kind of file a run reads, read as the table of kinds says: in its
// encoding, its UTF-8 byte order mark dropped or kept.
#include "run/reading/sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_folder.h"

namespace henkan {
namespace {

// The same character in both encodings, so that a row can tell a converted file from one read as
// it is.
const std::string mark = "\xEF\xBB\xBF";
const std::string a_utf8 = "\xE3\x81\x82";  // あ
const std::string a_sjis = "\x82\xA0";

struct KindCase {
  const char* name;
  SourceKind kind;
  // The encoding of the run, not of the file. The settings rows show that it does not apply to
  // that kind: UTF-8 settings come out as Shift-JIS even in a UTF-8 run.
  Encoding run_encoding;
  std::string file;
  std::string text;  // what the reader gives, or the error's kind as "problem"
};

TEST(SourceKinds, ReadEachKindAsItsEncodingFromWhateverItIsSavedIn) {
  // The little-endian mark FF FE, then U+3042 with its low byte first.
  const std::string utf16_a = std::string("\xFF\xFE\x42\x30", 4);
  const KindCase cases[] = {
      {"header keeps its mark in a UTF-8 run", SourceKind::header_template, Encoding::utf8, mark + a_utf8,
       mark + a_utf8},
      {"footer drops its mark in a UTF-8 run", SourceKind::footer_template, Encoding::utf8, mark + a_utf8, a_utf8},
      {"rules drop their mark in a UTF-8 run", SourceKind::rules, Encoding::utf8, mark + a_utf8, a_utf8},
      {"input drops its mark in a UTF-8 run", SourceKind::input, Encoding::utf8, mark + a_utf8, a_utf8},
      {"input saved as UTF-8 converted into a Shift-JIS run, mark and all", SourceKind::input, Encoding::shift_jis,
       mark + a_utf8, a_sjis},
      {"settings saved as UTF-8 read as Shift-JIS in a UTF-8 run", SourceKind::settings, Encoding::utf8, a_utf8,
       a_sjis},
      {"settings saved as Shift-JIS as they are in a UTF-8 run", SourceKind::settings, Encoding::utf8, a_sjis, a_sjis},
      {"template saved as Shift-JIS converted into a UTF-8 run", SourceKind::header_template, Encoding::utf8, a_sjis,
       a_utf8},
      {"header saved as UTF-16 gets no mark in a UTF-8 run", SourceKind::header_template, Encoding::utf8, utf16_a,
       a_utf8},
      {"rules saved as UTF-16 read in a Shift-JIS run", SourceKind::rules, Encoding::shift_jis, utf16_a, a_sjis},
      {"a few broken bytes read as they are", SourceKind::input, Encoding::shift_jis, "ab\x82", "ab\x82"},
      {"an input with a character Shift-JIS lacks", SourceKind::input, Encoding::shift_jis,
       a_utf8 + "\xF0\x9F\x98\x80", "problem"},
  };
  const std::filesystem::path folder = fresh_test_folder();
  // One buffer serves every row in turn, so bytes left by an earlier file must not show up in a
  // later one.
  ByteBuffer buffer;
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = folder / "file.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened below. Opening it also empties what the previous row wrote.
    std::ofstream(file, std::ios::binary) << c.file;

    SourceText source(c.kind, c.run_encoding);
    // Opening must succeed even in the row that expects "problem": that character is only reported
    // while lines are read.
    ASSERT_TRUE(source.open_and_start(file.string(), buffer).ok());
    std::string text;
    std::string_view line;
    // On an error the comma expression replaces whatever was read with "problem" and yields false,
    // which ends the loop just as the end of the file does.
    for (Result<bool> more = source.reader().next_line(line); more.ok() ? *more : (text = "problem", false);
         more = source.reader().next_line(line)) {
      text += line;
    }

    EXPECT_EQ(text, c.text);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace henkan
