// Making a run's plan: everything the run will do, decided and checked
// before it creates or writes anything, so that a refused run leaves no
// trace.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "run/plan/output_places.h"
#include "run/messages/reporter.h"
#include "run/plan/run_plan.h"

namespace henkan {

// Where the program is, as far as the run is concerned: the folder its
// settings file is in (or would be in), and that file.
struct ProgramPlace {
  std::string directory;
  std::string settings_path;
  bool settings_chosen = false;  // named on the command line, not the usual one
};

// From argument 0 as the caller wrote it: a bare name means the working
// folder. Where there is no settings file there, beside the program's own
// file, links followed. Nothing, reported, when the program's name has no
// Shift-JIS form.
std::optional<ProgramPlace> locate_program(const std::vector<platform::Argument>& arguments, Reporter& reporter);

// For a settings file named on the command line: the program's folder is
// that of its own file (the folder relative paths in the settings are
// taken from), and a relative `settings_file` is looked for in the working
// folder, then in the program's folder.
ProgramPlace locate_chosen_settings(const std::vector<platform::Argument>& arguments, const std::string& settings_file);

// Reads the settings, the templates and the rules, gathers the input files
// (a folder's text files in its place), checks them, and names every
// output. An input that cannot be used is reported and left
// out of the plan. Nothing when the run is refused: the settings, a
// template or the rules are unusable, or an output would replace a file
// the run reads or that the user named. Creates and writes nothing.
std::optional<RunPlan> make_plan(std::span<const platform::Argument> inputs, const ProgramPlace& program,
                                 Reporter& reporter);

}  // namespace henkan
