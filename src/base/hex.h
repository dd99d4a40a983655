// Bytes written as hexadecimal digits, for messages that name bytes.
#pragma once

#include <string>

namespace henkan {

// `b` as two upper-case hexadecimal digits: "FF".
inline std::string hex_pair(unsigned char b) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 0xF]};
}

}  // namespace henkan
