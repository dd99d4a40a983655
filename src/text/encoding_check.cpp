#include "text/encoding_check.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/simd.h"
#include "base/sjis.h"
#include "text/cp932.h"

#if !defined(HENKAN_NO_SIMD) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define HENKAN_SJIS_AVX2 1
#endif

namespace henkan {

namespace {

bool is_assigned(unsigned char lead, unsigned char trail) {
  return cp932::decode_double(lead, trail) != cp932::no_character;
}

// Every pair of bytes, first byte high, as a bit: set where it is a
// double-byte code code page 932 assigns. 8 KiB, so that the loop over a
// text's double-byte codes looks each up with one load.
struct AssignedPairs {
  std::array<std::uint64_t, 65536 / 64> bits{};
  AssignedPairs() {
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (is_assigned(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))) {
          unsigned pair = lead << 8 | trail;
          bits[pair >> 6] |= std::uint64_t{1} << (pair & 63);
        }
      }
    }
  }
  bool has(unsigned lead, unsigned trail) const {
    unsigned pair = lead << 8 | trail;
    return (bits[pair >> 6] >> (pair & 63)) & 1;
  }
};

const AssignedPairs& assigned_pairs() {
  static const AssignedPairs pairs;
  return pairs;
}

#ifdef HENKAN_SJIS_AVX2
bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// 0xFF where a <= x <= b, unsigned.
__attribute__((target("avx2"))) inline __m256i in_range(__m256i x, unsigned char a, unsigned char b) {
  __m256i offset = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(a)));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(static_cast<char>(b - a))), offset);
}

__attribute__((target("avx2"))) inline __m256i equal_to(__m256i x, unsigned char a) {
  return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(a)));
}

__attribute__((target("avx2"))) inline std::uint64_t bits_of(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// For 32 places, each with the byte after it: whether the byte may be a
// first byte, whether it is a character of its own (ASCII, half-width
// katakana), whether its row is one the loop knows (those without holes,
// and 81, 82, 83 and 88, which hold the kana, the punctuation and 一, 以,
// 意), and whether, as a first byte of such a row, it and the byte after it
// are a code code page 932 assigns. The rows' holes are written out from
// the table, and the test compares every pair with it.
struct PlaceBits {
  __m256i first;
  __m256i single;
  __m256i known_row;
  __m256i assigned;
};

__attribute__((target("avx2"))) inline PlaceBits place_bits(__m256i b, __m256i next) {
  PlaceBits bits;
  bits.first = _mm256_or_si256(in_range(b, 0x81, 0x9F), in_range(b, 0xE0, 0xFC));
  bits.single = _mm256_or_si256(in_range(b, 0x00, 0x7F), in_range(b, 0xA1, 0xDF));
  __m256i trail = _mm256_andnot_si256(equal_to(next, 0x7F), in_range(next, 0x40, 0xFC));
  __m256i whole_row = _mm256_or_si256(
      _mm256_or_si256(_mm256_andnot_si256(equal_to(b, 0x98), in_range(b, 0x89, 0x9F)), in_range(b, 0xE0, 0xE9)),
      _mm256_or_si256(equal_to(b, 0xED), in_range(b, 0xF0, 0xFB)));
  __m256i r81 = equal_to(b, 0x81);
  __m256i r82 = equal_to(b, 0x82);
  __m256i r83 = equal_to(b, 0x83);
  __m256i r88 = equal_to(b, 0x88);
  bits.known_row = _mm256_or_si256(_mm256_or_si256(whole_row, r81), _mm256_or_si256(_mm256_or_si256(r82, r83), r88));
  __m256i in81 = _mm256_or_si256(
      _mm256_or_si256(_mm256_or_si256(in_range(next, 0x40, 0xAC), in_range(next, 0xB8, 0xBF)),
                      _mm256_or_si256(in_range(next, 0xC8, 0xCE), in_range(next, 0xDA, 0xE8))),
      _mm256_or_si256(in_range(next, 0xF0, 0xF7), equal_to(next, 0xFC)));
  __m256i in82 = _mm256_or_si256(_mm256_or_si256(in_range(next, 0x4F, 0x58), in_range(next, 0x60, 0x79)),
                                 _mm256_or_si256(in_range(next, 0x81, 0x9A), in_range(next, 0x9F, 0xF1)));
  __m256i in83 = _mm256_or_si256(_mm256_or_si256(in_range(next, 0x40, 0x96), in_range(next, 0x9F, 0xB6)),
                                 in_range(next, 0xBF, 0xD6));
  __m256i in88 = in_range(next, 0x9F, 0xFC);
  __m256i rows = _mm256_or_si256(
      _mm256_or_si256(whole_row, _mm256_and_si256(r81, in81)),
      _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(r82, in82), _mm256_and_si256(r83, in83)),
                      _mm256_and_si256(r88, in88)));
  bits.assigned = _mm256_and_si256(rows, trail);
  return bits;
}

// Takes the text from `i`, a character boundary, 64 bytes at a time while
// each block is valid Shift-JIS of the rows place_bits knows; returns where
// it stopped, a boundary: at a block it leaves to the byte loop, or where
// fewer than 65 bytes are left (a block's last first byte looks at the
// byte after it). Which bytes are first bytes follows from where runs of
// bytes that may be first bytes start: each starts at a boundary (the
// byte before it is a character or a second byte), and pairs from there.
__attribute__((target("avx2"))) std::size_t sjis_64_at_a_time(const unsigned char* p, std::size_t i,
                                                              std::size_t size, bool& non_ascii) {
  constexpr std::uint64_t even_places = 0x5555555555555555u;
  for (; size - i >= 65; ) {
    const auto* at = reinterpret_cast<const __m256i*>(p + i);
    const auto* after = reinterpret_cast<const __m256i*>(p + i + 1);
    __m256i low = _mm256_loadu_si256(at);
    __m256i high = _mm256_loadu_si256(at + 1);
    std::uint64_t high_bits = bits_of(low, high);
    if (high_bits == 0) {
      i += 64;
      continue;
    }
    non_ascii = true;
    PlaceBits a = place_bits(low, _mm256_loadu_si256(after));
    PlaceBits b = place_bits(high, _mm256_loadu_si256(after + 1));
    std::uint64_t may_lead = bits_of(a.first, b.first);
    std::uint64_t run_starts = may_lead & ~(may_lead << 1);
    std::uint64_t odd_runs = (may_lead + (run_starts & even_places)) & may_lead;
    std::uint64_t leads = ((may_lead & ~odd_runs) & even_places) | (odd_runs & ~even_places);
    std::uint64_t seconds = leads << 1;
    std::uint64_t singles = ~(leads | seconds);
    if ((leads & ~bits_of(a.known_row, b.known_row)) != 0 || (leads & ~bits_of(a.assigned, b.assigned)) != 0 ||
        (singles & ~bits_of(a.single, b.single)) != 0) {
      return i;
    }
    // A last first byte takes the byte after the block with it.
    i += 64 + (leads >> 63);
  }
  return i;
}
#endif

}  // namespace

EncodingCheck::EncodingCheck(Encoding expected, bool ascii_blocks) : expected_(expected), ascii_blocks_(ascii_blocks) {}

void EncodingCheck::add(std::string_view bytes) {
  std::size_t i = 0;
  while (!marked_ && first_count_ < sizeof first_ && i < bytes.size()) {
    first_[first_count_++] = bytes[i];
    add_byte(static_cast<unsigned char>(bytes[i++]));
    look_for_a_mark();
  }
  while (!decided() && i < bytes.size()) {
    if (ascii_blocks_ && !euc_valid_ && !utf8_valid_ && sjis_lead_ == 0) {
      i = add_to_sjis_only(bytes, i);
      continue;
    }
    if (ascii_blocks_ && !euc_valid_ && !sjis_valid_ && utf8_needed_ == 0) {
      i = add_to_utf8_only(bytes, i);
      continue;
    }
    if (ascii_blocks_ && utf8_needed_ == 0 && sjis_lead_ == 0 && euc_lead_ == 0) {
      i = skip_ascii(bytes, i);
      if (i == bytes.size()) {
        break;
      }
    }
    add_byte(static_cast<unsigned char>(bytes[i++]));
  }
}

// Looks for a byte order mark among the first bytes.
void EncodingCheck::look_for_a_mark() {
  std::string_view first(first_, first_count_);
  if (first == "\xFF\xFE" || first == "\xFE\xFF") {
    marked_ = true;
    mark_ = Verdict::utf16;
  } else if (first == utf8_byte_order_mark) {
    if (expected_ == Encoding::shift_jis) {
      marked_ = true;
      mark_ = Verdict::utf8;
    } else {
      // Not text: as if the bytes had not been added.
      *this = EncodingCheck(expected_, ascii_blocks_);
      first_count_ = sizeof first_;
    }
  }
}

void EncodingCheck::add_byte(unsigned char b) {
  if (utf8_valid_) {
    add_to_utf8(b);
  }
  if (sjis_valid_) {
    add_to_sjis(b);
  }
  if (euc_valid_) {
    add_to_euc(b);
  }
}

void EncodingCheck::add_to_euc(unsigned char b) {
  if (euc_lead_ == 0) {
    if (b < 0x80) {
      return;
    }
    euc_lead_ = b;
    euc_valid_ = b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE);
    return;
  }
  const unsigned char lead = euc_lead_;
  if (lead == 0x8E) {
    euc_valid_ = b >= 0xA1 && b <= 0xDF;
  } else if (lead == 0x8F) {
    if (b < 0xA1 || b > 0xFE) {
      euc_valid_ = false;
    } else if (euc_second_ == 0) {
      euc_second_ = b;
      return;  // the third byte is still to come
    }
    euc_second_ = 0;
  } else {
    euc_valid_ = b >= 0xA1 && b <= 0xFE &&
                 cp932::decode_jis(static_cast<unsigned char>(lead - 0x80), static_cast<unsigned char>(b - 0x80)) !=
                     cp932::no_character;
    euc_kana_ = euc_kana_ || (lead == 0xA4 && b <= 0xF3) || (lead == 0xA5 && b <= 0xF6);
  }
  euc_lead_ = 0;
}

void EncodingCheck::add_to_utf8(unsigned char b) {
  if (utf8_needed_ > 0) {
    if (b < utf8_low_ || b > utf8_high_) {
      utf8_valid_ = false;
      return;
    }
    if (utf8_lead_ == 0xC2 || utf8_lead_ == 0xC3) {
      bool latin = utf8_lead_ == 0xC3 || b >= 0xA0;
      utf8_latin_ = utf8_latin_ || latin;
      utf8_other_ = utf8_other_ || !latin;
    }
    --utf8_needed_;
    utf8_lead_ = 0;
    utf8_low_ = 0x80;
    utf8_high_ = 0xBF;
    return;
  }
  if (b < 0x80) {
    return;
  }
  utf8_lead_ = b;
  if (b >= 0xC2 && b <= 0xDF) {
    utf8_needed_ = 1;
    utf8_other_ = utf8_other_ || b > 0xC3;
    return;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    utf8_needed_ = 2;
    utf8_long_ = true;
    // No overlong forms, no surrogates.
    if (b == 0xE0) {
      utf8_low_ = 0xA0;
    } else if (b == 0xED) {
      utf8_high_ = 0x9F;
    }
    return;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    utf8_needed_ = 3;
    utf8_long_ = true;
    // No overlong forms, nothing past U+10FFFF.
    if (b == 0xF0) {
      utf8_low_ = 0x90;
    } else if (b == 0xF4) {
      utf8_high_ = 0x8F;
    }
    return;
  }
  utf8_valid_ = false;  // a continuation byte out of place, C0, C1, F5-FF
}

void EncodingCheck::add_to_sjis(unsigned char b) {
  if (sjis_lead_ != 0) {
    sjis_valid_ = is_assigned(sjis_lead_, b);
    sjis_user_defined_ = sjis_user_defined_ || (sjis_lead_ >= 0xF0 && sjis_lead_ <= 0xF9);
    sjis_lead_ = 0;
    return;
  }
  if (b < 0x80) {
    return;
  }
  sjis_non_ascii_ = true;
  if (sjis::is_first_byte(b)) {
    sjis_lead_ = b;
  } else if (cp932::decode_single(b) == cp932::no_character) {
    sjis_valid_ = false;
  }
}

// The bulk of a Shift-JIS text, once it is not UTF-8: one tight loop over
// ASCII, half-width kana and double-byte codes, until the text is broken
// or the bytes end. Returns where it stopped.
std::size_t EncodingCheck::add_to_sjis_only(std::string_view bytes, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const AssignedPairs& assigned = assigned_pairs();
  bool non_ascii = false;
  while (i < size) {
    // The blocks the vector loop leaves, a block at a time, here.
    std::size_t until = size;
#ifdef HENKAN_SJIS_AVX2
    if (has_avx2()) {
      i = sjis_64_at_a_time(p, i, size, non_ascii);
      until = std::min(size, i + 64);
    }
#endif
    while (i < until) {
      unsigned char b = p[i];
      if (b < 0x80) {
        i = size - i >= simd::width ? skip_ascii(bytes, i) : i + 1;
        continue;
      }
      non_ascii = true;
      if (sjis::is_first_byte(b)) {
        // Japanese text is mostly double-byte codes one after another.
        while (i + 1 < size && assigned.has(p[i], p[i + 1])) {
          i += 2;
          if (i >= until || !sjis::is_first_byte(p[i])) {
            break;
          }
        }
        if (i >= until || !sjis::is_first_byte(p[i])) {
          continue;
        }
        if (i + 1 == size) {
          sjis_lead_ = p[i];
          sjis_non_ascii_ = true;
          return i + 1;
        }
        sjis_valid_ = false;  // a first byte before no second byte it pairs with
        sjis_non_ascii_ = true;
        return i + 2;
      }
      if (b < 0xA1 || b > 0xDF) {
        sjis_valid_ = false;
        sjis_non_ascii_ = true;
        return i + 1;
      }
      ++i;
    }
  }
  sjis_non_ascii_ = sjis_non_ascii_ || non_ascii;
  return i;
}

// The bulk of a UTF-8 text, once it is not Shift-JIS: ASCII sixteen bytes
// at a time, and characters of three bytes (every kana and kanji) in one
// tight loop; anything else a byte at a time. Returns where it stopped.
std::size_t EncodingCheck::add_to_utf8_only(std::string_view bytes, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  while (i < size && utf8_valid_) {
    unsigned char b = p[i];
    if (b < 0x80) {
      i = size - i >= simd::width ? skip_ascii(bytes, i) : i + 1;
      continue;
    }
    // E1-EC and EE-EF take any two continuation bytes; E0 and ED limit
    // the first, so they go the general way.
    if (b >= 0xE1 && b <= 0xEF && b != 0xED && size - i >= 3 && (p[i + 1] & 0xC0) == 0x80 &&
        (p[i + 2] & 0xC0) == 0x80) {
      utf8_long_ = true;
      i += 3;
      continue;
    }
    // The general way, to the end of this character.
    do {
      add_to_utf8(p[i++]);
    } while (i < size && utf8_needed_ > 0 && utf8_valid_);
    if (utf8_needed_ > 0) {
      break;  // cut by the end of the bytes
    }
  }
  return i;
}

bool EncodingCheck::decided_unless_broken() const {
  if (decided()) {
    return true;
  }
  // Expecting UTF-8, the legacy encoding once only one of the two stays.
  return expected_ == Encoding::shift_jis ? utf8_valid_ && utf8_long_ : !utf8_valid_ && sjis_valid_ != euc_valid_;
}

std::size_t EncodingCheck::skip_ascii(std::string_view bytes, std::size_t from) const {
  while (bytes.size() - from >= simd::width) {
    unsigned high = simd::Block::load(bytes.data() + from).mask();
    if (high != 0) {
      return from + static_cast<std::size_t>(simd::first(high));
    }
    from += simd::width;
  }
  while (from < bytes.size() && static_cast<unsigned char>(bytes[from]) < 0x80) {
    ++from;
  }
  return from;
}

Verdict EncodingCheck::verdict(bool at_end) const {
  if (marked_) {
    return mark_;
  }
  bool utf8 = utf8_valid_ && (!at_end || utf8_needed_ == 0);
  bool sjis = sjis_valid_ && (!at_end || sjis_lead_ == 0);
  bool euc = euc_valid_ && (!at_end || euc_lead_ == 0);
  bool legacy = sjis || euc;
  Verdict legacy_verdict = euc && (!sjis || euc_kana_ || sjis_user_defined_) ? Verdict::euc_jp : Verdict::shift_jis;
  if (utf8 && legacy) {
    if (utf8_long_ || (utf8_latin_ && !utf8_other_)) {
      return Verdict::utf8;
    }
    if (sjis_non_ascii_) {
      return legacy_verdict;
    }
    return expected_ == Encoding::utf8 ? Verdict::utf8 : Verdict::shift_jis;
  }
  if (utf8) {
    return Verdict::utf8;
  }
  if (legacy) {
    return legacy_verdict;
  }
  return Verdict::broken_in_both;
}

void BrokenBytes::add(std::string_view bytes) {
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    add_utf8(b);
    add_sjis(b);
    add_euc(b);
  }
}

// A byte 80 or above that begins no EUC-JP character counts 1, and the
// walk moves on by one byte: the bytes after it are read afresh.
void BrokenBytes::add_euc(unsigned char b) {
  if (euc_needed_ > 0) {
    const bool fits = euc_lead_ == 0x8E ? b >= 0xA1 && b <= 0xDF : b >= 0xA1 && b <= 0xFE;
    if (fits && --euc_needed_ > 0) {
      return;  // 8F's second byte; the third is to come
    }
    const unsigned char lead = euc_lead_;
    euc_lead_ = 0;
    euc_needed_ = 0;
    bool pair = lead != 0x8E && lead != 0x8F;
    if (fits && (!pair || cp932::decode_jis(static_cast<unsigned char>(lead - 0x80),
                                            static_cast<unsigned char>(b - 0x80)) != cp932::no_character)) {
      euc_kana_ = euc_kana_ || (lead == 0xA4 && b <= 0xF3) || (lead == 0xA5 && b <= 0xF6);
      return;
    }
    ++euc_;  // the lead begins no character; this byte is read afresh
  }
  if (b < 0x80) {
    return;
  }
  if (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) {
    euc_needed_ = 1;
  } else if (b == 0x8F) {
    euc_needed_ = 2;
  } else {
    ++euc_;
    return;
  }
  euc_lead_ = b;
}

void BrokenBytes::add_utf8(unsigned char b) {
  if (utf8_needed_ > 0) {
    if (b >= utf8_low_ && b <= utf8_high_) {
      ++utf8_pending_;
      utf8_low_ = 0x80;
      utf8_high_ = 0xBF;
      if (--utf8_needed_ == 0) {
        utf8_long_ = utf8_long_ || utf8_pending_ >= 3;
        utf8_pending_ = 0;
      }
      return;
    }
    // The sequence so far is ill-formed; this byte starts afresh.
    utf8_ += utf8_pending_;
    utf8_pending_ = 0;
    utf8_needed_ = 0;
    utf8_low_ = 0x80;
    utf8_high_ = 0xBF;
  }
  if (b < 0x80) {
    return;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    utf8_needed_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    utf8_needed_ = 2;
    if (b == 0xE0) {
      utf8_low_ = 0xA0;
    } else if (b == 0xED) {
      utf8_high_ = 0x9F;
    }
  } else if (b >= 0xF0 && b <= 0xF4) {
    utf8_needed_ = 3;
    if (b == 0xF0) {
      utf8_low_ = 0x90;
    } else if (b == 0xF4) {
      utf8_high_ = 0x8F;
    }
  } else {
    ++utf8_;
    return;
  }
  utf8_pending_ = 1;
}

void BrokenBytes::add_sjis(unsigned char b) {
  if (sjis_lead_ != 0) {
    unsigned char lead = sjis_lead_;
    sjis_lead_ = 0;
    if (sjis::is_second_byte(b) && is_assigned(lead, b)) {
      sjis_user_defined_ = sjis_user_defined_ || (lead >= 0xF0 && lead <= 0xF9);
      return;
    }
    ++sjis_;  // the first byte begins no character; this byte starts afresh
  }
  if (b < 0x80) {
    return;
  }
  if (sjis::is_first_byte(b)) {
    sjis_lead_ = b;
  } else if (cp932::decode_single(b) == cp932::no_character) {
    ++sjis_;
  }
}

Verdict BrokenBytes::choose(Encoding expected) const {
  // The legacy encoding with fewer broken bytes.
  const bool euc = euc_jp() < shift_jis() || (euc_jp() == shift_jis() && (euc_kana_ || sjis_user_defined_));
  const std::uint64_t legacy = euc ? euc_jp() : shift_jis();
  const Verdict legacy_verdict = euc ? Verdict::euc_jp : Verdict::shift_jis;
  if (utf8() != legacy) {
    return utf8() < legacy ? Verdict::utf8 : legacy_verdict;
  }
  if (utf8_long_ || expected == Encoding::utf8) {
    return Verdict::utf8;
  }
  return legacy_verdict;
}

void WideCheck::Utf16::add(char32_t unit) {
  const bool high = unit >= 0xD800 && unit <= 0xDBFF;
  const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
  if (high_surrogate != low || unit == 0 || (unit >= 0x80 && unit <= 0x9F)) {
    valid = false;
  }
  high_surrogate = high;
  line_end = line_end || unit == '\n';
}

void WideCheck::add_utf32(const unsigned char* unit) {
  auto fits = [](std::uint32_t c) { return c >= 1 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); };
  const std::uint32_t le = unit[0] | unit[1] << 8 | unit[2] << 16 | static_cast<std::uint32_t>(unit[3]) << 24;
  const std::uint32_t be = static_cast<std::uint32_t>(unit[0]) << 24 | unit[1] << 16 | unit[2] << 8 | unit[3];
  utf32_le_ = utf32_le_ && fits(le);
  utf32_be_ = utf32_be_ && fits(be);
}

void WideCheck::add(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool odd = offset_ % 2 == 1;
    if (b == 0) {
      ++(odd ? zeros_at_odd_ : zeros_at_even_);
    } else if (b == '\r' || b == '\n') {
      (odd ? line_end_at_odd_ : line_end_at_even_) = true;
    }
    held_[held_count_++] = b;
    if (held_count_ % 2 == 0) {
      const unsigned first = held_[held_count_ - 2];
      const unsigned second = held_[held_count_ - 1];
      utf16_le_.add(first | second << 8);
      utf16_be_.add(first << 8 | second);
    }
    if (held_count_ == 4) {
      add_utf32(held_);
      held_count_ = 0;
    }
    ++offset_;
  }
}

WideCheck::Found WideCheck::finish() const {
  if (utf32_le_ && offset_ % 4 == 0) {
    return Found::utf32le;
  }
  if (utf32_be_ && offset_ % 4 == 0) {
    return Found::utf32be;
  }
  const bool even_length = offset_ % 2 == 0;
  if (even_length && utf16_le_.valid && utf16_le_.line_end && !utf16_le_.high_surrogate && !line_end_at_odd_ &&
      zeros_at_odd_ > zeros_at_even_ && zeros_at_odd_ >= 2) {
    return Found::utf16le;
  }
  if (even_length && utf16_be_.valid && utf16_be_.line_end && !utf16_be_.high_surrogate && !line_end_at_even_ &&
      zeros_at_even_ > zeros_at_odd_ && zeros_at_even_ >= 2) {
    return Found::utf16be;
  }
  return Found::none;
}

namespace {

bool is_jis_escape(std::string_view three) { return three == "\x1B$B" || three == "\x1B$@" || three == "\x1B(I"; }

}  // namespace

void JisEscapes::add(std::string_view bytes) {
  if (seen_ || bytes.empty()) {
    return;
  }
  // An escape begun by the bytes carried over ends here.
  char joined[4];
  std::size_t joined_count = 0;
  for (std::size_t i = 0; i < carried_count_; ++i) {
    joined[joined_count++] = carried_[i];
  }
  for (std::size_t i = 0; i < bytes.size() && joined_count < sizeof joined; ++i) {
    joined[joined_count++] = bytes[i];
  }
  for (std::size_t at = 0; at < carried_count_ && at + 3 <= joined_count; ++at) {
    seen_ = seen_ || is_jis_escape(std::string_view(joined + at, 3));
  }
  for (std::size_t at = bytes.find('\x1B'); !seen_ && at != std::string_view::npos; at = bytes.find('\x1B', at + 1)) {
    seen_ = is_jis_escape(bytes.substr(at, 3));
  }
  // Keep what may begin an escape: the last two bytes, with those carried
  // before where fewer were added.
  char last[4];
  std::size_t last_count = 0;
  for (std::size_t i = 0; i < carried_count_; ++i) {
    last[last_count++] = carried_[i];
  }
  for (std::size_t i = bytes.size() < 2 ? 0 : bytes.size() - 2; i < bytes.size(); ++i) {
    last[last_count++] = bytes[i];
  }
  carried_count_ = std::min<std::size_t>(last_count, 2);
  for (std::size_t i = 0; i < carried_count_; ++i) {
    carried_[i] = last[last_count - carried_count_ + i];
  }
}

Verdict check_encoding(std::string_view text, Encoding expected) {
  EncodingCheck check(expected);
  check.add(text);
  Verdict verdict = check.finish();
  if (verdict != Verdict::broken_in_both) {
    return verdict;
  }
  BrokenBytes broken;
  broken.add(text);
  return broken.choose(expected);
}

}  // namespace henkan
