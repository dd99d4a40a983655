// Addresses in a line of text, which a page makes into links: web and FTP
// addresses, mail addresses and Windows share paths. doc/body-conversion.md
// (section 13) says what each is, from the plain reading on.
//
// Addresses are found at character boundaries only: in Shift-JIS text a
// second byte is never the start or a part of one (in アドレス, 83 41 83 68
// 83 8C 83 58, the 58 is no 'X'), and a share path's 5C inside a character
// (ソ, 83 5C) is no separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.h"

namespace henkan {

enum class AddressKind : std::uint8_t {
  web,    // http://, https:// or ftp://, in any letter case
  mail,   // local@domain.jp
  share,  // \\server\share...
};

struct Address {
  std::size_t start;
  std::size_t end;
  AddressKind kind;
  friend bool operator==(const Address&, const Address&) = default;
};

// How next_address_sign looks: the fastest way the processor has, or
// one of them, each there for the tests to take.
enum class SignWay : std::uint8_t {
  fastest,
  avx2,     // 64 places at a time, where the processor has AVX2
  sixteen,  // 16 places at a time, on any processor
};
bool sign_way_available(SignWay way);

// Every address holds one of these signs: "://", "@" or two backslashes.
// The first place at or after `from` where one begins, bytes alone
// deciding (a sign inside a character is found too, and ruled out by
// find_addresses); npos where there is none. Many bytes at a time.
std::size_t next_address_sign(std::string_view text, std::size_t from, SignWay way = SignWay::fastest);
// The same a byte at a time: the plain twin, for the tests.
std::size_t next_address_sign_plainly(std::string_view text, std::size_t from);

// An address longer than this is left as text: no browser follows a link
// so long, and the link's target is made whole in memory.
inline constexpr std::size_t longest_address = std::size_t{64} << 10;

// Appends the addresses of `line` (one line in `encoding`, its line end
// included or not) to `found`, in order, none overlapping: reading the line
// from its start, at each character boundary the address that starts
// there, if any, and on after it. In one pass over the line.
void find_addresses(std::string_view line, Encoding encoding, std::vector<Address>& found);

// How many of `addresses` (in order) start before `end`.
inline std::size_t addresses_before(std::span<const Address> addresses, std::size_t end) {
  std::size_t low = 0;
  std::size_t high = addresses.size();
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    if (addresses[middle].start < end) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Appends where a link to `address` points, as an attribute of a page in
// `encoding` holds it: a web address as it stands, a mail address after
// "mailto:", a share path as "file://server/share/..." (each backslash as
// '/'); `&` written "&amp;", and the quotes, `<`, `>`, blanks, control
// characters and every character outside ASCII as %XX of its UTF-8 (in a
// mail address or a share path also every byte that a URL's path would
// take as something else, `%`, `#`, `?` among them).
void append_address_target(std::string_view address, AddressKind kind, Encoding encoding, std::string& out);

}  // namespace henkan
