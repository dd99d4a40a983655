#include "convert/addresses.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/check.h"
#include "base/simd.h"
#include "base/sjis.h"
#include "base/utf8.h"
#include "text/cp932.h"

#if !defined(HENKAN_NO_SIMD) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HENKAN_SIGNS_AVX2 1
#endif

namespace henkan {

namespace {

constexpr bool is_alnum(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

constexpr bool is_one_of(unsigned char b, std::string_view set) {
  return b != 0 && set.find(static_cast<char>(b)) != std::string_view::npos;
}

// The kinds of byte the walks over an address ask about, one table
// look-up each.
enum ByteKind : unsigned char {
  url_byte = 1,     // letters, digits and -._~:/?#[]@!$&'()*+,;=%
  local_byte = 2,   // letters, digits and .!#$%&'*+/=?^_`{|}~-
  domain_byte = 4,  // letters, digits, '-' and '.'
  path_byte = 8,    // what a path takes as it is: letters, digits and -._~!$()*+,;=@/
};

constexpr std::array<unsigned char, 256> byte_kinds = [] {
  std::array<unsigned char, 256> kinds{};
  auto mark = [&](std::string_view set, unsigned char kind) {
    for (char c : set) {
      kinds[static_cast<unsigned char>(c)] |= kind;
    }
  };
  for (unsigned b = 0; b < 256; ++b) {
    if (is_alnum(static_cast<unsigned char>(b))) {
      kinds[b] = url_byte | local_byte | domain_byte | path_byte;
    }
  }
  mark("-._~:/?#[]@!$&'()*+,;=%", url_byte);
  mark(".!#$%&'*+/=?^_`{|}~-", local_byte);
  mark("-.", domain_byte);
  mark("-._~!$()*+,;=@/", path_byte);
  return kinds;
}();

constexpr bool is_url_char(unsigned char b) { return byte_kinds[b] & url_byte; }
constexpr bool is_local_char(unsigned char b) { return byte_kinds[b] & local_byte; }
constexpr bool is_domain_char(unsigned char b) { return byte_kinds[b] & domain_byte; }
constexpr bool stays_in_a_path(unsigned char b) { return byte_kinds[b] & path_byte; }
// What ends a sentence or quotes an address rather than being part of it.
constexpr bool is_trailing_punctuation(unsigned char b) { return is_one_of(b, ".,:;!?'\""); }

// The character at `at`, as the rules read characters: its size, and
// whether it is one (a byte that begins none is a character of its own,
// of size 1, for walking on). In UTF-8 a character is a byte and the
// continuation bytes after it, so an ASCII byte before a stray
// continuation byte is no character of its own.
struct Char {
  std::size_t size;
  bool valid;
};

Char char_at(std::string_view line, std::size_t at, Encoding encoding) {
  auto b = static_cast<unsigned char>(line[at]);
  if (encoding == Encoding::utf8) {
    std::size_t end = at + 1;
    while (utf8::is_continuation_at(line, end)) {
      ++end;
    }
    utf8::Decoded decoded = utf8::decode_at(line, at);
    return {end - at, decoded.c != utf8::not_a_character && decoded.size == end - at};
  }
  if (b < 0x80) {
    return {1, true};
  }
  if (sjis::is_first_byte(b)) {
    return sjis::is_second_byte_at(line, at + 1) ? Char{2, true} : Char{1, false};
  }
  return {1, b >= 0xA1 && b <= 0xDF};
}

// Whether the ASCII byte at `at`, after one, is a character of its own.
bool stands_alone(std::string_view line, std::size_t at, Encoding encoding) {
  return encoding == Encoding::shift_jis || !utf8::is_continuation_at(line, at + 1);
}

// Whether the character at `at` ends a share path: a blank, a control
// character, a byte that is no character, or punctuation that quotes or
// ends a path in a sentence: 「」『』（）()<>"|、。 and the half-width ｢｣､｡.
bool ends_share_path(std::string_view line, std::size_t at, Char c, Encoding encoding) {
  if (!c.valid) {
    return true;
  }
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(line[at + k]); };
  if (c.size == 1) {
    unsigned char b = byte(0);
    return b <= 0x20 || b == 0x7F || is_one_of(b, "()<>\"|") ||
           (encoding == Encoding::shift_jis && b >= 0xA1 && b <= 0xA4);
  }
  if (encoding == Encoding::shift_jis) {
    unsigned code = byte(0) << 8 | byte(1);
    switch (code) {
      case 0x8140:  // ideographic space
      case 0x8141:  // 、
      case 0x8142:  // 。
      case 0x8169:  // （
      case 0x816A:  // ）
      case 0x8175:  // 「
      case 0x8176:  // 」
      case 0x8177:  // 『
      case 0x8178:  // 』
        return true;
      default:
        return false;
    }
  }
  if (c.size != 3) {
    return false;
  }
  unsigned code = byte(0) << 16 | byte(1) << 8 | byte(2);
  switch (code) {
    case 0xE38080:  // ideographic space
    case 0xE38081:  // 、
    case 0xE38082:  // 。
    case 0xE3808C:  // 「
    case 0xE3808D:  // 」
    case 0xE3808E:  // 『
    case 0xE3808F:  // 』
    case 0xEFBC88:  // （
    case 0xEFBC89:  // ）
    case 0xEFBDA1:  // ｡
    case 0xEFBDA2:  // ｢
    case 0xEFBDA3:  // ｣
    case 0xEFBDA4:  // ､
      return true;
    default:
      return false;
  }
}

// Brackets that stand in an address as characters of their own: a closing
// one at its end belongs to it only where it closes one it holds.
struct Brackets {
  std::size_t round_open = 0;
  std::size_t round_close = 0;
  std::size_t square_open = 0;
  std::size_t square_close = 0;
  void count(unsigned char b) {
    round_open += b == '(';
    round_close += b == ')';
    square_open += b == '[';
    square_close += b == ']';
  }
};

// The end of the address [start, end) without what follows it in a
// sentence: trailing punctuation, and a ')' or ']' that closes none it
// holds, taken off again and again.
std::size_t without_trailing(std::string_view line, std::size_t start, std::size_t end, Brackets brackets,
                             Encoding encoding) {
  while (end > start) {
    auto b = static_cast<unsigned char>(line[end - 1]);
    // These are below 0x40, never a second byte.
    if (is_trailing_punctuation(b)) {
      --end;
    } else if (b == ')' && brackets.round_close > brackets.round_open) {
      --brackets.round_close;
      --end;
    } else if (b == ']' && brackets.square_close > brackets.square_open &&
               (encoding == Encoding::utf8 || !sjis::pending_before(line, start, false, end - 1))) {
      --brackets.square_close;
      --end;
    } else {
      break;
    }
  }
  return end;
}

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view lower) {
  if (text.size() - at < lower.size()) {
    return false;
  }
  for (std::size_t k = 0; k < lower.size(); ++k) {
    auto b = static_cast<unsigned char>(text[at + k]);
    if (b >= 'A' && b <= 'Z') {
      b = static_cast<unsigned char>(b - 'A' + 'a');
    }
    if (b != static_cast<unsigned char>(lower[k])) {
      return false;
    }
  }
  return true;
}

// The end of the web address starting at `at`, or 0 for none there.
std::size_t web_address_end(std::string_view line, std::size_t at, Encoding encoding) {
  std::size_t p = at;
  for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://"), std::string_view("ftp://")}) {
    if (starts_with_ignoring_case(line, at, scheme)) {
      p = at + scheme.size();
      break;
    }
  }
  if (p == at || p >= line.size() || !is_alnum(static_cast<unsigned char>(line[p])) ||
      !stands_alone(line, p, encoding)) {
    return 0;
  }
  Brackets brackets;
  while (p < line.size() && is_url_char(static_cast<unsigned char>(line[p])) && stands_alone(line, p, encoding)) {
    brackets.count(static_cast<unsigned char>(line[p]));
    ++p;
  }
  return without_trailing(line, at, p, brackets, encoding);
}

// The end of the mail address whose '@' is at `at`, or 0 for none: a
// domain of letters, digits, '-' and '.', beginning with a letter or digit
// and holding a dot between others.
std::size_t mail_address_end(std::string_view line, std::size_t at, Encoding encoding) {
  std::size_t p = at + 1;
  while (p < line.size() && is_domain_char(static_cast<unsigned char>(line[p])) && stands_alone(line, p, encoding)) {
    ++p;
  }
  std::size_t end = without_trailing(line, at + 1, p, Brackets{}, encoding);
  std::string_view domain = line.substr(at + 1, end - (at + 1));
  if (domain.empty() || !is_alnum(static_cast<unsigned char>(domain[0]))) {
    return 0;
  }
  std::size_t dot = domain.find('.');
  return dot != std::string_view::npos && dot + 1 < domain.size() ? end : 0;
}

constexpr bool is_host_char(unsigned char b) { return is_alnum(b) || b == '-' || b == '.' || b == '_'; }

// Whether a share path's server name is one: two bytes or more, its ASCII
// characters those of a host's name, not all digits (an address holds
// dots). So the escapes of C and roff text (\\r\\n, \\376\\117, \\$*\\&) are
// none.
constexpr bool is_server_name(bool named_like_a_host, bool only_digits, std::size_t bytes) {
  return named_like_a_host && !only_digits && bytes >= 2;
}

// The end of the share path whose two backslashes are at `at`, or 0 for
// none: a server's name (is_server_name), a backslash, and at least one
// more character, running on to a character that ends a share path.
std::size_t share_path_end(std::string_view line, std::size_t at, Encoding encoding) {
  const std::size_t server = at + 2;
  std::size_t separator = std::string_view::npos;
  std::size_t p = server;
  Brackets brackets;
  bool named_like_a_host = true;  // the server's name so far
  bool only_digits = true;
  while (p < line.size()) {
    Char c = char_at(line, p, encoding);
    if (ends_share_path(line, p, c, encoding)) {
      break;
    }
    if (c.size == 1) {
      auto b = static_cast<unsigned char>(line[p]);
      if (b == '\\' && separator == std::string_view::npos) {
        if (!is_server_name(named_like_a_host, only_digits, p - server)) {
          return 0;
        }
        separator = p;
      }
      if (separator == std::string_view::npos) {
        named_like_a_host = named_like_a_host && is_host_char(b);
        only_digits = only_digits && b >= '0' && b <= '9';
      }
      brackets.count(b);
    } else if (separator == std::string_view::npos) {
      only_digits = false;
    }
    p += c.size;
  }
  std::size_t end = without_trailing(line, at, p, brackets, encoding);
  return separator != std::string_view::npos && end > separator + 1 ? end : 0;
}

// Whether the address [start, end) ends in an ASCII letter or digit of
// its own: then no address may start right after it.
bool ends_in_alnum(std::string_view line, std::size_t start, std::size_t end, Encoding encoding) {
  auto b = static_cast<unsigned char>(line[end - 1]);
  return is_alnum(b) && (encoding == Encoding::utf8 || !sjis::pending_before(line, start, false, end - 1));
}

}  // namespace

// An '@' after a byte that no local part ends with (a second byte of
// Shift-JIS, such as the 40 of ァ in ファイル) is none: it gives no place.
bool at_sign_after_local_byte(std::string_view text, std::size_t at) {
  return at > 0 && static_cast<unsigned char>(text[at - 1]) > 0x20 && static_cast<unsigned char>(text[at - 1]) < 0x80;
}

std::size_t next_address_sign_plainly(std::string_view text, std::size_t from) {
  for (std::size_t p = from; p < text.size(); ++p) {
    char c = text[p];
    if ((c == '@' && at_sign_after_local_byte(text, p)) || (c == ':' && text.substr(p + 1, 2) == "//") ||
        (c == '\\' && text.substr(p + 1, 1) == "\\")) {
      return p;
    }
  }
  return std::string_view::npos;
}

namespace {

// Whether the place `at`, where ":/", "@" or two backslashes begin, begins
// a sign: a ":/" needs its second '/'.
bool begins_sign(std::string_view text, std::size_t at) { return text[at] != ':' || text.substr(at + 2, 1) == "/"; }

#ifdef HENKAN_SIGNS_AVX2
bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The loop below, thirty-two places at a time; leaves `p` where it stopped
// without finding one.
__attribute__((target("avx2"))) inline std::uint32_t signs_at(const char* at) {
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  // An '@' after a byte above ' ' that is ASCII (7F among them, which
  // gives no place: the search for addresses passes over it).
  const __m256i local_before = _mm256_cmpgt_epi8(before, _mm256_set1_epi8(' '));
  const __m256i signs = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8(':')),
                                       _mm256_cmpeq_epi8(second, _mm256_set1_epi8('/'))),
                      _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('@')), local_before)),
      _mm256_and_si256(_mm256_cmpeq_epi8(first, _mm256_set1_epi8('\\')),
                       _mm256_cmpeq_epi8(second, _mm256_set1_epi8('\\'))));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(signs));
}

// The loop below, 64 places at a time; leaves `p` where it stopped
// without finding one.
__attribute__((target("avx2"))) std::size_t sign_64_at_a_time(std::string_view text, std::size_t& p) {
  for (; p + 64 + 1 <= text.size(); p += 64) {
    const char* at = text.data() + p;
    std::uint64_t mask = signs_at(at) | static_cast<std::uint64_t>(signs_at(at + 32)) << 32;
    for (; mask != 0; mask &= mask - 1) {
      std::size_t place = p + static_cast<std::size_t>(std::countr_zero(mask));
      if (begins_sign(text, place)) {
        return place;
      }
    }
  }
  return std::string_view::npos;
}
#endif

}  // namespace

bool sign_way_available(SignWay way) {
  switch (way) {
    case SignWay::fastest:
    case SignWay::sixteen:
      return true;
    case SignWay::avx2:
#ifdef HENKAN_SIGNS_AVX2
      return has_avx2();
#else
      return false;
#endif
  }
  return false;
}

// Sixteen places at a time (64 where the processor has AVX2), each with
// the byte after it: ":/", "@" and two backslashes; a ":/" is then taken
// where a '/' follows. (A text may hold many lone backslashes, as roff
// escapes do, and many colons: the pairs rule them out without a branch
// each.)
std::size_t next_address_sign(std::string_view text, std::size_t from, SignWay way) {
  using simd::Block;
  // Each place is loaded with the byte before it too.
  if (from == 0) {
    if (next_address_sign_plainly(text.substr(0, 3), 0) == 0) {
      return 0;
    }
    from = 1;
  }
  HENKAN_ASSERT(sign_way_available(way));
  std::size_t p = from;
#ifdef HENKAN_SIGNS_AVX2
  if (way == SignWay::fastest) {
    way = has_avx2() ? SignWay::avx2 : SignWay::sixteen;
  }
  const std::size_t found = way == SignWay::avx2 ? sign_64_at_a_time(text, p) : std::string_view::npos;
  if (found != std::string_view::npos) {
    return found;
  }
#endif
  const Block colon = Block::filled(':');
  const Block slash = Block::filled('/');
  const Block backslash = Block::filled('\\');
  while (p + simd::width + 1 <= text.size()) {
    Block first = Block::load(text.data() + p);
    Block second = Block::load(text.data() + p + 1);
    Block before = Block::load(text.data() + p - 1);
    unsigned mask = ((first.equals(colon) & second.equals(slash)) | (first.equals(backslash) & second.equals(backslash)))
                        .mask() |
                    (first.where('@') & before.where_greater(' '));
    for (; mask != 0; mask &= mask - 1) {
      std::size_t at = p + static_cast<std::size_t>(simd::first(mask));
      if (begins_sign(text, at)) {
        return at;
      }
    }
    p += simd::width;
  }
  return next_address_sign_plainly(text, p);
}

namespace {

// Whether places of a text start a character, asked at places that never
// go back: in Shift-JIS each look back stops where the one before it was,
// so all of them cost at most the text's length.
class Boundaries {
 public:
  Boundaries(std::string_view text, Encoding encoding) : text_(text), utf8_(encoding == Encoding::utf8) {}

  bool at(std::size_t pos) {
    if (utf8_) {
      return !utf8::is_continuation_at(text_, pos);
    }
    HENKAN_DEBUG_ASSERT(pos >= known_);
    if (pos < known_) {
      known_ = 0;  // the text's start is a boundary: the answer stays right
      known_pending_ = false;
    }
    known_pending_ = sjis::pending_before(text_, known_, known_pending_, pos);
    known_ = pos;
    return !known_pending_ || !sjis::is_second_byte_at(text_, pos);
  }

 private:
  std::string_view text_;
  bool utf8_;
  std::size_t known_ = 0;
  bool known_pending_ = false;  // the state before known_
};

// Where a web address whose "://" is at `sign` starts, or npos.
std::size_t scheme_start(std::string_view text, std::size_t sign) {
  for (std::string_view scheme : {std::string_view("https"), std::string_view("http"), std::string_view("ftp")}) {
    if (sign >= scheme.size() && starts_with_ignoring_case(text, sign - scheme.size(), scheme)) {
      return sign - scheme.size();
    }
  }
  return std::string_view::npos;
}

}  // namespace

void find_addresses(std::string_view text, Encoding encoding, std::vector<Address>& found) {
  Boundaries boundaries(text, encoding);
  std::size_t taken_end = 0;  // of the last address taken: none starts before it
  bool taken_ends_in_alnum = false;
  // Whether an address may start at `start`: at a boundary, after no ASCII
  // letter or digit that is a character of its own.
  auto may_start_at = [&](std::size_t start) {
    bool after_alnum = start > 0 && is_alnum(static_cast<unsigned char>(text[start - 1])) && boundaries.at(start - 1);
    return !after_alnum && boundaries.at(start);
  };
  auto take = [&](std::size_t start, std::size_t end, AddressKind kind) {
    if (end - start <= longest_address) {
      found.push_back(Address{start, end, kind});
    }
    taken_end = end;
    taken_ends_in_alnum = ends_in_alnum(text, start, end, encoding);
  };
  // Each sign gives the one place its address can start. A sign comes
  // after every place an earlier sign gives (no scheme and no local part
  // holds a sign), so the places come in order, as the plain reading
  // meets them, and the leftmost address is taken first.
  for (std::size_t sign = next_address_sign(text, 0); sign != std::string_view::npos;
       sign = next_address_sign(text, sign + 1)) {
    if (sign < taken_end) {
      continue;
    }
    const char c = text[sign];
    if (c == ':') {
      std::size_t start = scheme_start(text, sign);
      if (start == std::string_view::npos || start < taken_end || !may_start_at(start)) {
        continue;
      }
      if (std::size_t end = web_address_end(text, start, encoding)) {
        take(start, end, AddressKind::web);
      }
    } else if (c == '\\') {
      if (!may_start_at(sign)) {
        continue;
      }
      if (std::size_t end = share_path_end(text, sign, encoding)) {
        take(sign, end, AddressKind::share);
      }
    } else {
      // The local part: the run of its characters before the '@', from
      // the first place in it that follows no letter or digit. Its bytes
      // are ASCII, so only its first may be a second byte.
      std::size_t run = sign;
      while (run > 0 && is_local_char(static_cast<unsigned char>(text[run - 1]))) {
        --run;
      }
      if (run == sign) {
        continue;
      }
      std::size_t start = 0;
      if (run >= taken_end) {
        start = boundaries.at(run) ? run : run + 1;
      } else {
        start = taken_end;
        while (taken_ends_in_alnum && start < sign && is_alnum(static_cast<unsigned char>(text[start - 1]))) {
          ++start;
        }
      }
      if (start >= sign) {
        continue;
      }
      if (std::size_t end = mail_address_end(text, sign, encoding)) {
        take(start, end, AddressKind::mail);
      }
    }
  }
}

void append_address_target(std::string_view address, AddressKind kind, Encoding encoding, std::string& out) {
  constexpr char hex[] = "0123456789ABCDEF";
  auto put_hex = [&](unsigned char b) {
    out += '%';
    out += hex[b >> 4];
    out += hex[b & 0xF];
  };
  // Runs of bytes that stand as they are go in whole.
  auto put_escaped = [&](std::string_view text, auto stays) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto b = static_cast<unsigned char>(text[i]);
      if (stays(b)) {
        continue;
      }
      out.append(text, run, i - run);
      run = i + 1;
      if (b == '&') {
        out += "&amp;";
      } else if (b == '\\' && kind == AddressKind::share) {
        out += '/';
      } else {
        put_hex(b);
      }
    }
    out.append(text, run, text.size() - run);
  };
  if (kind == AddressKind::web) {
    // Its '%' already begins what the address escapes.
    put_escaped(address, [](unsigned char b) { return is_url_char(b) && b != '&' && b != '\''; });
    return;
  }
  // A mail address's characters and a share path's names are text, which
  // a URL's path would take otherwise ('%', '#', '?').
  std::string utf8;
  if (kind == AddressKind::mail) {
    out += "mailto:";
  } else {
    HENKAN_ASSERT(address.size() >= 2);
    out += "file://";
    address.remove_prefix(2);
    if (encoding == Encoding::shift_jis) {
      utf8 = cp932::utf8_from_sjis(address);
      address = utf8;
    }
  }
  put_escaped(address, [](unsigned char b) { return stays_in_a_path(b); });
}

}  // namespace henkan
