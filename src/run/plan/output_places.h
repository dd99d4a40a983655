// Placing a run's outputs: naming each input's page, the output folders
// each once however their inputs spell them, an index in each where the
// settings ask for one, and the checks over that one list of every file
// the run will write, before anything is created.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/sjis.h"
#include "platform/platform.h"
#include "run/messages/reporter.h"
#include "run/plan/run_plan.h"

namespace henkan {

// The files no output may replace, by identity, so that no output file
// can be one of them under another spelling: every file the run reads,
// and every file the user named, whether the run can use it or not; and
// where a file the user named does not exist, the place where writing an
// output must not make it (through a symbolic link that points there).
class ProtectedFiles {
 public:
  // The first name that reached a file is the one messages show.
  void add(const platform::FileId& id, std::string shown_name) { files_.emplace(id, std::move(shown_name)); }
  void add(const platform::FilePlace& place, std::string shown_name) {
    places_.emplace(place, std::move(shown_name));
  }
  const std::string* find(const platform::FileId& id) const {
    auto found = files_.find(id);
    return found == files_.end() ? nullptr : &found->second;
  }
  const std::string* find(const platform::FilePlace& place) const {
    auto found = places_.find(place);
    return found == places_.end() ? nullptr : &found->second;
  }

 private:
  // Every output is looked up against all of them, so not a list.
  std::unordered_map<platform::FileId, std::string, platform::FileIdHash> files_;
  std::unordered_map<platform::FilePlace, std::string, platform::FilePlaceHash> places_;
};

// An input as the checks go: left out of the plan once skipped.
struct Candidate {
  PlannedInput input;
  std::size_t order = 0;  // of the input files and folders, as the arguments give them
  bool skipped = false;
  LeftOutBecause because = LeftOutBecause::cannot_be_read;  // where skipped
};

// A folder a dropped folder's tree entered (@サブフォルダ 含める, with an
// index), with the folder above it there: a folder dropped or entered,
// the folder of a note dropped alone, and the folders above them whose
// indexes list them.
struct FolderOfTree {
  std::string path;  // with its final separator
  std::optional<std::size_t> parent;
  std::string name;  // its own name, Shift-JIS
  // Its sub-folders were entered; otherwise (a note's folder, a folder
  // above the dropped one) its index keeps listing those its record names.
  bool entered = true;
};

// Names the outputs of the candidates not skipped, makes the list of every
// output (their pages, then an index for each output folder where the
// plan has an index template) and checks it: where two pages would be one
// file, the later input is skipped; where an index would be a page's
// file, the page wins and the index is left out, said in a line naming
// the input; an output that would be a file the run reads or the user
// named refuses the run (false). Then fills the plan's inputs, outputs
// and output folders, with each folder's pages in index order. The
// folders of `tree` link to each other through their indexes, and one
// with pages only below it gets an index too.
bool place_outputs(RunPlan& plan, std::vector<Candidate>& candidates, const std::vector<FolderOfTree>& tree,
                   const ProtectedFiles& protected_files, Reporter& reporter);

inline constexpr std::string_view keep_name_extension = "NOCHANGE";

// The output file's name: the input's name with everything from its first
// dot replaced by a dot and `extension`, or unchanged for "NOCHANGE".
std::string output_name(std::string_view input_name, std::string_view extension);

// A drive or a share on Windows is a folder of its own; every other value
// lies beneath the input's folder. A folder of a tree mirrored into a
// folder of its own has its place there.
inline std::string output_folder_for(const std::string& input_folder, const RunPlan& plan) {
  if (auto mirrored = plan.mirrored_output_folders.find(input_folder); mirrored != plan.mirrored_output_folders.end()) {
    return mirrored->second;
  }
  return plan.folder_value.for_folder(input_folder);
}

// Whether the output folders of a tree of folders are a tree too, each
// below the one of the folder above: where the value lies beneath each
// folder (not climbing out), or where the tree is mirrored into a folder
// of its own.
inline bool output_folders_make_a_tree(const RunPlan& plan) {
  return plan.folder_value.mirrors_folders() || (plan.folder_value.absolute && plan.sub_folders);
}

// The output folder of the sub-folder `name` of a folder of the tree.
inline std::string output_folder_below(const std::string& folder, std::string_view name, const RunPlan& plan) {
  if (auto mirrored = plan.mirrored_output_folders.find(folder); mirrored != plan.mirrored_output_folders.end()) {
    return mirrored->second + std::string(name) + sjis::separator;
  }
  return plan.folder_value.for_folder(folder + std::string(name) + sjis::separator);
}

// The identity of a folder; the working folder where `folder` is empty.
Result<platform::FileId> folder_identity(const std::string& folder);

// The last name of a folder's path, resolved from `working_folder` where
// relative, "." and ".." taken away; for a drive or the root, the path
// itself without its final separator ("C:").
std::string last_folder_name(std::string_view sjis_folder, std::string_view working_folder);

// The folder `to` as a path from the folder `from`, both resolved from
// `working_folder` where relative, ending in a separator ("" for the
// folder itself, "..\A\" for a folder beside); none where no relative
// path leads there (another drive or share on Windows).
std::optional<std::string> relative_folder(std::string_view from, std::string_view to, std::string_view working_folder);

}  // namespace henkan
