#include "convert/markers.h"

#include "base/sjis.h"

namespace henkan {

namespace {

// Whether a "{{" at `pos` starts a character. In UTF-8 a brace is never
// part of another character; in Shift-JIS it can be a second byte, so the
// state is carried from `known`, the last place known to be a boundary.
bool starts_character(std::string_view lines, std::size_t known, std::size_t pos, Encoding encoding) {
  return encoding == Encoding::utf8 || !sjis::pending_before(lines, known, false, pos);
}

const Marker* marker_at(std::string_view lines, std::size_t pos, std::span<const Marker> markers) {
  std::string_view rest = lines.substr(pos);
  for (const Marker& marker : markers) {
    if (rest.starts_with(marker.text)) {
      return &marker;
    }
  }
  return nullptr;
}

}  // namespace

void fill_markers(std::string_view lines, std::span<const Marker> markers, Encoding encoding, std::string& out) {
  std::size_t copied = 0;  // everything before it is in `out`, and it is a boundary
  std::size_t known = 0;   // a boundary at or after `copied`
  for (std::size_t pos = lines.find(marker_start); pos != std::string_view::npos;
       pos = lines.find(marker_start, pos + 1)) {
    if (!starts_character(lines, known, pos, encoding)) {
      continue;
    }
    known = pos;
    const Marker* marker = marker_at(lines, pos, markers);
    if (!marker) {
      continue;
    }
    out.append(lines.substr(copied, pos - copied));
    out += marker->value;
    copied = known = pos + marker->text.size();
    pos = copied - 1;
  }
  out.append(lines.substr(copied));
}

Status copy_filling_markers(TextReader& reader, TextWriter& writer, std::span<const Marker> markers,
                            Encoding encoding, std::string& scratch) {
  return for_each_block(reader, true, writer, [&](const Lines& lines) {
    std::string_view text = lines.text;
    if (text.find(marker_start) != std::string_view::npos) {
      scratch.clear();
      fill_markers(text, markers, encoding, scratch);
      text = scratch;
    }
    if (lines.crlf) {
      writer.write_raw(text);
    } else {
      writer.write(text);
    }
  });
}

}  // namespace henkan
