// A terminal that keeps what the run says, and answers as a test tells it
// whether the program owns its console.
#pragma once

#include <string>
#include <string_view>

#include "run/driver.h"

namespace henkan::test {

class RecordingTerminal : public Terminal {
 public:
  explicit RecordingTerminal(bool owns_console = false) : owns_console_(owns_console) {}

  void error_line(std::string_view text) override { errors += std::string(text) + "\n"; }
  void output_line(std::string_view text) override { output += std::string(text) + "\n"; }
  bool owns_console() override { return owns_console_; }
  void wait_for_key() override { ++waits; }

  std::string errors;
  std::string output;
  int waits = 0;

 private:
  bool owns_console_;
};

}  // namespace henkan::test
