#include "run/driver.h"

#include <string>
#include <new>
#include <unordered_map>

#include "run/stages.h"
#include "run/failure.h"
#include "run/run_state.h"
#include "base/sjis.h"
#include "run/messages.h"
#include "run/text_file.h"

namespace henkan {

namespace {

std::string shown(std::string_view sjis) { return platform::display_name(sjis); }

std::string number(std::uint64_t n) { return std::to_string(n); }

Text reason_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::not_found:
      return Text::reason_not_found;
    case ErrorKind::access_denied:
      return Text::reason_access_denied;
    case ErrorKind::in_use:
      return Text::reason_in_use;
    case ErrorKind::locked:
      return Text::reason_locked;
    case ErrorKind::read_only:
      return Text::reason_read_only;
    case ErrorKind::name_too_long:
      return Text::reason_name_too_long;
    case ErrorKind::network_name_not_found:
      return Text::reason_network_name_not_found;
    case ErrorKind::is_directory:
      return Text::reason_is_directory;
    case ErrorKind::already_exists:
      return Text::reason_already_exists;
    case ErrorKind::no_space:
      return Text::reason_no_space;
    case ErrorKind::too_big:
      return Text::reason_too_big;
    case ErrorKind::bad_name:
      return Text::reason_bad_name;
    case ErrorKind::not_a_file:
      return Text::reason_not_a_file;
    case ErrorKind::out_of_memory:
      return Text::reason_out_of_memory;
    case ErrorKind::utf8_text:
    case ErrorKind::utf16_text:
    case ErrorKind::shift_jis_text:
    case ErrorKind::other:
      break;
  }
  return Text::reason_system_error;
}

// Named by the program where it knows the error; otherwise the system's
// number and its own words.
std::string reason(Language language, const IoError& error) {
  Text text = reason_text(error.kind);
  if (text != Text::reason_system_error) {
    return say(language, text);
  }
  std::string system_text = platform::system_error_text(error.code);
  return system_text.empty() ? say(language, Text::reason_system_error_without_text, {number(error.code)})
                             : say(language, Text::reason_system_error, {number(error.code), system_text});
}

Text what_failed(FailedStep step) {
  switch (step) {
    case FailedStep::read_settings:
      return Text::cannot_read_settings;
    case FailedStep::read_header_template:
      return Text::cannot_read_header;
    case FailedStep::read_footer_template:
      return Text::cannot_read_footer;
    case FailedStep::read_rules:
      return Text::cannot_read_rules;
    case FailedStep::create_output_folder:
      return Text::cannot_create_output_folder;
    case FailedStep::write_output:
      return Text::output_not_written_because;
    case FailedStep::read_input:
    case FailedStep::same_output:
      break;
  }
  return Text::cannot_read_input;
}

std::string not_written(Language language, const Failure& failure) {
  if (failure.not_written.empty()) {
    return "";
  }
  if (failure.more_not_written == 0) {
    return say(language, Text::and_output_not_written, {shown(failure.not_written)});
  }
  return say(language, Text::and_outputs_not_written,
             {shown(failure.not_written), number(failure.more_not_written)});
}

Text file_kind(FailedStep step) {
  switch (step) {
    case FailedStep::read_settings:
      return Text::the_settings_file;
    case FailedStep::read_header_template:
      return Text::the_header_template;
    case FailedStep::read_footer_template:
      return Text::the_footer_template;
    case FailedStep::read_rules:
      return Text::the_rules_file;
    default:
      return Text::the_input;
  }
}

bool is_encoding_problem(const IoError& error) {
  return error.kind == ErrorKind::utf8_text || error.kind == ErrorKind::utf16_text ||
         error.kind == ErrorKind::shift_jis_text;
}

// Which encoding the file is in, and what to do. The settings file is
// Shift-JIS in either mode: its keys are Shift-JIS bytes.
std::string encoding_problem(Language language, const Failure& failure, Encoding expected) {
  const std::string mode_key = shown(setting_keys[static_cast<std::size_t>(Setting::encoding)]);
  const std::string kind = say(language, file_kind(failure.step));
  const std::string path = shown(failure.path);
  const bool settings = failure.step == FailedStep::read_settings;
  switch (failure.error.kind) {
    case ErrorKind::utf8_text:
      return settings ? say(language, Text::saved_as_utf8, {kind, path})
                      : say(language, Text::saved_as_utf8_or_set_mode, {kind, path, mode_key});
    case ErrorKind::utf16_text:
      return say(language,
                 expected == Encoding::utf8 && !settings ? Text::saved_as_utf16_save_as_utf8
                                                         : Text::saved_as_utf16_save_as_sjis,
                 {kind, path});
    default:
      return say(language, Text::saved_as_sjis, {kind, path, mode_key});
  }
}

std::string message(Language language, const Failure& failure, Encoding expected) {
  if (failure.step == FailedStep::same_output) {
    return say(language, Text::same_output,
               {shown(failure.path), shown(failure.not_written), shown(failure.earlier_input)});
  }
  if (failure.step != FailedStep::write_output && is_encoding_problem(failure.error)) {
    return encoding_problem(language, failure, expected) + not_written(language, failure);
  }
  if (failure.step != FailedStep::write_output && failure.error.kind == ErrorKind::out_of_memory) {
    std::string said = failure.line_size == 0
                           ? say(language, Text::not_enough_memory_for, {shown(failure.path)})
                           : say(language, Text::not_enough_memory_for_line,
                                 {shown(failure.path), number(failure.line_size)});
    return said + not_written(language, failure);
  }
  return say(language, what_failed(failure.step), {shown(failure.path), reason(language, failure.error)}) +
         not_written(language, failure);
}

// The one place that prints: every failure is one line on standard error.
class Reporter {
 public:
  Reporter(Terminal& terminal, Language language) : terminal_(terminal), language_(language) {}

  void report(Text text, std::initializer_list<std::string_view> arguments) {
    report_line(say(language_, text, arguments));
  }
  void report(const Failure& failure) { report_line(message(language_, failure, encoding_)); }
  void report(const Failures& failures) {
    for (const Failure& failure : failures) {
      report(failure);
    }
  }
  bool failed() const { return problems_ > 0; }
  std::size_t problems() const { return problems_; }
  Language language() const { return language_; }
  Terminal& terminal() { return terminal_; }
  // The encoding the run expects of its texts, once the settings say.
  void expect(Encoding encoding) { encoding_ = encoding; }

 private:
  void report_line(const std::string& said) {
    terminal_.error_line("henkan: " + said);
    ++problems_;
  }

  Terminal& terminal_;
  Language language_;
  std::size_t problems_ = 0;
  Encoding encoding_ = Encoding::shift_jis;
};

std::string_view directory_of(std::string_view path) { return path.substr(0, sjis::directory_length(path)); }

// The settings folder beside the program as it was started, which is the
// working folder for a bare name; where it is not there, beside the
// program's own file, links followed (started from PATH, or through a
// link).
void find_settings(RunState& state) {
  state.settings_path = state.program_directory + std::string(settings_file_name);
  Result<platform::FileId> beside_as_started = platform::identity_of(state.settings_path);
  if (beside_as_started.ok() || beside_as_started.error().kind != ErrorKind::not_found) {
    return;
  }
  std::optional<std::string> own = platform::own_program_path();
  if (!own) {
    return;
  }
  std::string own_directory(directory_of(*own));
  std::string own_settings = own_directory + std::string(settings_file_name);
  if (platform::identity_of(own_settings).ok()) {
    state.program_directory = own_directory;
    state.settings_path = own_settings;
  }
}

// The program's folder comes from argument 0 as written: a bare name means
// the working directory.
bool derive_program_directory(const std::vector<platform::Argument>& arguments, RunState& state,
                              Reporter& reporter) {
  if (arguments.empty()) {
    return true;
  }
  const platform::Argument& program = arguments[0];
  if (!program.sjis) {
    reporter.report(Text::program_name_not_convertible, {program.native});
    return false;
  }
  state.program_directory = directory_of(*program.sjis);
  return true;
}

// The files no output may replace, by identity, so that no output file
// can be one of them under another spelling: every file the run reads,
// and every file the user named, whether the run can use it or not; and
// where a file the user named does not exist, the place where writing an
// output must not make it (through a symbolic link that points there).
class ProtectedFiles {
 public:
  // The first name that reached a file is the one messages show.
  void add(const platform::FileId& id, std::string shown_name) { files_.emplace(id, std::move(shown_name)); }
  void add(const platform::FilePlace& place, std::string shown_name) {
    places_.emplace(place, std::move(shown_name));
  }
  const std::string* find(const platform::FileId& id) const {
    auto found = files_.find(id);
    return found == files_.end() ? nullptr : &found->second;
  }
  const std::string* find(const platform::FilePlace& place) const {
    auto found = places_.find(place);
    return found == places_.end() ? nullptr : &found->second;
  }

 private:
  // Every output is looked up against all of them, so not a list.
  std::unordered_map<platform::FileId, std::string, platform::FileIdHash> files_;
  std::unordered_map<platform::FilePlace, std::string, platform::FilePlaceHash> places_;
};

// Every input must lie in the first input's folder; the others are
// reported and left out, never read from a guessed position.
void derive_inputs(const std::vector<platform::Argument>& arguments, RunState& state, ProtectedFiles& protected_files,
                   Reporter& reporter) {
  bool have_directory = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const platform::Argument& argument = arguments[i];
    std::string shown_name = argument.sjis ? shown(*argument.sjis) : argument.native;
    if (argument.file) {
      protected_files.add(*argument.file, shown_name);
    } else if (argument.place) {
      protected_files.add(*argument.place, shown_name);
    }
    if (!argument.sjis) {
      reporter.report(Text::skip_name_not_convertible, {argument.native});
      continue;
    }
    const std::string& path = *argument.sjis;
    std::string_view directory = directory_of(path);
    if (!have_directory) {
      state.input_directory = directory;
      have_directory = true;
    }
    if (directory != state.input_directory) {
      reporter.report(Text::skip_other_folder, {shown(path), shown(state.input_directory)});
      continue;
    }
    state.inputs.push_back(Input{path, path.substr(directory.size()), {}, std::nullopt, false});
  }
}

// Opens a file the run reads and notes its identity.
Result<platform::File> open_source(const std::string& path, ProtectedFiles& protected_files) {
  Result<platform::File> file = platform::File::open(path, platform::File::Mode::read);
  if (!file.ok()) {
    return file;
  }
  Result<platform::FileId> id = file->identity();
  if (!id.ok()) {
    return id.error();
  }
  protected_files.add(*id, shown(path));
  return file;
}

// Reads a file of the run's configuration with `parse`, reporting a file
// that cannot be opened or read or is in another encoding than `expected`.
template <class T>
std::optional<T> read_configuration(const std::string& path, FailedStep step, Result<T> (*parse)(TextReader&),
                                    Encoding expected, ProtectedFiles& protected_files, Reporter& reporter) {
  Result<platform::File> file = open_source(path, protected_files);
  if (!file.ok()) {
    reporter.report(Failure{step, path, file.error()});
    return std::nullopt;
  }
  FileSource bytes(*file);
  EncodingCheck check(expected);
  CheckedSource source(bytes, check, expected == Encoding::utf8);
  TextReader reader(source);
  Result<T> parsed = parse(reader);
  if (!parsed.ok()) {
    reporter.report(Failure{step, path, parsed.error()});
    return std::nullopt;
  }
  // Before what the parser made of it: a settings file saved as UTF-8
  // would seem to lack its keys.
  if (Status fits = as_status(check.finish()); !fits.ok()) {
    reporter.report(Failure{step, path, fits.error()});
    return std::nullopt;
  }
  return std::move(*parsed);
}

bool load_settings(RunState& state, ProtectedFiles& protected_files, Reporter& reporter) {
  std::optional<Settings> settings =
      read_configuration(state.settings_path, FailedStep::read_settings, read_settings, Encoding::shift_jis,
                         protected_files, reporter);
  if (!settings) {
    return false;
  }
  for (std::size_t k = 0; k < required_setting_count; ++k) {
    if (!settings->values[k]) {
      reporter.report(Text::setting_missing, {shown(state.settings_path), shown(setting_keys[k])});
      return false;
    }
  }
  if (const std::optional<std::string>& encoding = (*settings)[Setting::encoding]) {
    if (*encoding == utf8_setting) {
      state.encoding = Encoding::utf8;
      reporter.expect(Encoding::utf8);
    } else if (*encoding != shift_jis_setting) {
      reporter.report(Text::setting_encoding_unknown,
                      {shown(state.settings_path), shown(setting_keys[static_cast<std::size_t>(Setting::encoding)]),
                       shown(*encoding)});
      return false;
    }
  }
  state.settings = std::move(*settings);
  state.header_path = state.program_directory + *state.settings[Setting::header_path];
  state.footer_path = state.program_directory + *state.settings[Setting::footer_path];
  state.rules_path = state.program_directory + *state.settings[Setting::rules_path];
  // A drive or a share on Windows is a folder of its own; every other value
  // lies beneath the inputs' folder.
  const std::string& output_folder = *state.settings[Setting::output_folder];
  state.output_directory =
      platform::is_absolute_folder(output_folder) ? output_folder : state.input_directory + output_folder;
  return true;
}

// A template is read whole, for its encoding; the stages read it again.
bool check_template(const std::string& path, FailedStep step, Encoding expected, ProtectedFiles& protected_files,
                    Reporter& reporter) {
  Result<platform::File> file = open_source(path, protected_files);
  if (!file.ok()) {
    reporter.report(Failure{step, path, file.error()});
    return false;
  }
  FileSource bytes(*file);
  EncodingCheck check(expected);
  CheckedSource source(bytes, check, false);
  TextReader reader(source);
  Lines lines;
  for (;;) {
    Result<bool> more = reader.next_lines(lines, true);
    if (!more.ok()) {
      reporter.report(Failure{step, path, more.error()});
      return false;
    }
    if (!*more || check.decided()) {
      break;
    }
  }
  if (Status fits = as_status(check.finish()); !fits.ok()) {
    reporter.report(Failure{step, path, fits.error()});
    return false;
  }
  return true;
}

std::string rule_problem(Language language, const RuleProblem& problem) {
  std::string rule = number(problem.rule_number);
  switch (problem.kind) {
    case RuleProblem::Kind::no_pattern:
      return say(language, Text::rule_without_pattern, {rule});
    case RuleProblem::Kind::empty_pattern:
      return say(language, Text::rule_with_empty_pattern, {rule});
    case RuleProblem::Kind::pattern_twice:
      return say(language, Text::rule_pattern_twice,
                 {rule, number(problem.earlier_line), number(problem.line_number)});
    case RuleProblem::Kind::replacement_twice:
      return say(language, Text::rule_replacement_twice,
                 {rule, number(problem.earlier_line), number(problem.line_number)});
    case RuleProblem::Kind::not_ended:
      return say(language, Text::rule_not_ended, {rule});
    case RuleProblem::Kind::no_replacement:
      break;
  }
  return say(language, Text::rule_without_replacement, {rule});
}

bool load_rules(RunState& state, ProtectedFiles& protected_files, Reporter& reporter) {
  std::optional<RulesFile> rules =
      read_configuration(state.rules_path, FailedStep::read_rules, read_rules, state.encoding, protected_files,
                         reporter);
  if (!rules) {
    return false;
  }
  if (rules->problem) {
    reporter.report(Text::rules_file_problem, {shown(state.rules_path), number(rules->problem->line_number),
                                               rule_problem(reporter.language(), *rules->problem)});
    return false;
  }
  state.rules = std::move(rules->rules);
  return true;
}

// An input that cannot be read is reported and left out; the others go on.
void check_inputs(RunState& state, ProtectedFiles& protected_files, Reporter& reporter) {
  for (Input& input : state.inputs) {
    Result<platform::File> file = open_source(input.path, protected_files);
    if (!file.ok()) {
      reporter.report(Failure{FailedStep::read_input, input.path, file.error()});
      input.failed = true;
    }
  }
}

// The missing file the user named that writing `path` would make, if any.
const std::string* protected_place_at(const std::string& path, const ProtectedFiles& protected_files) {
  Result<platform::FilePlace> place = platform::place_of(path);
  return place.ok() ? protected_files.find(*place) : nullptr;
}

// Where two inputs would have one output file, the first one's is written
// and the later one is skipped; writing a file the run must not replace
// refuses the run.
bool check_output_paths(RunState& state, const ProtectedFiles& protected_files, Reporter& reporter) {
  const std::string& extension = *state.settings[Setting::extension];
  bool clear = true;
  std::unordered_map<std::string, const Input*> by_name;
  std::unordered_map<platform::FileId, const Input*, platform::FileIdHash> by_file;
  for (Input& input : state.inputs) {
    if (input.failed) {
      continue;
    }
    input.output_name = output_name(input.name, extension);
    std::string path = state.output_path(input);
    auto [named, new_name] = by_name.emplace(platform::name_key(path), &input);
    if (!new_name) {
      if (named->second) {
        reporter.report(Failure{FailedStep::same_output, input.path, {}, path, 0, named->second->path});
      }
      input.failed = true;
      continue;
    }
    Result<platform::FileId> id = platform::identity_of(path);
    if (!id.ok()) {
      // Not there yet, or not for reading: the stages tell. But a link
      // there may point at a file the user named that is missing.
      if (const std::string* named_file = protected_place_at(path, protected_files)) {
        reporter.report(Text::output_would_overwrite, {shown(path), *named_file});
        named->second = nullptr;
        clear = false;
      }
      continue;
    }
    if (const std::string* source = protected_files.find(*id)) {
      reporter.report(Text::output_would_overwrite, {shown(path), *source});
      named->second = nullptr;  // said once for every input with that output
      clear = false;
      continue;
    }
    // Two names of one existing file.
    auto [earlier, first_name] = by_file.emplace(*id, &input);
    if (!first_name) {
      reporter.report(Failure{FailedStep::same_output, input.path, {}, path, 0, earlier->second->path});
      input.failed = true;
    }
  }
  return clear;
}

// Everything the run reads is checked before anything is created, so a
// refused run leaves no trace.
bool check_run(RunState& state, ProtectedFiles& protected_files, Reporter& reporter) {
  if (!load_settings(state, protected_files, reporter) ||
      !check_template(state.header_path, FailedStep::read_header_template, state.encoding, protected_files,
                      reporter) ||
      !check_template(state.footer_path, FailedStep::read_footer_template, state.encoding, protected_files,
                      reporter) ||
      !load_rules(state, protected_files, reporter)) {
    return false;
  }
  check_inputs(state, protected_files, reporter);
  return check_output_paths(state, protected_files, reporter);
}

bool any_input_left(const RunState& state) {
  for (const Input& input : state.inputs) {
    if (!input.failed) {
      return true;
    }
  }
  return false;
}

// Makes sure the output folder is there; `created` tells whether this run
// made it.
bool prepare_output_folder(RunState& state, bool& created_it, Reporter& reporter) {
  const std::string& folder = state.output_directory;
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

// The stages, each over every input in turn. Whatever fails, every output
// is either put in place whole or not at all.
void write_outputs(RunState& state, Reporter& reporter) {
  Failures failures;
  try {
    run_header_stage(state, failures);
    run_body_stage(state, failures);
    run_footer_stage(state, failures);
  } catch (const std::bad_alloc&) {
    reporter.report(failures);
    reporter.report(Text::not_enough_memory_for_rules, {shown(state.rules_path)});
    return;
  }
  reporter.report(failures);
}

// Everything after the inputs are known: checks, then the stages. Every
// failure is reported on the way.
void convert_inputs(RunState& state, ProtectedFiles& protected_files, Reporter& reporter) {
  // A refused run, or one with nothing to convert, creates nothing.
  if (!check_run(state, protected_files, reporter) || !any_input_left(state)) {
    return;
  }
  bool created_folder = false;
  if (prepare_output_folder(state, created_folder, reporter)) {
    write_outputs(state, reporter);
  }
  // Also where the name turned out not to be a folder after all (a device
  // name on Windows, such as nul\, makes a folder and then reads as the
  // device).
  if (created_folder && state.outputs_written == 0) {
    platform::remove_empty_directory(state.output_directory);
  }
}

// An option counts only alone: among files, "--help" is a file's name.
bool only_argument_is(const std::vector<platform::Argument>& arguments, std::string_view option) {
  return arguments.size() == 2 && arguments[1].sjis && *arguments[1].sjis == option;
}

std::string usage(const RunState& state, Language language) {
  return say(language, Text::usage, {shown(state.settings_path)});
}

// Without inputs there is nothing to do: say how the program is used.
int show_usage(const RunState& state, Reporter& reporter) {
  Terminal& terminal = reporter.terminal();
  terminal.error_line(usage(state, reporter.language()));
  if (terminal.owns_console()) {
    terminal.output_line("");
    terminal.output_line(say(reporter.language(), Text::press_a_key));
    terminal.wait_for_key();
  }
  return 2;
}

// A window that closes as the program ends would take the messages with
// it: say what came of the run, and wait until the user has read it.
void show_summary(const RunState& state, std::size_t named, Reporter& reporter) {
  Terminal& terminal = reporter.terminal();
  Language language = reporter.language();
  terminal.output_line("");
  if (state.outputs_written == 0) {
    terminal.output_line(say(language, Text::summary_nothing_converted));
  } else {
    terminal.output_line(say(language, Text::summary_converted,
                             {number(state.outputs_written), number(named), shown(state.output_directory)}));
  }
  if (reporter.failed()) {
    terminal.output_line(say(language, Text::summary_problems, {number(reporter.problems())}));
  }
  terminal.output_line(say(language, Text::press_a_key));
  terminal.wait_for_key();
}

}  // namespace

int run_program(const std::vector<platform::Argument>& arguments, Terminal& terminal, Language language) {
  Reporter reporter(terminal, language);
  RunState state;
  if (std::optional<std::string> missing = platform::missing_name_converter()) {
    reporter.report(Text::names_not_convertible_here, {*missing});
  } else if (derive_program_directory(arguments, state, reporter)) {
    find_settings(state);
    if (arguments.size() <= 1) {
      return show_usage(state, reporter);
    }
    if (only_argument_is(arguments, "--help")) {
      terminal.output_line(usage(state, language));
      return 0;
    }
    if (only_argument_is(arguments, "--version")) {
      terminal.output_line(say(language, Text::version, {HENKAN_VERSION}));
      return 0;
    }
    ProtectedFiles protected_files;
    derive_inputs(arguments, state, protected_files, reporter);
    convert_inputs(state, protected_files, reporter);
  }
  if (terminal.owns_console()) {
    show_summary(state, arguments.empty() ? 0 : arguments.size() - 1, reporter);
  }
  return reporter.failed() ? 1 : 0;
}

}  // namespace henkan
