// Random rules over random text, from bytes that make patterns occur often
// and straddle Shift-JIS characters: the converter agrees with the plain
// reading of the rules whichever way it takes, and keeps the properties any
// rewriting must have.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "convert/body_converter.h"
#include "check.h"
#include "support/conversion_ways.h"
#include "support/plain_links.h"
#include "support/plain_rules.h"

namespace henkan {
namespace {

// Letters, first and second bytes of double-byte characters (0x5C among
// them), a lone CR, and bytes of neither kind.
constexpr std::string_view alphabet = "ab\x83\x5C\x81\x40\x82\xA0\r\xE0\x9F ";
constexpr std::string_view unused = "\x07";  // in no rule and no text
constexpr std::string_view marker = "\x01";

std::string take_text(FuzzedDataProvider& input, std::size_t most, bool with_line_ends) {
  std::string text;
  std::size_t size = input.ConsumeIntegralInRange<std::size_t>(0, most);
  for (std::size_t i = 0; i < size && input.remaining_bytes() > 0; ++i) {
    auto pick = input.ConsumeIntegral<std::uint8_t>();
    text += with_line_ends && pick % 16 == 0 ? '\n' : alphabet[pick % alphabet.size()];
  }
  return text;
}

// Text made of what addresses are made of, and of what ends them or hides
// their signs inside characters.
std::string take_text_with_addresses(FuzzedDataProvider& input, std::size_t most) {
  static const std::string_view pieces[] = {
      "http://", "HTTPS://", "ftp://", "@", "\\", "\\", "a", "b", ".", "x.jp", "(", ")", "]", "&", "'", "%",
      " ", "\n", "\x83\x58", "\x83\x5C", "\x81\x75", "\x81\x42", "\x83", "\xE3\x80\x8D", "\xE3\x81\x82", "\r"};
  std::string text;
  std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, most);
  for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
    text += pieces[input.ConsumeIntegral<std::uint8_t>() % std::size(pieces)];
  }
  return text;
}

std::vector<Rule> take_rules(FuzzedDataProvider& input) {
  std::vector<Rule> rules;
  std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 40);
  for (std::size_t r = 0; r < count && input.remaining_bytes() > 0; ++r) {
    std::string pattern = input.ConsumeIntegralInRange(0, 15) == 0 ? "\\n" : take_text(input, 9, false);
    if (pattern.empty()) {
      pattern = "a";
    }
    rules.push_back({pattern, take_text(input, 6, false)});
  }
  return rules;
}

// Rules that lengthen what they replace can multiply the text's length
// rule after rule; the rules past the one that could take it beyond a
// bound are dropped, so that each input stays quick to check.
void limit_growth(std::vector<Rule>& rules, std::size_t text_size) {
  constexpr std::size_t most = std::size_t{1} << 16;
  std::size_t bound = text_size + 1;
  for (std::size_t r = 0; r < rules.size(); ++r) {
    std::size_t pattern = rules[r].pattern.size();
    std::size_t factor = std::max<std::size_t>(1, (rules[r].replacement.size() + pattern - 1) / pattern);
    bound *= factor;
    if (bound > most) {
      rules.resize(r);
      return;
    }
  }
}

bool occurs_in(const std::vector<Rule>& rules, std::string_view text) {
  for (const Rule& rule : rules) {
    if (text.find(rule.pattern) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace henkan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace henkan;
  if (size == 0) {
    return 0;
  }
  FuzzedDataProvider input(data, size);
  // Addresses made links, on a share of the inputs: @リンク.
  const bool links = data[0] % 8 == 7;
  std::vector<Rule> rules = take_rules(input);
  std::string text = links ? take_text_with_addresses(input, 1024) : take_text(input, 4096, true);
  limit_growth(rules, text.size());

  // The program's way gives the plain reading's bytes, and so does one
  // other way the conversion can take, chosen by the input: over a run
  // every way is checked, on a share of the inputs each, and the run
  // reaches several times the inputs that checking every way on each
  // would (a converter costs more to build than these bytes to convert).
  // The text and rules are read as Shift-JIS or, chosen by the input, as
  // UTF-8.
  static const std::vector<ConversionWay> ways = conversion_ways();
  const Encoding encoding = data[size - 1] & 0x80 ? Encoding::utf8 : Encoding::shift_jis;
  if (links) {
    const std::string with_links = plain::converted_with_links(rules, text, plain::anchor_link(), encoding);
    FUZZ_CHECK(plain::linked(rules, text, Switches{}, encoding) == with_links);
    const ConversionWay& way = ways[1 + (data[size - 1] & 0x7F) % (ways.size() - 1)];
    FUZZ_CHECK(plain::linked(rules, text, way.switches, encoding) == with_links);
    return 0;
  }
  const std::string result = plainly_converted(rules, text, encoding);
  FUZZ_CHECK(converted(rules, text, Switches{}, encoding) == result);
  const ConversionWay& way = ways[1 + (data[size - 1] & 0x7F) % (ways.size() - 1)];
  FUZZ_CHECK(converted(rules, text, way.switches, encoding) == result);
  bool has_newline_rule = std::any_of(rules.begin(), rules.end(), is_newline_rule);
  if (!has_newline_rule && !occurs_in(rules, text)) {
    FUZZ_CHECK(result == text);
  }

  // Building a converter costs more than converting these few bytes, so
  // the other properties are checked on a share of the inputs.
  if (data[0] % 4 != 0) {
    return 0;
  }
  // A rule whose pattern occurs nowhere, wherever it stands, changes
  // nothing.
  std::vector<Rule> with_unused = rules;
  std::size_t place = data[0] / 4 % (rules.size() + 1);
  with_unused.insert(with_unused.begin() + static_cast<std::ptrdiff_t>(place), Rule{std::string(unused) + "a", "b"});
  FUZZ_CHECK(converted(with_unused, text, Switches{}, encoding) == result);

  // A pattern replaced by a marker found nowhere else, and the marker by
  // the pattern, gives the text back.
  if (!rules.empty()) {
    std::vector<Rule> there_and_back = {{rules[0].pattern, std::string(marker)}, {std::string(marker), rules[0].pattern}};
    BodyConverter converter(there_and_back, Switches{}, encoding);
    FUZZ_CHECK(converter.apply_rules(text) == text);
  }
  return 0;
}
