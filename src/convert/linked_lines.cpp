/*
 * Rewrites lines in turn, switching between two ways: stretches without an address go to the
 * rewriter whole, and a line with addresses is put together from its parts. Both append to the
 * same output and move one position forward, which is what the caller gets back to know where to
 * go on.
 */
#include "convert/linked_lines.h"

#include <algorithm>

namespace henkan {

LineAround line_around(std::string_view text, std::size_t pos, std::size_t floor) {
  // Needs floor <= pos. For "ab\ncd" with pos 4 and floor 0, the LF is found at 2, so the line is
  // [3, 5).
  std::size_t lf_before = text.substr(floor, pos - floor).rfind('\n');
  std::size_t start = lf_before == std::string_view::npos ? floor : floor + lf_before + 1;
  std::size_t lf = text.find('\n', pos);
  return {start, lf == std::string_view::npos ? text.size() : lf + 1};
}

// A binary search by start: an address that starts exactly at `end` is not counted.
std::size_t addresses_before(std::span<const Address> addresses, std::size_t end) {
  return static_cast<std::size_t>(
      std::lower_bound(addresses.begin(), addresses.end(), end,
                       [](const Address& address, std::size_t at) { return address.start < at; }) -
      addresses.begin());
}

std::string_view rewritten_part(BlockRewriter& rewriter, const CompiledRules& rules, std::string_view part) {
  return rules.may_occur_in(part) ? rewriter.apply_rules(part) : part;
}

void append_link(BlockRewriter& rewriter, const CompiledRules& rules, const LinkTemplate& link,
                 std::string_view address, AddressKind kind, std::string& out) {
  for (const LinkPiece& piece : link.pieces) {
    switch (piece.kind) {
      case LinkPiece::Kind::text:
        out += piece.text;
        break;
      case LinkPiece::Kind::address:
        out += rewritten_part(rewriter, rules, address);
        break;
      case LinkPiece::Kind::target:
        // Takes the address as the text has it, not the rewritten one.
        append_address_target(address, kind, rules.encoding(), out);
        break;
    }
  }
}

std::size_t rewrite_with_links(BlockRewriter& rewriter, const CompiledRules& rules, const LinkTemplate& link,
                               std::string_view lines, std::span<const Address> addresses, std::size_t output_limit,
                               std::string& out) {
  std::size_t done = 0;
  // Whole lines without an address, up to `end`, as the output limit lets.
  auto rewrite_unlinked = [&](std::size_t end) {
    // One call may cover less than it is given, so the rest is passed again until `end` is reached
    // or the output is full.
    while (done < end) {
      std::size_t covered = 0;
      out += rewriter.apply_rules(lines.substr(done, end - done), covered);
      done += covered;
      if (out.size() >= output_limit) {
        return false;
      }
    }
    return true;
  };
  std::size_t next = 0;
  while (next < addresses.size()) {
    // `done` is where the last line taken ended, so the search back need not go before it.
    const LineAround line = line_around(lines, addresses[next].start, done);
    if (!rewrite_unlinked(line.start)) {
      return done;
    }
    std::size_t part = line.start;
    // Takes all addresses of this line before the limit is tested, so a line is never left half
    // written. They must not overlap or reach past the line's end, or the lengths below would wrap
    // around.
    for (; next < addresses.size() && addresses[next].start < line.end; ++next) {
      const Address& address = addresses[next];
      out += rewritten_part(rewriter, rules, lines.substr(part, address.start - part));
      append_link(rewriter, rules, link, lines.substr(address.start, address.end - address.start), address.kind, out);
      part = address.end;
    }
    out += rewritten_part(rewriter, rules, lines.substr(part, line.end - part));
    done = line.end;
    if (out.size() >= output_limit) {
      return done;
    }
  }
  // The result is not needed: `done` tells how far it came.
  rewrite_unlinked(lines.size());
  return done;
}

}  // namespace henkan
