// What a text is saved in: Shift-JIS, EUC-JP, UTF-8 or UTF-16, found from
// its bytes, so that a run reads every file as what it is.
//
// A byte order mark decides by itself: FF FE or FE FF is UTF-16; the UTF-8
// mark is UTF-8 where the run expects Shift-JIS (where it expects UTF-8,
// the mark is no text and the rest decides). Otherwise, first the legacy
// encoding L, of Shift-JIS and EUC-JP: the one valid; where both are,
// EUC-JP where its EUC-JP reading holds a kana (every Japanese text does)
// or its Shift-JIS reading a user-defined code (F0-F9, which no real
// Shift-JIS text holds: 議事録 in EUC-JP, B5 C4 BB F6 CF BF, reads so), else
// Shift-JIS. Then UTF-8 against L:
//
//  - valid in one of L and UTF-8 only: that one. Half-width kana alone
//    make a valid Shift-JIS text, and real Shift-JIS text stops being
//    valid UTF-8 at its first kana.
//  - valid in both: UTF-8 where it holds a character of three bytes or more
//    (every kana and kanji is one), or where every non-ASCII character it
//    holds, read as UTF-8, is a two-byte one in U+00A0-U+00FF (Café 25°C);
//    otherwise L (ﾃｽﾄｱ, which would read as ýı); plain ASCII is the run's
//    own encoding.
//  - valid in none: the one with fewer broken bytes, counted in a second
//    read (see BrokenBytes); on equal counts UTF-8 where it holds a
//    well-formed character of three bytes or more, else the run's own.
//
// Valid means without a broken byte: in Shift-JIS every double-byte code
// assigned, no first byte without its second, no single 80, A0 or FD-FF; in
// EUC-JP every byte 80 or above in a pair A1-FE A1-FE that code page 932
// assigns at that JIS row and cell, in 8E A1-DF or in 8F A1-FE A1-FE; in
// UTF-8 no ill-formed sequence (no overlong form, no surrogate, nothing
// past U+10FFFF, no character cut by the end).
//
// The check looks at each encoding only until it is broken: real UTF-8
// Japanese stops being valid Shift-JIS within a line or two, and real
// Shift-JIS or UTF-8 valid EUC-JP at its first kana. Runs of ASCII
// are passed sixteen bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/encoding.h"

namespace henkan {

// What a text was found to be; broken_in_both asks for broken bytes to be
// counted (BrokenBytes).
enum class Verdict {
  shift_jis,
  utf8,
  utf16,
  euc_jp,
  broken_in_both,  // in every encoding it may be in
};

class EncodingCheck {
 public:
  // `ascii_blocks` off looks at every byte on its own: the plain twin of
  // the sixteen-at-a-time path, for the tests.
  explicit EncodingCheck(Encoding expected, bool ascii_blocks = true);

  // The text's next bytes; a text may be cut anywhere.
  void add(std::string_view bytes);
  // Whether the verdict can no longer change: a byte order mark, or a text
  // broken in both encodings. The rest need not be added.
  bool decided() const {
    return marked_ || (first_count_ == sizeof first_ && !utf8_valid_ && !sjis_valid_ && !euc_valid_);
  }
  // Whether the verdict so far names the encoding the run does not expect
  // and stays unless the rest of the text is not valid in that encoding:
  // expecting Shift-JIS, valid UTF-8 with a character of three bytes or
  // more; expecting UTF-8, valid Shift-JIS and not UTF-8. Converting the
  // rest from that encoding shows whether it stays valid.
  bool decided_unless_broken() const;
  // Whether the text so far is valid in the run's encoding and not in the
  // other: its verdict stays the run's unless the rest breaks it.
  bool valid_as_expected_only() const {
    return !euc_valid_ &&
           (expected_ == Encoding::shift_jis ? sjis_valid_ && !utf8_valid_ : utf8_valid_ && !sjis_valid_);
  }
  // The verdict on everything added, as the end of the text.
  Verdict finish() const { return verdict(true); }
  // The verdict on everything added, where more is to come: a character
  // cut by the end of what was added is taken as whole.
  Verdict verdict_so_far() const { return verdict(false); }

 private:
  Verdict verdict(bool at_end) const;
  void look_for_a_mark();
  void add_byte(unsigned char b);
  void add_to_utf8(unsigned char b);
  void add_to_sjis(unsigned char b);
  void add_to_euc(unsigned char b);
  std::size_t add_to_sjis_only(std::string_view bytes, std::size_t i);
  std::size_t add_to_utf8_only(std::string_view bytes, std::size_t i);
  std::size_t skip_ascii(std::string_view bytes, std::size_t from) const;

  Encoding expected_;
  bool ascii_blocks_;
  bool marked_ = false;  // a byte order mark decided, as mark_
  Verdict mark_ = Verdict::utf8;
  char first_[3] = {};  // the text's first bytes, until a mark is ruled in or out
  std::size_t first_count_ = 0;

  bool utf8_valid_ = true;
  unsigned utf8_needed_ = 0;       // continuation bytes still to come
  unsigned char utf8_lead_ = 0;    // the first byte of the character being read
  unsigned char utf8_low_ = 0x80;  // the range the next continuation byte must be in
  unsigned char utf8_high_ = 0xBF;
  bool utf8_latin_ = false;  // a two-byte character in U+00A0-U+00FF
  bool utf8_other_ = false;  // a non-ASCII character of any other kind
  bool utf8_long_ = false;   // a character of three or four bytes

  bool sjis_valid_ = true;
  unsigned char sjis_lead_ = 0;  // the first byte of a double-byte code, waiting for its second
  bool sjis_non_ascii_ = false;
  bool sjis_user_defined_ = false;  // a code of the user-defined rows F0-F9

  bool euc_valid_ = true;
  unsigned char euc_lead_ = 0;    // the first byte of a character, waiting for the rest
  unsigned char euc_second_ = 0;  // after 8F: its second byte, waiting for the third
  bool euc_kana_ = false;         // hiragana or katakana (rows 4 and 5), which every Japanese text holds
};

// What a file without a byte order mark that holds a zero byte is, where it
// is text at all: UTF-32 or UTF-16, as its whole bytes show. A byte text
// holds no zero byte; UTF-16 of Japanese or ASCII holds one in nearly every
// unit, on one side.
//
//  - UTF-32 LE, then BE: its length a multiple of 4, every unit read that
//    way U+0001-U+10FFFF and no surrogate.
//  - UTF-16 LE: its length even; read that way, no U+0000, no surrogate
//    without its pair, no C1 control U+0080-U+009F (no text holds one; a
//    stray zero byte beside a Shift-JIS lead byte makes one); no byte 0D or
//    0A at an odd offset (in UTF-16 they are only ever a unit's low byte,
//    上 is 0A 4E, while a byte text's CR LF puts one at each parity); and
//    more zero bytes at odd offsets than at even ones, at least two; and a
//    line end (U+000A) somewhere, which every text of more than a line
//    has and the few bytes of a file's signature (a ZIP's "PK" and its
//    version) do not. UTF-16 BE the same with the offsets' parities
//    swapped.
//
// Anything else is no text file. UTF-16 without a zero byte at all (a line
// of kanji only) cannot be told from bytes, and is judged as bytes are.
class WideCheck {
 public:
  enum class Found { none, utf32le, utf32be, utf16le, utf16be };

  void add(std::string_view bytes);
  Found finish() const;

 private:
  void add_utf32(const unsigned char* unit);
  void add_utf16_units(unsigned first, unsigned second);
  struct Utf16 {
    bool valid = true;
    bool high_surrogate = false;  // a high surrogate waiting for its low one
    bool line_end = false;
    void add(char32_t unit);
  };

  std::uint64_t offset_ = 0;  // of the next byte
  unsigned char held_[4] = {};  // the bytes of a unit cut by the last add
  std::size_t held_count_ = 0;
  bool utf32_le_ = true;
  bool utf32_be_ = true;
  Utf16 utf16_le_;
  Utf16 utf16_be_;
  bool line_end_at_odd_ = false;   // a 0D or 0A at an odd offset
  bool line_end_at_even_ = false;
  std::uint64_t zeros_at_odd_ = 0;
  std::uint64_t zeros_at_even_ = 0;
};

// Whether a text holds one of the escapes that begin ISO-2022-JP's
// Japanese: ESC $ B, ESC $ @ (JIS X 0208) or ESC ( I (half-width
// katakana). A text that does is ISO-2022-JP whatever else its bytes are
// valid as: its escapes would otherwise go into a page as they stand. An
// escape may be cut between two adds.
class JisEscapes {
 public:
  void add(std::string_view bytes);
  bool seen() const { return seen_; }

 private:
  char carried_[2] = {};  // the last bytes added, where an escape may begin
  std::size_t carried_count_ = 0;
  bool seen_ = false;
};

// The verdict on a whole text, counting broken bytes where it needs to.
Verdict check_encoding(std::string_view text, Encoding expected);

// Broken bytes in each encoding, counted left to right over a whole text.
// In UTF-8 each byte of a maximal ill-formed sequence counts (the byte that
// shows it ill-formed is read afresh). In Shift-JIS and EUC-JP every byte
// that begins no character counts 1, and the walk moves on by one byte: a
// first byte whose next byte is no second byte, or makes an unassigned
// code with it, counts 1 and that next byte is read afresh (x 85 40 y
// counts 1 in all three); the single bytes 80, A0 and FD-FF 1 each.
class BrokenBytes {
 public:
  void add(std::string_view bytes);
  // The counts, as the end of the text: a character cut by it is broken.
  std::uint64_t utf8() const { return utf8_ + utf8_pending_; }
  std::uint64_t shift_jis() const { return sjis_ + (sjis_lead_ != 0 ? 1 : 0); }
  std::uint64_t euc_jp() const { return euc_ + (euc_lead_ != 0 ? 1 : 0); }
  // Which encoding the text is read as: first of Shift-JIS and EUC-JP the
  // one with fewer broken bytes (on equal counts EUC-JP where it holds a
  // kana or its Shift-JIS reading a user-defined code, as for valid text),
  // then of that and UTF-8; on equal counts UTF-8 where it holds a
  // well-formed character of three bytes or more or the run is UTF-8, else
  // the legacy one.
  Verdict choose(Encoding expected) const;

 private:
  void add_utf8(unsigned char b);
  void add_sjis(unsigned char b);
  void add_euc(unsigned char b);

  std::uint64_t utf8_ = 0;
  unsigned utf8_pending_ = 0;  // bytes of the character being read
  unsigned utf8_needed_ = 0;
  unsigned char utf8_low_ = 0x80;
  unsigned char utf8_high_ = 0xBF;
  bool utf8_long_ = false;

  std::uint64_t sjis_ = 0;
  unsigned char sjis_lead_ = 0;

  std::uint64_t euc_ = 0;
  unsigned char euc_lead_ = 0;  // the first byte of the character being read
  unsigned euc_needed_ = 0;
  // What tells EUC-JP from Shift-JIS where both break as often.
  bool euc_kana_ = false;
  bool sjis_user_defined_ = false;
};

}  // namespace henkan
