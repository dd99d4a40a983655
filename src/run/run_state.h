// The state of one run, filled by the driver and shared by the stages.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "run/rules_file.h"
#include "run/settings.h"
#include "text/encoding_check.h"

namespace henkan {

struct Input {
  std::string path;         // the argument, Shift-JIS
  std::string name;         // the argument without the input folder
  std::string output_name;  // given before anything is written
  // The output as it is written, from the header stage until the footer
  // stage puts it in place; it goes, and its file with it, when the input
  // fails.
  std::optional<platform::PendingFile> output = std::nullopt;
  bool failed = false;  // reported already; later stages leave it alone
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
  Encoding encoding = Encoding::shift_jis;  // of the inputs, templates and rules
  std::vector<Input> inputs;
  std::vector<Rule> rules;
  // An output this run has put in place: whose it is, and its name.
  struct PlacedOutput {
    std::string input_path;
    std::string output_path;
  };
  // The files this run has put in place, by identity: a name the file
  // system takes for one of them is another input's output too.
  std::unordered_map<platform::FileId, PlacedOutput, platform::FileIdHash> outputs_in_place;
  std::size_t outputs_written = 0;

  std::string output_path(const Input& input) const { return output_directory + input.output_name; }
};

}  // namespace henkan
