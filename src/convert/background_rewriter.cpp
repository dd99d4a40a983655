/*
 * Rewrites one block at a time on a worker thread, handed over by a state that goes idle, working,
 * done and back to idle under one mutex. start() copies the lines in, work() rewrites them with
 * the mutex released, and result() waits for the outcome. Both sides wait on the same condition
 * variable, each testing its own condition.
 */
#include "convert/background_rewriter.h"

#include <utility>

#include "base/check.h"
#include "base/threads.h"

namespace henkan {

BackgroundRewriter::BackgroundRewriter(const CompiledRules& rules, const LinkTemplate* link)
    : rewriter_(rules), rules_(rules), link_(link) {
  thread_ = start_thread([this] { work(); });
}

BackgroundRewriter::~BackgroundRewriter() {
  if (!thread_) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_->join();
}

void BackgroundRewriter::start(std::string_view lines) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    HENKAN_ASSERT(state_ == State::idle);  // the last block's result was taken
    lines_.assign(lines);
    state_ = State::working;
  }
  changed_.notify_all();
}

std::string_view BackgroundRewriter::result(bool* waited) {
  std::unique_lock<std::mutex> lock(mutex_);
  HENKAN_ASSERT(state_ != State::idle);  // a block was started
  if (waited) {
    *waited = state_ != State::done;
  }
  changed_.wait(lock, [this] { return state_ == State::done; });
  // Set before the rethrow, so that a failed block too leaves the rewriter ready for the next
  // start.
  state_ = State::idle;
  if (failure_) {
    std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  return result_;
}

void BackgroundRewriter::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return state_ == State::working || stopping_; });
    // Tests the state, not `stopping_`: a block already started is still rewritten, and the
    // destructor's join waits for it.
    if (state_ != State::working) {
      return;
    }
    // Only this thread touches the lines until it is done.
    std::string_view lines = lines_;
    lock.unlock();
    std::string_view rewritten;
    std::size_t done = 0;
    std::exception_ptr failure;
    try {
      addresses_.clear();
      if (link_) {
        find_addresses(lines, rules_.encoding(), addresses_);
      }
      // Shift 0, as the addresses were found in this same block and count from its start.
      rewritten = addresses_.empty() ? rewriter_.apply_rules(lines, done)
                                     : rewriter_.apply_rules(lines, done, *link_, addresses_, 0);
    } catch (...) {
      failure = std::current_exception();  // out of memory: the caller's to handle
    }
    lock.lock();
    result_ = rewritten;
    done_ = done;
    failure_ = failure;
    state_ = State::done;
    changed_.notify_all();
  }
}

}  // namespace henkan
