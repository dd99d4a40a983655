// A terminal that keeps what the run says, and answers as a test tells it
// whether the program owns its console and which key the user presses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/messages/terminal.h"

namespace henkan::test {

class RecordingTerminal : public Terminal {
 public:
  explicit RecordingTerminal(bool owns_console = false, platform::Key key = platform::Key::other)
      : owns_console_(owns_console), key_(key) {}

  void error_line(std::string_view text) override { errors += std::string(text) + "\n"; }
  void output_line(std::string_view text) override {
    output += std::string(text) + "\n";
    progress_shown_at_output = progress_shown_at_output || progress_shown;
  }
  bool owns_console() override { return owns_console_; }
  platform::Key wait_for_key() override {
    ++waits;
    return key_;
  }
  void open(std::string_view sjis_path) override { opened.emplace_back(sjis_path); }
  void show_status(std::string_view text) override {
    progress.emplace_back(text);
    progress_shown = true;
  }
  void show_progress(std::size_t, std::size_t, std::string_view text) override {
    progress.emplace_back(text);
    progress_shown = true;
  }
  void clear_progress() override { progress_shown = false; }

  std::string errors;
  std::string output;
  int waits = 0;
  std::vector<std::string> opened;    // folders and pages opened, as the program names them
  std::vector<std::string> progress;  // every status and progress line asked for
  bool progress_shown = false;
  bool progress_shown_at_output = false;  // a line was printed while a progress line stood

 private:
  bool owns_console_;
  platform::Key key_;
};

}  // namespace henkan::test
