// Addresses and links in their plainest reading, for checking the
// converter against: at each character boundary of a line, from its start,
// each kind of address is tried by reading on from there; the first found
// is taken and the search goes on after it. Each part of the line (the
// text between addresses, each address) is then rewritten by the rules on
// its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/addresses.h"
#include "convert/link_template.h"
#include "support/plain_rules.h"

namespace henkan::plain {

inline bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
inline bool in(char c, std::string_view set) { return c != 0 && set.find(c) != std::string_view::npos; }

// The characters of a line, each as its bytes, reading from the start.
inline std::vector<std::string> characters_of(const std::string& line, Encoding encoding) {
  PlainBoundaries boundaries(line, encoding);
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t next = i + 1;
    while (next < line.size() && !boundaries.at(next)) {
      ++next;
    }
    characters.push_back(line.substr(i, next - i));
    i = next;
  }
  return characters;
}

// Whether one character is a whole character of the encoding.
inline bool whole(const std::string& c, Encoding encoding) {
  auto b = static_cast<unsigned char>(c[0]);
  if (encoding == Encoding::shift_jis) {
    if (c.size() == 2) {
      return true;
    }
    return b < 0x80 || (b >= 0xA1 && b <= 0xDF);
  }
  return utf8::decode_at(c, 0).size == c.size() && utf8::decode_at(c, 0).c != utf8::not_a_character;
}

inline bool ends_share(const std::string& c, Encoding encoding) {
  static const std::vector<std::string> sjis_ends = {
      "\x81\x40", "\x81\x41", "\x81\x42", "\x81\x69", "\x81\x6A", "\x81\x75",
      "\x81\x76", "\x81\x77", "\x81\x78", "\xA1",     "\xA2",     "\xA3",     "\xA4"};
  static const std::vector<std::string> utf8_ends = {
      "\xE3\x80\x80", "\xE3\x80\x81", "\xE3\x80\x82", "\xEF\xBC\x88", "\xEF\xBC\x89",
      "\xE3\x80\x8C", "\xE3\x80\x8D", "\xE3\x80\x8E", "\xE3\x80\x8F", "\xEF\xBD\xA1",
      "\xEF\xBD\xA2", "\xEF\xBD\xA3", "\xEF\xBD\xA4"};
  if (!whole(c, encoding)) {
    return true;
  }
  if (c.size() == 1 && (static_cast<unsigned char>(c[0]) <= 0x20 || c[0] == 0x7F || in(c[0], "()<>\"|"))) {
    return true;
  }
  for (const std::string& end : encoding == Encoding::shift_jis ? sjis_ends : utf8_ends) {
    if (c == end) {
      return true;
    }
  }
  return false;
}

// The characters [from, to) without trailing punctuation and unmatched
// closing brackets, taken off one at a time.
inline std::size_t without_trailing(const std::vector<std::string>& cs, std::size_t from, std::size_t to) {
  while (to > from) {
    const std::string& last = cs[to - 1];
    auto count = [&](const char* c) {
      std::size_t n = 0;
      for (std::size_t k = from; k < to; ++k) {
        n += cs[k] == c;
      }
      return n;
    };
    if (last.size() == 1 && in(last[0], ".,:;!?'\"")) {
      --to;
    } else if (last == ")" && count(")") > count("(")) {
      --to;
    } else if (last == "]" && count("]") > count("[")) {
      --to;
    } else {
      break;
    }
  }
  return to;
}

// How many characters from `at` an address of each kind takes; 0 for none.
inline std::size_t web_at(const std::vector<std::string>& cs, std::size_t at) {
  for (std::string scheme : {"https://", "http://", "ftp://"}) {
    std::size_t k = 0;
    while (k < scheme.size() && at + k < cs.size() && cs[at + k].size() == 1 &&
           std::tolower(static_cast<unsigned char>(cs[at + k][0])) == scheme[k]) {
      ++k;
    }
    if (k < scheme.size()) {
      continue;
    }
    std::size_t end = at + k;
    if (end >= cs.size() || cs[end].size() != 1 || !alnum(cs[end][0])) {
      return 0;
    }
    while (end < cs.size() && cs[end].size() == 1 && (alnum(cs[end][0]) || in(cs[end][0], "-._~:/?#[]@!$&'()*+,;=%"))) {
      ++end;
    }
    return without_trailing(cs, at, end) - at;
  }
  return 0;
}

inline std::size_t mail_at(const std::vector<std::string>& cs, std::size_t at) {
  auto local = [](const std::string& c) { return c.size() == 1 && (alnum(c[0]) || in(c[0], ".!#$%&'*+/=?^_`{|}~-")); };
  std::size_t k = at;
  while (k < cs.size() && local(cs[k])) {
    ++k;
  }
  if (k == at || k == cs.size() || cs[k] != "@") {
    return 0;
  }
  std::size_t domain = k + 1;
  std::size_t end = domain;
  while (end < cs.size() && cs[end].size() == 1 && (alnum(cs[end][0]) || in(cs[end][0], ".-"))) {
    ++end;
  }
  end = without_trailing(cs, domain, end);
  if (end == domain || !alnum(cs[domain][0])) {
    return 0;
  }
  for (std::size_t d = domain + 1; d + 1 < end; ++d) {
    if (cs[d] == ".") {
      return end - at;
    }
  }
  return 0;
}

inline std::size_t share_at(const std::vector<std::string>& cs, std::size_t at, Encoding encoding) {
  if (at + 1 >= cs.size() || cs[at] != "\\" || cs[at + 1] != "\\") {
    return 0;
  }
  std::size_t end = at + 2;
  while (end < cs.size() && !ends_share(cs[end], encoding)) {
    ++end;
  }
  end = without_trailing(cs, at, end);
  if (end <= at + 2) {
    return 0;
  }
  std::size_t separator = at + 3;  // after a server's name of at least one character
  while (separator < end && cs[separator] != "\\") {
    ++separator;
  }
  if (cs[at + 2] == "\\" || separator + 1 >= end) {
    return 0;
  }
  // A server's name of two bytes or more, its ASCII characters a host's,
  // not digits alone.
  std::string server;
  bool host = true;
  for (std::size_t k = at + 2; k < separator; ++k) {
    server += cs[k];
    host = host && (cs[k].size() > 1 || alnum(cs[k][0]) || in(cs[k][0], "-._"));
  }
  if (!host || server.size() < 2 || server.find_first_not_of("0123456789") == std::string::npos) {
    return 0;
  }
  return end - at;
}

// The addresses of a line, as byte ranges, leftmost first.
inline std::vector<Address> addresses_of(const std::string& line, Encoding encoding) {
  std::vector<std::string> cs = characters_of(line, encoding);
  std::vector<Address> found;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < cs.size();) {
    bool after_alnum = i > 0 && cs[i - 1].size() == 1 && alnum(cs[i - 1][0]);
    std::size_t length = 0;
    AddressKind kind = AddressKind::web;
    if (!after_alnum) {
      if ((length = web_at(cs, i)) == 0) {
        if ((length = share_at(cs, i, encoding)) != 0) {
          kind = AddressKind::share;
        } else if ((length = mail_at(cs, i)) != 0) {
          kind = AddressKind::mail;
        }
      }
    }
    if (length == 0) {
      byte += cs[i].size();
      ++i;
      continue;
    }
    std::size_t bytes = 0;
    for (std::size_t k = i; k < i + length; ++k) {
      bytes += cs[k].size();
    }
    if (bytes <= longest_address) {
      found.push_back(Address{byte, byte + bytes, kind});
    }
    byte += bytes;
    i += length;
  }
  return found;
}

// A line rewritten with its addresses made links by `link`.
inline std::string rewritten_with_links(const std::vector<Rule>& rules, const std::string& line,
                                        const LinkTemplate& link, Encoding encoding) {
  std::string result;
  std::size_t done = 0;
  for (const Address& address : addresses_of(line, encoding)) {
    result += plainly_rewritten(rules, line.substr(done, address.start - done), encoding);
    const std::string text = line.substr(address.start, address.end - address.start);
    for (const LinkPiece& piece : link.pieces) {
      if (piece.kind == LinkPiece::Kind::text) {
        result += piece.text;
      } else if (piece.kind == LinkPiece::Kind::address) {
        result += plainly_rewritten(rules, text, encoding);
      } else {
        append_address_target(text, address.kind, encoding, result);
      }
    }
    done = address.end;
  }
  return result + plainly_rewritten(rules, line.substr(done), encoding);
}

// <a href="{{リンク先}}">{{リンク}}</a>
inline LinkTemplate anchor_link() {
  using Kind = LinkPiece::Kind;
  return LinkTemplate{{{Kind::text, "<a href=\""}, {Kind::target, {}}, {Kind::text, "\">"}, {Kind::address, {}},
                       {Kind::text, "</a>"}}};
}

// The converter's output for `lines` with anchor links, line ends as LF.
inline std::string linked(const std::vector<Rule>& rules, const std::string& lines, const Switches& switches,
                          Encoding encoding) {
  BodyConverter converter(rules, switches, encoding, anchor_link());
  return written(converter, lines);
}

inline std::string converted_with_links(const std::vector<Rule>& rules, std::string_view text,
                                        const LinkTemplate& link, Encoding encoding) {
  return plainly_converted_by(rules, text,
                              [&](const std::string& line) { return rewritten_with_links(rules, line, link, encoding); });
}

}  // namespace henkan::plain
