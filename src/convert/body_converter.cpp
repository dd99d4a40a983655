#include "convert/body_converter.h"

#include <algorithm>
#include <new>

namespace henkan {

BodyConverter::BodyConverter(std::vector<Rule> rules, const Switches& switches, Encoding encoding,
                             std::optional<LinkTemplate> links)
    : rules_(std::move(rules), switches, encoding), rewriter_(rules_), links_(std::move(links)) {}

// Where a block is split between the threads: the line end nearest after
// the calling thread's share, or before it; 0 where the block stays whole.
std::size_t BodyConverter::share_point(std::string_view lines) const {
  // A block this long holds a long line, which this thread rewrites in
  // pieces.
  if (lines.size() < rules_.switches().shared_from || rules_.index().empty() ||
      lines.size() >= rules_.switches().long_line_from) {
    return 0;
  }
  std::size_t own = lines.size() / share_unit * own_share_;
  std::size_t lf = lines.find('\n', own);
  if (lf == std::string_view::npos || lf + 1 == lines.size()) {
    lf = lines.rfind('\n', own);
  }
  return lf == std::string_view::npos ? 0 : lf + 1;
}

void BodyConverter::write(const Lines& lines, TextWriter& writer) {
  if (!links_) {
    write_without_links(lines.text, lines.crlf, writer);
  } else {
    // Lines without an address go on as a block, each with one (where the
    // signs found are part of one) a part at a time.
    const std::string_view text = lines.text;
    std::size_t unlinked_from = 0;
    std::size_t p = 0;
    while ((p = next_address_sign(text, p)) != std::string_view::npos) {
      // The look back stops at the line's start, over bytes the search
      // for signs has passed once: each line is looked at once.
      std::size_t line_start = p == 0 ? 0 : text.rfind('\n', p - 1) + 1;
      std::size_t lf = text.find('\n', p);
      std::size_t line_end = lf == std::string_view::npos ? text.size() : lf + 1;
      std::string_view line = text.substr(line_start, line_end - line_start);
      addresses_.clear();
      find_addresses(line, rules_.encoding(), addresses_);
      if (!addresses_.empty()) {
        write_without_links(text.substr(unlinked_from, line_start - unlinked_from), lines.crlf, writer);
        write_linked_line(line, lines.crlf, writer);
        unlinked_from = line_end;
      }
      p = line_end;
    }
    write_without_links(text.substr(unlinked_from), lines.crlf, writer);
  }
  // The rules never add or take a line end, but may empty the last line.
  newline_due_ = rules_.line_end() && !lines.text.empty() && lines.text.back() != '\n';
}

void BodyConverter::write_without_links(std::string_view lines, bool crlf, TextWriter& writer) {
  std::size_t split = share_point(lines);
  // The other thread's part of the block before comes first.
  write_shared(writer);
  if (split != 0 && !background_ && !alone_) {
    background_ = std::make_unique<BackgroundRewriter>(rules_);
    if (!background_->started()) {
      background_.reset();
      alone_ = true;  // asked once: a refusal is not tried again for every block
    }
  }
  if (split == 0 || !background_) {
    rewrite_and_write(lines, crlf, writer);
  } else {
    background_->start(lines.substr(split));
    shared_ = true;
    shared_crlf_ = crlf;
    rewrite_and_write(lines.substr(0, split), crlf, writer);
  }
}

// Each part of the line is rewritten as a line of its own would be: the
// part before an address ends where the address begins, at a character
// boundary, and the address and what follows it begin at one.
void BodyConverter::write_linked_line(std::string_view line, bool crlf, TextWriter& writer) {
  write_shared(writer);
  std::size_t done = 0;
  for (const Address& address : addresses_) {
    rewrite_and_write(line.substr(done, address.start - done), crlf, writer);
    write_link(line.substr(address.start, address.end - address.start), address.kind, crlf, writer);
    done = address.end;
  }
  rewrite_and_write(line.substr(done), crlf, writer);
}

void BodyConverter::write_link(std::string_view address, AddressKind kind, bool crlf, TextWriter& writer) {
  for (const LinkPiece& piece : links_->pieces) {
    switch (piece.kind) {
      case LinkPiece::Kind::text:
        writer.write_raw(piece.text);
        break;
      case LinkPiece::Kind::address:
        rewrite_and_write(address, crlf, writer);
        break;
      case LinkPiece::Kind::target:
        target_.clear();
        append_address_target(address, kind, rules_.encoding(), target_);
        writer.write_raw(target_);
        break;
    }
  }
}

LinePaths BodyConverter::paths() const {
  LinePaths paths = rewriter_.paths();
  if (background_) {
    paths += background_->paths();
  }
  return paths;
}

void BodyConverter::finish(TextWriter& writer) {
  write_shared(writer);
  if (newline_due_) {
    writer.write("\n");
    newline_due_ = false;
  }
}

void BodyConverter::abandon() {
  newline_due_ = false;
  if (shared_) {
    shared_ = false;
    try {
      background_->result();
    } catch (const std::bad_alloc&) {
      // the failure being abandoned, or the same shortage on that thread
    }
  }
}

// Writes the other thread's part of the last block, once it is rewritten,
// and moves the split toward the thread that was done first.
void BodyConverter::write_shared(TextWriter& writer) {
  if (!shared_) {
    return;
  }
  shared_ = false;
  bool waited = false;
  std::string_view rest = background_->result(&waited);
  if (waited) {
    own_share_ = std::min(own_share_ + 1, share_unit * 3 / 4);
  } else {
    own_share_ = std::max(own_share_ - 1, share_unit / 4);
  }
  write_rewritten(rest, shared_crlf_, writer);
  // Where the rules made the text long, the other thread stopped early.
  if (!background_->rest().empty()) {
    rewrite_and_write(background_->rest(), shared_crlf_, writer);
  }
}

// Writes each part of the lines as soon as it is rewritten, so that memory
// holds at most about the output limit of rewritten text. A block as long
// as a long line may hold one.
void BodyConverter::rewrite_and_write(std::string_view lines, bool crlf, TextWriter& writer) {
  const std::size_t long_line = rules_.switches().long_line_from;
  if (lines.size() < long_line) {
    rewrite_and_write_lines(lines, crlf, writer);
    return;
  }
  while (!lines.empty()) {
    // The short lines up to the next long one, then that one.
    std::size_t short_end = 0;
    std::size_t line_end = 0;
    for (;;) {
      std::size_t lf = lines.find('\n', short_end);
      line_end = lf == std::string_view::npos ? lines.size() : lf + 1;
      if (line_end - short_end >= long_line || line_end == lines.size()) {
        break;
      }
      short_end = line_end;
    }
    if (line_end - short_end < long_line) {
      short_end = line_end;
    }
    rewrite_and_write_lines(lines.substr(0, short_end), crlf, writer);
    if (short_end < line_end) {
      rewrite_and_write_in_pieces(lines.substr(short_end, line_end - short_end), crlf, writer);
    }
    lines.remove_prefix(line_end);
  }
}

void BodyConverter::rewrite_and_write_lines(std::string_view lines, bool crlf, TextWriter& writer) {
  while (!lines.empty()) {
    std::size_t done = 0;
    write_rewritten(rewriter_.apply_rules(lines, done), crlf, writer);
    lines.remove_prefix(done);
  }
}

// One long line, a piece at a time: each piece ends after a byte that
// cuts the line (CompiledRules::cuts_a_line_after), so that its rewrite
// is the rewrite of that part of the line; memory holds one piece's
// rewrite. Where no such byte comes, the rest is rewritten whole.
void BodyConverter::rewrite_and_write_in_pieces(std::string_view line, bool crlf, TextWriter& writer) {
  const std::size_t piece = std::max<std::size_t>(rules_.switches().line_piece, 1);
  while (line.size() > piece) {
    std::size_t cut = piece;
    while (cut > 0 && !rules_.cuts_a_line_after(static_cast<unsigned char>(line[cut - 1]))) {
      --cut;
    }
    if (cut == 0) {
      cut = piece;
      while (cut < line.size() && !rules_.cuts_a_line_after(static_cast<unsigned char>(line[cut - 1]))) {
        ++cut;
      }
    }
    if (cut >= line.size()) {
      break;
    }
    rewrite_and_write_lines(line.substr(0, cut), crlf, writer);
    line.remove_prefix(cut);
  }
  rewrite_and_write_lines(line, crlf, writer);
}

void BodyConverter::write_rewritten(std::string_view rewritten, bool crlf, TextWriter& writer) const {
  const std::optional<std::string>& line_end = rules_.line_end();
  if (!line_end) {
    if (crlf) {
      writer.write_raw(rewritten);
    } else {
      writer.write(rewritten);
    }
  } else if (crlf) {
    writer.write_crlf_lines(rewritten, *line_end);
  } else {
    writer.write_lines(rewritten, *line_end);
  }
}

}  // namespace henkan
