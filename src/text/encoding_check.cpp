#include "text/encoding_check.h"

#include "base/simd.h"
#include "base/sjis.h"

namespace henkan {

EncodingCheck::EncodingCheck(Encoding expected, bool ascii_blocks) : expected_(expected), ascii_blocks_(ascii_blocks) {}

void EncodingCheck::add(std::string_view bytes) {
  std::size_t i = 0;
  while (!decided_ && first_count_ < sizeof first_ && i < bytes.size()) {
    first_[first_count_++] = bytes[i];
    add_byte(static_cast<unsigned char>(bytes[i++]));
    look_for_a_mark();
  }
  while (!decided_ && i < bytes.size()) {
    if (ascii_blocks_ && utf8_needed_ == 0 && !sjis_pending_) {
      i = skip_ascii(bytes, i);
      if (i == bytes.size()) {
        break;
      }
    }
    add_byte(static_cast<unsigned char>(bytes[i++]));
    decide_if_settled();
  }
}

// Looks for a byte order mark among the first bytes.
void EncodingCheck::look_for_a_mark() {
  std::string_view first(first_, first_count_);
  if (first == "\xFF\xFE" || first == "\xFE\xFF") {
    mark_ = Verdict::utf16;
    decided_ = true;
  } else if (first == utf8_byte_order_mark) {
    if (expected_ == Encoding::shift_jis) {
      mark_ = Verdict::utf8;
      decided_ = true;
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
}

void EncodingCheck::add_to_utf8(unsigned char b) {
  if (utf8_needed_ > 0) {
    if (b < utf8_low_ || b > utf8_high_) {
      utf8_valid_ = false;
      return;
    }
    --utf8_needed_;
    utf8_low_ = 0x80;
    utf8_high_ = 0xBF;
    return;
  }
  if (b < 0x80) {
    return;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    utf8_needed_ = 1;
    utf8_two_ = true;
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
  if (sjis_pending_) {
    sjis_pending_ = false;
    if (!sjis::is_second_byte(b)) {
      sjis_valid_ = false;
      return;
    }
    sjis_double_ = true;
    return;
  }
  sjis_pending_ = sjis::is_first_byte(b);
}

// Once the text cannot be what the check looks for, the rest cannot
// change the verdict: expecting Shift-JIS, a text that is not valid UTF-8
// is taken as Shift-JIS; expecting UTF-8, a text that is not valid
// Shift-JIS is taken as UTF-8.
void EncodingCheck::decide_if_settled() {
  decided_ = expected_ == Encoding::shift_jis ? !utf8_valid_ : !sjis_valid_;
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

Verdict EncodingCheck::finish() const {
  if (mark_ != Verdict::as_expected) {
    return mark_;
  }
  bool utf8 = utf8_valid_ && utf8_needed_ == 0;
  bool sjis = sjis_valid_ && !sjis_pending_;
  if (expected_ == Encoding::shift_jis) {
    return utf8 && (utf8_long_ || (utf8_two_ && !sjis)) ? Verdict::utf8 : Verdict::as_expected;
  }
  return !utf8 && sjis && sjis_double_ ? Verdict::shift_jis : Verdict::as_expected;
}

Verdict EncodingCheck::verdict_so_far() const {
  if (mark_ != Verdict::as_expected) {
    return mark_;
  }
  if (expected_ == Encoding::shift_jis) {
    return utf8_valid_ && (utf8_long_ || (utf8_two_ && !sjis_valid_)) ? Verdict::utf8 : Verdict::as_expected;
  }
  return !utf8_valid_ && sjis_valid_ && sjis_double_ ? Verdict::shift_jis : Verdict::as_expected;
}

Verdict check_encoding(std::string_view text, Encoding expected) {
  EncodingCheck check(expected);
  check.add(text);
  return check.finish();
}

}  // namespace henkan
