// What went wrong with which file, on its way up to the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "text/transcode.h"

namespace henkan {

enum class FailedStep {
  read_settings,
  read_header_template,
  read_footer_template,
  read_rules,
  read_input,
  read_index_template,
  create_output_folder,
  write_output,  // `path` is the output file
  same_output,   // `path` is an input whose output is another input's
};

// A failure that belongs to no one input, but to the whole run.
inline constexpr std::size_t whole_run = SIZE_MAX;

struct Failure {
  FailedStep step;
  std::string path;  // Shift-JIS
  IoError error;
  // The output file the failure kept from being put in place, if any, and
  // how many more after it.
  std::string not_written = {};
  std::size_t more_not_written = 0;
  std::string earlier_input = {};  // FailedStep::same_output: the input whose output it is
  bool given_twice = false;        // FailedStep::same_output: the earlier input is the same file
  // A file read: what it was read as being saved in, once reading started
  // (bytes that are no text are named with it).
  std::optional<SavedEncoding> saved_in = {};
  std::uint64_t line_size = 0;     // ErrorKind::out_of_memory: the line that did not fit, if that is why
  // The input it belongs to, by its place among the run's input files
  // (PlannedInput::order), so that each input's problems are said in
  // the order of the inputs.
  std::size_t input_order = whole_run;
  bool of_index = false;  // FailedStep::write_output: the output is an index
};

using Failures = std::vector<Failure>;

}  // namespace henkan
