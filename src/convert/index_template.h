// The index page's template: the lines before its section, the section
// (written once per page), and the lines after it. The section runs from a
// line that holds only the opening marker to one that holds only the
// closing marker, blanks around them allowed; those two lines are not
// written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "text/encoding.h"

namespace henkan {

struct IndexTemplate {
  std::string before;   // whole lines, LF line ends
  std::string section;  // the lines written once per page
  std::string after;
};

struct IndexTemplateProblem {
  enum class Kind {
    no_section,          // no opening line at all (line 0)
    second_opening,      // an opening line inside the section
    closing_outside,     // a closing line with no section open
    left_open,           // the text ends inside the section (its opening line)
  };
  Kind kind;
  std::size_t line;  // from 1
};

// The markers of the section's lines, as Shift-JIS: {{各ページ}} and
// {{/各ページ}}.
inline constexpr std::string_view section_opening_sjis = "{{\x8A\x65\x83\x79\x81\x5B\x83\x57}}";
inline constexpr std::string_view section_closing_sjis = "{{/\x8A\x65\x83\x79\x81\x5B\x83\x57}}";

// `text` (LF line ends, in `encoding`) split at its section lines, whose
// markers are given in that encoding too.
std::variant<IndexTemplate, IndexTemplateProblem> split_index_template(std::string_view text, Encoding encoding,
                                                                        std::string_view opening,
                                                                        std::string_view closing);

}  // namespace henkan
