#include "base/threads.h"

#include <atomic>

namespace henkan::thread_starts {

namespace {

// The starts still to go before the first refused one, and how many are
// refused from there (0: all of them); both 0 refuses none.
std::atomic<unsigned> starts_before_refusal{0};
std::atomic<unsigned> refusals_left{0};
std::atomic<bool> armed{false};
std::atomic<unsigned> refused{0};

}  // namespace

bool refused_for_test() {
  if (!armed.load(std::memory_order_relaxed)) {
    return false;
  }
  unsigned before = starts_before_refusal.load();
  while (before > 0) {
    if (starts_before_refusal.compare_exchange_weak(before, before - 1)) {
      return false;
    }
  }
  ++refused;
  unsigned left = refusals_left.load();
  if (left == 0) {
    return true;  // every start from here on
  }
  if (left == 1) {
    armed = false;
  }
  refusals_left = left - 1;
  return true;
}

unsigned refused_so_far() { return refused; }

void refuse_for_test(unsigned first, unsigned count) {
  armed = false;
  refused = 0;
  if (first == 0) {
    return;
  }
  starts_before_refusal = first - 1;
  refusals_left = count;
  armed = true;
}

}  // namespace henkan::thread_starts
