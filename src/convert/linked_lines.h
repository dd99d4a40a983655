// Lines whose addresses become links: each line that holds one is
// rewritten a part at a time (the text before an address, the address, the
// text after it), so that no rule acts across an address's edge, and each
// address is written through the link's template. doc/body-conversion.md,
// section 13.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "convert/addresses.h"
#include "convert/block_rewriter.h"
#include "convert/link_template.h"

namespace henkan {

// The line of `text` that holds `pos`: from after the LF before it (or
// `floor`, a line's start) to after the LF at or after it (or the end).
struct LineAround {
  std::size_t start;
  std::size_t end;
};
LineAround line_around(std::string_view text, std::size_t pos, std::size_t floor);

// How many of `addresses` (in order) lie before `end`.
std::size_t addresses_before(std::span<const Address> addresses, std::size_t end);

// `part` rewritten by the rules, and as it is without a rewrite where no
// pattern may occur in it (most parts of a line around an address).
std::string_view rewritten_part(BlockRewriter& rewriter, const CompiledRules& rules, std::string_view part);

// Appends what `address` becomes: the template's text as it stands, the
// address rewritten by the rules, and where it points.
void append_link(BlockRewriter& rewriter, const CompiledRules& rules, const LinkTemplate& link,
                 std::string_view address, AddressKind kind, std::string& out);

// Appends `lines` rewritten, with `addresses` (found in them, in order)
// made links, to `out`; stops after the line where `out` holds
// `output_limit` bytes or more. Returns how much of `lines` that covers.
std::size_t rewrite_with_links(BlockRewriter& rewriter, const CompiledRules& rules, const LinkTemplate& link,
                               std::string_view lines, std::span<const Address> addresses, std::size_t output_limit,
                               std::string& out);

}  // namespace henkan
