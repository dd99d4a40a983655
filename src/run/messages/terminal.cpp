/*
 * Prints a run's lines through the platform layer, first taking away a shown status or progress
 * line; `shown_` records whether one is up.
 */
#include <string>

#include "run/messages/terminal.h"

namespace henkan {

// A line printed over a progress line would keep its tail.
void SystemTerminal::error_line(std::string_view text) {
  clear_progress();
  platform::print_error_line(text);
}

void SystemTerminal::output_line(std::string_view text) {
  clear_progress();
  platform::print_output_line(text);
}

void SystemTerminal::show_status(std::string_view text) {
  platform::show_progress_line(text);
  shown_ = true;
}

void SystemTerminal::show_progress(std::size_t done, std::size_t total, std::string_view text) {
  auto now = std::chrono::steady_clock::now();
  // A finished count passes the step limit but not the quiet start: 40 ms after the last line, 3
  // of 10 is dropped, 10 of 10 shown.
  if (now - started_ < quiet_start || (shown_at_ != std::chrono::steady_clock::time_point{} &&
                                       now - shown_at_ < step && done < total)) {
    return;
  }
  platform::show_progress_line(text);
  shown_ = true;
  shown_at_ = now;
}

void SystemTerminal::clear_progress() {
  if (shown_) {
    platform::show_progress_line("");
    shown_ = false;
  }
}

}  // namespace henkan
