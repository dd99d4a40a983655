// The templates' markers: found at character boundaries, all at once and
// leftmost first, values never searched again; compared with a plain
// reading that walks the text a character at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/sjis.h"
#include "convert/markers.h"
#include "support/memory_text.h"
#include "support/random_text.h"

namespace henkan {
namespace {

// ファイル名 and 表 as Shift-JIS; ボ is 83 7B, whose second byte is '{'.
const std::string file_name_sjis = "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC";
const std::string bo = "\x83\x7B";
const std::string hyo = "\x95\x5C";

// The value of {{x}} is itself the text of the first marker, so a filling that searched its own
// output would give NAME. {{x}} and {{xy}} begin alike but neither is a prefix of the other, so at
// one position at most one marker fits and the list's order does not matter.
std::vector<Marker> sjis_markers() {
  return {{"{{" + file_name_sjis + "}}", "NAME"}, {"{{x}}", "{{" + file_name_sjis + "}}"}, {"{{xy}}", "XY"}};
}

std::string filled(std::string_view text, const std::vector<Marker>& markers, Encoding encoding) {
  std::string out;
  fill_markers(text, markers, encoding, out);
  return out;
}

// The plain reading: at each character's start, the first marker there.
std::string filled_plainly(std::string_view text, const std::vector<Marker>& markers, Encoding encoding) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const Marker* found = nullptr;
    for (const Marker& marker : markers) {
      if (text.substr(i).starts_with(marker.text)) {
        found = &marker;
        break;
      }
    }
    if (found) {
      out += found->value;
      // Reading goes on after the marker's text in the template. The value went straight to the
      // output and is not looked at again.
      i += found->text.size();
      continue;
    }
    std::size_t size = 1;
    // A first byte with no fitting byte after it, such as 83 before LF, counts as a single
    // character, so the next byte can still begin a marker. UTF-8 can go byte by byte: each byte
    // of its longer characters is 80 or above, so none looks like the '{' (7B) that begins a
    // marker.
    if (encoding == Encoding::shift_jis && sjis::is_first_byte(static_cast<unsigned char>(text[i])) &&
        sjis::is_second_byte_at(text, i + 1)) {
      size = 2;
    }
    out.append(text.substr(i, size));
    i += size;
  }
  return out;
}

// In 83 7B 7B 78 79 7D 7D a search by bytes would find {{xy}} at the second byte. That 7B belongs
// to ボ, so only one brace is left and the text stays. In {{{xy}}} no marker fits at the first
// brace, which is copied, and the marker is found one place later.
TEST(Markers, AreFoundAtCharacterBoundariesAllAtOnce) {
  const struct {
    const char* name;
    std::string text;
    std::string filled;
  } rows[] = {
      {"a marker in a line", "<t>{{" + file_name_sjis + "}}</t>\n", "<t>NAME</t>\n"},
      {"two side by side", "{{xy}}{{xy}}\n", "XYXY\n"},
      {"a brace before a marker", "{{{xy}}}\n", "{XY}\n"},
      {"inside a character whose second byte is a brace", bo + "{xy}}\n", bo + "{xy}}\n"},
      {"after such a character", bo + "{{xy}}\n", bo + "XY\n"},
      {"after a character ending in the separator byte", hyo + "{{xy}}\n", hyo + "XY\n"},
      {"a value holding a marker stays as it is", "{{x}}\n", "{{" + file_name_sjis + "}}\n"},
      {"split over two lines", "{{x\ny}}\n{{x\r\n}}\n", "{{x\ny}}\n{{x\r\n}}\n"},
      {"other text in braces", "{{z}} {x} {{ x}}\n", "{{z}} {x} {{ x}}\n"},
      {"unended", "{{xy", "{{xy"},
  };
  // The plain reading is held to the same answers, since the random test relies on it as its
  // measure.
  for (const auto& row : rows) {
    EXPECT_EQ(filled(row.text, sjis_markers(), Encoding::shift_jis), row.filled) << row.name;
    EXPECT_EQ(filled_plainly(row.text, sjis_markers(), Encoding::shift_jis), row.filled) << row.name << " (plainly)";
  }
}

TEST(Markers, AgreeWithThePlainReadingOnRandomText) {
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced. The lone 83
  // among the pieces pairs with a brace that follows it and so spoils the marker there.
  std::mt19937 random(20261214);
  const std::vector<std::string> sjis_pieces = {"{", "{{", "}}", "}", "x", "y", "\n", bo, hyo, "\x83",
                                                "{{x}}", "{{xy}}", "{{" + file_name_sjis + "}}", file_name_sjis};
  const std::vector<std::string> utf8_pieces = {"{", "{{", "}}", "x", "y", "\n", "表", "ボ", "{{x}}", "{{xy}}",
                                                "{{ファイル名}}"};
  const std::vector<Marker> utf8_markers = {{"{{ファイル名}}", "名"}, {"{{x}}", "{{xy}}"}, {"{{xy}}", "XY"}};
  for (int i = 0; i < 20000; ++i) {
    std::string sjis_text = random_characters(random, sjis_pieces, 0, 12);
    ASSERT_EQ(filled(sjis_text, sjis_markers(), Encoding::shift_jis),
              filled_plainly(sjis_text, sjis_markers(), Encoding::shift_jis))
        << testing::PrintToString(sjis_text);
    std::string utf8_text = random_characters(random, utf8_pieces, 0, 12);
    ASSERT_EQ(filled(utf8_text, utf8_markers, Encoding::utf8), filled_plainly(utf8_text, utf8_markers, Encoding::utf8))
        << utf8_text;
  }
}

TEST(Markers, AreFilledInAsATemplateIsCopiedInTextMode) {
  // In pieces of 3 bytes, so that a marker comes in two reads.
  StringSource source("a\r\nb {x}\r\nc\rd\n{{xy}}\r\n{{xy}}", {3});
  TextReader reader(source);
  StringSink sink;
  TextWriter writer(sink);
  std::string scratch;
  // The single LF after d comes out as CR LF, while the CR between c and d stays as it is. The
  // last line has no line end and gains none.
  ASSERT_TRUE(copy_filling_markers(reader, writer, sjis_markers(), Encoding::shift_jis, scratch).ok());
  // Text may still be held in the writer until this flush, so the sink is compared only
  // afterwards.
  ASSERT_TRUE(writer.flush().ok());
  EXPECT_EQ(sink.bytes, "a\r\nb {x}\r\nc\rd\r\nXY\r\nXY");
}

}  // namespace
}  // namespace henkan
