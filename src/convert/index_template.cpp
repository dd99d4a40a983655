#include "convert/index_template.h"


namespace henkan {

namespace {

// The line without its line end and the blanks around it (space, tab and
// the ideographic space), where it may be a section line. Blanks are
// taken off by bytes: neither a space, a tab nor the ideographic space's
// bytes can end a Shift-JIS character's second byte off a marker's '}'.
std::string_view without_blanks(std::string_view line, Encoding encoding) {
  const std::string_view wide = encoding == Encoding::utf8 ? "\xE3\x80\x80" : "\x81\x40";
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
  }
  for (bool more = true; more;) {
    more = false;
    if (line.starts_with(' ') || line.starts_with('\t')) {
      line.remove_prefix(1);
      more = true;
    } else if (line.starts_with(wide)) {
      line.remove_prefix(wide.size());
      more = true;
    }
  }
  for (bool more = true; more;) {
    more = false;
    if (line.ends_with(' ') || line.ends_with('\t')) {
      line.remove_suffix(1);
      more = true;
    } else if (line.ends_with(wide) && line.size() > wide.size() && line[line.size() - wide.size() - 1] == '}') {
      // Only after the marker's last brace is the wide space sure to be a
      // character of its own.
      line.remove_suffix(wide.size());
      more = true;
    }
  }
  return line;
}

}  // namespace

std::variant<IndexTemplate, IndexTemplateProblem> split_index_template(std::string_view text, Encoding encoding,
                                                                        IndexSectionMarkers pages,
                                                                        IndexSectionMarkers folders) {
  using Kind = IndexTemplateProblem::Kind;
  IndexTemplate parts;
  parts.pieces.push_back(IndexPiece{IndexPart::text, {}});
  IndexPart inside = IndexPart::text;  // the section open, if any
  std::size_t opened_at = 0;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string_view line = text.substr(start, end - start);
    start = end;
    ++number;
    std::string_view bare = without_blanks(line, encoding);
    const bool opens_pages = bare == pages.opening;
    if (opens_pages || bare == folders.opening) {
      const IndexPart part = opens_pages ? IndexPart::pages : IndexPart::folders;
      if (inside != IndexPart::text && inside != part) {
        return IndexTemplateProblem{Kind::nested, number, part};
      }
      if (inside != IndexPart::text || parts.has(part)) {
        return IndexTemplateProblem{Kind::second_opening, number, part};
      }
      inside = part;
      opened_at = number;
      parts.pieces.push_back(IndexPiece{part, {}});
      continue;
    }
    const bool closes_pages = bare == pages.closing;
    if (closes_pages || bare == folders.closing) {
      const IndexPart part = closes_pages ? IndexPart::pages : IndexPart::folders;
      if (inside != part) {
        return IndexTemplateProblem{Kind::closing_outside, number, part};
      }
      inside = IndexPart::text;
      parts.pieces.push_back(IndexPiece{IndexPart::text, {}});
      continue;
    }
    parts.pieces.back().text += line;
  }
  if (inside != IndexPart::text) {
    return IndexTemplateProblem{Kind::left_open, opened_at, inside};
  }
  if (!parts.has(IndexPart::pages)) {
    return IndexTemplateProblem{Kind::no_section, 0};
  }
  return parts;
}

}  // namespace henkan
