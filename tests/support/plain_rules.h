// The rules in their plainest reading, for checking the converter against:
// every rule over every line, each occurrence's boundaries found by reading
// the line from its start; and the converter's output in the same form.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert/body_converter.h"
#include "run/reading/rules_file.h"
#include "base/sjis.h"
#include "base/utf8.h"
#include "support/memory_text.h"

namespace henkan {

// Whether a position of a line starts a character: in Shift-JIS, reading
// the line from its start (what has been read is remembered until the line
// changes after it, so a line with many occurrences is not read again for
// each); in UTF-8, unless its byte is a continuation byte.
class PlainBoundaries {
 public:
  PlainBoundaries(const std::string& line, Encoding encoding) : line_(line), utf8_(encoding == Encoding::utf8) {}

  // The line has new bytes from `pos` on.
  void changed_from(std::size_t pos) { pending_.resize(std::min(pending_.size(), pos + 1)); }

  bool at(std::size_t pos) {
    if (pos >= line_.size()) {
      return true;
    }
    if (utf8_) {
      return !utf8::is_continuation(static_cast<unsigned char>(line_[pos]));
    }
    while (pending_.size() <= pos) {  // pending_[i]: the state before byte i
      auto b = static_cast<unsigned char>(line_[pending_.size() - 1]);
      pending_.push_back(pending_.back() && sjis::is_second_byte(b) ? false : sjis::is_first_byte(b));
    }
    return !pending_[pos] || !sjis::is_second_byte(static_cast<unsigned char>(line_[pos]));
  }

 private:
  const std::string& line_;
  bool utf8_;
  std::vector<bool> pending_ = {false};
};

// A line rewritten by every rule in order, as the rules read; no newline
// rule is applied.
inline std::string plainly_rewritten(const std::vector<Rule>& rules, std::string line,
                                     Encoding encoding = Encoding::shift_jis) {
  for (const Rule& rule : rules) {
    PlainBoundaries boundaries(line, encoding);
    std::size_t pos = 0;
    for (;;) {
      std::size_t at = line.find(rule.pattern, pos);
      while (at != std::string::npos && !(boundaries.at(at) && boundaries.at(at + rule.pattern.size()))) {
        at = line.find(rule.pattern, at + 1);
      }
      if (at == std::string::npos) {
        break;
      }
      line.replace(at, rule.pattern.size(), rule.replacement);
      boundaries.changed_from(at);
      pos = at + rule.replacement.size();
    }
  }
  return line;
}

// The text as the converter writes it, with LF line ends. `rewrite_line`
// gives each line's rewrite (the newline rule aside): plainly_rewritten,
// or a twin that also makes links.
template <class RewriteLine>
std::string plainly_converted_by(const std::vector<Rule>& rules, std::string_view text, RewriteLine rewrite_line) {
  const Rule* newline_rule = nullptr;
  for (const Rule& rule : rules) {
    if (is_newline_rule(rule) && !newline_rule) {
      newline_rule = &rule;
    }
  }
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string line = rewrite_line(std::string(text.substr(start, end - start)));
    start = end;
    if (newline_rule) {
      if (!line.empty() && line.back() == '\n') {
        line.insert(line.size() - 1, newline_rule->replacement);
      } else {
        line += '\n';
      }
    }
    result += line;
  }
  return result;
}

inline std::string plainly_converted(const std::vector<Rule>& rules, std::string_view text,
                                     Encoding encoding = Encoding::shift_jis) {
  return plainly_converted_by(rules, text,
                              [&](std::string line) { return plainly_rewritten(rules, std::move(line), encoding); });
}

// Converts and writes `lines`; line ends shown as LF again.
inline std::string written(BodyConverter& converter, const std::string& lines) {
  StringSink sink;
  TextWriter writer(sink);
  converter.write(lines, writer);
  converter.finish(writer);
  if (!writer.flush().ok()) {
    std::abort();  // memory never refuses a write
  }
  std::string text;
  for (std::size_t i = 0; i < sink.bytes.size(); ++i) {
    if (sink.bytes.compare(i, 2, "\r\n") != 0) {
      text += sink.bytes[i];
    }
  }
  return text;
}

inline std::string converted(const std::vector<Rule>& rules, const std::string& lines,
                             const Switches& switches = {}, Encoding encoding = Encoding::shift_jis) {
  BodyConverter converter(rules, switches, encoding);
  return written(converter, lines);
}

}  // namespace henkan
