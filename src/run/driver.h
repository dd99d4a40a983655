// The run: from the command line to the finished output files.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace henkan {

// Argument 0 is the program as the caller wrote it, the others are the
// input files. Returns the exit status: 0 when everything went well.
int run_program(const std::vector<platform::Argument>& arguments);

}  // namespace henkan
