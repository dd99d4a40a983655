// What an address in the body becomes: the template of a link, its text
// as it stands between two markers, {{リンク}} (the address as the text
// has it, rewritten by the rules) and {{リンク先}} (where the link points,
// never rewritten).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.h"

namespace henkan {

struct LinkPiece {
  enum class Kind : std::uint8_t { text, address, target };
  Kind kind;
  std::string text;  // of a text piece, as it stands
  friend bool operator==(const LinkPiece&, const LinkPiece&) = default;
};

struct LinkTemplate {
  std::vector<LinkPiece> pieces;
};

// The markers as Shift-JIS bytes (a UTF-8 run takes them converted).
inline constexpr std::string_view link_address_marker = "{{\x83\x8A\x83\x93\x83\x4E}}";         // {{リンク}}
inline constexpr std::string_view link_target_marker = "{{\x83\x8A\x83\x93\x83\x4E\x90\xE6}}";  // {{リンク先}}

// `value` (one line in `encoding`) split at the two markers, given in
// `encoding`, which are found at character boundaries. Where it holds
// another "{{", nothing: `other` is then what stands from there to the
// next "}}" (or the line's end), for the message.
std::optional<LinkTemplate> split_link_template(std::string_view value, std::string_view address_marker,
                                                std::string_view target_marker, Encoding encoding,
                                                std::string& other);

}  // namespace henkan
