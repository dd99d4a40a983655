// Markers in a template, each replaced by a value as the template is
// copied into an output: found as a rule's pattern is, at character
// boundaries, but all at once and leftmost first, and a value is never
// searched again, so that a value holding a marker's text stays as it is.
// Every marker begins with "{{"; a text without it is copied untouched.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "text/encoding.h"
#include "text/text_io.h"

namespace henkan {

struct Marker {
  std::string text;   // in the template's encoding, starting with "{{"
  std::string value;  // put in its place as it stands
};

inline constexpr std::string_view marker_start = "{{";

// Appends `lines` (whole lines, in `encoding`) to `out` with every marker
// replaced by its value. Markers never hold a line end, so one split over
// two lines is no marker.
void fill_markers(std::string_view lines, std::span<const Marker> markers, Encoding encoding, std::string& out);

// Copies all text of `reader` to `writer` as copy_text does, with every
// marker replaced; `scratch` holds a block that holds one.
Status copy_filling_markers(TextReader& reader, TextWriter& writer, std::span<const Marker> markers,
                            Encoding encoding, std::string& scratch);

}  // namespace henkan
