#include "run/driver.h"

#include <algorithm>
#include <memory>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <unordered_set>

#include "base/sjis.h"
#include "run/failure_messages.h"
#include "run/input_folders.h"
#include "run/planning.h"
#include "run/reporter.h"
#include "run/run_plan.h"
#include "run/run_progress.h"
#include "run/stages.h"
#include "run/template_markers.h"

namespace henkan {

namespace {

// What the command line asks: the settings file it names first of all,
// if it names one, then the inputs.
struct CommandLine {
  std::optional<std::string> settings_file;
  std::optional<std::string> unconvertible_settings_file;  // as the system gave it
  bool settings_file_missing = false;                     // --settings without a FILE
  // The first argument that reads as an option the program does not know
  // (or --settings past the first), as typed: a usage error.
  std::optional<std::string> unknown_option;
  bool settings_not_first = false;
  std::vector<platform::Argument> kept;  // the inputs, "--" left out
  std::span<const platform::Argument> inputs;
};

inline constexpr std::string_view settings_option = "--settings";

// How an argument reads as an option, as typed; nothing where it reads as a
// name: one that names an existing file or folder, or has no option's form
// ('-' first; on Windows also '/' and a name).
std::optional<std::string> as_option(const platform::Argument& argument) {
  if (!argument.sjis || argument.file) {
    return std::nullopt;
  }
  if (platform::windows_conventions() && argument.slash_option) {
    return argument.typed;
  }
  if (!argument.typed.starts_with("-")) {
    return std::nullopt;
  }
  return argument.typed;
}

// Whether an option is one the program knows where it is not first: those
// that count only alone stay names among files.
bool is_known_option(std::string_view option) {
  return option == "--help" || option == "--version" || (platform::windows_conventions() && option == "/?");
}

// The inputs with "--" taken out, every argument after it a name; notes the
// first option the program does not know.
void read_options(std::span<const platform::Argument> inputs, CommandLine& line) {
  bool options_ended = false;
  for (const platform::Argument& argument : inputs) {
    if (!options_ended && argument.sjis && *argument.sjis == "--") {
      options_ended = true;
      continue;
    }
    line.kept.push_back(argument);
    if (options_ended || line.unknown_option || line.settings_not_first) {
      continue;
    }
    std::optional<std::string> option = as_option(argument);
    if (!option) {
      continue;
    }
    if (*option == settings_option || option->starts_with(std::string(settings_option) + "=")) {
      line.settings_not_first = true;
    } else if (!is_known_option(*option) || (*option == "/?" && inputs.size() > 1)) {
      line.unknown_option = *option;
    }
  }
  line.inputs = line.kept;
}

// Only as the first argument, so that a file named "--settings" can still
// be converted by naming it after another.
CommandLine read_command_line(const std::vector<platform::Argument>& arguments) {
  CommandLine line;
  std::span<const platform::Argument> rest(arguments);
  rest = rest.subspan(std::min<std::size_t>(1, rest.size()));
  if (rest.empty() || !rest[0].sjis || rest[0].file) {
    read_options(rest, line);
    return line;
  }
  const std::string& first = *rest[0].sjis;
  if (first == settings_option) {
    if (rest.size() < 2) {
      line.settings_file_missing = true;
      return line;
    }
    if (rest[1].sjis) {
      line.settings_file = *rest[1].sjis;
    } else {
      line.unconvertible_settings_file = rest[1].typed;
    }
    read_options(rest.subspan(2), line);
  } else if (first.starts_with(std::string(settings_option) + "=")) {
    line.settings_file = first.substr(settings_option.size() + 1);
    line.settings_file_missing = line.settings_file->empty();
    read_options(rest.subspan(1), line);
  } else {
    read_options(rest, line);
  }
  return line;
}

// An option counts only alone: among files, "--help" is a file's name.
bool only_input_is(std::span<const platform::Argument> inputs, std::string_view option) {
  return inputs.size() == 1 && inputs[0].sjis && *inputs[0].sjis == option;
}

// "/?", which reaches the program as "\?": Windows takes '/' in names for
// its separator.
bool asks_for_help_as_on_windows(std::span<const platform::Argument> inputs) {
  return platform::windows_conventions() && only_input_is(inputs, "\x5C?");
}

// What a run in a window of its own says while it plans: how many files
// it checks, where the arguments say (none is a folder or a wildcard).
std::string checking_status(std::span<const platform::Argument> inputs, Language language) {
  bool counted = std::none_of(inputs.begin(), inputs.end(), [](const platform::Argument& argument) {
    return argument.folder || (platform::windows_conventions() && !argument.file && argument.sjis &&
                               has_wildcard(*argument.sjis));
  });
  return counted ? say(language, Text::status_checking_files, {number(inputs.size())})
                 : say(language, Text::status_checking);
}

// How the program is used from a shell; where files are dropped onto
// programs, how they are dropped too.
std::string usage(const ProgramPlace& program, Language language) {
  std::string text = say(language, Text::usage, {shown(program.settings_path)});
  if (platform::takes_dropped_files()) {
    text += '\n';
    text += say(language, Text::drop_files_onto_the_program);
  }
  return text;
}

// Without inputs there is nothing to do: say how the program is used.
// A double-click leads with what to do instead, and says plainly when
// the settings file is not there; the lines for shell users come after.
int show_usage(const ProgramPlace& program, Reporter& reporter) {
  Terminal& terminal = reporter.terminal();
  Language language = reporter.language();
  if (!terminal.owns_console()) {
    terminal.error_line(usage(program, language));
    return 2;
  }
  terminal.error_line(say(language, Text::drop_files_onto_the_program));
  Result<platform::FileId> settings = platform::identity_of(program.settings_path);
  if (!settings.ok() && settings.error().kind == ErrorKind::not_found) {
    terminal.error_line(say(language, Text::settings_file_not_found, {shown(program.settings_path)}));
  }
  terminal.error_line("");
  terminal.error_line(say(language, Text::usage, {shown(program.settings_path)}));
  terminal.output_line("");
  terminal.output_line(say(language, Text::press_a_key));
  terminal.wait_for_key();
  return 2;
}

// A command line the program cannot take: what is wrong with it, then how
// the program is used; a window of its own waits for a key first.
int show_usage_error(const ProgramPlace& program, Reporter& reporter, const std::string& problem) {
  Terminal& terminal = reporter.terminal();
  Language language = reporter.language();
  reporter.report_message(problem);
  terminal.error_line(usage(program, language));
  if (terminal.owns_console()) {
    terminal.output_line("");
    terminal.output_line(say(language, Text::press_a_key));
    terminal.wait_for_key();
  }
  return 2;
}

// The output folders this run created, removed again at its end where no
// output went into them, however the run ends: also where the name turned
// out not to be a folder after all (a device name on Windows, such as
// nul\, makes a folder and then reads as the device). The deepest first,
// so that a level made only to hold another goes with it.
class CreatedFolders {
 public:
  CreatedFolders() = default;
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;
  ~CreatedFolders() {
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      try {
        platform::remove_empty_directory(*folder);
      } catch (const std::bad_alloc&) {
        // an empty folder stays: it holds nothing of anyone's
      }
    }
  }
  // Made before a folder is created, so that noting it cannot fail once
  // it exists.
  void make_room_for_one() { folders_.reserve(folders_.size() + 1); }
  void add(std::string&& folder) noexcept { folders_.push_back(std::move(folder)); }

 private:
  std::vector<std::string> folders_;
};

// The folder `path` is in (with its separator), or "" where it names none.
std::string parent_folder(std::string_view path) {
  if (!path.empty() && (path.back() == '/' || sjis::directory_length(path) == path.size())) {
    path.remove_suffix(1);
  }
  std::size_t slash = path.rfind('/');
  std::size_t length = sjis::directory_length(path);
  if (slash != std::string_view::npos && slash + 1 > length) {
    length = slash + 1;
  }
  return std::string(path.substr(0, length));
}

// Makes `folder` and every missing folder above it, the highest first,
// each noted in `created`.
Status create_folder_and_levels(const std::string& folder, CreatedFolders& created) {
  std::string noted = folder;
  created.make_room_for_one();
  Status made = platform::create_directory(folder);
  if (made.ok()) {
    created.add(std::move(noted));
    return made;
  }
  if (made.error().kind != ErrorKind::not_found) {
    return made;
  }
  std::vector<std::string> missing = {folder};
  for (std::string level = parent_folder(folder); !level.empty(); level = parent_folder(level)) {
    if (platform::is_directory(level).ok()) {
      break;
    }
    missing.push_back(level);
  }
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    created.make_room_for_one();
    Status level_made = platform::create_directory(*level);
    if (level_made.ok()) {
      created.add(std::move(*level));
    } else if (level_made.error().kind != ErrorKind::already_exists) {
      return level_made;
    }
  }
  return {};
}

// Makes sure an output folder is there, with every level above it, each
// that this run made noted in `created`. Where it cannot be, the failure
// names the outputs it cost.
bool prepare_output_folder(const RunPlan& plan, const PlannedFolder& folder, RunProgress& progress,
                           CreatedFolders& created, Reporter& reporter) {
  if (folder.path.empty()) {
    return true;  // the working directory
  }
  auto failure_of = [&](const IoError& error) {
    Failure failure{FailedStep::create_output_folder, folder.path, error};
    if (!folder.pages.empty()) {
      failure.not_written = plan.inputs[folder.pages.front()].output_path;
      failure.more_not_written = folder.pages.size() - 1;
    }
    return failure;
  };
  auto report = [&](const IoError& error) {
    reporter.report(failure_of(error));
    return false;
  };
  Status created_now = create_folder_and_levels(folder.path, created);
  if (!created_now.ok() && created_now.error().kind != ErrorKind::already_exists) {
    return report(created_now.error());
  }
  if (created_now.ok()) {
    progress.folders_made.insert(folder.path);
  }
  Result<bool> is_folder = platform::is_directory(folder.path);
  if (!is_folder.ok()) {
    return report(is_folder.error());
  }
  if (!*is_folder) {
    reporter.report(Text::output_folder_not_a_folder,
                    {shown(folder.path), not_written(reporter.language(), failure_of(IoError{}))});
    return false;
  }
  return true;
}

// Every output folder the plan names; the inputs of one that cannot be
// made are left out.
void prepare_output_folders(const RunPlan& plan, RunProgress& progress, CreatedFolders& created,
                            Reporter& reporter) {
  for (const PlannedFolder& folder : plan.output_folders) {
    if (!prepare_output_folder(plan, folder, progress, created, reporter)) {
      for (std::size_t page : folder.pages) {
        progress.inputs[page].failed = true;
      }
    }
  }
}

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
    std::vector<std::size_t> written;
    for (std::size_t page : folder.pages) {
      if (progress.inputs[page].written) {
        written.push_back(page);
      }
    }
    for (std::size_t k = 0; k < written.size(); ++k) {
      PlannedInput& input = relinked.inputs[written[k]];
      input.previous = k > 0 ? std::optional(written[k - 1]) : std::nullopt;
      input.next = k + 1 < written.size() ? std::optional(written[k + 1]) : std::nullopt;
      const PlannedInput& planned = plan.inputs[written[k]];
      if (input.previous != planned.previous || input.next != planned.next) {
        pages.push_back(written[k]);
      }
    }
  }
  return pages;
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
    relink_around_failures(plan, progress);
    run_index_stage(plan, progress, values, failures);
  } catch (const std::bad_alloc&) {
    reporter.report(failures);
    reporter.report(Text::not_enough_memory_for_rules, {shown(plan.rules_path)});
    return;
  }
  reporter.report(failures);
}

// How many pages were put in place in each output folder of the plan.
std::vector<std::size_t> written_by_folder(const RunPlan& plan, const RunProgress& progress) {
  std::vector<std::size_t> written(plan.output_folders.size());
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    for (std::size_t page : plan.output_folders[f].pages) {
      written[f] += progress.inputs[page].written ? 1 : 0;
    }
  }
  return written;
}

// What Enter opens once the run is done, and what the last line says it
// opens: the index of the folder that received the most pages; without
// one, the page itself where the run wrote one page of a web page's
// extension; otherwise the folder that received the most pages. Ties go
// to the first folder. Only a web page is ever opened as a file: the
// system opens a file by its extension, and an index or page named .cmd
// or .bat would run as a command made of a text's words.
struct ToOpen {
  std::string path;
  Text says = Text::press_a_key;
};

bool is_web_page_name(std::string_view name) {
  std::string_view extension = name.substr(std::min(name.size(), name.rfind('.') + 1));
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string folded;
  for (char c : extension) {
    folded += lower(c);
  }
  return name.find('.') != std::string_view::npos && (folded == "htm" || folded == "html");
}

ToOpen what_enter_opens(const RunPlan& plan, const RunProgress& progress, const std::vector<std::size_t>& written) {
  std::optional<std::size_t> most;
  for (std::size_t f = 0; f < written.size(); ++f) {
    if (written[f] > 0 && (!most || written[f] > written[*most])) {
      most = f;
    }
  }
  if (!most) {
    return {};
  }
  std::optional<std::size_t> index_folder;
  for (std::size_t f : progress.indexes_written) {
    if (!is_web_page_name(plan.index_name)) {
      break;
    }
    if (!index_folder || written[f] > written[*index_folder]) {
      index_folder = f;
    }
  }
  if (index_folder) {
    return {plan.outputs[*plan.output_folders[*index_folder].index].path, Text::enter_opens_index};
  }
  if (progress.outputs_written == 1) {
    for (std::size_t page : plan.output_folders[*most].pages) {
      if (progress.inputs[page].written && is_web_page_name(plan.inputs[page].output_name)) {
        return {plan.inputs[page].output_path, Text::enter_opens_page};
      }
    }
  }
  return {plan.output_folders[*most].path, Text::enter_opens_output_folder};
}

// A window that closes as the program ends would take the messages with
// it: say what came of the run, and wait until the user has read it. Enter
// opens the result.
void show_summary(const RunPlan* plan, const RunProgress* progress, Reporter& reporter) {
  Terminal& terminal = reporter.terminal();
  Language language = reporter.language();
  terminal.output_line("");
  std::size_t written = progress ? progress->outputs_written : 0;
  if (plan && plan->settings_chosen) {
    terminal.output_line(say(language, Text::summary_settings, {shown(plan->settings_path)}));
  }
  if (plan && plan->common_folder && !plan->common_folder->empty()) {
    terminal.output_line(say(language, Text::summary_folder_of_inputs, {shown(*plan->common_folder)}));
  }
  ToOpen to_open;
  if (plan && progress) {
    std::vector<std::size_t> written_into = written_by_folder(*plan, *progress);
    for (std::size_t f = 0; f < plan->output_folders.size(); ++f) {
      const PlannedFolder& folder = plan->output_folders[f];
      // The inputs' own folder, with an empty output folder value, is
      // named in full.
      std::string shown_folder = shown(folder.path);
      if (folder.path != plan->common_folder) {
        shown_folder = reporter.with_paths_shortened(shown_folder);
      }
      terminal.output_line(say(language, Text::summary_folder, {shown_folder, number(written_into[f])}));
      for (const std::string& page : folder.gone) {
        terminal.output_line(
            say(language, Text::summary_page_of_gone_note, {reporter.with_paths_shortened(shown(folder.path + page))}));
      }
    }
    to_open = what_enter_opens(*plan, *progress, written_into);
    if (!progress->indexes_written.empty() && !is_web_page_name(plan->index_name)) {
      terminal.output_line(say(language, Text::summary_index_not_a_web_page, {shown(plan->index_name)}));
    }
  }
  std::size_t given = plan ? plan->input_files : 0;
  const bool with_companions = plan && plan->inputs.size() > 0 && !plan->inputs.back().named;
  if (written > 0 && (with_companions || progress->outputs_unchanged > 0)) {
    std::size_t named = 0;
    for (std::size_t i = 0; i < plan->inputs.size(); ++i) {
      named += plan->inputs[i].named && progress->inputs[i].written ? 1 : 0;
    }
    terminal.output_line(say(language, Text::summary_converted_with_companions,
                             {number(written), number(named), number(progress->outputs_unchanged)}));
  } else if (written == 0) {
    terminal.output_line(say(language, Text::summary_nothing_converted));
  } else if (written == given) {
    terminal.output_line(say(language, Text::summary_all_converted, {number(written)}));
  } else {
    terminal.output_line(say(language, Text::summary_some_converted, {number(written), number(given)}));
  }
  if (reporter.failed()) {
    terminal.output_line(say(language, Text::summary_problems, {number(reporter.problems())}));
  }
  terminal.output_line(say(language, to_open.says));
  if (terminal.wait_for_key() == platform::Key::enter && !to_open.path.empty()) {
    terminal.open(to_open.path);
  }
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
