// Starting a thread, which the system may refuse: a process limit
// (`ulimit -u`, a container's), no address space left for its stack. Every
// thread of the program is a helper whose work the caller can do itself,
// so a refusal is never an error: the caller is told and does the work on
// its own thread, with the same outcome.
#pragma once

#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace henkan {

namespace thread_starts {

// Whether the next start is refused as a test asked (refuse_for_test);
// counts the start.
bool refused_for_test();

// Tests: of the thread starts from now on, the `first`-th (from 1) and the
// `count` - 1 after it are refused as the system would refuse them; 0
// refuses none. A count of 0 refuses every start from the first-th on.
void refuse_for_test(unsigned first, unsigned count = 1);
// Tests: how many starts were refused since refuse_for_test.
unsigned refused_so_far();

}  // namespace thread_starts

// The thread running `work`, or nothing where the system refused one (the
// work has not begun then).
template <class Work>
std::optional<std::thread> start_thread(Work&& work) {
  if (thread_starts::refused_for_test()) {
    return std::nullopt;
  }
  try {
    return std::thread(std::forward<Work>(work));
  } catch (const std::system_error&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace henkan
