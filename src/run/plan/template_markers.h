// The markers the templates may hold, and what each becomes: for a page
// in its header and footer, for each page in its folder's index, and for
// the index as a whole.
//
// Values taken from names and from the inputs' text are text, so they
// are rewritten by the run's rules as the body is (the rules are what
// make text into the page's format: "R&D" becomes "R&amp;D" in a page).
// Links are names of files and are never rewritten, so that no rule can
// change where a link points; they are written as link_target makes
// them. The encoding, the date and the page count go in as they stand.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/body_converter.h"
#include "convert/markers.h"
#include "run/plan/run_plan.h"

namespace henkan {

enum class PageMarker {
  base_name,      // {{ファイル名}}: the input's name up to its first dot
  input_name,     // {{入力ファイル}}
  output_name,    // {{出力ファイル}}
  encoding,       // {{文字コード}}: Shift_JIS or UTF-8
  date,           // {{更新日}}: the day the input was last changed
  title,          // {{見出し}}: the text's first line that is not blank
  folder_name,    // {{フォルダー名}}
  index_link,     // {{目次}}
  previous_link,  // {{前のページ}}
  next_link,      // {{次のページ}}
  page_link,      // {{ページ}}: in an index's section, the page listed
  page_count,     // {{ページ数}}: in an index, the pages it lists; in its folders' section, a sub-folder's at every depth
  parent_index_link,  // {{上の目次}}: the index of the folder above in a tree; at the top, the folder's own
  folder_link,        // {{フォルダー}}: in an index's folders' section, the sub-folder's index
};

inline constexpr std::size_t page_marker_count = 14;

// The markers as Shift-JIS bytes (a UTF-8 run takes them converted).
inline constexpr std::array<std::string_view, page_marker_count> page_marker_texts = {
    "{{\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC}}",              // {{ファイル名}}
    "{{\x93\xFC\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B}}",      // {{入力ファイル}}
    "{{\x8F\x6F\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B}}",      // {{出力ファイル}}
    "{{\x95\xB6\x8E\x9A\x83\x52\x81\x5B\x83\x68}}",              // {{文字コード}}
    "{{\x8D\x58\x90\x56\x93\xFA}}",                              // {{更新日}}
    "{{\x8C\xA9\x8F\x6F\x82\xB5}}",                              // {{見出し}}
    "{{\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x96\xBC}}",      // {{フォルダー名}}
    "{{\x96\xDA\x8E\x9F}}",                                      // {{目次}}
    "{{\x91\x4F\x82\xCC\x83\x79\x81\x5B\x83\x57}}",              // {{前のページ}}
    "{{\x8E\x9F\x82\xCC\x83\x79\x81\x5B\x83\x57}}",              // {{次のページ}}
    "{{\x83\x79\x81\x5B\x83\x57}}",                              // {{ページ}}
    "{{\x83\x79\x81\x5B\x83\x57\x90\x94}}",                      // {{ページ数}}
    "{{\x8F\xE3\x82\xCC\x96\xDA\x8E\x9F}}",                      // {{上の目次}}
    "{{\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B}}",              // {{フォルダー}}
};

constexpr unsigned bit_of(PageMarker marker) { return 1u << static_cast<unsigned>(marker); }

// Where each marker is filled in; elsewhere it stays as it is.
inline constexpr unsigned header_and_footer_markers =
    bit_of(PageMarker::base_name) | bit_of(PageMarker::input_name) | bit_of(PageMarker::output_name) |
    bit_of(PageMarker::encoding) | bit_of(PageMarker::date) | bit_of(PageMarker::title) |
    bit_of(PageMarker::folder_name) | bit_of(PageMarker::index_link) | bit_of(PageMarker::previous_link) |
    bit_of(PageMarker::next_link) | bit_of(PageMarker::parent_index_link);
inline constexpr unsigned index_section_markers =
    bit_of(PageMarker::page_link) | bit_of(PageMarker::title) | bit_of(PageMarker::base_name) |
    bit_of(PageMarker::input_name) | bit_of(PageMarker::output_name) | bit_of(PageMarker::date) |
    bit_of(PageMarker::encoding) | bit_of(PageMarker::folder_name) | bit_of(PageMarker::page_count) |
    bit_of(PageMarker::parent_index_link);
inline constexpr unsigned index_folder_section_markers =
    bit_of(PageMarker::folder_link) | bit_of(PageMarker::folder_name) | bit_of(PageMarker::page_count) |
    bit_of(PageMarker::encoding) | bit_of(PageMarker::parent_index_link);
inline constexpr unsigned index_markers = bit_of(PageMarker::encoding) | bit_of(PageMarker::folder_name) |
                                          bit_of(PageMarker::page_count) | bit_of(PageMarker::parent_index_link);

// Shift-JIS text, the names' and markers' encoding, in the run's.
std::string in_run_encoding(std::string_view sjis, Encoding encoding);

// A marker's text in the run's encoding.
std::string marker_text(PageMarker marker, Encoding encoding);

// The markers of `markers` (bits) that `text` holds, in the run's encoding.
unsigned markers_held(std::string_view text, unsigned markers, Encoding encoding);

// The run's encoding as a page declares it: Shift_JIS or UTF-8.
std::string_view declared_name(Encoding encoding);

// Makes the markers' values for the run's pages and indexes.
class MarkerValues {
 public:
  explicit MarkerValues(const RunPlan& plan);

  // The header's and footer's markers for the plan's input `input`, those
  // the templates hold (as for_index_entry and for_index give those the
  // index template holds); `title` is the title read from its text, empty
  // where it has none.
  std::vector<Marker> for_page(std::size_t input, std::string_view title);
  // An index's section for the page of input `input`, and the index's
  // own, listing `pages` pages.
  std::vector<Marker> for_index_entry(std::size_t input, std::string_view title, std::size_t pages);
  std::vector<Marker> for_index(std::size_t folder, std::size_t pages);
  // An index's folders' section for its sub-folder `sub_folder`, which
  // holds `pages` pages at every depth.
  std::vector<Marker> for_index_folder(std::size_t folder, const ListedSubFolder& sub_folder, std::size_t pages);

 private:
  // Text as the rules rewrite it.
  std::string rewritten(std::string_view text);
  // What a value is made for: a page (its input) or an index (its
  // folder), the page's title, the index's page count; in an index's
  // folders' section, the sub-folder listed.
  struct For {
    std::optional<std::size_t> input;
    std::size_t folder;
    std::string_view title;
    std::size_t pages;
    const ListedSubFolder* sub_folder = nullptr;
  };
  std::string value(PageMarker marker, const For& what);
  std::vector<Marker> markers(unsigned wanted, const For& what);

  const RunPlan& plan_;
  std::array<std::string, page_marker_count> texts_;  // in the run's encoding
  std::optional<BodyConverter> rules_;              // made when a value is first rewritten
};

}  // namespace henkan
