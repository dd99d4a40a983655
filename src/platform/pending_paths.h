// The temporary files that exist, for the interrupt cleanup of each
// system (pending_file_posix, pending_file_win32), which removes them all
// when the run is ended from outside. `Path` is the system's string. Used
// with the cleanup's lock held. Room for a path is made before its file is
// created, so that adding it cannot fail once the file exists. Each path's
// owner knows its place (`slot`), so that a path is forgotten in one step
// however many files the run holds at once: a site's thousands of pages
// stay pending from the header stage to the footer's.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "base/check.h"

namespace henkan::platform {

template <class Path>
class PendingPaths {
 public:
  void make_room_for_one() { paths_.reserve(paths_.size() + 1); }
  void add(Path&& path, std::size_t& slot) noexcept {
    slot = paths_.size();
    paths_.push_back(Pending{std::move(path), &slot});
  }
  void forget(std::size_t slot) {
    HENKAN_ASSERT(slot < paths_.size());
    if (slot + 1 != paths_.size()) {
      paths_[slot] = std::move(paths_.back());
      *paths_[slot].slot = slot;
    }
    paths_.pop_back();
  }
  template <class Remove>
  void for_each(Remove remove) const {
    for (const Pending& pending : paths_) {
      remove(pending.path);
    }
  }

 private:
  struct Pending {
    Path path;
    std::size_t* slot;  // in its owner's names
  };
  std::vector<Pending> paths_;
};

}  // namespace henkan::platform
