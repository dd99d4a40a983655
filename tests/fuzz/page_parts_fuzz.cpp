// Any bytes as the parts of a page beside its body, in either encoding: the
// title taken from a text's start, the name a link points to, the index
// template split at its section, the markers filled in, and the check of
// what a text is saved in. Each never fails on them and keeps its promise:
// a title is one line of the text and its own title; a link target holds
// nothing that ends or redirects a link and decodes to the name; the parts
// of an index template are lines of it; text without markers is copied as
// it is; the encoding check gives one verdict however the text is cut and
// whichever way it reads it.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "check.h"
#include "convert/index_template.h"
#include "convert/markers.h"
#include "convert/page_text.h"
#include "text/cp932.h"
#include "text/encoding_check.h"

namespace henkan {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

void check_title(const std::string& text, Encoding encoding, bool cut) {
  std::string title = title_of(text, encoding, cut);
  FUZZ_CHECK(title.find('\n') == std::string::npos);
  FUZZ_CHECK(title.size() <= title_characters * 4);
  FUZZ_CHECK(text.find(title) != std::string::npos);
  FUZZ_CHECK(title_of(title, encoding, false) == title);
}

void check_link_target(const std::string& name) {
  std::string target = link_target(name);
  std::string decoded;
  for (std::size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    // What would end the attribute, start a fragment or a query, or name
    // a scheme, and anything outside printable ASCII.
    FUZZ_CHECK(std::string_view("#?&'\"<>: \\").find(c) == std::string_view::npos);
    FUZZ_CHECK(c > 0x20 && c < 0x7F);
    if (c != '%') {
      decoded += c;
      continue;
    }
    FUZZ_CHECK(i + 2 < target.size() && hex_digit(target[i + 1]) >= 0 && hex_digit(target[i + 2]) >= 0);
    decoded += static_cast<char>(hex_digit(target[i + 1]) * 16 + hex_digit(target[i + 2]));
    i += 2;
  }
  FUZZ_CHECK(decoded == name);
}

void check_index_template(const std::string& text, Encoding encoding) {
  // The markers as the encoding spells them: {{各ページ}} in UTF-8 too.
  auto spelled = [&](std::string_view sjis) {
    return encoding == Encoding::utf8 ? cp932::utf8_from_sjis(sjis) : std::string(sjis);
  };
  const std::string markers[] = {spelled(section_opening_sjis), spelled(section_closing_sjis),
                                 spelled(folder_section_opening_sjis), spelled(folder_section_closing_sjis)};
  auto split = split_index_template(text, encoding, {markers[0], markers[1]}, {markers[2], markers[3]});
  if (const auto* parts = std::get_if<IndexTemplate>(&split)) {
    std::size_t total = 0;
    std::size_t pages = 0;
    std::size_t folders = 0;
    for (const IndexPiece& piece : parts->pieces) {
      total += piece.text.size();
      pages += piece.part == IndexPart::pages ? 1 : 0;
      folders += piece.part == IndexPart::folders ? 1 : 0;
      FUZZ_CHECK(text.find(piece.text) != std::string::npos);
      FUZZ_CHECK(piece.text.empty() || piece.text.back() == '\n' || &piece == &parts->pieces.back());
    }
    FUZZ_CHECK(total <= text.size());
    FUZZ_CHECK(pages == 1 && folders <= 1);
    FUZZ_CHECK(parts->pieces.front().part == IndexPart::text && parts->pieces.back().part == IndexPart::text);
    FUZZ_CHECK(text.starts_with(parts->pieces.front().text));
  } else {
    const auto& problem = std::get<IndexTemplateProblem>(split);
    FUZZ_CHECK(problem.kind == IndexTemplateProblem::Kind::no_section ? problem.line == 0 : problem.line >= 1);
  }
}

void check_markers(const std::string& text, Encoding encoding) {
  std::string copied;
  fill_markers(text, {}, encoding, copied);
  FUZZ_CHECK(copied == text);
  // Values that hold markers' texts are never searched again: every
  // marker emptied leaves no more than the text.
  const std::vector<Marker> markers = {{"{{a}}", "{{b}}"}, {"{{b}}", ""}, {"{{", "{{a}}"}};
  std::string filled;
  fill_markers(text, markers, encoding, filled);
  if (text.find("{{") == std::string::npos) {
    FUZZ_CHECK(filled == text);
  }
  std::string emptied;
  fill_markers(text, {{{"{{a}}", ""}, {"{{b}}", ""}}}, encoding, emptied);
  FUZZ_CHECK(emptied.size() <= text.size());
}

void check_encoding_verdict(const std::string& text, Encoding expected, std::size_t cut_every) {
  EncodingCheck whole(expected);
  whole.add(text);
  EncodingCheck plain(expected, false);
  EncodingCheck pieces(expected);
  for (std::size_t at = 0; at < text.size(); at += cut_every) {
    std::string_view piece = std::string_view(text).substr(at, cut_every);
    plain.add(piece);
    pieces.add(piece);
  }
  FUZZ_CHECK(whole.finish() == plain.finish());
  FUZZ_CHECK(whole.finish() == pieces.finish());
  FUZZ_CHECK(whole.verdict_so_far() == pieces.verdict_so_far());
  FUZZ_CHECK(whole.decided() == pieces.decided());
  Verdict verdict = check_encoding(text, expected);
  if (whole.finish() != Verdict::broken_in_both) {
    FUZZ_CHECK(verdict == whole.finish());
  } else {
    FUZZ_CHECK(verdict != Verdict::broken_in_both);
  }
}

}  // namespace
}  // namespace henkan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace henkan;
  if (size == 0) {
    return 0;
  }
  const unsigned choice = data[0];
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Encoding encoding = choice & 1 ? Encoding::utf8 : Encoding::shift_jis;
  check_title(bytes, encoding, (choice & 2) != 0);
  check_link_target(bytes);
  // The templates' parts are whole lines.
  std::string lines = bytes;
  if (!lines.empty() && lines.back() != '\n') {
    lines += '\n';
  }
  check_index_template(lines, encoding);
  check_markers(lines, encoding);
  check_encoding_verdict(bytes, encoding, 1 + (choice >> 2));
  return 0;
}
