#include "run/driver.h"

#include <string>
#include <algorithm>
#include <new>
#include <unordered_map>

#include "run/stages.h"
#include "run/failure.h"
#include "run/run_state.h"
#include "base/sjis.h"
#include "run/text_file.h"

namespace henkan {

namespace {

std::string shown(std::string_view sjis) { return platform::display_name(sjis); }

std::string reason(const IoError& error) {
  switch (error.kind) {
    case ErrorKind::not_found:
      return "no such file or folder";
    case ErrorKind::access_denied:
      return "permission denied";
    case ErrorKind::is_directory:
      return "it is a folder";
    case ErrorKind::already_exists:
      return "it already exists";
    case ErrorKind::no_space:
      return "the disk is full";
    case ErrorKind::bad_name:
      return "the name cannot be converted to or from Shift-JIS";
    case ErrorKind::not_a_file:
      return "it is a device, a pipe or the like, not a file";
    case ErrorKind::out_of_memory:
      return "not enough memory";
    case ErrorKind::utf8_text:
    case ErrorKind::utf16_text:
    case ErrorKind::shift_jis_text:
      break;  // said by encoding_problem()
    case ErrorKind::other:
      break;
  }
  return "system error " + std::to_string(error.code);
}

std::string what_failed(FailedStep step) {
  switch (step) {
    case FailedStep::read_settings:
      return "cannot read the settings file ";
    case FailedStep::read_header_template:
      return "cannot read the header template ";
    case FailedStep::read_footer_template:
      return "cannot read the footer template ";
    case FailedStep::read_rules:
      return "cannot read the rules file ";
    case FailedStep::read_input:
      return "cannot read the input ";
    case FailedStep::create_output_folder:
      return "cannot create the output folder ";
    case FailedStep::write_output:
      return "cannot write the output file ";
    case FailedStep::same_output:
      break;
  }
  return "cannot use ";
}

std::string not_written(const Failure& failure) {
  if (failure.not_written.empty()) {
    return "";
  }
  if (failure.more_not_written == 0) {
    return "; the output file " + shown(failure.not_written) + " was not written";
  }
  return "; the output file " + shown(failure.not_written) + " and " + std::to_string(failure.more_not_written) +
         " after it were not written";
}

std::string_view file_kind(FailedStep step) {
  switch (step) {
    case FailedStep::read_settings:
      return "the settings file ";
    case FailedStep::read_header_template:
      return "the header template ";
    case FailedStep::read_footer_template:
      return "the footer template ";
    case FailedStep::read_rules:
      return "the rules file ";
    default:
      return "the input ";
  }
}

bool is_encoding_problem(const IoError& error) {
  return error.kind == ErrorKind::utf8_text || error.kind == ErrorKind::utf16_text ||
         error.kind == ErrorKind::shift_jis_text;
}

// Which encoding the file is in, and what to do. The settings file is
// Shift-JIS in either mode: its keys are Shift-JIS bytes.
std::string encoding_problem(const Failure& failure, Encoding expected) {
  const std::string mode_key = shown(setting_keys[static_cast<std::size_t>(Setting::encoding)]);
  std::string said = std::string(file_kind(failure.step)) + shown(failure.path) + " is saved as ";
  switch (failure.error.kind) {
    case ErrorKind::utf8_text:
      said += "UTF-8, not Shift-JIS: save it as Shift-JIS (ANSI in Notepad)";
      return failure.step == FailedStep::read_settings
                 ? said
                 : said + ", or set " + mode_key + " to " + std::string(utf8_setting) + " in the settings file";
    case ErrorKind::utf16_text:
      return said + (expected == Encoding::utf8 && failure.step != FailedStep::read_settings
                         ? "UTF-16: save it as UTF-8"
                         : "UTF-16: save it as Shift-JIS (ANSI in Notepad)");
    default:
      return said + "Shift-JIS, not UTF-8: save it as UTF-8, or take " + mode_key + " out of the settings file";
  }
}

std::string message(const Failure& failure, Encoding expected) {
  switch (failure.step) {
    case FailedStep::same_output:
      return "skipping " + shown(failure.path) + ": its output file " + shown(failure.not_written) +
             " is the output of " + shown(failure.earlier_input) + " too";
    case FailedStep::write_output:
      return "the output file " + shown(failure.path) + " was not written: " + reason(failure.error);
    default:
      break;
  }
  if (is_encoding_problem(failure.error)) {
    return encoding_problem(failure, expected) + not_written(failure);
  }
  if (failure.error.kind == ErrorKind::out_of_memory) {
    std::string line = failure.line_size == 0
                           ? ""
                           : " (it holds a line of " + std::to_string(failure.line_size) + " bytes or more)";
    return "not enough memory for " + shown(failure.path) + line + not_written(failure);
  }
  return what_failed(failure.step) + shown(failure.path) + ": " + reason(failure.error) + not_written(failure);
}

// The one place that prints: every failure is one line on standard error.
class Reporter {
 public:
  void report(std::string_view message) {
    platform::print_error_line("henkan: " + std::string(message));
    failed_ = true;
  }
  void report(const Failure& failure) { report(message(failure, encoding_)); }
  void report(const Failures& failures) {
    for (const Failure& failure : failures) {
      report(failure);
    }
  }
  bool failed() const { return failed_; }
  // The encoding the run expects of its texts, once the settings say.
  void expect(Encoding encoding) { encoding_ = encoding; }

 private:
  bool failed_ = false;
  Encoding encoding_ = Encoding::shift_jis;
};

std::string_view directory_of(std::string_view path) { return path.substr(0, sjis::directory_length(path)); }

// The program's folder comes from argument 0 as written: a bare name means
// the working directory.
bool derive_program_directory(const std::vector<platform::Argument>& arguments, RunState& state,
                              Reporter& reporter) {
  if (arguments.empty()) {
    return true;
  }
  const platform::Argument& program = arguments[0];
  if (!program.sjis) {
    reporter.report("the program's own name " + program.native + " cannot be converted to Shift-JIS");
    return false;
  }
  state.program_directory = directory_of(*program.sjis);
  return true;
}

// The files no output may replace, by identity, so that no output file
// can be one of them under another spelling: every file the run reads,
// and every file the user named, whether the run can use it or not.
class ProtectedFiles {
 public:
  // The first name that reached a file is the one messages show.
  void add(const platform::FileId& id, std::string shown_name) { files_.emplace(id, std::move(shown_name)); }
  const std::string* find(const platform::FileId& id) const {
    auto found = files_.find(id);
    return found == files_.end() ? nullptr : &found->second;
  }

 private:
  struct Hash {
    std::size_t operator()(const platform::FileId& id) const {
      return std::hash<std::uint64_t>{}(id.file * 31 + id.device);
    }
  };
  // Every output is looked up against all of them, so not a list.
  std::unordered_map<platform::FileId, std::string, Hash> files_;
};

// Every input must lie in the first input's folder; the others are
// reported and left out, never read from a guessed position.
void derive_inputs(const std::vector<platform::Argument>& arguments, RunState& state, ProtectedFiles& protected_files,
                   Reporter& reporter) {
  bool have_directory = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const platform::Argument& argument = arguments[i];
    if (argument.file) {
      protected_files.add(*argument.file, argument.sjis ? shown(*argument.sjis) : argument.native);
    }
    if (!argument.sjis) {
      reporter.report("skipping " + argument.native + ": its name cannot be converted to Shift-JIS");
      continue;
    }
    const std::string& path = *argument.sjis;
    std::string_view directory = directory_of(path);
    if (!have_directory) {
      state.input_directory = directory;
      have_directory = true;
    }
    if (directory != state.input_directory) {
      reporter.report("skipping " + shown(path) + ": it is not in the folder of the first input, " +
                      shown(state.input_directory));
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
      reporter.report("the settings file " + shown(state.settings_path) + " does not set " +
                      shown(setting_keys[k]));
      return false;
    }
  }
  if (const std::optional<std::string>& encoding = (*settings)[Setting::encoding]) {
    if (*encoding == utf8_setting) {
      state.encoding = Encoding::utf8;
      reporter.expect(Encoding::utf8);
    } else if (*encoding != shift_jis_setting) {
      reporter.report("the settings file " + shown(state.settings_path) + " sets " +
                      shown(setting_keys[static_cast<std::size_t>(Setting::encoding)]) + " to " + shown(*encoding) +
                      ": it takes " + std::string(utf8_setting) + " or " + std::string(shift_jis_setting));
      return false;
    }
  }
  state.settings = std::move(*settings);
  state.header_path = state.program_directory + *state.settings[Setting::header_path];
  state.footer_path = state.program_directory + *state.settings[Setting::footer_path];
  state.rules_path = state.program_directory + *state.settings[Setting::rules_path];
  state.output_directory = state.input_directory + *state.settings[Setting::output_folder];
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

std::string rule_problem(const RuleProblem& problem) {
  std::string rule = "rule " + std::to_string(problem.rule_number);
  switch (problem.kind) {
    case RuleProblem::Kind::no_pattern:
      return rule + " has no pattern (no line after @BEFORE)";
    case RuleProblem::Kind::empty_pattern:
      return rule + " has an empty pattern";
    case RuleProblem::Kind::no_replacement:
      return rule + " has no replacement (no line after @AFTER)";
  }
  return rule + " cannot be used";
}

bool load_rules(RunState& state, ProtectedFiles& protected_files, Reporter& reporter) {
  std::optional<RulesFile> rules =
      read_configuration(state.rules_path, FailedStep::read_rules, read_rules, state.encoding, protected_files,
                         reporter);
  if (!rules) {
    return false;
  }
  if (rules->problem) {
    reporter.report("the rules file " + shown(state.rules_path) + ", line " +
                    std::to_string(rules->problem->line_number) + ": " + rule_problem(*rules->problem));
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

// Where two inputs would have one output file, the first one's is written
// and the later one is skipped; writing a file the run must not replace
// refuses the run.
bool check_output_paths(RunState& state, const ProtectedFiles& protected_files, Reporter& reporter) {
  const std::string& extension = *state.settings[Setting::extension];
  bool clear = true;
  std::unordered_map<std::string, const Input*> by_name;
  std::unordered_map<std::uint64_t, std::vector<std::pair<platform::FileId, const Input*>>> by_file;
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
      continue;  // not there yet, or not for reading: the stages tell
    }
    if (const std::string* source = protected_files.find(*id)) {
      reporter.report("the output file " + shown(path) + " would overwrite " + *source);
      named->second = nullptr;  // said once for every input with that output
      clear = false;
      continue;
    }
    // Two names of one existing file.
    auto& same_number = by_file[id->file];
    auto earlier = std::find_if(same_number.begin(), same_number.end(),
                                [&](const auto& known) { return known.first == *id; });
    if (earlier != same_number.end()) {
      reporter.report(Failure{FailedStep::same_output, input.path, {}, path, 0, earlier->second->path});
      input.failed = true;
      continue;
    }
    same_number.emplace_back(*id, &input);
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
    reporter.report("the output folder " + shown(folder) + " is not a folder");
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
    reporter.report("not enough memory to convert with the rules of " + shown(state.rules_path));
    return;
  }
  reporter.report(failures);
}

}  // namespace

int run_program(const std::vector<platform::Argument>& arguments) {
  Reporter reporter;
  RunState state;
  if (!derive_program_directory(arguments, state, reporter)) {
    return 1;
  }
  state.settings_path = state.program_directory + std::string(settings_file_name);
  ProtectedFiles protected_files;
  derive_inputs(arguments, state, protected_files, reporter);
  if (!check_run(state, protected_files, reporter)) {
    return 1;
  }
  // A run with nothing to convert creates nothing.
  if (!any_input_left(state)) {
    return reporter.failed() ? 1 : 0;
  }
  bool created_folder = false;
  if (!prepare_output_folder(state, created_folder, reporter)) {
    return 1;
  }
  write_outputs(state, reporter);
  if (created_folder && state.outputs_written == 0) {
    platform::remove_empty_directory(state.output_directory);
  }
  return reporter.failed() ? 1 : 0;
}

}  // namespace henkan
