// Text saved in one encoding, read as another: Shift-JIS (code page 932),
// UTF-8 and UTF-16 in, Shift-JIS or UTF-8 out, a piece at a time, whatever
// the pieces' edges cut through.
//
// A character the output encoding lacks (an emoji, 𠮷, most other scripts,
// in Shift-JIS) is never replaced by a guess and never dropped, and bytes
// that are no text of the input encoding (a byte 80 in Shift-JIS, a lone
// surrogate in UTF-16) are never decoded into something: each is a
// problem, found with its line. The text's leading byte order mark, which
// is no text, goes.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "base/result.h"
#include "text/byte_buffer.h"
#include "text/cp932.h"
#include "text/encoding_check.h"
#include "text/encoding.h"
#include "text/text_io.h"

namespace henkan {

// What a file is saved in, as far as converting it goes. ISO-2022-JP is
// mail's: seven-bit bytes, JIS X 0208 between `ESC $ B` (or `ESC $ @`) and
// `ESC ( B`, half-width katakana after `ESC ( I` or between SO and SI.
// EUC-JP is the Linux servers': JIS X 0208 as pairs A1-FE A1-FE, half-width
// katakana after 8E, JIS X 0212 after 8F.
enum class SavedEncoding { shift_jis, utf8, utf16le, utf16be, iso2022jp, euc_jp, utf32le, utf32be };

// The size of a code unit of UTF-16 and UTF-32; 1 for the byte encodings.
constexpr std::size_t unit_size(SavedEncoding saved) {
  switch (saved) {
    case SavedEncoding::utf16le:
    case SavedEncoding::utf16be:
      return 2;
    case SavedEncoding::utf32le:
    case SavedEncoding::utf32be:
      return 4;
    default:
      return 1;
  }
}

// A character the output encoding lacks, or bytes that are no text of the
// input encoding.
struct ConversionProblem {
  // supplementary_kanji: a JIS X 0212 character, which no Windows code
  // page holds; its bytes as not_text's.
  enum class Kind { no_shift_jis_form, not_text, supplementary_kanji };
  Kind kind;
  // no_shift_jis_form: the character; not_text: the bytes, the first in
  // the highest byte of those used (one or two bytes for Shift-JIS, one
  // for UTF-8, a code unit for UTF-16).
  std::uint32_t value;
  std::uint64_t line;  // from 1, counted in the text read
};

// The problem as an error: ErrorKind::no_shift_jis_form or
// ErrorKind::not_text, with `code` the value and `line` the line.
IoError as_error(const ConversionProblem& problem);

class ConvertingSource final : public ByteSource {
 public:
  // Where a problem is met: `stop` fails the read with it (an input: its
  // output is not made); `note` puts a '?' in the character's place and
  // goes on, keeping every problem, so that the reader of a settings or
  // rules file can tell whether its line matters.
  enum class OnProblem { stop, note };

  // `provisional`: `from` is the verdict on the text's start only, which
  // stays unless the text turns out not to be valid in it; where it does,
  // reading fails with ErrorKind::encoding_changed, and the text must be
  // read again in the encoding the whole text's verdict names.
  ConvertingSource(ByteSource& source, SavedEncoding from, Encoding to, OnProblem on_problem,
                   bool provisional = false);
  ~ConvertingSource() override;
  ConvertingSource(const ConvertingSource&) = delete;
  ConvertingSource& operator=(const ConvertingSource&) = delete;

  Result<std::size_t> read(char* buffer, std::size_t size) override;

  // Converts ahead of the reads on a thread of its own, a piece ahead, so
  // that reading a long text costs the reader no more than a copy. Only
  // before the first read, and only where problems stop the reading: the
  // problems noted are not the reader's to see while the thread runs.
  void convert_ahead();

  // Refuses a text holding a zero byte (from UTF-16, a U+0000 character)
  // anywhere, also after a 0x1A that ends it: reading fails with
  // ErrorKind::not_a_text_file. Only before the first read.
  void refuse_zero_bytes() { refuse_zero_ = true; }

  // Every problem met, where they are noted.
  const std::vector<ConversionProblem>& problems() const { return problems_; }

 private:
  // A piece converted ahead, from the thread to the reader.
  struct Piece {
    ByteBuffer text{1};  // room made only for converting ahead
    std::size_t size = 0;
    bool full = false;  // the thread's work, waiting for the reader
    bool last = false;  // the end of the text, or of reading it
    std::optional<IoError> error;  // after its text, where reading ended so
  };

  // The next piece of converted text into `out`: its size; 0 at the end.
  Result<std::size_t> produce(char* out);
  Result<std::size_t> produce_or_say_out_of_memory(char* out);
  Result<std::size_t> read_ahead(char* buffer, std::size_t size);
  void convert_pieces_ahead();
  Status fill();
  // Converts what `raw_` holds into `out`, leaving a character cut by the
  // end for the next read unless `at_end`; returns the size written.
  std::size_t convert(char* out, bool at_end);
  // Each returns where it stopped in the raw bytes; w is where it wrote to.
  std::size_t decode_shift_jis(std::size_t i, bool at_end, char*& w);
  std::size_t decode_utf8(std::size_t i, bool at_end, char*& w);
  std::size_t decode_utf16(std::size_t i, bool at_end, char*& w);
  std::size_t decode_iso2022jp(std::size_t i, bool at_end, char*& w);
  std::size_t decode_euc_jp(std::size_t i, bool at_end, char*& w);
  std::size_t decode_utf32(std::size_t i, bool at_end, char*& w);
  // ISO-2022-JP's escape at `i`: its length where it is one the text may
  // hold (its set taken), 0 where it is not, and nothing where the bytes
  // so far end before it does.
  std::optional<std::size_t> take_escape(std::size_t i);
  void put(char32_t c, char*& w);
  // Shift-JIS only: a kana followed by a combining (semi-)voiced sound
  // mark, as macOS and text copied from PDFs write them, as the one
  // character code page 932 has for both. Whether it was.
  bool compose_with_previous(char32_t mark, char* w);
  // Bytes kept back at the end of what was read, unless it is the end, so
  // that the character after a kana is converted with it: a mark's size.
  std::size_t kept_for_a_mark(std::size_t unit) const {
    return to_ == Encoding::shift_jis && !source_ended_ ? unit : 0;
  }
  void problem(ConversionProblem::Kind kind, std::uint32_t value, char*& w);
  // Bytes that are not valid in the encoding: a problem, or where the
  // encoding is provisional, the end of reading it so.
  void broken(std::uint32_t value, char*& w);
  std::size_t copy_ascii(const char* run, std::size_t size, std::size_t at, char*& w);
  std::size_t common_run_into_shift_jis(const unsigned char* raw, std::size_t i, std::size_t end, char*& w) const;
  std::size_t common_run_into_utf8(const unsigned char* raw, std::size_t i, std::size_t end, char*& w) const;
  void watch_for_jis_escapes(std::string_view bytes);
  // The text has ended at a 0x1A: nothing more is converted.
  void end_text();
  // Whether raw_[from, raw_end_) holds a zero byte, or from UTF-16 a zero
  // unit; a unit starts at `from`.
  bool holds_zero(std::size_t from) const;
  // Reads the bytes after a 0x1A that ended the text, only to look for a
  // zero in them.
  Status look_past_the_end_for_zero();

  ByteSource& source_;
  SavedEncoding from_;
  Encoding to_;
  OnProblem on_problem_;
  bool provisional_;
  bool encoding_changed_ = false;
  JisEscapes escapes_;  // where provisional: an escape makes the text ISO-2022-JP
  bool escapes_watched_to_end_ = false;  // to the 0x1A that ends the text
  const cp932::Code* codes_;
  ByteBuffer raw_;
  std::size_t raw_begin_ = 0;
  std::size_t raw_end_ = 0;
  ByteBuffer out_;  // room for what the raw bytes become at most
  std::size_t out_begin_ = 0;
  std::size_t out_end_ = 0;
  bool source_ended_ = false;  // or the text, at a 0x1A
  bool text_ended_ = false;    // at a 0x1A, before the source did
  bool refuse_zero_ = false;
  bool zero_found_ = false;
  bool at_start_ = true;  // nothing decoded yet: a byte order mark is no text
  std::uint64_t lines_before_ = 0;  // the LFs in the pieces before the one being converted
  // ISO-2022-JP: the set its escapes chose, and whether SO shifted to
  // half-width katakana.
  enum class JisSet { ascii, jis_x0208, katakana, jis_x0212 };
  JisSet jis_set_ = JisSet::ascii;
  bool shifted_out_ = false;
  const char* piece_start_ = nullptr;  // where the piece being converted starts
  std::vector<ConversionProblem> problems_;
  std::optional<ConversionProblem> stopped_;

  // Converting ahead: the thread, its two pieces taken in turn, and what
  // both sides wait on.
  std::optional<std::thread> ahead_;
  std::array<Piece, 2> pieces_;
  std::size_t reading_piece_ = 0;  // the reader's side only
  std::mutex mutex_;
  std::condition_variable changed_;
  bool quit_ = false;
};

}  // namespace henkan
