/*
 * Pairs each marker with its value for one input, as the list the header and footer stages fill
 * templates from. Markers and file names start as Shift-JIS and pass through the same conversion,
 * so both sides of a pair are in the run's encoding; the date and the encoding's name are ASCII
 * and skip it.
 */
#include "run/template_markers.h"

#include <cstdio>
#include <string>

#include "text/cp932.h"

namespace henkan {

namespace {

// The markers as Shift-JIS bytes (a run in UTF-8 takes them converted).
// {{ファイル名}}: the input's name up to its first dot
constexpr std::string_view base_name_marker = "{{\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC}}";
// {{入力ファイル}}
constexpr std::string_view input_name_marker = "{{\x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B}}";
// {{出力ファイル}}
constexpr std::string_view output_name_marker = "{{\x8F\x6F\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B}}";
// {{文字コード}}
constexpr std::string_view encoding_marker = "{{\x95\xB6\x8E\x9A\x83\x52\x81\x5B\x83\x68}}";
// {{更新日}}
constexpr std::string_view date_marker = "{{\x8D\x58\x90\x56\x93\xFA}}";

std::string in_run_encoding(std::string_view sjis, Encoding encoding) {
  return encoding == Encoding::utf8 ? cp932::utf8_from_sjis(sjis) : std::string(sjis);
}

std::string date_text(const platform::LocalDate& date) {
  char text[16];
  // Zero padding keeps the width fixed: year 2024, month 3, day 5 gives 2024-03-05.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

}  // namespace

std::string_view declared_name(Encoding encoding) { return encoding == Encoding::utf8 ? "UTF-8" : "Shift_JIS"; }

std::vector<Marker> template_markers(const PlannedInput& input, Encoding encoding) {
  // "a.b.txt" gives "a", and a name without a dot is taken whole. A byte search is enough, as 0x2E
  // is never the second byte of a Shift-JIS character.
  std::string_view base_name = std::string_view(input.name).substr(0, input.name.find('.'));
  std::vector<Marker> markers;
  markers.reserve(5);
  auto add = [&](std::string_view marker, std::string value) {
    markers.push_back(Marker{in_run_encoding(marker, encoding), std::move(value)});
  };
  add(base_name_marker, in_run_encoding(base_name, encoding));
  add(input_name_marker, in_run_encoding(input.name, encoding));
  add(output_name_marker, in_run_encoding(input.output_name, encoding));
  add(encoding_marker, std::string(declared_name(encoding)));
  add(date_marker, date_text(input.modified));
  return markers;
}

}  // namespace henkan
