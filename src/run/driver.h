// The run: from the command line to the finished output files.
#pragma once

#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace henkan {

// Where the run's words go, and whether someone must be given time to read
// them: the system's console, or a test's record.
class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void error_line(std::string_view text) = 0;
  virtual void output_line(std::string_view text) = 0;
  virtual bool owns_console() = 0;
  virtual void wait_for_key() = 0;
};

class SystemTerminal : public Terminal {
 public:
  void error_line(std::string_view text) override { platform::print_error_line(text); }
  void output_line(std::string_view text) override { platform::print_output_line(text); }
  bool owns_console() override { return platform::owns_console(); }
  void wait_for_key() override { platform::wait_for_key(); }
};

// Argument 0 is the program as the caller wrote it, the others are the
// input files. Messages are in `language`. Returns the exit status: 0 when
// everything went well, 1 when something did not, 2 when there was nothing
// to do.
int run_program(const std::vector<platform::Argument>& arguments, Terminal& terminal, platform::Language language);

// The program's entry, whichever form the system gives its arguments in.
template <class Char>
int run_from_system(int argc, Char** argv) {
  SystemTerminal terminal;
  return run_program(platform::arguments_from(argc, argv), terminal, platform::user_language());
}

}  // namespace henkan
