// What happens to a run's inputs as the stages go, beside the plan that
// decided them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "convert/markers.h"
#include "run/plan/run_plan.h"
#include "run/reading/sources.h"

namespace henkan {

struct InputProgress {
  // The output as it is written, from the header stage until the footer
  // stage puts it in place; it goes, and its file with it, when the input
  // fails.
  std::optional<platform::PendingFile> output = std::nullopt;
  bool failed = false;  // reported already; later stages leave it alone
  bool written = false;  // put in place whole
  bool unchanged = false;  // written, its bytes those of the file already there, which was kept
  // What its text is saved in, where the header stage found it to read
  // the title; the body is read by the same verdict.
  std::optional<SourceText::Found> verdict = std::nullopt;
  std::string title = {};  // as read from the text, empty where it has none
  bool title_read = false;
  // Where the body leaves out the title's line: its bytes in the text.
  std::optional<TextRange> title_line = std::nullopt;
  // The header's and footer's markers with their values for this page.
  std::vector<Marker> markers = {};
  // What the page in place was made from, for its folder's record.
  std::optional<MadeFrom> made = std::nullopt;

  // Failed this time, but its page of an earlier run, this program's by
  // its folder's record, is still in place: its last good version stays
  // listed and linked.
  bool kept_earlier = false;

  // Failed, or in place already (up to date, found so by the plan): the
  // stages leave it alone.
  bool settled() const { return failed || written; }
  // Its page is in place, for the index and its neighbours' links.
  bool listed() const { return written || kept_earlier; }
};

// An output this run has put in place: whose it is, and its name.
struct PlacedOutput {
  std::string input_path;
  std::string output_path;
};

struct RunProgress {
  explicit RunProgress(const RunPlan& plan) : inputs(plan.inputs.size()), indexes_made(plan.output_folders.size()) {}

  // One for each of the plan's inputs, in its order.
  std::vector<InputProgress> inputs;
  // The files this run has put in place, by identity: a name the file
  // system takes for one of them is another input's output too.
  std::unordered_map<platform::FileId, PlacedOutput, platform::FileIdHash> outputs_in_place;
  std::size_t outputs_written = 0;  // the inputs' pages
  // Of those, the pages whose bytes equalled the file already there, which
  // was kept as it was (its modification time too).
  std::size_t outputs_unchanged = 0;
  // The output folders this run made (as the plan spells them): empty, so
  // no output there is compared with a file already in place.
  std::unordered_set<std::string> folders_made;
  // The output folders (in the plan) whose index this run put in place,
  // or found up to date.
  std::vector<std::size_t> indexes_written;
  // For each output folder, what its index in place was made from.
  std::vector<std::optional<MadeFrom>> indexes_made;
  // Until when outputs that another program held open are tried again,
  // set by the first one held: about 1.3 s for the whole run, however
  // many are held.
  std::optional<std::chrono::steady_clock::time_point> held_until;

  // Called as each stage takes up each input, with the count so far, so
  // that a long run can show how far it has come.
  std::function<void(std::size_t steps)> on_step;
  void begin_step() {
    ++steps;
    if (on_step) {
      on_step(steps);
    }
  }
  std::size_t steps = 0;
};

}  // namespace henkan
