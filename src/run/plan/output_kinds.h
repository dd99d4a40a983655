// What the run does with each kind of output it writes: one row a kind,
// so that placing, checking and settling the outputs look the kind up
// instead of branching on it. A new kind of output is a new row (and its
// writer, and what it is made from: doc/run.md says where).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "run/messages/messages.h"
#include "run/plan/run_plan.h"

namespace henkan {

// Where an earlier output of the list has an output's place.
enum class WhenTaken {
  skip_the_input,     // a page: its input is skipped, said as a shared output
  leave_out_and_say,  // left out, said in a line naming the page's input where a page has the place
  leave_out,          // left out without a word: it goes with another that is said
};

struct OutputKindRow {
  OutputKind kind;
  std::string_view name;  // as the docs and the tests name it
  bool of_an_input;       // one for each input; otherwise one for each output folder
  WhenTaken when_taken;
  // The words where it is left out for a page: the page has its name, or
  // its name is a link to the page.
  Text said_when_a_page_has_it;
  Text said_when_it_leads_to_a_page;
  // In the inputs' own folder, written only over a file the folder's
  // record names: a hand-made file of its name is the user's, and kept,
  // in these words.
  bool kept_from_users_files;
  Text said_when_kept;
  // Planned only where its folder's index is.
  bool goes_with_the_index;
  // Where its folder keeps it in RunPlan::outputs (none for a page,
  // which its input keeps).
  std::optional<std::size_t> PlannedFolder::* slot;
};

// Words no row says stand where its flag is off.
inline constexpr Text unsaid = Text::index_would_replace_a_file;

inline constexpr OutputKindRow output_kind_rows[] = {
    {OutputKind::page, "page", true, WhenTaken::skip_the_input, unsaid, unsaid, false, unsaid, false, nullptr},
    {OutputKind::index, "index", false, WhenTaken::leave_out_and_say, Text::index_taken_by_page,
     Text::index_is_a_link_to_page, true, Text::index_would_replace_a_file, false, &PlannedFolder::index},
    {OutputKind::record, "record", false, WhenTaken::leave_out, unsaid, unsaid, false, unsaid, true,
     &PlannedFolder::record},
};

constexpr const OutputKindRow& row_of(OutputKind kind) {
  for (const OutputKindRow& row : output_kind_rows) {
    if (row.kind == kind) {
      return row;
    }
  }
  return output_kind_rows[0];  // every kind has its row, as the test of the table checks
}

}  // namespace henkan
