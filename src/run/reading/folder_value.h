// The output folder value (@出力フォルダ), read once: every decision the run
// makes from it (whether it is a folder of its own, the levels it makes
// beneath an input's folder, where an input's pages go) is made here, by
// one splitter into levels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace henkan {

struct FolderValue {
  std::string text;  // as set, with its final separator unless empty
  // A drive or a share on Windows: one folder for every input, the value
  // as it stands; otherwise it lies beneath each input's folder.
  bool absolute = false;
  // A level is "..": its folders lie beside the inputs', not beneath.
  bool climbs = false;
  // The folders it makes beneath an input's folder, each ending in its
  // separator, the highest first ("出力\", "出力\html\" for "出力\html\"),
  // and the names of those levels ("出力", "html"), Shift-JIS, "." left
  // out; none where it is absolute or climbs, whose levels are not the
  // outputs' alone.
  std::vector<std::string> levels;
  std::vector<std::string> names;

  // The output folder of an input in `input_folder` (with its final
  // separator, or empty for the working folder).
  std::string for_folder(const std::string& input_folder) const {
    return absolute ? text : input_folder + text;
  }
  // The output folder of an input in `input_folder` and, for a value of
  // several levels, each folder above it that the value makes there.
  std::vector<std::string> folders_of_every_level(const std::string& input_folder) const;
  // Whether the output folders mirror the inputs' folders, a level for a
  // level, so that a tree of inputs is a tree of outputs.
  bool mirrors_folders() const { return !absolute && !climbs; }
  // Whether the last name of `folder` (with or without its final
  // separator) is the value, a value of one name, as the file system
  // compares names: a folder an earlier run made, selected with the files
  // beside it.
  bool is_last_name_of(std::string_view folder) const;
};

FolderValue read_folder_value(std::string_view setting);

}  // namespace henkan
