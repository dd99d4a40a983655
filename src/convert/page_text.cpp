#include "convert/page_text.h"

#include <initializer_list>

#include "base/sjis.h"
#include "base/utf8.h"
#include "text/cp932.h"

namespace henkan {

namespace {

constexpr std::string_view sjis_ideographic_space = "\x81\x40";
constexpr std::string_view utf8_ideographic_space = "\xE3\x80\x80";

// The size of the character at `at`: whole characters where their bytes are
// all there, a byte of its own for bytes that are no character (the run's
// text may hold them: broken bytes of the run's own encoding pass through).
// 0 where a character is cut by the end of the text.
std::size_t character_size(std::string_view text, std::size_t at, Encoding encoding) {
  auto b = static_cast<unsigned char>(text[at]);
  std::size_t size = 1;
  if (encoding == Encoding::shift_jis) {
    if (sjis::is_first_byte(b)) {
      if (at + 1 == text.size()) {
        return 0;
      }
      size = sjis::is_second_byte_at(text, at + 1) ? 2 : 1;
    }
    return size;
  }
  size = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 1;
  if (b >= 0xF5) {
    size = 1;
  }
  for (std::size_t k = 1; k < size; ++k) {
    if (at + k == text.size()) {
      return 0;
    }
    if (!utf8::is_continuation_at(text, at + k)) {
      return 1;
    }
  }
  return size;
}

bool is_blank(std::string_view character, Encoding encoding) {
  return character == " " || character == "\t" ||
         character == (encoding == Encoding::utf8 ? utf8_ideographic_space : sjis_ideographic_space);
}

// The line without the blanks around it; empty where it is all blanks.
std::string_view without_blanks_around(std::string_view line, Encoding encoding, bool cut) {
  std::size_t first = std::string_view::npos;  // of the first character that is not blank
  std::size_t end = 0;                         // after the last such character
  for (std::size_t at = 0; at < line.size();) {
    std::size_t size = character_size(line, at, encoding);
    if (size == 0) {
      if (cut) {
        break;
      }
      size = line.size() - at;
    }
    if (!is_blank(line.substr(at, size), encoding)) {
      if (first == std::string_view::npos) {
        first = at;
      }
      end = at + size;
    }
    at += size;
  }
  return first == std::string_view::npos ? std::string_view() : line.substr(first, end - first);
}

// The line without the blanks around it, at most `title_characters`
// characters; empty where it is all blanks.
std::string trimmed_title(std::string_view line, Encoding encoding, bool cut) {
  std::string_view title = without_blanks_around(line, encoding, cut);
  std::size_t at = 0;
  for (std::size_t count = 0; at < title.size() && count < title_characters; ++count) {
    std::size_t size = character_size(title, at, encoding);
    at += size == 0 ? title.size() - at : size;
  }
  // Cut after a blank, the title would end with it.
  return at < title.size() ? trimmed_title(title.substr(0, at), encoding, false) : std::string(title);
}

// A line as its characters are read to tell what part of a letter it is:
// UTF-8, with the full-width digits and signs a date or a subject is
// written with, the ideographic space and the tab as their ASCII forms.
std::string normalized(std::string_view line, Encoding encoding) {
  std::string out;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t size = character_size(line, at, encoding);
    if (size == 0) {
      break;
    }
    char32_t c = 0xFFFD;
    auto b = static_cast<unsigned char>(line[at]);
    if (encoding == Encoding::shift_jis) {
      c = size == 2 ? cp932::decode_double(b, static_cast<unsigned char>(line[at + 1])) : cp932::decode_single(b);
      c = c == cp932::no_character ? 0xFFFD : c;
    } else {
      utf8::Decoded decoded = utf8::decode_at(line, at);
      c = decoded.c == utf8::not_a_character ? 0xFFFD : decoded.c;
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {
      c -= 0xFEE0;  // a full-width ASCII form
    } else if (c == 0x3000 || c == '\t') {
      c = ' ';
    } else if (c == 0x2212) {
      c = '-';
    }
    out += utf8::of(c);
    at += size;
  }
  return out;
}

// Where a Japanese notice (社内文書) starts with its head: the date, the
// addressee, the sender, then the subject.
enum class HeadLine { date, addressee, subject, other };

// A cursor over a normalized line, for the few forms a date takes.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}
  bool take(std::string_view text) {
    if (!rest_.starts_with(text)) {
      return false;
    }
    rest_.remove_prefix(text.size());
    return true;
  }
  // From `least` to `most` ASCII digits.
  bool take_digits(std::size_t least, std::size_t most) {
    std::size_t count = 0;
    while (count < rest_.size() && count < most && rest_[count] >= '0' && rest_[count] <= '9') {
      ++count;
    }
    if (count < least || (count < rest_.size() && rest_[count] >= '0' && rest_[count] <= '9')) {
      return false;
    }
    rest_.remove_prefix(count);
    return true;
  }
  void skip_blanks() {
    while (rest_.starts_with(' ')) {
      rest_.remove_prefix(1);
    }
  }
  bool take_any(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
      if (take(text)) {
        return true;
      }
    }
    return false;
  }
  // A weekday after a date: (木), (木曜), (木曜日).
  void skip_weekday() {
    LineReader tried = *this;
    tried.skip_blanks();
    if (tried.take("(") && tried.take_any({"月", "火", "水", "木", "金", "土", "日"})) {
      if (tried.take("曜")) {
        tried.take("日");
      }
      if (tried.take(")")) {
        *this = tried;
      }
    }
  }
  bool at_end() {
    skip_blanks();
    return rest_.empty();
  }

 private:
  std::string_view rest_;
};

// 2027年1月7日, 令和9年1月7日, 令和元年5月1日, 2027年1月: 西暦 or 和暦 with
// 年 and 月, the day optional.
bool is_kanji_date(std::string_view line) {
  LineReader reader(line);
  reader.skip_blanks();
  if (reader.take_any({"令和", "平成", "昭和", "大正", "明治"})) {
    reader.skip_blanks();
    if (!reader.take("元") && !reader.take_digits(1, 2)) {
      return false;
    }
  } else if (!reader.take_digits(4, 4)) {
    return false;
  }
  reader.skip_blanks();
  if (!reader.take("年")) {
    return false;
  }
  reader.skip_blanks();
  if (!reader.take_digits(1, 2) || (reader.skip_blanks(), !reader.take("月"))) {
    return false;
  }
  LineReader with_day = reader;
  with_day.skip_blanks();
  if (with_day.take_digits(1, 2) && (with_day.skip_blanks(), with_day.take("日"))) {
    reader = with_day;
  }
  reader.skip_weekday();
  return reader.at_end();
}

// 2027/1/7, 2027-01-07, 2027.1.7: one separator throughout.
bool is_numeric_date(std::string_view line) {
  for (std::string_view separator : {"/", "-", "."}) {
    LineReader reader(line);
    reader.skip_blanks();
    if (reader.take_digits(4, 4) && reader.take(separator) && reader.take_digits(1, 2) && reader.take(separator) &&
        reader.take_digits(1, 2)) {
      reader.skip_weekday();
      if (reader.at_end()) {
        return true;
      }
    }
  }
  return false;
}

bool is_date(const std::string& line) { return is_kanji_date(line) || is_numeric_date(line); }

HeadLine head_line_kind(const std::string& line) {
  if (is_date(line)) {
    return HeadLine::date;
  }
  std::string_view text(line);
  while (text.starts_with(' ')) {
    text.remove_prefix(1);
  }
  while (text.ends_with(' ')) {
    text.remove_suffix(1);
  }
  if (text.starts_with("件名")) {
    std::string_view rest = text.substr(std::string_view("件名").size());
    while (rest.starts_with(' ')) {
      rest.remove_prefix(1);
    }
    if (rest.starts_with(':')) {
      return HeadLine::subject;
    }
  }
  if (text.ends_with("へ")) {
    text.remove_suffix(std::string_view("へ").size());
  }
  for (std::string_view ending : {"各位", "御中", "殿", "様"}) {
    if (text.ends_with(ending) && text.size() > ending.size()) {
      return HeadLine::addressee;
    }
  }
  return HeadLine::other;
}

// The line after `件名：` or `件名:`.
std::string_view after_subject_prefix(std::string_view line, Encoding encoding) {
  for (std::size_t at = 0; at < line.size();) {
    std::size_t size = character_size(line, at, encoding);
    if (size == 0) {
      break;
    }
    at += size;
    std::string character = normalized(line.substr(at - size, size), encoding);
    if (character == ":") {
      return line.substr(at);
    }
  }
  return {};
}

// The line that starts at `start`: a line ends at LF, CR LF, or a CR
// alone (as old Mac files end them).
struct LineAt {
  std::string_view text;
  std::size_t next;  // where the line after it starts
  bool unended;      // cut by the end of the text, without a line end
};

LineAt line_at(std::string_view text, std::size_t start) {
  const std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) {
    return {text.substr(start), text.size(), true};
  }
  std::size_t next = end + 1;
  if (text[end] == '\r' && next < text.size() && text[next] == '\n') {
    ++next;
  }
  return {text.substr(start, end - start), next, false};
}

}  // namespace

std::string title_of(std::string_view text, Encoding encoding, bool cut) {
  return title_line_of(text, encoding, cut).title;
}

TitleLine title_line_of(std::string_view text, Encoding encoding, bool cut) {
  auto title_of_line = [&](const LineAt& line) { return trimmed_title(line.text, encoding, cut && line.unended); };
  // A line taken whole: its title is all of it but the blanks around, and
  // no more than a title may hold.
  auto taken = [&](std::string title, const LineAt& line, std::size_t start) {
    // A line the end of a longer text cuts may go on past it.
    const bool whole = !(cut && line.unended) && without_blanks_around(line.text, encoding, false) == title;
    return TitleLine{std::move(title), start, line.next, whole};
  };
  TitleLine first;  // the first line holding text: the title where the head is all there is
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const LineAt line = line_at(text, at);
    at = line.next;
    std::string title = title_of_line(line);
    if (title.empty()) {
      continue;
    }
    if (first.title.empty()) {
      first = taken(title, line, start);
    }
    switch (head_line_kind(normalized(title, encoding))) {
      case HeadLine::date:
        continue;
      case HeadLine::subject: {
        // 件名：件名：… gives what follows the last prefix, so that a title
        // is its own title.
        std::string subject = title;
        do {
          subject = trimmed_title(after_subject_prefix(subject, encoding), encoding, false);
        } while (!subject.empty() && head_line_kind(normalized(subject, encoding)) == HeadLine::subject);
        if (!subject.empty()) {
          return TitleLine{std::move(subject), start, line.next, false};
        }
        continue;
      }
      case HeadLine::addressee:
        // The sender's lines follow where a blank line comes within three
        // lines; otherwise the next line holding text is read as the title.
        for (std::size_t ahead = at, k = 0; k < 3 && ahead < text.size(); ++k) {
          const LineAt next = line_at(text, ahead);
          ahead = next.next;
          if (title_of_line(next).empty()) {
            at = ahead;
            break;
          }
        }
        continue;
      case HeadLine::other:
        return taken(std::move(title), line, start);
    }
  }
  return first;
}

std::string link_target(std::string_view utf8_name) {
  constexpr char hex[] = "0123456789ABCDEF";
  auto kept = [](unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
           std::string_view("-._~!$()*+,;=@/").find(static_cast<char>(b)) != std::string_view::npos;
  };
  std::string target;
  target.reserve(utf8_name.size());
  for (char c : utf8_name) {
    auto b = static_cast<unsigned char>(c);
    if (kept(b)) {
      target += c;
      continue;
    }
    target += '%';
    target += hex[b >> 4];
    target += hex[b & 0xF];
  }
  return target;
}

}  // namespace henkan
