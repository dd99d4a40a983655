#include "run/reading/input_folders.h"

#include <algorithm>
#include <utility>

#include "base/sjis.h"
#include "platform/platform.h"
#include "text/cp932.h"

namespace henkan {

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The upper case of every lower-case letter code page 932 holds, as NTFS's
// table of upper cases has it.
char16_t upper_case(char16_t c) {
  struct Range {
    char16_t first, last;
    int offset;
  };
  static constexpr Range ranges[] = {
      {u'a', u'z', -32},
      {0x03B1, 0x03C1, -32},  // Greek α to ρ
      {0x03C2, 0x03C2, -31},  // final ς, as Σ
      {0x03C3, 0x03C9, -32},  // σ to ω
      {0x0430, 0x044F, -32},  // Cyrillic а to я
      {0x0451, 0x0451, -80},  // ё
      {0x2170, 0x217F, -16},  // small Roman numerals
      {0xFF41, 0xFF5A, -32},  // full-width ａ to ｚ
  };
  for (const Range& range : ranges) {
    if (c >= range.first && c <= range.last) {
      return static_cast<char16_t>(c + range.offset);
    }
  }
  return c;
}

}  // namespace

bool is_text_file_name(std::string_view name) {
  if (name.size() < 4) {
    return false;
  }
  // A dot is never the second byte of a character, so the letters after
  // it stand alone.
  std::string_view end = name.substr(name.size() - 4);
  return end[0] == '.' && ascii_upper(end[1]) == 'T' && ascii_upper(end[2]) == 'X' && ascii_upper(end[3]) == 'T';
}

std::u16string name_order_key(std::string_view sjis_name) {
  std::u16string key;
  key.reserve(sjis_name.size());
  for (std::size_t i = 0; i < sjis_name.size(); ++i) {
    auto first = static_cast<unsigned char>(sjis_name[i]);
    char32_t c = cp932::no_character;
    if (sjis::is_first_byte(first) && sjis::is_second_byte_at(sjis_name, i + 1)) {
      c = cp932::decode_double(first, static_cast<unsigned char>(sjis_name[++i]));
    } else {
      c = cp932::decode_single(first);
    }
    // Names come from the system and convert; a byte that does not still
    // takes a place, after every character.
    key += c == cp932::no_character ? char16_t{0xFFFF} : upper_case(static_cast<char16_t>(c));
  }
  return key;
}

std::u16string name_order_key(std::u16string_view utf16_name) {
  std::u16string key(utf16_name);
  for (char16_t& c : key) {
    c = upper_case(c);
  }
  return key;
}

void sort_in_name_order(std::vector<std::string>& names) {
  std::vector<std::pair<std::u16string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    keyed.emplace_back(name_order_key(name), std::move(name));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i] = std::move(keyed[i].second);
  }
}

namespace {

// A pattern as Windows reads it for a folder listing. Where '*' comes
// before a dot it matches up to the name's last dot at most; '?' matches
// one unit, or nothing where the name ends or has a dot there; a dot before
// '?' or '*' or at the pattern's end matches a dot or the name's end
// ("*." stands for names without an extension, "a.*" matches "a").
enum class Token : char32_t {
  star = 0x110000,  // any units
  star_before_dot,  // any units, up to and with the name's last dot
  question,         // one unit, or none at the name's end or a dot
  dot,              // a dot, or the name's end
};

std::u32string windows_pattern(std::u16string_view pattern) {
  std::u32string tokens;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
    if (c == u'*') {
      tokens += static_cast<char32_t>(next == u'.' ? Token::star_before_dot : Token::star);
    } else if (c == u'?') {
      tokens += static_cast<char32_t>(Token::question);
    } else if (c == u'.' && (next == u'?' || next == u'*' || next == u'\0')) {
      tokens += static_cast<char32_t>(Token::dot);
    } else {
      tokens += c;
    }
  }
  return tokens;
}

// Whether name[n, end) matches tokens[t, end), each pair of places tried
// once (`tried` remembers those that failed).
bool matches_from(std::u16string_view name, std::u32string_view tokens, std::size_t n, std::size_t t,
                  std::vector<bool>& tried) {
  std::size_t key = n * (tokens.size() + 1) + t;
  if (tried[key]) {
    return false;
  }
  tried[key] = true;
  if (t == tokens.size()) {
    return n == name.size();
  }
  char32_t token = tokens[t];
  switch (static_cast<Token>(token)) {
    case Token::star:
      for (std::size_t k = n; k <= name.size(); ++k) {
        if (matches_from(name, tokens, k, t + 1, tried)) {
          return true;
        }
      }
      return false;
    case Token::star_before_dot: {
      std::size_t last_dot = name.rfind(u'.');
      std::size_t most = last_dot == std::u16string_view::npos || last_dot < n ? name.size() : last_dot + 1;
      for (std::size_t k = n; k <= most; ++k) {
        if (matches_from(name, tokens, k, t + 1, tried)) {
          return true;
        }
      }
      return false;
    }
    case Token::question:
      if (n == name.size() || name[n] == u'.') {
        std::size_t after = t;
        while (after < tokens.size() && tokens[after] == static_cast<char32_t>(Token::question)) {
          ++after;
        }
        return matches_from(name, tokens, n, after, tried);
      }
      return matches_from(name, tokens, n + 1, t + 1, tried);
    case Token::dot:
      if (n == name.size()) {
        return matches_from(name, tokens, n, t + 1, tried);
      }
      return name[n] == u'.' && matches_from(name, tokens, n + 1, t + 1, tried);
  }
  return n < name.size() && name[n] == token && matches_from(name, tokens, n + 1, t + 1, tried);
}

}  // namespace

bool matches_wildcard(std::string_view sjis_name, std::string_view sjis_pattern) {
  return key_matches_wildcard(name_order_key(sjis_name), sjis_pattern);
}

bool key_matches_wildcard(std::u16string_view name, std::string_view sjis_pattern) {
  std::u32string tokens = windows_pattern(name_order_key(sjis_pattern));
  std::vector<bool> tried((name.size() + 1) * (tokens.size() + 1));
  return matches_from(name, tokens, 0, 0, tried);
}

bool has_wildcard(std::string_view sjis_path) {
  std::string_view name = sjis_path.substr(sjis::directory_length(sjis_path));
  // Neither is ever the second byte of a character.
  return name.find_first_of("*?") != std::string_view::npos;
}

std::string as_folder(std::string_view path) {
  std::string folder(path);
  if (!folder.empty() && folder.back() != '/' && sjis::directory_length(folder) != folder.size()) {
    folder += sjis::separator;
  }
  return folder;
}

}  // namespace henkan
