#include "run/driver.h"

#include <new>
#include <string>

#include "run/failure_messages.h"
#include "run/planning.h"
#include "run/reporter.h"
#include "run/run_plan.h"
#include "run/run_progress.h"
#include "run/stages.h"

namespace henkan {

namespace {

// An option counts only alone: among files, "--help" is a file's name.
bool only_argument_is(const std::vector<platform::Argument>& arguments, std::string_view option) {
  return arguments.size() == 2 && arguments[1].sjis && *arguments[1].sjis == option;
}

std::string usage(const ProgramPlace& program, Language language) {
  return say(language, Text::usage, {shown(program.settings_path)});
}

// Without inputs there is nothing to do: say how the program is used.
int show_usage(const ProgramPlace& program, Reporter& reporter) {
  Terminal& terminal = reporter.terminal();
  terminal.error_line(usage(program, reporter.language()));
  if (terminal.owns_console()) {
    terminal.output_line("");
    terminal.output_line(say(reporter.language(), Text::press_a_key));
    terminal.wait_for_key();
  }
  return 2;
}

// Makes sure an output folder is there; `created_it` tells whether this
// run made it.
bool prepare_output_folder(const std::string& folder, bool& created_it, Reporter& reporter) {
  if (folder.empty()) {
    return true;  // the working directory
  }
  Status created = platform::create_directory(folder);
  created_it = created.ok();
  if (!created.ok() && created.error().kind != ErrorKind::already_exists) {
    reporter.report(Failure{FailedStep::create_output_folder, folder, created.error()});
    return false;
  }
  Result<bool> is_folder = platform::is_directory(folder);
  if (!is_folder.ok()) {
    reporter.report(Failure{FailedStep::create_output_folder, folder, is_folder.error()});
    return false;
  }
  if (!*is_folder) {
    reporter.report(Text::output_folder_not_a_folder, {shown(folder)});
    return false;
  }
  return true;
}

// The output folders this run created, removed again at its end where no
// output went into them, however the run ends: also where the name turned
// out not to be a folder after all (a device name on Windows, such as
// nul\, makes a folder and then reads as the device).
class CreatedFolders {
 public:
  CreatedFolders() = default;
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;
  ~CreatedFolders() {
    for (const std::string& folder : folders_) {
      platform::remove_empty_directory(folder);
    }
  }
  void add(const std::string& folder) { folders_.push_back(folder); }

 private:
  std::vector<std::string> folders_;
};

// Every output folder the plan names; the inputs of one that cannot be
// made are left out.
void prepare_output_folders(const RunPlan& plan, RunProgress& progress, CreatedFolders& created,
                            Reporter& reporter) {
  for (const std::string& folder : plan.output_folders) {
    bool created_it = false;
    bool ready = prepare_output_folder(folder, created_it, reporter);
    if (created_it) {
      created.add(folder);
    }
    if (ready) {
      continue;
    }
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
      if (plan.inputs[i].output_folder == folder) {
        progress.inputs[i].failed = true;
      }
    }
  }
}

// The stages, each over every input in turn. Whatever fails, every output
// is either put in place whole or not at all.
void write_outputs(const RunPlan& plan, RunProgress& progress, Reporter& reporter) {
  Failures failures;
  try {
    run_header_stage(plan, progress, failures);
    run_body_stage(plan, progress, failures);
    run_footer_stage(plan, progress, failures);
  } catch (const std::bad_alloc&) {
    reporter.report(failures);
    reporter.report(Text::not_enough_memory_for_rules, {shown(plan.rules_path)});
    return;
  }
  reporter.report(failures);
}

// A window that closes as the program ends would take the messages with
// it: say what came of the run, and wait until the user has read it.
void show_summary(const RunPlan* plan, std::size_t written, Reporter& reporter) {
  Terminal& terminal = reporter.terminal();
  Language language = reporter.language();
  terminal.output_line("");
  if (written == 0) {
    terminal.output_line(say(language, Text::summary_nothing_converted));
  } else {
    terminal.output_line(say(language, Text::summary_converted,
                             {number(written), number(plan->inputs_named), shown(plan->output_folders.front())}));
  }
  if (reporter.failed()) {
    terminal.output_line(say(language, Text::summary_problems, {number(reporter.problems())}));
  }
  terminal.output_line(say(language, Text::press_a_key));
  terminal.wait_for_key();
}

}  // namespace

// The run's steps: where the program and its settings are, what the
// command line asks, the plan (which checks everything before anything is
// created), the output folders, the stages, and what came of it all.
int run_program(const std::vector<platform::Argument>& arguments, Terminal& terminal, Language language) {
  Reporter reporter(terminal, language);
  std::optional<RunPlan> plan;
  std::size_t written = 0;
  if (std::optional<std::string> missing = platform::missing_name_converter()) {
    reporter.report(Text::names_not_convertible_here, {*missing});
  } else if (std::optional<ProgramPlace> program = locate_program(arguments, reporter)) {
    if (arguments.size() <= 1) {
      return show_usage(*program, reporter);
    }
    if (only_argument_is(arguments, "--help")) {
      terminal.output_line(usage(*program, language));
      return 0;
    }
    if (only_argument_is(arguments, "--version")) {
      terminal.output_line(say(language, Text::version, {HENKAN_VERSION}));
      return 0;
    }
    plan = make_plan(arguments, *program, reporter);
    // A refused run, or one with nothing to convert, creates nothing.
    if (plan && !plan->inputs.empty()) {
      RunProgress progress(*plan);
      CreatedFolders created;
      prepare_output_folders(*plan, progress, created, reporter);
      write_outputs(*plan, progress, reporter);
      written = progress.outputs_written;
    }
  }
  if (terminal.owns_console()) {
    show_summary(plan ? &*plan : nullptr, written, reporter);
  }
  return reporter.failed() ? 1 : 0;
}

}  // namespace henkan
