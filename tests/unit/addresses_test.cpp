/*
 * Checks where addresses are found in a line and what link target an address becomes, against
 * tables of expected answers and against a plain reading of the same rules. The tables of lines
 * run through both the finder and the plain reading, so the plain reading is itself checked before
 * the random lines use it as the measure. The finder gives byte offsets; texts_of turns them into
 * text and kind, which a failing test can show. The random tests have fixed seeds, so a failure
 * comes again on the next run.
 */
#include "convert/addresses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/plain_links.h"
#include "support/random_text.h"
#include "text/cp932.h"

namespace henkan {
namespace {

// A row's text (UTF-8 in the source) as the run's encoding has it.
std::string in(Encoding encoding, const std::string& utf8) {
  // Lines and expected texts both pass through here, so the comparison is between bytes of one
  // encoding.
  return encoding == Encoding::utf8 ? utf8 : cp932::sjis_shown(utf8);
}

struct Found {
  std::string text;
  AddressKind kind;
  friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Found;
// without it a failure would show the raw bytes of the struct. PrintToString escapes the bytes
// that cannot be printed.
void PrintTo(const Found& found, std::ostream* out) {
  *out << "{" << testing::PrintToString(found.text) << ", " << static_cast<int>(found.kind) << "}";
}

std::vector<Found> texts_of(const std::string& line, const std::vector<Address>& addresses) {
  std::vector<Found> texts;
  for (const Address& address : addresses) {
    texts.push_back({line.substr(address.start, address.end - address.start), address.kind});
  }
  return texts;
}

constexpr AddressKind web = AddressKind::web;
constexpr AddressKind mail = AddressKind::mail;
constexpr AddressKind share = AddressKind::share;

TEST(Addresses, FindsEachKindWhereItStandsAndWithoutWhatFollowsIt) {
  const struct {
    const char* name;
    std::string line;
    // In the order in which they stand on the line; an empty list means that nothing may be found.
    std::vector<Found> found;
  } rows[] = {
      {"at the line's start", "https://a.jp/x 参照\n", {{"https://a.jp/x", web}}},
      {"at its end", "参照 http://a.jp/x", {{"http://a.jp/x", web}}},
      {"alone on the line, any letter case", "HTTPS://Example.JP/\r\n", {{"HTTPS://Example.JP/", web}}},
      {"two on a line", "http://a.jp と ftp://b.jp/c", {{"http://a.jp", web}, {"ftp://b.jp/c", web}}},
      {"before 。", "https://a.jp/b。", {{"https://a.jp/b", web}}},
      {"in （） before 。", "（詳細は https://example.jp/a.html）。", {{"https://example.jp/a.html", web}}},
      {"in 「」", "「https://a.jp/x」", {{"https://a.jp/x", web}}},
      {"before a full stop", "See http://a.jp/x.", {{"http://a.jp/x", web}}},
      {"in brackets", "(see http://a.jp/x)", {{"http://a.jp/x", web}}},
      {"before ).", "(see http://a.jp/x).", {{"http://a.jp/x", web}}},
      {"holding its own brackets", "(https://a.jp/x_(y))", {{"https://a.jp/x_(y)", web}}},
      {"a ] that closes none", "[http://a.jp/[1]]", {{"http://a.jp/[1]", web}}},
      {"&, ' and % in a query", "https://a.jp/?a=1&b='2'%20", {{"https://a.jp/?a=1&b='2'%20", web}}},
      {"after a letter: none", "xhttp://a.jp", {}},
      {"a scheme alone: none", "http:// と http://.", {}},
      {"after a digit none, after a character whose second byte is a letter one", "1http://a.jp ドhttp://b.jp",
       {{"http://b.jp", web}}},
      {"a mail address beside Japanese text", "連絡はsoumu@example.co.jpまで", {{"soumu@example.co.jp", mail}}},
      {"the local part's signs, before a full stop", "x.y+z@a-b.example.jp.", {{"x.y+z@a-b.example.jp", mail}}},
      {"a mail address inside a web address is part of it", "https://a.jp/u@b.jp", {{"https://a.jp/u@b.jp", web}}},
      {"after a web address that ends before it", "http://a.jp/x{y@b.jp",
       {{"http://a.jp/x", web}, {"y@b.jp", mail}}},
      {"a domain without a dot, or only at its edge: none", "a@b a@.jp a@b. a@-b.jp", {}},
      {"the second of two '@'", "a@b@c.jp", {{"b@c.jp", mail}}},
      {"アドレス before '@': no local part", "アドレス@example.jp", {}},
      {"a share path takes Japanese names along", "\\\\srv\\共有\\資料にあります",
       {{"\\\\srv\\共有\\資料にあります", share}}},
      {"a share path in 「」", "「\\\\srv\\共有\\資料」を見て", {{"\\\\srv\\共有\\資料", share}}},
      {"a share path to a blank, before a full stop", "\\\\srv\\a b \\\\srv\\c.",
       {{"\\\\srv\\a", share}, {"\\\\srv\\c", share}}},
      {"a share path through ソ and 表", "\\\\srv\\ソフト\\表.txt、", {{"\\\\srv\\ソフト\\表.txt", share}}},
      {"a share path to the ideographic space and the half-width ｣", "\\\\srv\\a　\\\\srv\\b｣",
       {{"\\\\srv\\a", share}, {"\\\\srv\\b", share}}},
      {"a share path without a share, or without a server: none", "\\\\srv\\ \\\\srv \\\\\\", {}},
      {"three backslashes: the path from the second", "\\\\\\srv\\a", {{"\\\\srv\\a", share}}},
      {"one backslash after 表: none", "表\\srv\\a", {}},
      {"a server's name that is no host's: the escapes of C and roff are none",
       "\\\\r\\\\n \\\\376\\\\117 \\\\$*\\& \\\\k:\\h \\\\x\\a", {}},
      {"a server's address, or a Japanese name",
       "\\\\192.168.0.1\\共有 \\\\サーバー\\共有 \\\\srv-2_a\\b",
       {{"\\\\192.168.0.1\\共有", share}, {"\\\\サーバー\\共有", share}, {"\\\\srv-2_a\\b", share}}},
  };
  // Some rows are harder in one encoding: ド ends in 68 in Shift-JIS, the letter h, and must not
  // count as a letter standing before the scheme that follows it.
  for (Encoding encoding : {Encoding::shift_jis, Encoding::utf8}) {
    for (const auto& row : rows) {
      const std::string line = in(encoding, row.line);
      std::vector<Found> expected;
      for (const Found& found : row.found) {
        expected.push_back({in(encoding, found.text), found.kind});
      }
      std::vector<Address> found;
      find_addresses(line, encoding, found);
      EXPECT_EQ(texts_of(line, found), expected) << row.name << (encoding == Encoding::utf8 ? " (UTF-8)" : "");
      // The plain reading must give the table's answer too; otherwise its agreement with the
      // finder on random lines would prove little.
      EXPECT_EQ(texts_of(line, plain::addresses_of(line, encoding)), expected)
          << row.name << ", plainly" << (encoding == Encoding::utf8 ? " (UTF-8)" : "");
    }
  }
}

// The rows are raw Shift-JIS bytes and so are not run as UTF-8. In 61 83 40 61 the 40 belongs to
// the character 83 40, so there is no '@' at all. In 95 5C 5C 5C the first 5C belongs to 95, which
// leaves two backslashes to start a share path; with one 5C fewer only one is left, and nothing is
// found.
TEST(Addresses, TakesOnlyTheWholeCharactersOfShiftJisText) {
  // ス is 83 58 ('X'), ァ 83 40 ('@'), ソ 83 5C, 表 95 5C: the bytes of an
  // address that are second bytes.
  const struct {
    const char* name;
    // Some literals below are split because an \x escape takes in each hex digit that follows:
    // "\x58a" would be one number, not the byte 58 and the letter a.
    std::string line;
    std::vector<Found> found;
  } rows[] = {
      {"a second byte 'X' before '@'", "\x83\x58@a.jp", {}},
      {"a second byte '@'", "a\x83@a.jp", {}},
      {"a second byte 5C before one 5C", "\x95\\\\srv\\a", {}},
      {"a second byte 5C before two", "\x95\\\\\\srv\\a", {{"\\\\srv\\a", share}}},
      {"a share path ending in a character whose second byte is a letter", "\\\\srv\\\x83\x58 x",
       {{"\\\\srv\\\x83\x58", share}}},
      {"a share path takes '@' along", "\\\\srv\\\x83\x58" "a@b.jp",
       {{"\\\\srv\\\x83\x58" "a@b.jp", share}}},
      {"a lone first byte ends a share path", "\\\\srv\\a\x83", {{"\\\\srv\\a", share}}},
      {"a ']' that is a second byte stays", "\\\\srv\\\x83]", {{"\\\\srv\\\x83]", share}}},
  };
  for (const auto& row : rows) {
    std::vector<Address> found;
    find_addresses(row.line, Encoding::shift_jis, found);
    EXPECT_EQ(texts_of(row.line, found), row.found) << row.name;
    EXPECT_EQ(texts_of(row.line, plain::addresses_of(row.line, Encoding::shift_jis)), row.found)
        << row.name << ", plainly";
  }
}

// The limit counts the scheme and includes the longest length itself. The first address is 7 bytes
// over it and is passed by, yet the search goes on and finds the short one after it; cutting 7
// bytes from the path gives exactly longest_address bytes, which is still a link.
TEST(Addresses, LeavesAnAddressLongerThanALinkAsText) {
  const std::string path(longest_address, 'a');
  const std::string line = "http://" + path + " http://b.jp";
  std::vector<Address> found;
  find_addresses(line, Encoding::shift_jis, found);
  EXPECT_EQ(texts_of(line, found), (std::vector<Found>{{"http://b.jp", web}}));
  const std::string fits = "http://" + path.substr(7);
  // Emptied so that the next comparison concerns this line alone, whether or not find_addresses
  // keeps what the vector held.
  found.clear();
  find_addresses(fits, Encoding::shift_jis, found);
  EXPECT_EQ(texts_of(fits, found), (std::vector<Found>{{fits, web}}));
}

// Lines made of the pieces addresses are made of, and of those that end
// them or hide them inside characters.
TEST(Addresses, FindsWhatThePlainReadingFinds) {
  // Pieces also join into characters across their seams: "\x83" before "@" makes ァ in Shift-JIS
  // and hides the '@', and "\xE3\x80" before "\x80" makes the ideographic space in UTF-8.
  const std::vector<std::string> pieces = {
      "http://", "HTTPS://", "ftp:", "//", "@", "\\", "\\\\", "a", "Z", "0", ".", "-", "_", "(", ")", "[", "]",
      "{", "'", "&", "%", ":", " ", "?", "!", "\x83\x58", "\x83\x40", "\x83\x5C", "\x81\x75", "\x81\x42", "\x83",
      "\xB1", "\xA3", "\xE3\x80\x8D", "\xE3\x81\x82", "\xE3\x80", "\x80", "x.jp", "\r", "\n"};
  std::mt19937 random(20270104);
  for (Encoding encoding : {Encoding::shift_jis, Encoding::utf8}) {
    for (int round = 0; round < 20000; ++round) {
      const std::string line = random_characters(random, pieces, 0, 24);
      std::vector<Address> found;
      find_addresses(line, encoding, found);
      ASSERT_EQ(texts_of(line, found), texts_of(line, plain::addresses_of(line, encoding)))
          << testing::PrintToString(line) << (encoding == Encoding::utf8 ? " (UTF-8)" : "");
    }
  }
}

// Every way the processor here has, against the plain reading; the texts
// run over several loops of 64 places, so each way's own loop is taken.
TEST(AddressSigns, FindsTheFirstSignWhereverItStands) {
  for (SignWay way : {SignWay::fastest, SignWay::avx2, SignWay::sixteen}) {
    if (!sign_way_available(way)) {
      // A way the processor lacks is skipped with a notice and does not fail the test, so a
      // passing run says nothing about a way named in such a notice.
      std::printf("NOTICE: this processor has no such way to look for signs (%d)\n", static_cast<int>(way));
      continue;
    }
    SCOPED_TRACE(static_cast<int>(way));
    // Seeded anew for each way, so that they all search the same texts.
    std::mt19937 random(20270105);
    for (int round = 0; round < 3000; ++round) {
      const std::string text = random_text(random, "://@\xC0\\\\ab\n", 0, round % 10 == 0 ? 400 : 80);
      // Starting from each offset, the end included, also starts the search inside a sign, as on
      // the first slash of "://", and where nothing is left to search.
      for (std::size_t from = 0; from <= text.size(); ++from) {
        ASSERT_EQ(next_address_sign(text, from, way), next_address_sign_plainly(text, from))
            << testing::PrintToString(text) << " from " << from;
      }
    }
    // The 100 letters fill 0 to 99 and x stands at 100, so the colon is at 101. The next lines
    // hold near misses far into the text, a colon with one slash and an '@' after a blank, and
    // then an '@' at 131 whose letter follows 130 high bytes.
    EXPECT_EQ(next_address_sign(std::string(100, 'a') + "x://", 0, way), 101u);
    EXPECT_EQ(next_address_sign(std::string(100, 'a') + ":/", 0, way), std::string_view::npos);
    EXPECT_EQ(next_address_sign(std::string(199, ' ') + "@", 0, way), std::string_view::npos);
    EXPECT_EQ(next_address_sign(std::string(130, '\xC0') + "a@", 0, way), 131u);
  }
}

// The target goes between quotes in an attribute, so & is written &amp; and a single quote %27. In
// a mail address '?' and '#' become %3F and %23, which keeps them part of the address; in a web
// address they stay as they are.
TEST(AddressTarget, PointsWhereTheAddressPointsAndCannotEndTheAttribute) {
  const struct {
    const char* name;
    std::string address;
    AddressKind kind;
    std::string target;
  } rows[] = {
      {"a web address as it stands, & as &amp;", "https://a.jp/?a=1&b=%20#x", web, "https://a.jp/?a=1&amp;b=%20#x"},
      {"a quote", "http://a.jp/it's", web, "http://a.jp/it%27s"},
      {"a mail address", "soumu@example.co.jp", mail, "mailto:soumu@example.co.jp"},
      {"a mail address's signs", "a%b#c?d&e'f{g}@x.jp", mail, "mailto:a%25b%23c%3Fd&amp;e%27f%7Bg%7D@x.jp"},
      {"a share path", "\\\\srv\\docs\\a b&c#1%.txt", share, "file://srv/docs/a%20b&amp;c%231%25.txt"},
      {"a share path's Japanese names as UTF-8", "\\\\srv\\共有\\表", share,
       "file://srv/%E5%85%B1%E6%9C%89/%E8%A1%A8"},
  };
  // The expected target is ASCII and the same in both encodings: 共 becomes %E5%85%B1, its UTF-8
  // bytes, also when the line is Shift-JIS.
  for (Encoding encoding : {Encoding::shift_jis, Encoding::utf8}) {
    for (const auto& row : rows) {
      // Text already in the target must remain, since append_address_target adds to what is there.
      std::string target = "kept ";
      append_address_target(in(encoding, row.address), row.kind, encoding, target);
      EXPECT_EQ(target, "kept " + row.target) << row.name << (encoding == Encoding::utf8 ? " (UTF-8)" : "");
    }
  }
}

}  // namespace
}  // namespace henkan
