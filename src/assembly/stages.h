// The passes that write the output files. Each runs over all inputs in
// argument order before the next begins, and leaves out every input that
// has failed before.
#pragma once

#include <string>
#include <string_view>

#include "run/failure.h"
#include "run/run_state.h"

namespace henkan {

inline constexpr std::string_view keep_name_extension = "NOCHANGE";

// The output file's name: the input's name with everything from its first
// dot replaced by a dot and `extension`, or unchanged for "NOCHANGE".
std::string output_name(std::string_view input_name, std::string_view extension);

// Names every output file, creates or empties it, and writes the header
// template and one line end into it.
void run_header_stage(RunState& state, Failures& failures);

// Appends the footer template to every output file.
void run_footer_stage(RunState& state, Failures& failures);

}  // namespace henkan
