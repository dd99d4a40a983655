// The index page's template: text, the pages' section (written once per
// page), and optionally the folders' section (once per sub-folder with an
// index), in either order, never one inside the other. A section runs from
// a line that holds only its opening marker to one that holds only its
// closing marker, blanks around them allowed; those two lines are not
// written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/encoding.h"

namespace henkan {

// What lines of the index template a piece is: text written once, or a
// section written once per page listed or once per sub-folder's index.
enum class IndexPart { text, pages, folders };

struct IndexPiece {
  IndexPart part;
  std::string text;  // whole lines, LF line ends
};

struct IndexTemplate {
  // In the template's order, the section lines left out: the pages'
  // section once, the folders' at most once, in either order, and the
  // text around and between them (a piece of text may be empty).
  std::vector<IndexPiece> pieces;

  bool has(IndexPart part) const {
    for (const IndexPiece& piece : pieces) {
      if (piece.part == part) {
        return true;
      }
    }
    return false;
  }
};

struct IndexTemplateProblem {
  enum class Kind {
    no_section,          // no opening line of the pages' section at all (line 0)
    second_opening,      // a section opened a second time, inside itself or after
    nested,              // a section opened inside the other
    closing_outside,     // a closing line with no section open, or another section's
    left_open,           // the text ends inside a section (its opening line)
  };
  Kind kind;
  std::size_t line;  // from 1
  IndexPart section = IndexPart::pages;  // the section whose line it is
};

// The markers of the sections' lines, as Shift-JIS: {{各ページ}} and
// {{/各ページ}}, {{各フォルダー}} and {{/各フォルダー}}.
inline constexpr std::string_view section_opening_sjis = "{{\x8A\x65\x83\x79\x81\x5B\x83\x57}}";
inline constexpr std::string_view section_closing_sjis = "{{/\x8A\x65\x83\x79\x81\x5B\x83\x57}}";
inline constexpr std::string_view folder_section_opening_sjis = "{{\x8A\x65\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B}}";
inline constexpr std::string_view folder_section_closing_sjis = "{{/\x8A\x65\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B}}";

// A section's two marker lines, in the template's encoding.
struct IndexSectionMarkers {
  std::string_view opening;
  std::string_view closing;
};

// `text` (LF line ends, in `encoding`) split at its sections' lines.
std::variant<IndexTemplate, IndexTemplateProblem> split_index_template(std::string_view text, Encoding encoding,
                                                                        IndexSectionMarkers pages,
                                                                        IndexSectionMarkers folders);

}  // namespace henkan
