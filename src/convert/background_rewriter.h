// Rewrites a block of lines on a thread of its own, while the caller
// rewrites and writes another: on a machine with more than one core the
// body conversion takes less time (on this project's two cores, which slow
// each other down, 0.63 to 0.84 of it: doc/body-conversion.md, section 12).
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <optional>
#include <thread>
#include <vector>

#include "convert/addresses.h"
#include "convert/block_rewriter.h"
#include "convert/compiled_rules.h"
#include "convert/link_template.h"

namespace henkan {

class BackgroundRewriter {
 public:
  // Starts the thread; where the system refuses one, started() is false
  // and nothing else may be called. With `link`, the addresses of the
  // lines become links (it must outlive the rewriter).
  explicit BackgroundRewriter(const CompiledRules& rules, const LinkTemplate* link = nullptr);
  ~BackgroundRewriter();
  BackgroundRewriter(const BackgroundRewriter&) = delete;
  BackgroundRewriter& operator=(const BackgroundRewriter&) = delete;

  // Starts rewriting a copy of `lines`, their addresses made links where
  // the rewriter has a link's template (found on its thread too). One
  // block at a time: the result must be taken before the next start.
  void start(std::string_view lines);
  // Waits for the block's rewritten lines, valid until the next start; what
  // the rewriting threw is thrown here. `waited` tells whether they were
  // still being rewritten when asked for. The rewriting stops at the
  // output limit: the result covers the lines up to `rest()`.
  std::string_view result(bool* waited = nullptr);
  // The block's lines that the result does not cover, for the caller to
  // rewrite; valid until the next start.
  std::string_view rest() const { return std::string_view(lines_).substr(done_); }

  bool started() const { return thread_.has_value(); }

  // Between a result and the next start.
  const LinePaths& paths() const { return rewriter_.paths(); }

 private:
  enum class State { idle, working, done };
  void work();

  BlockRewriter rewriter_;
  const CompiledRules& rules_;
  const LinkTemplate* link_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::idle;
  bool stopping_ = false;
  std::string lines_;
  std::vector<Address> addresses_;
  std::string_view result_;
  std::size_t done_ = 0;
  std::exception_ptr failure_;
  std::optional<std::thread> thread_;  // started last, once the rest is ready
};

}  // namespace henkan
