// The run: from the command line to the finished output files.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "run/messages/terminal.h"

namespace henkan {

// Argument 0 is the program as the caller wrote it, the others are the
// input files. Messages are in `language`. Returns the exit status: 0 when
// everything went well, 1 when something did not, 2 when there was nothing
// to do.
int run_program(const std::vector<platform::Argument>& arguments, Terminal& terminal, platform::Language language);

// The program's entry, whichever form the system gives its arguments in.
// Where even the message of a run stopped for want of memory cannot be
// made: one line that needs none.
void say_out_of_memory_without_memory();

template <class Char>
int run_from_system(int argc, Char** argv) {
  try {
    SystemTerminal terminal;
    return run_program(platform::arguments_from(argc, argv), terminal, platform::user_language());
  } catch (...) {
    say_out_of_memory_without_memory();
    return 1;
  }
}

}  // namespace henkan
