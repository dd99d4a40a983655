// What a page takes from its input beside the body: the title its text
// begins with, the name a link reaches it by, and the index template's
// parts.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "convert/index_template.h"
#include "convert/page_text.h"
#include "text/cp932.h"

namespace henkan {
namespace {

std::string utf8(std::string_view sjis) { return cp932::utf8_from_sjis(sjis); }

// 　 (the ideographic space), 表 (95 5C, ending in the separator byte),
// 見出し, and a half-width ｱ (B1).
const std::string wide_space = "\x81\x40";
const std::string hyo = "\x95\x5C";
const std::string midashi = "\x8C\xA9\x8F\x6F\x82\xB5";
// One byte as Shift-JIS but three as UTF-8, so a limit counted in bytes would show.
const std::string half_a = "\xB1";

std::string repeated(const std::string& character, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += character;
  }
  return text;
}

// The order of steps matters: blank lines are passed over, blanks before the text taken off, the
// line cut to 100 characters, and blanks at the new end taken off. So 98 a's, a space, a tab and b
// make 101 characters; the cut leaves two blanks at the end, and the title is the 98 a's. Twenty
// leading spaces do not count towards the hundred.
TEST(Title, IsTheFirstLineThatIsNotBlankWithoutTheBlanksAroundIt) {
  const struct {
    const char* name;
    std::string text;  // Shift-JIS
    // Says that the text is only the start of a longer one. A lone first byte at its end is then
    // half of a character and is dropped; in a whole text the same byte is kept.
    bool cut;
    std::string title;
  } rows[] = {
      {"the first line", midashi + "\nbody\n", false, midashi},
      {"leading blank lines", "\n \n\t\n" + midashi + "\n", false, midashi},
      {"blanks around it, the ideographic space among them", wide_space + " \t" + midashi + " " + wide_space + "\n",
       false, midashi},
      {"blanks inside it stay", "a " + wide_space + "b\n", false, "a " + wide_space + "b"},
      {"a line of ideographic spaces is blank", wide_space + wide_space + "\nx\n", false, "x"},
      {"a last line without a line end", "\n" + midashi, false, midashi},
      {"an empty text", "", false, ""},
      {"only blank lines", "\n  \n" + wide_space + "\n", false, ""},
      // Old Mac files end their lines so: not the whole text as the title.
      {"a CR alone ends a line", "\r\rx\ry\r", false, "x"},
      {"CR LF ends one line", "\r\nx\r\n", false, "x"},
      {"cut after 100 characters", repeated(hyo, 120) + "\n", false, repeated(hyo, 100)},
      {"100 characters, the last ending in 5C, kept whole", repeated("a", 99) + hyo + "b\n", false,
       repeated("a", 99) + hyo},
      {"characters, not bytes: half-width kana count one each", repeated(half_a, 150), false, repeated(half_a, 100)},
      {"the blanks taken off before counting", repeated(" ", 20) + repeated("a", 100) + "b", false,
       repeated("a", 100)},
      {"cut after a blank, the blank taken off too", repeated("a", 98) + " \tb\n", false, repeated("a", 98)},
      {"a start cut inside a character loses that byte", "\n" + midashi + "\x95", true, midashi},
      {"a whole text ending in a lone first byte keeps it", "\n" + midashi + "\x95", false, midashi + "\x95"},
      {"a search cut in a blank line finds nothing", "\n   ", true, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(title_of(row.text, Encoding::shift_jis, row.cut), row.title) << row.name;
    // The empty row has no last byte, and back() on it is undefined; a UTF-8 run would only repeat
    // the empty text.
    if (row.text.empty()) {
      continue;
    }
    if (row.text.back() != '\x95') {  // a lone first byte has no UTF-8 form; the next test cuts UTF-8
      // The same row must give the same title in both encodings: 表 a hundred times is 200 bytes in
      // the one and 300 in the other.
      EXPECT_EQ(title_of(utf8(row.text), Encoding::utf8, row.cut), utf8(row.title)) << row.name << " (UTF-8)";
    }
  }
}

// A Japanese notice (社内文書) starts with its head: the date, the
// addressee, the sender, then the subject, which is its title.
TEST(Title, SkipsTheHeadOfANotice) {
  // Lines of the head are passed over: a line that is a date and nothing else, and the addressee.
  // After the addressee a blank line within the next three ends the sender's lines, as in 皆様へ,
  // 人事部, 内線123, blank, where the title follows the blank; without one, as after 取引先各位, the next
  // line is the title. A subject line gives what stands after its colon. If nothing is left, the
  // first line serves.
  const struct {
    const char* name;
    std::string text;  // UTF-8, run in both encodings
    std::string title;
  } rows[] = {
      {"a memo: its first line", "会議の議事録\n本文\n", "会議の議事録"},
      {"date, addressee, sender, blank", "2027年1月7日\n社員各位\n総務部\n\n健康診断のお知らせ\n本文\n",
       "健康診断のお知らせ"},
      {"addressee, then date and sender on the right", "社員各位\n　　　　令和9年1月7日\n　　　　総務部長　山田\n\n"
       "　　　　年末年始の休業について\n", "年末年始の休業について"},
      {"no blank line within three after the addressee: the next line", "取引先各位\n新年のご挨拶\n本文\n",
       "新年のご挨拶"},
      {"the sender's lines before a blank within three", "皆様へ\n人事部\n内線123\n\n異動のお知らせ\n",
       "異動のお知らせ"},
      {"full-width digits and a weekday", "２０２７年１月７日（木）\n\n避難訓練\n", "避難訓練"},
      {"era's first year", "令和元年5月1日\n改元について\n", "改元について"},
      {"year and month only", "2027年1月\n月報\n", "月報"},
      {"numeric dates", " 2027/1/7 \n2027-01-07\n2027.1.7\n定例会\n", "定例会"},
      {"weekdays written out", "2027年1月7日 (木曜日)\n2027/01/08（金曜）\n研修\n", "研修"},
      {"a year alone is text", "2027年\n", "2027年"},
      {"mixed separators", "2027/1-7\n", "2027/1-7"},
      {"five digits of year", "20270年1月7日\n本文\n", "20270年1月7日"},
      {"a subject line", "2027年1月7日\n件名：システム停止のお知らせ\n本文\n", "システム停止のお知らせ"},
      {"a subject with an ASCII colon", "件名: 停電\n", "停電"},
      {"a subject line within a subject line", "件名：件名: 再送\n", "再送"},
      {"after the addressee, the next line is read as a title is", "社員各位\n\n件名：停電\n", "停電"},
      {"addressees ending in 御中, 殿 and 様", "株式会社サンプル御中\n\n見積書\n", "見積書"},
      {"a head only: the first line", "2027年1月7日\n", "2027年1月7日"},
      // Not dates: a year alone, a date inside a sentence.
      {"a line starting with a date is text", "2027年1月7日に会議を開きます\n", "2027年1月7日に会議を開きます"},
      {"a title ending in a word like 様子 is no addressee", "工事の様子\n本文\n", "工事の様子"},
      {"様 alone is no addressee", "様\n本文\n", "様"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(title_of(row.text, Encoding::utf8, false), row.title) << row.name;
    // Converted here and back again on the next line: a character replaced on the way would make
    // the Shift-JIS run test another text than the row shows.
    std::string sjis = cp932::sjis_shown(row.text);
    ASSERT_EQ(utf8(sjis), row.text) << row.name << ": the row must have a Shift-JIS form";
    EXPECT_EQ(utf8(title_of(sjis, Encoding::shift_jis, false)), row.title) << row.name << " (Shift-JIS)";
  }
}

TEST(Title, CutInsideAUtf8CharacterLeavesItOut) {
  // Eight bytes: two characters of three bytes, then E3 81, which wants a third. As the text is
  // cut, the title ends after the sixth byte.
  const std::string text = "\xE8\xA6\x8B\xE5\x87\xBA\xE3\x81";  // 見出 and two bytes of し
  EXPECT_EQ(title_of(text, Encoding::utf8, true), "\xE8\xA6\x8B\xE5\x87\xBA");
  // Two literals, because a hex escape takes every hex digit after it, and "\xFFb" would be one
  // escape.
  const std::string broken = "a\xFF" "b";  // a byte that is no character stays, as in the body
  EXPECT_EQ(title_of(broken, Encoding::utf8, false), broken);
}

// A target has to survive two readers: HTML, where & begins an entity (&copy would become a sign)
// and quotes end an attribute, and the URL, where # and ? end the path. A percent sign itself
// becomes %25, or it would be read as the start of an escape. Characters beyond ASCII are written
// byte by byte: 表 is E8 A1 A8, hence %E8%A1%A8.
TEST(LinkTarget, WritesEveryByteOutsideAPathsOwnCharactersAsHex) {
  const struct {
    const char* name;
    std::string page;  // UTF-8
    std::string target;
  } rows[] = {
      {"plain", "a.html", "a.html"},
      {"what a path may hold stays", "a-b_c~d!$()*+,;=@e.html", "a-b_c~d!$()*+,;=@e.html"},
      {"an ampersand", "R&D.html", "R%26D.html"},
      {"an entity's name", "&copy.html", "%26copy.html"},
      {"a fragment", "No#1.html", "No%231.html"},
      {"a percent sign", "100%.html", "100%25.html"},
      {"a space and a tab", "a b\tc.html", "a%20b%09c.html"},
      {"a query, quotes and a scheme's colon", "a?'\"<>:.html", "a%3F%27%22%3C%3E%3A.html"},
      {"a backslash, which browsers take as a slash", "a\\b.html", "a%5Cb.html"},
      {"what no URL may hold", "[]^`{|}.html", "%5B%5D%5E%60%7B%7C%7D.html"},
      {"a kanji as its UTF-8", "\xE8\xA1\xA8.html", "%E8%A1%A8.html"},
      {"a half-width kana as its UTF-8", "\xEF\xBD\xB1.html", "%EF%BD%B1.html"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(link_target(row.page), row.target) << row.name;
  }
}

TEST(IndexTemplate, SplitsAtTheSectionLines) {
  // Kept in Shift-JIS like the rows, and converted with them for the UTF-8 run.
  const std::string open = std::string(section_opening_sjis);
  const std::string close = std::string(section_closing_sjis);
  const std::string open_folders = std::string(folder_section_opening_sjis);
  const std::string close_folders = std::string(folder_section_closing_sjis);
  using Kind = IndexTemplateProblem::Kind;
  constexpr IndexPart T = IndexPart::text;
  constexpr IndexPart P = IndexPart::pages;
  constexpr IndexPart F = IndexPart::folders;
  const struct {
    const char* name;
    std::string text;
    // Text and sections alternate, beginning and ending with text even if it is empty, so one
    // section gives three pieces and two give five. The section lines themselves are in no piece.
    std::vector<IndexPiece> pieces;  // where it splits
    Kind kind;                       // where it does not
    // Counted from 1, and for a section left open it is the opening line: "x" and then the opening
    // gives 2. It is 0 where the template splits and where there is no section, as no one line is
    // to blame.
    std::size_t line;
    IndexPart section = IndexPart::pages;  // the section whose line it is
  } rows[] = {
      {"a section", "<ul>\n" + open + "\n<li>x\n" + close + "\n</ul>\n", {{T, "<ul>\n"}, {P, "<li>x\n"}, {T, "</ul>\n"}},
       {}, 0},
      {"marker lines with blanks, the ideographic space among them",
       "  " + open + "\t\n<li>x\n" + wide_space + close + wide_space + "\n", {{T, ""}, {P, "<li>x\n"}, {T, ""}}, {}, 0},
      {"an empty section at the end without a line end", open + "\n" + close, {{T, ""}, {P, ""}, {T, ""}}, {}, 0},
      {"the folders' section first",
       "<h1>\n" + open_folders + "\n<li>f\n" + close_folders + "\n<hr>\n" + open + "\n<li>p\n" + close + "\n</ul>\n",
       {{T, "<h1>\n"}, {F, "<li>f\n"}, {T, "<hr>\n"}, {P, "<li>p\n"}, {T, "</ul>\n"}}, {}, 0},
      {"the folders' section after the pages'",
       open + "\n<li>p\n" + close + "\n" + open_folders + "\n<li>f\n" + close_folders + "\n",
       {{T, ""}, {P, "<li>p\n"}, {T, ""}, {F, "<li>f\n"}, {T, ""}}, {}, 0},
      {"a marker among other text is no section line", "a " + open + "\n", {}, Kind::no_section, 0},
      {"no section", "<ul>\n</ul>\n", {}, Kind::no_section, 0},
      {"the folders' section alone", open_folders + "\n" + close_folders + "\n", {}, Kind::no_section, 0},
      {"a second opening inside", open + "\n" + open + "\n" + close + "\n", {}, Kind::second_opening, 2},
      {"a second section after the first", open + "\n" + close + "\n" + open + "\n" + close + "\n", {},
       Kind::second_opening, 3},
      {"the folders' section inside the pages'", open + "\n" + open_folders + "\n" + close_folders + "\n" + close + "\n",
       {}, Kind::nested, 2, F},
      {"the pages' section inside the folders'", open_folders + "\n" + open + "\n", {}, Kind::nested, 2},
      {"a second folders' section",
       open_folders + "\n" + close_folders + "\n" + open + "\n" + close + "\n" + open_folders + "\n" + close_folders + "\n",
       {}, Kind::second_opening, 5, F},
      {"a closing line first", "x\n" + close + "\n" + open + "\n", {}, Kind::closing_outside, 2},
      {"the other section's closing line", open + "\n" + close_folders + "\n" + close + "\n", {}, Kind::closing_outside, 2,
       F},
      {"left open", "x\n" + open + "\n<li>\n", {}, Kind::left_open, 2},
      {"the folders' section left open", open + "\n" + close + "\n" + open_folders + "\n", {}, Kind::left_open, 3, F},
  };
  for (const auto& row : rows) {
    for (Encoding encoding : {Encoding::shift_jis, Encoding::utf8}) {
      auto in = [&](const std::string& sjis) { return encoding == Encoding::utf8 ? utf8(sjis) : sjis; };
      const std::string markers[] = {in(open), in(close), in(open_folders), in(close_folders)};
      auto split = split_index_template(in(row.text), encoding, {markers[0], markers[1]}, {markers[2], markers[3]});
      if (const IndexTemplate* parts = std::get_if<IndexTemplate>(&split)) {
        // ASSERT, because the loop below indexes both lists by one count.
        ASSERT_EQ(parts->pieces.size(), row.pieces.size()) << row.name;
        for (std::size_t i = 0; i < row.pieces.size(); ++i) {
          EXPECT_EQ(parts->pieces[i].part, row.pieces[i].part) << row.name << ", piece " << i;
          EXPECT_EQ(parts->pieces[i].text, in(row.pieces[i].text)) << row.name << ", piece " << i;
        }
        EXPECT_EQ(row.line, 0u) << row.name << ": split, where it should not";
      } else {
        const auto& problem = std::get<IndexTemplateProblem>(split);
        EXPECT_EQ(problem.kind, row.kind) << row.name;
        EXPECT_EQ(problem.line, row.line) << row.name;
        // no_section concerns the template as a whole, so the section field is not compared for
        // it.
        if (problem.kind != Kind::no_section) {
          EXPECT_EQ(problem.section, row.section) << row.name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace henkan
