// The files whose names the system spells with decomposed kana, by the
// path the program spells them with: their Shift-JIS names read back as
// composed kana (names_posix, names_win32). Filled while the run is
// planned, read by every thread that opens a file. `Path` is the system's
// string of names; `separators` those it takes between them.
#pragma once

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace henkan::platform {

template <class Path>
class NameBook {
 public:
  using Char = typename Path::value_type;
  explicit NameBook(const Char* separators) : separators_(separators) {}

  void add(Path spelled, Path native) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.insert_or_assign(std::move(spelled), std::move(native));
    empty_ = false;
  }

  // `path` with its longest part up to a separator, or all of it, that the
  // book holds, as the system spells it.
  Path native_of(Path path) const {
    if (empty_) {
      return path;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t end = path.size(); end != 0 && end != Path::npos;
         end = path.find_last_of(separators_, end - 1)) {
      if (auto found = names_.find(path.substr(0, end)); found != names_.end()) {
        return found->second + path.substr(end);
      }
    }
    return path;
  }

 private:
  const Char* separators_;
  mutable std::mutex mutex_;
  std::unordered_map<Path, Path> names_;
  std::atomic<bool> empty_{true};
};

}  // namespace henkan::platform
