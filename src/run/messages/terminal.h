// Where a run's words go: the system's console, or in the tests a record.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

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
  virtual platform::Key wait_for_key() = 0;
  // Opens a folder in the file manager, or a page in the default browser,
  // without waiting for it.
  virtual void open(std::string_view sjis_path) = 0;
  // What a run in a console of its own is doing, shown at once in the
  // place of the progress line.
  virtual void show_status(std::string_view text) = 0;
  // How far such a run has come, `done` of `total` input files, as `text`
  // says it; called often. A terminal shows it only once the run has taken
  // a while, in the place of the status line.
  virtual void show_progress(std::size_t done, std::size_t total, std::string_view text) = 0;
  // Takes the status or progress line away, if one is shown.
  virtual void clear_progress() = 0;
};

class SystemTerminal : public Terminal {
 public:
  void error_line(std::string_view text) override;
  void output_line(std::string_view text) override;
  bool owns_console() override { return platform::owns_console(); }
  platform::Key wait_for_key() override { return platform::wait_for_key(); }
  void open(std::string_view sjis_path) override { platform::open_in_shell(sjis_path); }
  void show_status(std::string_view text) override;
  void show_progress(std::size_t done, std::size_t total, std::string_view text) override;
  void clear_progress() override;

 private:
  // A run shorter than this shows no progress at all; the line changes at
  // most this often.
  static constexpr std::chrono::milliseconds quiet_start{1000};
  static constexpr std::chrono::milliseconds step{100};
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point shown_at_{};
  bool shown_ = false;
};

}  // namespace henkan
