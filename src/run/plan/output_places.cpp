#include "run/plan/output_places.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "base/sjis.h"
#include "run/messages/failure_messages.h"
#include "run/reading/input_folders.h"
#include "run/plan/output_kinds.h"
#include "run/plan/output_record.h"
#include "text/cp932.h"

namespace henkan {

namespace {

// Where an output would be written, so that names that reach one file
// compare equal: where its folder exists, the folder's identity and the
// name as the file system compares it; where the run is yet to make the
// folder, the identity of the input's folder and the rest of the path.
platform::FilePlace output_place(const std::string& path, const std::string& input_folder, std::string_view name,
                                 const FolderValue& folder_value) {
  if (Result<platform::FilePlace> place = platform::place_of(path); place.ok()) {
    return std::move(*place);
  }
  if (!folder_value.absolute) {
    if (Result<platform::FileId> folder = folder_identity(input_folder); folder.ok()) {
      return platform::FilePlace{*folder, platform::name_key(folder_value.text + std::string(name))};
    }
  }
  return platform::FilePlace{{}, platform::name_key(path)};
}

// Where an output folder is, the same way: two spellings of one folder
// are one output folder, made once, with one index.
platform::FilePlace folder_place(const std::string& output_folder, const std::string& input_folder,
                                 const FolderValue& folder_value) {
  if (Result<platform::FileId> folder = folder_identity(output_folder); folder.ok()) {
    return platform::FilePlace{*folder, {}};
  }
  return output_place(output_folder, input_folder, "", folder_value);
}

// An output folder as the outputs are placed: its pages' candidates in
// the order of the inputs.
struct FolderBeingPlaced {
  std::string path;
  std::vector<Candidate*> pages;
  OutputRecord recorded;  // where an index is planned: what its record lists
  // The folder its pages come from (its first page's); for a folder of a
  // tree with pages only below it, that folder.
  std::string source;
  std::optional<std::size_t> tree_folder;  // in the tree the run entered
};

// Whether the run links the folders of its tree through their indexes.
bool links_tree(const RunPlan& plan, const std::vector<FolderOfTree>& tree) {
  return plan.index_path && !tree.empty() && output_folders_make_a_tree(plan);
}

// The folders of the tree with pages in them or below them: those of the
// folders placed that `holds_pages` (given a folder's place in `placed`)
// says hold some, and every folder above those.
template <class HoldsPages>
std::vector<bool> with_pages_below(const std::vector<FolderOfTree>& tree,
                                   const std::vector<FolderBeingPlaced>& placed, HoldsPages holds_pages) {
  std::vector<bool> marked(tree.size());
  for (std::size_t p = 0; p < placed.size(); ++p) {
    if (!placed[p].tree_folder || !holds_pages(p)) {
      continue;
    }
    for (std::optional<std::size_t> t = placed[p].tree_folder; t && !marked[*t]; t = tree[*t].parent) {
      marked[*t] = true;
    }
  }
  return marked;
}

// An entry of the list of every output the run would write.
struct OutputEntry {
  OutputKind kind;
  std::string path;
  platform::FilePlace place;
  std::size_t folder;          // in the folders being placed
  Candidate* page = nullptr;   // a page's input
  bool left_out = false;       // a generated output whose place a page has taken, or one kept from replacing a file
};

Failure same_output(const Candidate& candidate, const std::string& output_path, const std::string& earlier_input) {
  Failure failure{FailedStep::same_output, candidate.input.path, {}, output_path, 0, earlier_input};
  failure.input_order = candidate.order;
  Result<platform::FileId> input = platform::identity_of(candidate.input.path);
  Result<platform::FileId> earlier = platform::identity_of(earlier_input);
  failure.given_twice = input.ok() && earlier.ok() && *input == *earlier;
  return failure;
}

// The missing file the user named that writing `path` would make, if any.
const std::string* protected_place_at(const std::string& path, const ProtectedFiles& protected_files) {
  Result<platform::FilePlace> place = platform::place_of(path);
  return place.ok() ? protected_files.find(*place) : nullptr;
}

void name_pages(const RunPlan& plan, std::vector<Candidate>& candidates) {
  const std::string& extension = *plan.settings[Setting::extension];
  for (Candidate& candidate : candidates) {
    PlannedInput& input = candidate.input;
    input.output_folder = output_folder_for(input.folder, plan);
    input.output_name = output_name(input.name, extension);
    input.output_path = input.output_folder + input.output_name;
  }
}

// The output folders of the candidates not skipped, each once, and the
// list of outputs: every page, then each folder's index. A folder of the
// tree with pages only below it is an output folder too, for its index.
std::vector<OutputEntry> list_outputs(const RunPlan& plan, std::vector<Candidate>& candidates,
                                      const std::vector<FolderOfTree>& tree, std::vector<FolderBeingPlaced>& folders) {
  std::vector<OutputEntry> entries;
  std::unordered_map<platform::FilePlace, std::size_t, platform::FilePlaceHash> folder_at;
  // Inputs found by a search may come from thousands of folders; each
  // spelling is looked at once.
  std::unordered_map<std::string, std::size_t> folder_spelled;
  // The tree's folders by the spelling of their output folder, which is
  // their pages' spelling too.
  std::unordered_map<std::string, std::size_t> tree_at;
  if (links_tree(plan, tree)) {
    for (std::size_t t = 0; t < tree.size(); ++t) {
      // In a folder of its own, a folder outside the tree it mirrors has
      // its pages there as they always were.
      if (!plan.folder_value.absolute || plan.mirrored_output_folders.contains(tree[t].path)) {
        tree_at.emplace(output_folder_for(tree[t].path, plan), t);
      }
    }
  }
  auto tree_folder_of = [&](const std::string& output_folder) -> std::optional<std::size_t> {
    auto found = tree_at.find(output_folder);
    return found == tree_at.end() ? std::nullopt : std::optional(found->second);
  };
  auto folder_for = [&](const std::string& output_folder, const std::string& source) {
    auto spelled = folder_spelled.find(output_folder);
    if (spelled == folder_spelled.end()) {
      auto [at, added] = folder_at.emplace(folder_place(output_folder, source, plan.folder_value), folders.size());
      if (added) {
        folders.push_back(FolderBeingPlaced{output_folder, {}, {}, source, tree_folder_of(output_folder)});
      }
      spelled = folder_spelled.emplace(output_folder, at->second).first;
    }
    return spelled->second;
  };
  for (Candidate& candidate : candidates) {
    if (candidate.skipped) {
      continue;
    }
    const PlannedInput& input = candidate.input;
    std::size_t folder = folder_for(input.output_folder, input.folder);
    folders[folder].pages.push_back(&candidate);
    entries.push_back(OutputEntry{OutputKind::page, input.output_path,
                                  output_place(input.output_path, input.folder, input.output_name, plan.folder_value),
                                  folder, &candidate});
  }
  if (!tree_at.empty()) {
    // Every folder placed so far holds a page.
    const std::vector<bool> pages_below = with_pages_below(tree, folders, [](std::size_t) { return true; });
    for (std::size_t t = 0; t < tree.size(); ++t) {
      if (pages_below[t]) {
        folder_for(output_folder_for(tree[t].path, plan), tree[t].path);
      }
    }
  }
  if (plan.index_path) {
    for (std::size_t f = 0; f < folders.size(); ++f) {
      std::string path = folders[f].path + plan.index_name;
      entries.push_back(OutputEntry{OutputKind::index, path,
                                    output_place(path, folders[f].source, plan.index_name, plan.folder_value), f});
    }
    for (std::size_t f = 0; f < folders.size(); ++f) {
      std::string path = folders[f].path + std::string(output_record_name);
      folders[f].recorded = read_output_record(path);
      entries.push_back(OutputEntry{OutputKind::record, path,
                                    output_place(path, folders[f].source, output_record_name, plan.folder_value), f});
    }
  }
  return entries;
}

// Where an output would be the file of an earlier one, as its kind's row
// says: a later page is skipped, a generated output left out; said,
// unless the earlier output was refused already.
void give_way(OutputEntry& entry, const OutputEntry* earlier, Reporter& reporter) {
  const OutputKindRow& row = row_of(entry.kind);
  switch (row.when_taken) {
    case WhenTaken::skip_the_input:
      if (earlier) {
        reporter.report(same_output(*entry.page, entry.path, earlier->page->input.path));
      }
      entry.page->skipped = true;
      entry.page->because = LeftOutBecause::same_output;
      return;
    case WhenTaken::leave_out_and_say:
      if (earlier && earlier->page) {
        // Names that the file system takes for one are one name; otherwise
        // a link at the output's name leads to the page.
        const std::string& page_name = earlier->page->input.output_name;
        std::string_view name = std::string_view(entry.path).substr(sjis::directory_length(entry.path));
        Text text = platform::name_key(page_name) == platform::name_key(name) ? row.said_when_a_page_has_it
                                                                            : row.said_when_it_leads_to_a_page;
        reporter.report_for_input(earlier->page->order, text, {shown(entry.path), shown(earlier->page->input.path)});
      }
      break;
    case WhenTaken::leave_out:
      break;
  }
  entry.left_out = true;
}

// Goes over every output once: false where one would replace a file the
// run must not replace.
bool check_outputs(std::vector<OutputEntry>& entries, const ProtectedFiles& protected_files, Reporter& reporter) {
  bool clear = true;
  std::unordered_map<platform::FilePlace, const OutputEntry*, platform::FilePlaceHash> by_place;
  std::unordered_map<platform::FileId, const OutputEntry*, platform::FileIdHash> by_file;
  for (OutputEntry& entry : entries) {
    auto [named, new_name] = by_place.emplace(entry.place, &entry);
    if (!new_name) {
      give_way(entry, named->second, reporter);
      continue;
    }
    Result<platform::FileId> id = platform::identity_of(entry.path);
    if (!id.ok()) {
      // Not there yet, or not for reading: the stages tell. But a link
      // there may point at a file the user named that is missing.
      if (const std::string* named_file = protected_place_at(entry.path, protected_files)) {
        reporter.report(Text::output_would_overwrite, {shown(entry.path), *named_file});
        named->second = nullptr;
        clear = false;
      }
      continue;
    }
    if (const std::string* source = protected_files.find(*id)) {
      reporter.report(Text::output_would_overwrite, {shown(entry.path), *source});
      named->second = nullptr;  // said once for every output of that place
      clear = false;
      continue;
    }
    // Two names of one existing file.
    auto [earlier, first_name] = by_file.emplace(*id, &entry);
    if (!first_name) {
      give_way(entry, earlier->second, reporter);
    }
  }
  return clear;
}

// Whether the output folder is the inputs' own folder (an empty output
// folder value, or one that leads back to it), where the user's own files
// live.
bool is_inputs_own_folder(const FolderBeingPlaced& folder) {
  Result<platform::FileId> output = folder_identity(folder.path);
  Result<platform::FileId> input = folder_identity(folder.source);
  return output.ok() && input.ok() && *output == *input;
}

// An output whose kind's row says so (an index) is kept from replacing a
// file in the inputs' own folder that the folder's record does not name:
// a hand-made index.html, say. In a folder of the program's own, a file
// at the index's name is an index an earlier version wrote. Said, and the
// run fails; the folder's pages link to no index.
void keep_files_not_generated(std::vector<OutputEntry>& entries, const std::vector<FolderBeingPlaced>& folders,
                              Reporter& reporter) {
  for (OutputEntry& entry : entries) {
    const OutputKindRow& row = row_of(entry.kind);
    if (!row.kept_from_users_files || entry.left_out) {
      continue;
    }
    const FolderBeingPlaced& folder = folders[entry.folder];
    const std::string_view name = std::string_view(entry.path).substr(sjis::directory_length(entry.path));
    if (!platform::identity_of(entry.path).ok() || record_lists(folder.recorded.generated, name) ||
        !is_inputs_own_folder(folder)) {
      continue;
    }
    reporter.report(row.said_when_kept, {shown(entry.path)});
    entry.left_out = true;
  }
}

// The name {{フォルダー名}} gives an output folder: that of the one folder
// its pages come from, or else its own.
std::string folder_name_of(const PlannedFolder& folder, const std::string& source, const RunPlan& plan,
                           const std::string& working_folder) {
  const std::string& first = source;
  Result<platform::FileId> first_id = folder_identity(first);
  // Two spellings of one folder are one folder; each spelling is looked
  // at once.
  std::unordered_set<std::string> spellings = {first};
  bool one_source = std::all_of(folder.pages.begin(), folder.pages.end(), [&](std::size_t page) {
    const std::string& own = plan.inputs[page].folder;
    if (!spellings.insert(own).second) {
      return true;
    }
    Result<platform::FileId> id = folder_identity(own);
    return first_id.ok() && id.ok() && *id == *first_id;
  });
  return last_folder_name(one_source ? first : folder.path, working_folder);
}

// How the folders of a tree link to each other: each to the index of the
// folder above, which lists each below it with its index, where both
// have an index. The output folder value's levels lie between a folder
// and its index. A folder whose sub-folders the run did not enter keeps
// listing those its record names whose index is there, with the pages
// the record counted.
void link_tree(RunPlan& plan, const std::vector<FolderOfTree>& tree,
               const std::vector<std::optional<std::size_t>>& tree_folder_of,
               const std::vector<std::vector<RecordedFolder>>& recorded_folders) {
  // A value of a folder of its own has no levels: mirrored there, the
  // output folders are the tree itself.
  std::string down_levels;  // from a folder to its output folder
  std::string up_levels;    // from an output folder to its folder
  for (const std::string& name : plan.folder_value.names) {
    down_levels += cp932::utf8_from_sjis(name) + "/";
    up_levels += "../";
  }
  const std::string index = cp932::utf8_from_sjis(plan.index_name);
  auto link_down = [&](const std::string& name) {
    return up_levels + cp932::utf8_from_sjis(name) + "/" + down_levels + index;
  };
  std::vector<std::optional<std::size_t>> planned_of(tree.size());
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    if (tree_folder_of[f] && plan.output_folders[f].index) {
      planned_of[*tree_folder_of[f]] = f;
    }
  }
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    PlannedFolder& folder = plan.output_folders[f];
    if (!tree_folder_of[f] || !folder.index) {
      continue;
    }
    const FolderOfTree& own = tree[*tree_folder_of[f]];
    if (!own.parent || !planned_of[*own.parent]) {
      continue;
    }
    folder.parent = planned_of[*own.parent];
    folder.up_link = up_levels + "../" + down_levels + index;
    folder.link_from_parent = link_down(own.name);
    plan.output_folders[*folder.parent].children.push_back(f);
  }
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    PlannedFolder& folder = plan.output_folders[f];
    if (!tree_folder_of[f] || !folder.index) {
      continue;
    }
    const FolderOfTree& own = tree[*tree_folder_of[f]];
    std::unordered_set<std::string> planned_names;  // by the file system's keys
    for (std::size_t child : folder.children) {
      const std::string& name = tree[*tree_folder_of[child]].name;
      planned_names.insert(platform::name_key(name));
      folder.sub_folders.push_back(ListedSubFolder{name, plan.output_folders[child].link_from_parent, child, 0});
    }
    if (!own.entered) {
      for (const RecordedFolder& recorded : recorded_folders[f]) {
        const std::string index_below =
            output_folder_below(own.path, recorded.name, plan) + plan.index_name;
        if (!planned_names.contains(platform::name_key(recorded.name)) && platform::identity_of(index_below).ok()) {
          planned_names.insert(platform::name_key(recorded.name));
          folder.sub_folders.push_back(
              ListedSubFolder{recorded.name, link_down(recorded.name), std::nullopt, recorded.pages});
        }
      }
    }
    std::stable_sort(folder.sub_folders.begin(), folder.sub_folders.end(),
                     [](const ListedSubFolder& a, const ListedSubFolder& b) {
                       return name_order_key(a.name) < name_order_key(b.name);
                     });
  }
}

// The plan's inputs, output folders and outputs from what the checks left.
void settle(RunPlan& plan, std::vector<Candidate>& candidates, const std::vector<FolderOfTree>& tree,
            const std::vector<FolderBeingPlaced>& placed, const std::vector<OutputEntry>& entries) {
  std::vector<std::optional<std::size_t>> folder_now(placed.size());
  std::vector<std::size_t> input_of(candidates.size());
  // Of each output folder of the plan, the folder its pages come from and
  // its place in the tree.
  std::vector<std::string> source_of;
  std::vector<std::optional<std::size_t>> tree_folder_of;
  std::vector<std::vector<RecordedFolder>> recorded_folders;
  auto plan_folder = [&](std::size_t p) {
    folder_now[p] = plan.output_folders.size();
    PlannedFolder folder;
    folder.path = placed[p].path;
    folder.recorded = placed[p].recorded.generated;
    folder.recorded_pages = placed[p].recorded.pages;
    folder.recorded_note_folders = placed[p].recorded.note_folders;
    folder.recorded_made = made_from_by_name(placed[p].recorded);
    folder.record_written = placed[p].recorded.written;
    plan.output_folders.push_back(std::move(folder));
    source_of.push_back(placed[p].source);
    tree_folder_of.push_back(placed[p].tree_folder);
    recorded_folders.push_back(placed[p].recorded.folders);
  };
  for (const Candidate& candidate : candidates) {
    if (candidate.skipped) {
      plan.left_out.push_back(
          LeftOutInput{candidate.input.path, candidate.order, candidate.because, candidate.input.named});
    }
  }
  for (const OutputEntry& entry : entries) {
    if (!row_of(entry.kind).of_an_input || entry.page->skipped) {
      continue;
    }
    if (!folder_now[entry.folder]) {
      plan_folder(entry.folder);
    }
    PlannedInput input = std::move(entry.page->input);
    input.order = entry.page->order;
    input.output_folder_index = *folder_now[entry.folder];
    plan.output_folders[input.output_folder_index].pages.push_back(plan.inputs.size());
    plan.outputs.push_back(PlannedOutput{OutputKind::page, input.output_path, input.output_folder_index, plan.inputs.size()});
    plan.inputs.push_back(std::move(input));
  }
  if (links_tree(plan, tree)) {
    // A folder of the tree whose pages are all below it, where some are
    // left and its index is not left out.
    const std::vector<bool> pages_below =
        with_pages_below(tree, placed, [&](std::size_t p) { return folder_now[p].has_value(); });
    for (const OutputEntry& entry : entries) {
      const FolderBeingPlaced& folder = placed[entry.folder];
      if (entry.kind == OutputKind::index && !entry.left_out && !folder_now[entry.folder] && folder.tree_folder &&
          pages_below[*folder.tree_folder]) {
        plan_folder(entry.folder);
      }
    }
  }
  for (const OutputEntry& entry : entries) {
    const OutputKindRow& row = row_of(entry.kind);
    if (row.of_an_input || entry.left_out || !folder_now[entry.folder]) {
      continue;
    }
    PlannedFolder& folder = plan.output_folders[*folder_now[entry.folder]];
    if (row.goes_with_the_index && !folder.index) {
      continue;
    }
    folder.*row.slot = plan.outputs.size();
    plan.outputs.push_back(PlannedOutput{entry.kind, entry.path, *folder_now[entry.folder], 0});
  }
  std::string working_folder = platform::working_folder().value_or(std::string());
  for (std::size_t f = 0; f < plan.output_folders.size(); ++f) {
    PlannedFolder& folder = plan.output_folders[f];
    struct Keyed {
      std::int64_t age;  // newest first: the negated modification time; by name: 0
      std::u16string name;
      std::size_t page;
    };
    std::vector<Keyed> keyed;
    for (std::size_t page : folder.pages) {
      const PlannedInput& input = plan.inputs[page];
      const std::int64_t age = plan.index_order == IndexOrder::newest_first ? -input.stamp.modified : 0;
      keyed.push_back(Keyed{age, name_order_key(input.output_name), page});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      return a.age != b.age ? a.age < b.age : a.name < b.name;
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      folder.pages[k] = keyed[k].page;
      PlannedInput& page = plan.inputs[keyed[k].page];
      page.previous = k > 0 ? std::optional(keyed[k - 1].page) : std::nullopt;
      page.next = k + 1 < keyed.size() ? std::optional(keyed[k + 1].page) : std::nullopt;
    }
    folder.name = folder_name_of(folder, source_of[f], plan, working_folder);
  }
  if (links_tree(plan, tree)) {
    link_tree(plan, tree, tree_folder_of, recorded_folders);
  }
}

}  // namespace

Result<platform::FileId> folder_identity(const std::string& folder) {
  return platform::identity_of(folder.empty() ? std::string(".") : folder);
}


std::string output_name(std::string_view input_name, std::string_view extension) {
  if (extension == keep_name_extension) {
    return std::string(input_name);
  }
  std::string name(input_name.substr(0, input_name.find('.')));
  name += '.';
  name += extension;
  return name;
}

// The names of a folder's path from its root, resolved from
// `working_folder` where relative, "." and ".." taken away (a drive is a
// name: "C:").
std::vector<std::string> names_of_path(std::string_view sjis_folder, std::string_view working_folder) {
  std::string path = platform::is_absolute_path(sjis_folder) || platform::is_absolute_folder(sjis_folder)
                         ? std::string(sjis_folder)
                         : std::string(working_folder) + std::string(sjis_folder);
  std::vector<std::string> names;
  auto take = [&](std::string_view name) {
    if (name.empty() || name == ".") {
      return;
    }
    if (name == ".." && names.size() > 1) {
      names.pop_back();
    } else if (name != "..") {
      names.emplace_back(name);
    }
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size();) {
    auto b = static_cast<unsigned char>(path[i]);
    if (b == sjis::separator || b == '/') {
      take(std::string_view(path).substr(start, i - start));
      start = ++i;
      continue;
    }
    i += sjis::is_first_byte(b) && sjis::is_second_byte_at(path, i + 1) ? 2 : 1;
  }
  take(std::string_view(path).substr(start));
  return names;
}

std::string last_folder_name(std::string_view sjis_folder, std::string_view working_folder) {
  std::vector<std::string> names = names_of_path(sjis_folder, working_folder);
  if (names.empty()) {
    return std::string(platform::is_absolute_path(sjis_folder) || platform::is_absolute_folder(sjis_folder)
                           ? sjis_folder
                           : std::string(working_folder) + std::string(sjis_folder));
  }
  return std::move(names.back());
}

std::optional<std::string> relative_folder(std::string_view from, std::string_view to, std::string_view working_folder) {
  const std::vector<std::string> start = names_of_path(from, working_folder);
  const std::vector<std::string> end = names_of_path(to, working_folder);
  std::size_t shared = 0;
  while (shared < start.size() && shared < end.size() &&
         platform::name_key(start[shared]) == platform::name_key(end[shared])) {
    ++shared;
  }
  // On Windows a path climbs no higher than its drive, or its share
  // (\\server\share): another one is reached by no relative path.
  const std::string full = platform::is_absolute_path(from) || platform::is_absolute_folder(from)
                               ? std::string(from)
                               : std::string(working_folder) + std::string(from);
  const std::size_t root = !platform::windows_conventions() ? 0 : full.starts_with("\\\\") ? 2 : 1;
  if (shared < root) {
    return std::nullopt;
  }
  std::string relative;
  for (std::size_t k = shared; k < start.size(); ++k) {
    relative += "..";
    relative += sjis::separator;
  }
  for (std::size_t k = shared; k < end.size(); ++k) {
    relative += end[k];
    relative += sjis::separator;
  }
  return relative;
}

bool place_outputs(RunPlan& plan, std::vector<Candidate>& candidates, const std::vector<FolderOfTree>& tree,
                   const ProtectedFiles& protected_files, Reporter& reporter) {
  name_pages(plan, candidates);
  std::vector<FolderBeingPlaced> folders;
  std::vector<OutputEntry> entries = list_outputs(plan, candidates, tree, folders);
  if (!check_outputs(entries, protected_files, reporter)) {
    return false;
  }
  keep_files_not_generated(entries, folders, reporter);
  settle(plan, candidates, tree, folders, entries);
  return true;
}

}  // namespace henkan
