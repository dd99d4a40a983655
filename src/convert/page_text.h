// What a page takes from its input's text and name, beside the body: the
// title its text begins with, and the name other pages link to it by.
// Bytes in, bytes out, in the run's encoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace henkan {

// How much of a text's start is looked at for its title, and how long a
// title may be, in characters.
inline constexpr std::size_t title_search_size = std::size_t{64} << 10;
inline constexpr std::size_t title_characters = 100;

// The first line of `text` that holds anything but blanks (space, tab,
// the ideographic space U+3000), without its line end and the blanks
// around it, cut after `title_characters` characters; empty where there is
// no such line. `cut`: `text` is the start of a longer text, so its last
// line may end inside a character, which is left out.
std::string title_of(std::string_view text, Encoding encoding, bool cut);

// The title and the line it was taken from, as byte offsets into `text`:
// from the line's start to after its line end. `whole_line`: the title is
// that line, the blanks around it aside (not cut at `title_characters`, no
// subject's prefix before it), so that a page may leave the line out of
// its body. No line where the title is empty.
struct TitleLine {
  std::string title;
  std::size_t line_start = 0;
  std::size_t line_end = 0;
  bool whole_line = false;
};
TitleLine title_line_of(std::string_view text, Encoding encoding, bool cut);

// A page's name (UTF-8) as a link to it: letters, digits and
// `-._~!$()*+,;=@/` as they are, every other byte as %XX (upper-case hex),
// so that no name can make a link point elsewhere (`%`, `#`, `?`, `:`,
// quotes, `&`, `<`, `>`), and so that a Japanese name or a tab makes a
// target that every browser follows and every checker accepts: browsers
// send a path as UTF-8 whatever the page's encoding, so the target is the
// same in a page of either.
std::string link_target(std::string_view utf8_name);

}  // namespace henkan
