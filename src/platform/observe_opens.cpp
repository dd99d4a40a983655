/*
 * Holds one process-wide callback, which observe_opens replaces and notify_open calls with the
 * path and mode it is given.
 */
#include "platform/observe_opens.h"

#include <utility>

namespace henkan::platform {

namespace {

std::function<void(std::string_view, File::Mode)>& observer() {
  static std::function<void(std::string_view, File::Mode)> instance;
  return instance;
}

}  // namespace

void observe_opens(std::function<void(std::string_view sjis_path, File::Mode mode)> observer_function) {
  observer() = std::move(observer_function);
}

void notify_open(std::string_view sjis_path, File::Mode mode) {
  // Calling an empty std::function throws, so with no observer set this does nothing.
  if (observer()) {
    observer()(sjis_path, mode);
  }
}

}  // namespace henkan::platform
