/*
 * Turns marker bits from the plan into pairs of marker text and value for the templates.
 * markers_held finds which markers a text holds; the four public calls of MarkerValues each choose
 * a mask and a context, and one shared loop and one switch make the values. A marker's PageMarker
 * number ties this together: it is the bit position, the index into page_marker_texts and the
 * index into the converted texts, so all must keep one order.
 */
#include "run/plan/template_markers.h"

#include <cstdio>
#include <string>

#include "convert/page_text.h"
#include "text/cp932.h"

namespace henkan {

namespace {

// Year 2025, month 4, day 1 gives "2025-04-01": ten characters and the terminator, which fit;
// snprintf cuts anything past fifteen.
std::string date_text(const platform::LocalDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// Cuts at the first dot, not the last: "a.b.txt" gives "a". A name with no dot stays whole, since
// substr takes npos as the rest, and one that starts with a dot gives an empty text.
std::string_view base_name_of(std::string_view name) { return name.substr(0, name.find('.')); }

}  // namespace

std::string in_run_encoding(std::string_view sjis, Encoding encoding) {
  return encoding == Encoding::utf8 ? cp932::utf8_from_sjis(sjis) : std::string(sjis);
}

std::string marker_text(PageMarker marker, Encoding encoding) {
  return in_run_encoding(page_marker_texts[static_cast<std::size_t>(marker)], encoding);
}

unsigned markers_held(std::string_view text, unsigned markers, Encoding encoding) {
  unsigned held = 0;
  // Text without marker_start returns here, before any marker is converted for the search.
  if (text.find(marker_start) == std::string_view::npos) {
    return held;
  }
  for (std::size_t m = 0; m < page_marker_count; ++m) {
    auto marker = static_cast<PageMarker>(m);
    if ((markers & bit_of(marker)) && text.find(marker_text(marker, encoding)) != std::string_view::npos) {
      held |= bit_of(marker);
    }
  }
  return held;
}

std::string_view declared_name(Encoding encoding) { return encoding == Encoding::utf8 ? "UTF-8" : "Shift_JIS"; }

// Converts every marker's text once, for all later calls. The plan is kept by reference, so it
// must outlive this object.
MarkerValues::MarkerValues(const RunPlan& plan) : plan_(plan) {
  for (std::size_t m = 0; m < page_marker_count; ++m) {
    texts_[m] = marker_text(static_cast<PageMarker>(m), plan.encoding);
  }
}

std::string MarkerValues::rewritten(std::string_view text) {
  if (plan_.rules.empty()) {
    return std::string(text);
  }
  // Made at the first value that needs it, then kept for the later ones.
  if (!rules_) {
    rules_.emplace(plan_.rules, Switches{}, plan_.encoding);
  }
  // A value has no line end, so a rule for line ends adds nothing to it.
  return std::string(rules_->apply_rules(text));
}

std::string MarkerValues::value(PageMarker marker, const For& what) {
  const Encoding encoding = plan_.encoding;
  // Null for an index or a sub-folder entry. The cases below that use `page` don't test it, so
  // masks passed without an input must leave those markers out.
  const PlannedInput* page = what.input ? &plan_.inputs[*what.input] : nullptr;
  const PlannedFolder& folder = plan_.output_folders[what.folder];
  const ListedSubFolder* sub_folder = what.sub_folder;
  const std::string_view title = what.title;
  auto index_link = [&] {
    return folder.index ? link_target(cp932::utf8_from_sjis(plan_.index_name)) : std::string();
  };
  // The first page has no previous and the last no next, so both lead to the index, or give an
  // empty text where the folder has none.
  auto page_link = [&](std::optional<std::size_t> other) {
    return other ? link_target(cp932::utf8_from_sjis(plan_.inputs[*other].output_name)) : index_link();
  };
  switch (marker) {
    case PageMarker::base_name:
      return rewritten(in_run_encoding(base_name_of(page->name), encoding));
    case PageMarker::input_name:
      return rewritten(in_run_encoding(page->name, encoding));
    case PageMarker::output_name:
      return rewritten(in_run_encoding(page->output_name, encoding));
    case PageMarker::encoding:
      return std::string(declared_name(encoding));
    case PageMarker::date:
      return date_text(page->modified);
    case PageMarker::title:
      // A title goes in unconverted, so it must already be in the run's encoding; the base name
      // standing in for an empty one is Shift-JIS and is converted.
      return rewritten(title.empty() ? in_run_encoding(base_name_of(page->name), encoding) : std::string(title));
    case PageMarker::folder_name:
      return rewritten(in_run_encoding(sub_folder ? sub_folder->name : folder.name, encoding));
    case PageMarker::index_link:
      return index_link();
    case PageMarker::previous_link:
      return page_link(page->previous);
    case PageMarker::next_link:
      return page_link(page->next);
    case PageMarker::page_link:
      return page_link(what.input);
    case PageMarker::page_count:
      return std::to_string(what.pages);
    case PageMarker::parent_index_link:
      // At the top of a tree, or outside one, the folder's own index, as
      // the first and last pages' links lead there: no link is empty.
      return folder.parent ? link_target(folder.up_link) : index_link();
    case PageMarker::folder_link:
      return sub_folder ? link_target(sub_folder->link) : std::string();
  }
  return {};
}

std::vector<Marker> MarkerValues::markers(unsigned wanted, const For& what) {
  std::vector<Marker> markers;
  for (std::size_t m = 0; m < page_marker_count; ++m) {
    auto marker = static_cast<PageMarker>(m);
    // With encoding (3) and folder_name (6) wanted, the mask is 8 + 64 = 72, and two markers come
    // back in that order.
    if (wanted & bit_of(marker)) {
      markers.push_back(Marker{texts_[m], value(marker, what)});
    }
  }
  return markers;
}

std::vector<Marker> MarkerValues::for_page(std::size_t input, std::string_view title) {
  // The mask drops markers that have no meaning in a header or footer, such as page_count, for
  // which 0 is passed here.
  return markers(plan_.markers.page & header_and_footer_markers, For{input, plan_.inputs[input].output_folder_index, title, 0});
}

std::vector<Marker> MarkerValues::for_index_entry(std::size_t input, std::string_view title, std::size_t pages) {
  return markers(plan_.markers.index_section, For{input, plan_.inputs[input].output_folder_index, title, pages});
}

std::vector<Marker> MarkerValues::for_index(std::size_t folder, std::size_t pages) {
  return markers(plan_.markers.index_rest, For{std::nullopt, folder, {}, pages});
}

std::vector<Marker> MarkerValues::for_index_folder(std::size_t folder, const ListedSubFolder& sub_folder,
                                                   std::size_t pages) {
  // The sub-folder supplies the name and link, while `folder`, the one listing it, still decides
  // the parent index link.
  return markers(plan_.markers.index_folders, For{std::nullopt, folder, {}, pages, &sub_folder});
}

}  // namespace henkan
