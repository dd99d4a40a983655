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
  std::size_t split = share_point(lines.text);
  // The other thread's part of the block before comes first.
  write_shared(writer);
  if (split != 0 && !background_ && !alone_) {
    background_ = std::make_unique<BackgroundRewriter>(rules_, links_ ? &*links_ : nullptr);
    if (!background_->started()) {
      background_.reset();
      alone_ = true;  // asked once: a refusal is not tried again for every block
    }
  }
  // Each thread finds the addresses of its part: no address holds a line
  // end.
  std::string_view own = split == 0 || !background_ ? lines.text : lines.text.substr(0, split);
  if (own.size() < lines.text.size()) {
    background_->start(lines.text.substr(split));
    shared_ = true;
    shared_crlf_ = lines.crlf;
  }
  find_addresses_of(own);
  rewrite_and_write(own, lines.crlf, writer);
  // The rules never add or take a line end, but may empty the last line.
  newline_due_ = rules_.line_end() && !lines.text.empty() && lines.text.back() != '\n';
}

// The addresses of `lines`, where the converter makes links, for the
// rewrites of them and of their parts that follow.
void BodyConverter::find_addresses_of(std::string_view lines) {
  addresses_.clear();
  addresses_base_ = lines.data();
  if (links_) {
    find_addresses(lines, rules_.encoding(), addresses_);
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
  std::string_view rewritten = background_->result(&waited);
  if (waited) {
    own_share_ = std::min(own_share_ + 1, share_unit * 3 / 4);
  } else {
    own_share_ = std::max(own_share_ - 1, share_unit / 4);
  }
  write_rewritten(rewritten, shared_crlf_, writer);
  // Where the rules made the text long, the other thread stopped early.
  if (std::string_view rest = background_->rest(); !rest.empty()) {
    find_addresses_of(rest);
    rewrite_and_write(rest, shared_crlf_, writer);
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
    if (addresses_.empty()) {
      write_rewritten(rewriter_.apply_rules(lines, done), crlf, writer);
    } else {
      const auto shift = static_cast<std::size_t>(lines.data() - addresses_base_);
      write_rewritten(rewriter_.apply_rules(lines, done, *links_, addresses_, shift), crlf, writer);
    }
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
    cut = cut_beside_address(line, cut);
    if (cut >= line.size()) {
      break;
    }
    rewrite_and_write_lines(line.substr(0, cut), crlf, writer);
    line.remove_prefix(cut);
  }
  rewrite_and_write_lines(line, crlf, writer);
}

// An address stays whole: a cut inside one moves to its start, or where
// it starts the piece, to its end. (The parts of a line around an address
// are rewritten each on its own: a cut at its edge changes nothing.)
std::size_t BodyConverter::cut_beside_address(std::string_view line, std::size_t cut) const {
  const auto at = static_cast<std::size_t>(line.data() - addresses_base_);
  std::size_t before = addresses_before(addresses_, at + cut);
  if (before == 0) {
    return cut;
  }
  const Address& address = addresses_[before - 1];
  if (address.end <= at + cut) {
    return cut;
  }
  return address.start > at ? address.start - at : address.end - at;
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
