// The one place that prints a run's problems: every failure is one line on
// standard error, and counts toward the exit status. Problems of the whole
// run are said at once; those of single inputs are held and said together
// (release_input_problems), in the order of the inputs, whichever step
// found them.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "run/messages/terminal.h"
#include "run/reading/failure.h"
#include "run/messages/failure_messages.h"
#include "run/messages/messages.h"

namespace henkan {

class Reporter {
 public:
  Reporter(Terminal& terminal, Language language) : terminal_(terminal), language_(language) {}

  void report(Text text, std::initializer_list<std::string_view> arguments) {
    report_line(say(language_, text, arguments));
  }
  void report(const Failure& failure) {
    if (failure.input_order == whole_run) {
      report_line(failure_message(language_, failure));
    } else {
      hold(failure.input_order, failure_message(language_, failure));
    }
  }
  void report(const Failures& failures) {
    for (const Failure& failure : failures) {
      report(failure);
    }
  }
  // A problem of the input or folder at `order` among the run's inputs.
  void report_for_input(std::size_t order, Text text, std::initializer_list<std::string_view> arguments) {
    hold(order, say(language_, text, arguments));
  }
  // A message made before, of the input at `order`.
  void report_message_for_input(std::size_t order, std::string said) { hold(order, std::move(said)); }
  // Problems of inputs at `order` or later are notices: said, marked as
  // of inputs the user did not name, and not counted toward the exit
  // status (RunPlan::companions_from).
  void treat_as_notices_from(std::size_t order) { notices_from_ = order; }
  void release_input_problems() {
    std::stable_sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) { return a.order < b.order; });
    for (const Held& held : held_) {
      terminal_.error_line(prefix() + with_paths_shortened(held.message));
    }
    held_.clear();
  }
  // From now on, paths beneath `shown_folder` (as messages show it, with
  // its final separator) are named from there: in a window of its own,
  // where all the inputs lie in one folder, that folder is named once in
  // the summary instead of on every line.
  void shorten_paths_beneath(std::string shown_folder) { shortened_ = std::move(shown_folder); }
  std::string with_paths_shortened(std::string said) const {
    if (shortened_.empty()) {
      return said;
    }
    for (std::size_t at = 0; (at = said.find(shortened_, at)) != std::string::npos;) {
      said.erase(at, shortened_.size());
    }
    return said;
  }
  // A message made before, of the whole run.
  void report_message(const std::string& said) { report_line(said); }
  // A line said as the others are, that leaves the exit status alone.
  void warn(Text text, std::initializer_list<std::string_view> arguments) {
    terminal_.error_line(prefix() + with_paths_shortened(say(language_, text, arguments)));
  }
  bool failed() const { return problems_ > 0; }
  std::size_t problems() const { return problems_; }
  Language language() const { return language_; }
  Terminal& terminal() { return terminal_; }

 private:
  void report_line(const std::string& said) {
    terminal_.error_line(prefix() + with_paths_shortened(said));
    ++problems_;
  }

  // A shell's user may run many programs at once: each line says whose it
  // is. A window of the program's own is its alone.
  std::string prefix() { return terminal_.owns_console() ? "" : "henkan: "; }

  void hold(std::size_t order, std::string said) {
    if (order >= notices_from_) {
      held_.push_back(Held{order, say(language_, Text::companion_notice, {said})});
      return;
    }
    held_.push_back(Held{order, std::move(said)});
    ++problems_;
  }

  struct Held {
    std::size_t order;
    std::string message;
  };
  Terminal& terminal_;
  Language language_;
  std::size_t problems_ = 0;  // said and held, notices aside
  std::size_t notices_from_ = whole_run;
  std::vector<Held> held_;
  std::string shortened_;
};

}  // namespace henkan
