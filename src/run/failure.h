// What went wrong with which file, on its way up to the driver.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace henkan {

enum class FailedStep {
  read_settings,
  read_header_template,
  read_footer_template,
  read_rules,
  read_input,
  create_output_folder,
  write_output,
};

struct Failure {
  FailedStep step;
  std::string path;  // Shift-JIS
  IoError error;
};

using Failures = std::vector<Failure>;

}  // namespace henkan
