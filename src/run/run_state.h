// The state of one run, filled by the driver and shared by the stages.
#pragma once

#include <string>
#include <vector>

#include "run/rules_file.h"
#include "run/settings.h"

namespace henkan {

struct Input {
  std::string path;         // the argument, Shift-JIS
  std::string name;         // the argument without the input folder
  std::string output_name;  // given by the header stage
  bool failed = false;      // reported already; later stages leave it alone
};

struct RunState {
  std::string program_directory;
  std::string input_directory;
  std::string output_directory;
  std::string settings_path;
  std::string header_path;
  std::string footer_path;
  std::string rules_path;
  Settings settings;
  std::vector<Input> inputs;
  std::vector<Rule> rules;

  std::string output_path(const Input& input) const { return output_directory + input.output_name; }
};

}  // namespace henkan
