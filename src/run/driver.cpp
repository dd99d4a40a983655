#include "run/driver.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "run/command_line.h"
#include "run/messages/failure_messages.h"
#include "run/output_folders.h"
#include "run/plan/planning.h"
#include "run/messages/reporter.h"
#include "run/plan/run_plan.h"
#include "run/stages/run_progress.h"
#include "run/stages/stages.h"
#include "run/summary.h"
#include "run/plan/template_markers.h"

namespace henkan {

namespace {

using Stage = void (*)(const RunPlan&, RunProgress&, MarkerValues&, Failures&);

// The stages that write the pages, each over every input in turn, then the
// indexes. Whatever fails, every output is either put in place whole or
// not at all.
constexpr Stage page_stages[] = {run_header_stage, run_body_stage, run_footer_stage};

// The plan's inputs whose neighbours in the index order changed because a
// page failed as it was written: their pages linked to one that is not
// there. Fills `relinked` with the neighbours among the pages put in place.
std::vector<std::size_t> pages_linking_to_failures(const RunPlan& plan, const RunProgress& progress,
                                                   RunPlan& relinked) {
  std::vector<std::size_t> pages;
  for (const PlannedFolder& folder : plan.output_folders) {
    std::vector<std::size_t> listed;
    for (std::size_t page : folder.pages) {
      if (progress.inputs[page].listed()) {
        listed.push_back(page);
      }
    }
    for (std::size_t k = 0; k < listed.size(); ++k) {
      PlannedInput& input = relinked.inputs[listed[k]];
      input.previous = k > 0 ? std::optional(listed[k - 1]) : std::nullopt;
      input.next = k + 1 < listed.size() ? std::optional(listed[k + 1]) : std::nullopt;
      const PlannedInput& planned = plan.inputs[listed[k]];
      // A page kept from an earlier run cannot be made again.
      if ((input.previous != planned.previous || input.next != planned.next) && progress.inputs[listed[k]].written) {
        pages.push_back(listed[k]);
      }
    }
  }
  return pages;
}

// A note that failed this time keeps the page an earlier run made of it
// where that page is still in place and its folder's record names it as
// made from this note: its last good version stays listed, and its
// neighbours go on linking to it, rather than the site losing it.
void keep_earlier_pages_of_failures(const RunPlan& plan, RunProgress& progress) {
  for (const PlannedFolder& folder : plan.output_folders) {
    if (folder.recorded_pages.empty()) {
      continue;
    }
    std::unordered_map<std::string, std::string> note_of;  // by the file system's keys of the pages' names
    for (const RecordedPage& recorded : folder.recorded_pages) {
      note_of.emplace(platform::name_key(recorded.page), platform::name_key(recorded.note));
    }
    for (std::size_t page : folder.pages) {
      const PlannedInput& input = plan.inputs[page];
      InputProgress& input_progress = progress.inputs[page];
      if (!input_progress.failed) {
        continue;
      }
      auto recorded = note_of.find(platform::name_key(input.output_name));
      input_progress.kept_earlier = recorded != note_of.end() && recorded->second == platform::name_key(input.name) &&
                                    platform::identity_of(input.output_path).ok();
    }
  }
}

// Makes again the pages that link to a page that failed, linking their
// neighbours among those put in place, so that no link points at a page
// that is not there. Their first versions are whole and in place: where
// making one again fails (the template it needs has gone since), the
// first stays, and only the page that failed, said already, is missing.
void relink_around_failures(const RunPlan& plan, RunProgress& progress) {
  bool any_failed = false;
  for (const InputProgress& input : progress.inputs) {
    any_failed = any_failed || input.failed;
  }
  if (!any_failed) {
    return;
  }
  RunPlan relinked = plan;
  std::vector<std::size_t> again = pages_linking_to_failures(plan, progress, relinked);
  if (again.empty()) {
    return;
  }
  RunProgress second(relinked);
  for (InputProgress& input : second.inputs) {
    input.failed = true;  // left alone by the stages
  }
  for (std::size_t page : again) {
    second.inputs[page].failed = false;
  }
  second.held_until = progress.held_until;
  // Its rules' converter is tens of kilobytes: not on the stack beside
  // the first pass's.
  auto values = std::make_unique<MarkerValues>(relinked);
  Failures second_failures;
  for (Stage stage : page_stages) {
    stage(relinked, second, *values, second_failures);
  }
  progress.held_until = second.held_until;
  // The files made again are new files at the same names: the run knows
  // them by their new identities.
  for (std::size_t page : again) {
    if (!second.inputs[page].written) {
      continue;
    }
    // What is in place now is the second version, changed or not.
    InputProgress& first = progress.inputs[page];
    progress.outputs_unchanged -= first.unchanged ? 1 : 0;
    first.unchanged = second.inputs[page].unchanged;
    first.made = second.inputs[page].made;
    progress.outputs_unchanged += first.unchanged ? 1 : 0;
    std::erase_if(progress.outputs_in_place,
                  [&](const auto& placed) { return placed.second.output_path == plan.inputs[page].output_path; });
  }
  for (const auto& [id, placed] : second.outputs_in_place) {
    progress.outputs_in_place.insert_or_assign(id, placed);
  }
}

// The pages the plan found up to date are in place already: written and
// unchanged, with what their records say they were made from, and the
// stages pass them over.
void settle_pages_up_to_date(const RunPlan& plan, RunProgress& progress) {
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
    const PlannedInput& input = plan.inputs[i];
    InputProgress& input_progress = progress.inputs[i];
    if (!input.up_to_date || input_progress.failed) {
      continue;
    }
    const PlannedFolder& folder = plan.output_folders[input.output_folder_index];
    input_progress.made = folder.recorded_made.at(platform::name_key(input.output_name));
    input_progress.written = true;
    input_progress.unchanged = true;
    ++progress.outputs_written;
    ++progress.outputs_unchanged;
    progress.outputs_in_place.insert_or_assign(input_progress.made->stamp.id,
                                               PlacedOutput{input.path, input.output_path});
  }
}

void write_outputs(const RunPlan& plan, RunProgress& progress, Terminal& terminal, Reporter& reporter) {
  if (terminal.owns_console()) {
    progress.on_step = [&terminal, &plan, language = reporter.language()](std::size_t steps) {
      std::size_t done = steps / std::size(page_stages);
      terminal.show_progress(done, plan.inputs.size(),
                             say(language, Text::progress_converting, {number(done), number(plan.inputs.size())}));
    };
  }
  Failures failures;
  MarkerValues values(plan);
  try {
    settle_pages_up_to_date(plan, progress);
    for (Stage stage : page_stages) {
      stage(plan, progress, values, failures);
    }
    keep_earlier_pages_of_failures(plan, progress);
    relink_around_failures(plan, progress);
    run_index_stage(plan, progress, values, failures);
  } catch (const std::bad_alloc&) {
    reporter.report(failures);
    reporter.report(Text::not_enough_memory_for_rules, {shown(plan.rules_path)});
    return;
  }
  reporter.report(failures);
}

}  // namespace

namespace {

// The run's steps: where the program and its settings are, what the
// command line asks, the plan (which checks everything before anything is
// created), the output folders, the stages, and what came of it all.
int run_steps(const std::vector<platform::Argument>& arguments, Terminal& terminal, Reporter& reporter) {
  Language language = reporter.language();
  CommandLine line = read_command_line(arguments);
  std::optional<RunPlan> plan;
  std::optional<RunProgress> progress;
  if (std::optional<std::string> missing = platform::missing_name_converter()) {
    reporter.report(Text::names_not_convertible_here, {*missing});
  } else if (line.unconvertible_settings_file) {
    reporter.report(Text::cannot_read_settings,
                    {*line.unconvertible_settings_file, say(language, Text::reason_bad_name)});
  } else if (std::optional<ProgramPlace> program =
                 line.settings_file && !line.settings_file_missing
                     ? locate_chosen_settings(arguments, *line.settings_file)
                     : locate_program(arguments, reporter)) {
    if (line.settings_file_missing) {
      return show_usage_error(*program, reporter, say(language, Text::settings_file_not_given));
    }
    if (line.settings_not_first) {
      return show_usage_error(*program, reporter, say(language, Text::settings_option_not_first));
    }
    if (line.unknown_option) {
      return show_usage_error(*program, reporter, say(language, Text::no_such_option, {*line.unknown_option}));
    }
    if (line.inputs.empty()) {
      return show_usage(*program, reporter);
    }
    if (only_input_is(line.inputs, "--help") || asks_for_help_as_on_windows(line.inputs)) {
      terminal.output_line(usage(*program, language));
      return 0;
    }
    if (only_input_is(line.inputs, "--version")) {
      terminal.output_line(say(language, Text::version, {HENKAN_VERSION}));
      return 0;
    }
    if (terminal.owns_console()) {
      // A drop of thousands of files is checked a while before the first
      // is converted: the window says so at once.
      terminal.show_status(checking_status(line.inputs, language));
    }
    plan = make_plan(line.inputs, *program, reporter);
    if (plan && plan->common_folder && !plan->common_folder->empty() && terminal.owns_console()) {
      reporter.shorten_paths_beneath(shown(*plan->common_folder));
    }
    // A refused run, or one with nothing to convert, creates nothing.
    if (plan && !plan->inputs.empty()) {
      progress.emplace(*plan);
      CreatedFolders created;
      prepare_output_folders(*plan, *progress, created, reporter);
      write_outputs(*plan, *progress, terminal, reporter);
    }
  }
  reporter.release_input_problems();
  if (terminal.owns_console()) {
    terminal.clear_progress();
    show_summary(plan ? &*plan : nullptr, progress ? &*progress : nullptr, reporter);
  }
  return reporter.failed() ? 1 : 0;
}

// A run the system stopped: the plan and the progress are gone with the
// stack, and every output not yet put in place with them.
int end_stopped_run(Terminal& terminal, Reporter& reporter) {
  reporter.release_input_problems();
  if (terminal.owns_console()) {
    terminal.clear_progress();
    show_summary(nullptr, nullptr, reporter);
  }
  return 1;
}

}  // namespace

void say_out_of_memory_without_memory() {
  std::fputs("henkan: not enough memory: the run stopped; every output not yet put in place is as it was\n", stderr);
}

// Memory or a lock the system refuses where the run cannot do without
// (its stages cope with what they can) ends the run here, with every
// temporary file removed on the way.
int run_program(const std::vector<platform::Argument>& arguments, Terminal& terminal, Language language) {
  Reporter reporter(terminal, language);
  try {
    return run_steps(arguments, terminal, reporter);
  } catch (const std::bad_alloc&) {
    reporter.report(Text::run_stopped_out_of_memory, {});
  } catch (const std::system_error& error) {
    std::string reason = say(language, Text::reason_system_error_without_text, {number(error.code().value())});
    reporter.report(Text::run_stopped_by_system, {reason});
  }
  return end_stopped_run(terminal, reporter);
}

}  // namespace henkan
