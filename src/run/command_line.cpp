#include "run/command_line.h"

#include <algorithm>

#include "run/messages/failure_messages.h"
#include "run/reading/input_folders.h"
#include "run/messages/messages.h"

namespace henkan {

using platform::Language;

namespace {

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

}  // namespace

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

}  // namespace henkan
