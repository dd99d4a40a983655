#include "convert/page_text.h"

#include "base/sjis.h"
#include "base/utf8.h"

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

// The line without the blanks around it, at most `title_characters`
// characters; empty where it is all blanks.
std::string trimmed_title(std::string_view line, Encoding encoding, bool cut) {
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
  if (first == std::string_view::npos) {
    return {};
  }
  std::string_view title = line.substr(first, end - first);
  std::size_t at = 0;
  for (std::size_t count = 0; at < title.size() && count < title_characters; ++count) {
    std::size_t size = character_size(title, at, encoding);
    at += size == 0 ? title.size() - at : size;
  }
  // Cut after a blank, the title would end with it.
  return at < title.size() ? trimmed_title(title.substr(0, at), encoding, false) : std::string(title);
}

}  // namespace

std::string title_of(std::string_view text, Encoding encoding, bool cut) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t lf = text.find('\n', start);
    bool last = lf == std::string_view::npos;
    std::string_view line = text.substr(start, last ? std::string_view::npos : lf - start);
    std::string title = trimmed_title(line, encoding, cut && last);
    if (!title.empty()) {
      return title;
    }
    if (last) {
      break;
    }
    start = lf + 1;
  }
  return {};
}

std::string link_target(std::string_view name) {
  constexpr std::string_view escaped = "%#?&'\"<>: ";
  constexpr char hex[] = "0123456789ABCDEF";
  std::string target;
  target.reserve(name.size());
  for (char c : name) {
    if (escaped.find(c) == std::string_view::npos) {
      target += c;
      continue;
    }
    auto b = static_cast<unsigned char>(c);
    target += '%';
    target += hex[b >> 4];
    target += hex[b & 0xF];
  }
  return target;
}

}  // namespace henkan
