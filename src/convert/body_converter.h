// Rewrites the text of an input with the rules and writes it, with the
// newline rule's replacement before every line end. Blocks of lines are
// rewritten by a BlockRewriter; a big block is split in two at a line end
// and its second half rewritten on a second thread meanwhile, while this
// one rewrites and writes the first half and reads the next block. Where
// the system refuses a second thread, this one rewrites every block whole,
// to the same bytes.
//
// With a link's template, the addresses in the lines become links: a line
// that holds one is rewritten a part at a time (the text before the
// address, the address, the text after it), so that no rule acts across
// an address's edge, and the address is written through the template.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/addresses.h"
#include "convert/background_rewriter.h"
#include "convert/block_rewriter.h"
#include "convert/compiled_rules.h"
#include "convert/link_template.h"
#include "convert/rule.h"
#include "convert/switches.h"
#include "text/text_io.h"

namespace henkan {

class BodyConverter {
 public:
  // The rules must have non-empty patterns.
  explicit BodyConverter(std::vector<Rule> rules, const Switches& switches = {},
                         Encoding encoding = Encoding::shift_jis, std::optional<LinkTemplate> links = std::nullopt);
  // The rewriters refer to the rules.
  BodyConverter(const BodyConverter&) = delete;
  BodyConverter& operator=(const BodyConverter&) = delete;

  // Rewrites whole lines by the rules, on this thread: `lines` ends with LF
  // unless it is the last line of a text that has none. The result stays
  // valid until the next call and may be `lines` itself. Addresses stay
  // text.
  std::string_view apply_rules(std::string_view lines) { return rewriter_.apply_rules(lines); }

  // Rewrites `lines` and writes them, with the first newline rule's
  // replacement before every line end; a last line without LF gets one.
  // The end of a big block may still be rewritten on the second thread
  // when this returns, while the caller reads the next: it is written by
  // the next call or by `finish`, which ends each text.
  void write(std::string_view lines, TextWriter& writer) { write(Lines{lines, false}, writer); }
  void write(const Lines& lines, TextWriter& writer);
  void finish(TextWriter& writer);
  // Drops what is left of a text that failed (memory ran out), so that the
  // next text starts clean.
  void abandon();

  // Whether lines may come with their CR LF line ends: no rule holds a CR,
  // so none can tell the difference.
  bool takes_crlf() const { return rules_.takes_crlf(); }

  // Which way the lines with occurrences took, on both threads; read after
  // finish().
  LinePaths paths() const;

 private:
  std::size_t share_point(std::string_view lines) const;
  void find_addresses_of(std::string_view lines);
  std::size_t cut_beside_address(std::string_view line, std::size_t cut) const;
  void write_shared(TextWriter& writer);
  void write_rewritten(std::string_view rewritten, bool crlf, TextWriter& writer) const;
  void rewrite_and_write(std::string_view lines, bool crlf, TextWriter& writer);
  void rewrite_and_write_lines(std::string_view lines, bool crlf, TextWriter& writer);
  void rewrite_and_write_in_pieces(std::string_view line, bool crlf, TextWriter& writer);

  CompiledRules rules_;
  BlockRewriter rewriter_;
  std::optional<LinkTemplate> links_;
  // Of the lines being written, from `addresses_base_`.
  std::vector<Address> addresses_;
  const char* addresses_base_ = nullptr;
  // The calling thread's share of a block, in 1/256ths. It also reads and
  // writes, so it takes less, as much less as keeps the two threads busy:
  // it grows while the second thread is late, and shrinks while it is not.
  static constexpr unsigned share_unit = 256;
  unsigned own_share_ = share_unit / 2;
  std::unique_ptr<BackgroundRewriter> background_;  // started for the first big block
  bool alone_ = false;  // the system refused the second thread: this one rewrites every block
  bool shared_ = false;                             // whether it holds part of the last block
  bool shared_crlf_ = false;
  bool newline_due_ = false;
};

}  // namespace henkan
