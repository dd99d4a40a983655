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

// Creates or empties every output file (named before the run writes
// anything) and writes the header template and one line end into it.
void run_header_stage(RunState& state, Failures& failures);

// Appends every input, rewritten by the rules, and one line end to its
// output file.
void run_body_stage(RunState& state, Failures& failures);

// Appends the footer template to every output file.
void run_footer_stage(RunState& state, Failures& failures);

}  // namespace henkan
