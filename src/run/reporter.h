// The one place that prints a run's problems: every failure is one line on
// standard error, and counts toward the exit status.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "run/driver.h"
#include "run/failure.h"
#include "run/failure_messages.h"
#include "run/messages.h"

namespace henkan {

class Reporter {
 public:
  Reporter(Terminal& terminal, Language language) : terminal_(terminal), language_(language) {}

  void report(Text text, std::initializer_list<std::string_view> arguments) {
    report_line(say(language_, text, arguments));
  }
  void report(const Failure& failure) { report_line(failure_message(language_, failure)); }
  void report(const Failures& failures) {
    for (const Failure& failure : failures) {
      report(failure);
    }
  }
  // A message made before, for problems said later than they are found.
  void report_message(const std::string& said) { report_line(said); }
  bool failed() const { return problems_ > 0; }
  std::size_t problems() const { return problems_; }
  Language language() const { return language_; }
  Terminal& terminal() { return terminal_; }

 private:
  void report_line(const std::string& said) {
    terminal_.error_line("henkan: " + said);
    ++problems_;
  }

  Terminal& terminal_;
  Language language_;
  std::size_t problems_ = 0;
};

}  // namespace henkan
