// Whether a text is in the encoding a run expects, or plainly in another:
// a file saved as UTF-8 or UTF-16 where Shift-JIS is expected, or as
// Shift-JIS where UTF-8 is. It names a wrong encoding; it does not judge
// byte quality, so a text with a few broken bytes that fits no rule below
// is taken as it is.
//
// Expecting Shift-JIS, a text is UTF-8 when it starts with the UTF-8 byte
// order mark, or when it is valid UTF-8 and either holds a character of
// three bytes or more (every kana and kanji is one) or holds one of two
// bytes and is not valid Shift-JIS. Validity as Shift-JIS alone cannot
// decide: short UTF-8 Japanese texts are often valid Shift-JIS, and a
// Shift-JIS line such as ﾃア (C3 83 41) is valid UTF-8 of two-byte
// characters; but real Shift-JIS text is never valid UTF-8 with three-byte
// characters beyond a few characters.
//
// Expecting UTF-8, a text is Shift-JIS when it is not valid UTF-8 and is
// valid Shift-JIS with at least one double-byte character.
//
// Either way, a text that starts with a UTF-16 byte order mark (FF FE or
// FE FF) is UTF-16.
//
// The whole text is looked at, as it is read, but only until the verdict
// cannot change: real Shift-JIS text stops being valid UTF-8 at its first
// kana, and real UTF-8 Japanese stops being valid Shift-JIS within a line
// or two, so the check costs next to nothing. Runs of ASCII are passed
// sixteen bytes at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/encoding.h"

namespace henkan {

// What a text was found to be.
enum class Verdict {
  as_expected,
  utf8,
  utf16,
  shift_jis,
};

class EncodingCheck {
 public:
  // `ascii_blocks` off looks at every byte on its own: the plain twin of
  // the sixteen-at-a-time path, for the tests.
  explicit EncodingCheck(Encoding expected, bool ascii_blocks = true);

  // The text's next bytes; a text may be cut anywhere.
  void add(std::string_view bytes);
  // Whether the verdict can no longer change: the rest need not be added.
  bool decided() const { return decided_; }
  // Whether the verdict finish() gives now stays, unless the rest of the
  // text turns out not to be valid in the encoding that verdict names:
  // expecting Shift-JIS, valid UTF-8 with a character of three bytes or
  // more; expecting UTF-8, valid Shift-JIS with a double-byte character and
  // not UTF-8. Text read on in that encoding shows whether it stays valid.
  bool decided_unless_broken() const {
    if (mark_ != Verdict::as_expected || decided_) {
      return true;
    }
    return expected_ == Encoding::shift_jis ? utf8_valid_ && utf8_long_
                                            : !utf8_valid_ && sjis_valid_ && sjis_double_;
  }
  // The verdict on everything added, as the end of the text.
  Verdict finish() const;
  // The verdict on everything added, where more is to come: a character
  // cut by the end of what was added is taken as whole. Stays once
  // decided_unless_broken(), unless the rest breaks the encoding named.
  Verdict verdict_so_far() const;

 private:
  void look_for_a_mark();
  void add_byte(unsigned char b);
  void add_to_utf8(unsigned char b);
  void add_to_sjis(unsigned char b);
  void decide_if_settled();
  std::size_t skip_ascii(std::string_view bytes, std::size_t from) const;

  Encoding expected_;
  bool ascii_blocks_;
  bool decided_ = false;
  Verdict mark_ = Verdict::as_expected;  // what a byte order mark said
  char first_[3] = {};                  // the text's first bytes, until a mark is ruled in or out
  std::size_t first_count_ = 0;

  bool utf8_valid_ = true;
  unsigned utf8_needed_ = 0;     // continuation bytes still to come
  unsigned char utf8_low_ = 0x80;  // the range the next continuation byte must be in
  unsigned char utf8_high_ = 0xBF;
  bool utf8_two_ = false;   // a character of two bytes
  bool utf8_long_ = false;  // a character of three or four

  bool sjis_valid_ = true;
  bool sjis_pending_ = false;  // the byte before was a first byte
  bool sjis_double_ = false;
};

// The verdict on a whole text.
Verdict check_encoding(std::string_view text, Encoding expected);

}  // namespace henkan
