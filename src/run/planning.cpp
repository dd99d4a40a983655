#include "run/planning.h"

#include <algorithm>
#include <unordered_map>

#include "base/sjis.h"
#include "run/sources.h"

namespace henkan {

namespace {

std::string_view directory_of(std::string_view path) { return path.substr(0, sjis::directory_length(path)); }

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

// An input as the checks go: left out of the plan once skipped.
struct Candidate {
  PlannedInput input;
  bool skipped = false;
};

// The plan as it is made, and what only its making needs.
struct Planner {
  RunPlan plan;
  std::vector<Candidate> candidates;
  ProtectedFiles protected_files;
  Reporter& reporter;
};

// Every input must lie in the first input's folder; the others are
// reported and left out, never read from a guessed position.
void gather_inputs(const std::vector<platform::Argument>& arguments, Planner& planner) {
  std::optional<std::string> first_folder;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const platform::Argument& argument = arguments[i];
    ++planner.plan.inputs_named;
    std::string shown_name = argument.sjis ? shown(*argument.sjis) : argument.native;
    if (argument.file) {
      planner.protected_files.add(*argument.file, shown_name);
    } else if (argument.place) {
      planner.protected_files.add(*argument.place, shown_name);
    }
    if (!argument.sjis) {
      planner.reporter.report(Text::skip_name_not_convertible, {argument.native});
      continue;
    }
    const std::string& path = *argument.sjis;
    std::string folder(directory_of(path));
    if (!first_folder) {
      first_folder = folder;
    }
    if (folder != *first_folder) {
      planner.reporter.report(Text::skip_other_folder, {shown(path), shown(*first_folder)});
      continue;
    }
    PlannedInput input;
    input.path = path;
    input.name = path.substr(folder.size());
    input.folder = std::move(folder);
    planner.candidates.push_back(Candidate{std::move(input)});
  }
}

// Opens a file the run reads, noting its identity.
Status open_source(SourceText& source, const std::string& path, ProtectedFiles& protected_files) {
  if (Status opened = source.open(path); !opened.ok()) {
    return opened;
  }
  Result<platform::FileId> id = source.file().identity();
  if (!id.ok()) {
    return id.error();
  }
  protected_files.add(*id, shown(path));
  return {};
}

// Opens a file the run reads and starts reading it from whatever it is
// saved in, which it returns; nothing, reported, where it cannot be read.
std::optional<SavedEncoding> start_reading(SourceText& source, const std::string& path, Planner& planner) {
  if (Status opened = open_source(source, path, planner.protected_files); !opened.ok()) {
    planner.reporter.report(source.failure(path, opened.error()));
    return std::nullopt;
  }
  ByteBuffer buffer;
  Result<SourceText::Found> found = source.find_saved_encoding(buffer);
  if (!found.ok()) {
    planner.reporter.report(source.failure(path, found.error()));
    return std::nullopt;
  }
  source.start_reading(found->saved);
  return found->saved;
}

// Reads a file of the run's configuration whole with `parse`, from
// whatever it is saved in, reporting a file that cannot be opened or read,
// or whose values hold text the run's encoding lacks.
template <class T>
std::optional<T> read_configuration(SourceKind kind, const std::string& path, Result<T> (*parse)(TextReader&),
                                    Planner& planner) {
  SourceText source(kind, planner.plan.encoding);
  if (!start_reading(source, path, planner)) {
    return std::nullopt;
  }
  Result<T> parsed = parse(source.reader());
  if (!parsed.ok()) {
    planner.reporter.report(source.failure(path, parsed.error()));
    return std::nullopt;
  }
  for (const ConversionProblem& problem : source.noted_problems()) {
    if (parsed->is_value_line(problem.line)) {
      planner.reporter.report(source.failure(path, as_error(problem)));
      return std::nullopt;
    }
  }
  return std::move(*parsed);
}

bool load_settings(const ProgramPlace& program, Planner& planner) {
  RunPlan& plan = planner.plan;
  plan.program_directory = program.directory;
  plan.settings_path = program.settings_path;
  std::optional<Settings> settings =
      read_configuration(SourceKind::settings, plan.settings_path, read_settings, planner);
  if (!settings) {
    return false;
  }
  for (std::size_t k = 0; k < required_setting_count; ++k) {
    if (!settings->values[k]) {
      planner.reporter.report(Text::setting_missing, {shown(plan.settings_path), shown(setting_keys[k])});
      return false;
    }
  }
  if (const std::optional<std::string>& encoding = (*settings)[Setting::encoding]) {
    if (std::optional<Encoding> named = encoding_named(*encoding)) {
      plan.encoding = *named;
    } else {
      planner.reporter.report(Text::setting_encoding_unknown,
                              {shown(plan.settings_path),
                               shown(setting_keys[static_cast<std::size_t>(Setting::encoding)]), shown(*encoding)});
      return false;
    }
  }
  plan.settings = std::move(*settings);
  plan.header_path = plan.program_directory + *plan.settings[Setting::header_path];
  plan.footer_path = plan.program_directory + *plan.settings[Setting::footer_path];
  plan.rules_path = plan.program_directory + *plan.settings[Setting::rules_path];
  return true;
}

// What a template is saved in; where it must be converted, it is read
// whole, so that a character the run's encoding lacks refuses the run
// before anything is created. Its stage reads it again.
std::optional<SavedEncoding> check_template(SourceKind kind, const std::string& path, Planner& planner) {
  SourceText source(kind, planner.plan.encoding);
  std::optional<SavedEncoding> saved = start_reading(source, path, planner);
  if (!saved) {
    return std::nullopt;
  }
  Lines lines;
  while (source.converts()) {
    Result<bool> more = source.reader().next_lines(lines, true);
    if (!more.ok()) {
      planner.reporter.report(source.failure(path, more.error()));
      return std::nullopt;
    }
    if (!*more) {
      break;
    }
  }
  return saved;
}

bool load_rules(Planner& planner) {
  RunPlan& plan = planner.plan;
  std::optional<RulesFile> rules = read_configuration(SourceKind::rules, plan.rules_path, read_rules, planner);
  if (!rules) {
    return false;
  }
  if (rules->problem) {
    planner.reporter.report(Text::rules_file_problem,
                            {shown(plan.rules_path), number(rules->problem->line_number),
                             rule_problem_message(planner.reporter.language(), *rules->problem)});
    return false;
  }
  plan.rules = std::move(rules->rules);
  return true;
}

// An input that cannot be opened is reported and left out; what it is
// saved in is found as its stage reads it.
void check_inputs(Planner& planner) {
  for (Candidate& candidate : planner.candidates) {
    SourceText source(SourceKind::input, planner.plan.encoding);
    if (Status opened = open_source(source, candidate.input.path, planner.protected_files); !opened.ok()) {
      planner.reporter.report(source.failure(candidate.input.path, opened.error()));
      candidate.skipped = true;
    }
  }
}

// A drive or a share on Windows is a folder of its own; every other value
// lies beneath the input's folder.
std::string output_folder_for(const PlannedInput& input, const std::string& value) {
  return platform::is_absolute_folder(value) ? value : input.folder + value;
}

void name_outputs(Planner& planner) {
  const std::string& extension = *planner.plan.settings[Setting::extension];
  const std::string& folder_value = *planner.plan.settings[Setting::output_folder];
  for (Candidate& candidate : planner.candidates) {
    PlannedInput& input = candidate.input;
    input.output_folder = output_folder_for(input, folder_value);
    input.output_name = output_name(input.name, extension);
    input.output_path = input.output_folder + input.output_name;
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
bool check_output_paths(Planner& planner) {
  bool clear = true;
  Reporter& reporter = planner.reporter;
  std::unordered_map<std::string, const Candidate*> by_name;
  std::unordered_map<platform::FileId, const Candidate*, platform::FileIdHash> by_file;
  for (Candidate& candidate : planner.candidates) {
    if (candidate.skipped) {
      continue;
    }
    const std::string& path = candidate.input.output_path;
    auto [named, new_name] = by_name.emplace(platform::name_key(path), &candidate);
    if (!new_name) {
      if (named->second) {
        reporter.report(Failure{FailedStep::same_output, candidate.input.path, {}, path, 0, named->second->input.path});
      }
      candidate.skipped = true;
      continue;
    }
    Result<platform::FileId> id = platform::identity_of(path);
    if (!id.ok()) {
      // Not there yet, or not for reading: the stages tell. But a link
      // there may point at a file the user named that is missing.
      if (const std::string* named_file = protected_place_at(path, planner.protected_files)) {
        reporter.report(Text::output_would_overwrite, {shown(path), *named_file});
        named->second = nullptr;
        clear = false;
      }
      continue;
    }
    if (const std::string* source = planner.protected_files.find(*id)) {
      reporter.report(Text::output_would_overwrite, {shown(path), *source});
      named->second = nullptr;  // said once for every input with that output
      clear = false;
      continue;
    }
    // Two names of one existing file.
    auto [earlier, first_name] = by_file.emplace(*id, &candidate);
    if (!first_name) {
      reporter.report(Failure{FailedStep::same_output, candidate.input.path, {}, path, 0, earlier->second->input.path});
      candidate.skipped = true;
    }
  }
  return clear;
}

// The inputs left, and their output folders each once.
void settle_inputs(Planner& planner) {
  RunPlan& plan = planner.plan;
  for (Candidate& candidate : planner.candidates) {
    if (candidate.skipped) {
      continue;
    }
    if (std::find(plan.output_folders.begin(), plan.output_folders.end(), candidate.input.output_folder) ==
        plan.output_folders.end()) {
      plan.output_folders.push_back(candidate.input.output_folder);
    }
    plan.inputs.push_back(std::move(candidate.input));
  }
}

}  // namespace

std::string output_name(std::string_view input_name, std::string_view extension) {
  if (extension == keep_name_extension) {
    return std::string(input_name);
  }
  std::string name(input_name.substr(0, input_name.find('.')));
  name += '.';
  name += extension;
  return name;
}

std::optional<ProgramPlace> locate_program(const std::vector<platform::Argument>& arguments, Reporter& reporter) {
  ProgramPlace place;
  if (!arguments.empty()) {
    const platform::Argument& program = arguments[0];
    if (!program.sjis) {
      reporter.report(Text::program_name_not_convertible, {program.native});
      return std::nullopt;
    }
    place.directory = directory_of(*program.sjis);
  }
  place.settings_path = place.directory + std::string(settings_file_name);
  Result<platform::FileId> beside_as_started = platform::identity_of(place.settings_path);
  if (beside_as_started.ok() || beside_as_started.error().kind != ErrorKind::not_found) {
    return place;
  }
  std::optional<std::string> own = platform::own_program_path();
  if (!own) {
    return place;
  }
  std::string own_directory(directory_of(*own));
  std::string own_settings = own_directory + std::string(settings_file_name);
  if (platform::identity_of(own_settings).ok()) {
    place = ProgramPlace{std::move(own_directory), std::move(own_settings)};
  }
  return place;
}

std::optional<RunPlan> make_plan(const std::vector<platform::Argument>& arguments, const ProgramPlace& program,
                                 Reporter& reporter) {
  Planner planner{{}, {}, {}, reporter};
  gather_inputs(arguments, planner);
  if (!load_settings(program, planner)) {
    return std::nullopt;
  }
  std::optional<SavedEncoding> header = check_template(SourceKind::header_template, planner.plan.header_path, planner);
  if (!header) {
    return std::nullopt;
  }
  std::optional<SavedEncoding> footer = check_template(SourceKind::footer_template, planner.plan.footer_path, planner);
  if (!footer || !load_rules(planner)) {
    return std::nullopt;
  }
  planner.plan.header_saved = *header;
  planner.plan.footer_saved = *footer;
  check_inputs(planner);
  name_outputs(planner);
  if (!check_output_paths(planner)) {
    return std::nullopt;
  }
  settle_inputs(planner);
  return std::move(planner.plan);
}

}  // namespace henkan
