// The output folders a run makes, with every level above them, and
// removes again where nothing went into them.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/messages/reporter.h"
#include "run/plan/run_plan.h"
#include "run/stages/run_progress.h"

namespace henkan {

// The output folders this run created, removed again at its end where no
// output went into them, however the run ends: also where the name turned
// out not to be a folder after all (a device name on Windows, such as
// nul\, makes a folder and then reads as the device). The deepest first,
// so that a level made only to hold another goes with it.
class CreatedFolders {
 public:
  CreatedFolders() = default;
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;
  ~CreatedFolders() {
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      try {
        platform::remove_empty_directory(*folder);
      } catch (const std::bad_alloc&) {
        // an empty folder stays: it holds nothing of anyone's
      }
    }
  }
  // Made before a folder is created, so that noting it cannot fail once
  // it exists.
  void make_room_for_one() { folders_.reserve(folders_.size() + 1); }
  void add(std::string&& folder) noexcept { folders_.push_back(std::move(folder)); }

 private:
  std::vector<std::string> folders_;
};

// Every output folder the plan names, made where missing; the inputs of
// one that cannot be made are left out (failed, and reported).
void prepare_output_folders(const RunPlan& plan, RunProgress& progress, CreatedFolders& created,
                            Reporter& reporter);

}  // namespace henkan
