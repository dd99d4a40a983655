// The command line: the settings file it names, the options it holds,
// the inputs; and what a run says of a command line it cannot take.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "run/plan/planning.h"
#include "run/messages/reporter.h"

namespace henkan {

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

// Reads the arguments (argument 0 is the program).
CommandLine read_command_line(const std::vector<platform::Argument>& arguments);

// Whether the inputs are `option` alone: among files, "--help" is a file's name.
bool only_input_is(std::span<const platform::Argument> inputs, std::string_view option);

// "/?" on Windows.
bool asks_for_help_as_on_windows(std::span<const platform::Argument> inputs);

// What a run in a window of its own says while it plans.
std::string checking_status(std::span<const platform::Argument> inputs, platform::Language language);

// How the program is used from a shell, and where files are dropped.
std::string usage(const ProgramPlace& program, platform::Language language);

// Without inputs: how the program is used. Returns the exit status.
int show_usage(const ProgramPlace& program, Reporter& reporter);

// A command line the program cannot take. Returns the exit status.
int show_usage_error(const ProgramPlace& program, Reporter& reporter, const std::string& problem);

}  // namespace henkan
