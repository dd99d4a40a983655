/*
 * Cuts a link's template into pieces in one pass from left to right. Text gathers in a buffer that
 * becomes a piece before each marker and at the end, so no text piece is empty and an empty value
 * gives no pieces. An unknown "{{" drops the pieces found so far.
 */
#include "convert/link_template.h"

#include "base/sjis.h"

namespace henkan {

std::optional<LinkTemplate> split_link_template(std::string_view value, std::string_view address_marker,
                                                std::string_view target_marker, Encoding encoding,
                                                std::string& other) {
  LinkTemplate link;
  std::string text;
  auto end_text = [&] {
    if (!text.empty()) {
      link.pieces.push_back(LinkPiece{LinkPiece::Kind::text, std::move(text)});
      // A moved-from string holds an unspecified value; the next text must start from an empty
      // one.
      text.clear();
    }
  };
  std::size_t i = 0;
  while (i < value.size()) {
    if (value.substr(i, 2) == "{{") {
      if (value.substr(i).starts_with(address_marker)) {
        end_text();
        link.pieces.push_back(LinkPiece{LinkPiece::Kind::address, {}});
        i += address_marker.size();
        continue;
      }
      if (value.substr(i).starts_with(target_marker)) {
        end_text();
        link.pieces.push_back(LinkPiece{LinkPiece::Kind::target, {}});
        i += target_marker.size();
        continue;
      }
      std::size_t close = value.find("}}", i + 2);
      // With "{{ab}}" at i = 3, close is 7 and the length 7 + 2 - 3 = 6, both braces included.
      other = value.substr(i, close == std::string_view::npos ? std::string_view::npos : close + 2 - i);
      return std::nullopt;
    }
    // A '{' that is a character's second byte is no marker's.
    std::size_t size = encoding == Encoding::shift_jis && sjis::is_first_byte(static_cast<unsigned char>(value[i])) &&
                               sjis::is_second_byte_at(value, i + 1)
                           ? 2
                           : 1;
    // A first byte without a second one is copied alone.
    text += value.substr(i, size);
    i += size;
  }
  end_text();
  return link;
}

}  // namespace henkan
