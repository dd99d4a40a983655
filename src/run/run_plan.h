// Everything a run decided before it creates or writes anything: made once
// from the arguments and the settings, checked, and read-only from then
// on. What happens as the run goes is its progress (run_progress.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/rule.h"
#include "platform/platform.h"
#include "run/settings.h"
#include "text/encoding.h"
#include "text/transcode.h"

namespace henkan {

// An input the run converts, and where its output goes.
struct PlannedInput {
  std::string path;           // the argument, Shift-JIS
  std::string folder;         // its own folder, with its final separator
  std::string name;           // the argument without its folder
  std::string output_folder;  // beneath `folder`, or a folder of its own
  std::string output_name;
  std::string output_path;    // output_folder + output_name
  platform::LocalDate modified;  // the day it was last changed, in local time
  std::size_t order = 0;         // among the input files and folders, as the arguments give them
};

struct RunPlan {
  std::string program_directory;  // relative paths in the settings start here
  std::string settings_path;
  bool settings_chosen = false;  // named on the command line
  Settings settings;
  // The output folder value, ending in a separator unless empty.
  std::string folder_value;
  std::string header_path;
  std::string footer_path;
  // What the templates are saved in, as the checks found.
  SavedEncoding header_saved = SavedEncoding::shift_jis;
  SavedEncoding footer_saved = SavedEncoding::shift_jis;
  std::string rules_path;
  Encoding encoding = Encoding::shift_jis;  // of the inputs, templates and rules
  std::vector<Rule> rules;
  // Those left to convert after the checks, in argument order; each output
  // path belongs to one of them alone.
  std::vector<PlannedInput> inputs;
  // The folder every input file lies in, where they all lie in one.
  std::optional<std::string> common_folder;
  // The inputs' output folders, each once, in the order of their first input.
  std::vector<std::string> output_folders;
  // How many input files the run was given, folders counted as the files
  // they hold, used or not.
  std::size_t input_files = 0;
};

}  // namespace henkan
