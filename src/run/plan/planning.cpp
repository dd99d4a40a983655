#include "run/plan/planning.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "base/sjis.h"
#include "run/messages/failure_messages.h"
#include "run/reading/input_folders.h"
#include "run/plan/made_from.h"
#include "run/plan/output_places.h"
#include "run/plan/output_record.h"
#include "run/reading/sources.h"
#include "run/plan/template_markers.h"

namespace henkan {

namespace {

std::string_view directory_of(std::string_view path) { return path.substr(0, sjis::directory_length(path)); }

// The plan as it is made, and what only its making needs.
struct Planner {
  RunPlan plan;
  std::vector<Candidate> candidates;
  ProtectedFiles protected_files;
  Reporter& reporter;
  std::size_t next_order = 0;  // of the next input file or folder with a problem
  std::vector<FolderOfTree> tree;  // the folders dropped folders' trees entered
  std::unordered_map<std::string, std::size_t> tree_folder_at;  // by path
  // The folders above the run's inputs whose indexes list them: their
  // notes come along as a site's do.
  std::vector<std::string> folders_above;
};

// Notes a folder a tree entered, once however often it is reached: the
// first tree to reach it places it.
void note_tree_folder(const std::string& folder, std::optional<std::size_t> parent, std::string name, bool entered,
                      Planner& planner) {
  if (!planner.plan.sub_folders || !planner.plan.index_path) {
    return;
  }
  if (planner.tree_folder_at.emplace(folder, planner.tree.size()).second) {
    planner.tree.push_back(FolderOfTree{folder, parent, std::move(name), entered});
  }
}

// An input the run was given or found that is none of its inputs: said
// where it is found, and kept in the plan.
void leave_out(std::string input, LeftOutBecause because, Planner& planner) {
  planner.plan.left_out.push_back(LeftOutInput{std::move(input), planner.next_order++, because, true});
}

void add_candidate(std::string folder, std::string name, Planner& planner) {
  PlannedInput input;
  input.path = folder + name;
  input.folder = std::move(folder);
  input.name = std::move(name);
  planner.candidates.push_back(Candidate{std::move(input), planner.next_order++});
}

// The output folders the arguments' files write into, by identity, where
// they exist and are not the files' own folder: a folder among the
// arguments that is one of them holds outputs, not inputs.
std::unordered_set<platform::FileId, platform::FileIdHash> output_folders_of(
    std::span<const platform::Argument> arguments, const Planner& planner) {
  std::unordered_set<platform::FileId, platform::FileIdHash> folders;
  std::unordered_set<std::string> own_folders;  // each looked at once: a drop names many files of one
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!arguments[i].sjis) {
      continue;
    }
    const std::string& path = *arguments[i].sjis;
    std::string own = arguments[i].folder ? as_folder(path) : std::string(directory_of(path));
    if (!own_folders.insert(own).second) {
      continue;
    }
    Result<platform::FileId> input = folder_identity(own);
    // Every level of a value of several, each of which holds outputs only.
    for (const std::string& level : planner.plan.folder_value.folders_of_every_level(own)) {
      Result<platform::FileId> output = folder_identity(level);
      if (output.ok() && !(input.ok() && *input == *output)) {
        folders.insert(*output);
      }
    }
  }
  return folders;
}

// A file a folder lists, with the key it is ordered by.
struct ListedFile {
  std::u16string key;
  const platform::FolderEntry* entry;
};

ListedFile listed(const platform::FolderEntry& entry) {
  return {entry.sjis_name ? name_order_key(*entry.sjis_name) : name_order_key(entry.utf16_name), &entry};
}

// Adds a folder's files in name order: each an input, or, where its name
// has no Shift-JIS form, an input skipped and reported in its place.
void add_listed_files(std::vector<ListedFile> files, const std::string& folder, Planner& planner) {
  std::stable_sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.key < b.key; });
  for (const ListedFile& file : files) {
    ++planner.plan.input_files;
    if (!file.entry->sjis_name) {
      const Language language = planner.reporter.language();
      planner.reporter.report_message_for_input(planner.next_order,
                                                name_fault_message(language, file.entry->shown_path, file.entry->fault));
      leave_out(file.entry->shown_path, LeftOutBecause::name_without_shift_jis, planner);
      continue;
    }
    add_candidate(folder, *file.entry->sjis_name, planner);
  }
}

// Whether `sub_folder` of `folder` is one of the folder's output folders
// (any level of the output folder value), by identity.
bool is_output_folder_of(const std::string& folder, const platform::FileId& sub_folder, const RunPlan& plan) {
  for (const std::string& level : plan.folder_value.folders_of_every_level(folder)) {
    Result<platform::FileId> output = folder_identity(level);
    if (output.ok() && *output == sub_folder) {
      return true;
    }
  }
  return false;
}

// Adds the text files directly in a folder, in name order; with
// sub-folders (@サブフォルダ 含める), then those of each sub-folder in name
// order, depth first. Hidden folders, the folder's output folders, and
// links and junctions to folders are passed over without a word, and a
// folder is entered once however it is reached. Returns how many text
// files it found; the caller reports a dropped folder without any.
std::size_t add_folder_tree(const std::string& path, std::optional<std::size_t> parent, std::string name,
                            Planner& planner, std::unordered_set<platform::FileId, platform::FileIdHash>& entered) {
  Result<std::vector<platform::FolderEntry>> entries = platform::list_folder(path);
  if (!entries.ok()) {
    Failure failure{FailedStep::read_input, path, entries.error()};
    failure.input_order = planner.next_order;
    planner.reporter.report(failure);
    leave_out(path, LeftOutBecause::folder_unreadable, planner);
    return 0;
  }
  std::vector<ListedFile> files;
  std::vector<ListedFile> sub_folders;
  for (const platform::FolderEntry& entry : *entries) {
    if (entry.hidden) {
      continue;
    }
    if (entry.regular_file && is_text_file_name(entry.sjis_name ? *entry.sjis_name : entry.shown_path)) {
      files.push_back(listed(entry));
    } else if (entry.sub_folder && entry.sjis_name && planner.plan.sub_folders) {
      sub_folders.push_back(listed(entry));
    }
  }
  std::size_t found = files.size();
  const std::string folder = as_folder(path);
  note_tree_folder(folder, parent, std::move(name), true, planner);
  const std::optional<std::size_t> in_tree =
      planner.tree.empty() ? std::nullopt : std::optional(planner.tree_folder_at.at(folder));
  add_listed_files(std::move(files), folder, planner);
  std::stable_sort(sub_folders.begin(), sub_folders.end(),
                   [](const ListedFile& a, const ListedFile& b) { return a.key < b.key; });
  for (const ListedFile& sub_folder : sub_folders) {
    const std::string sub_path = folder + *sub_folder.entry->sjis_name;
    Result<platform::FileId> id = folder_identity(sub_path);
    if (!id.ok() || is_output_folder_of(folder, *id, planner.plan) || !entered.insert(*id).second) {
      continue;
    }
    found += add_folder_tree(sub_path, in_tree, *sub_folder.entry->sjis_name, planner, entered);
  }
  return found;
}

// A folder among the arguments: its text files (and with @サブフォルダ,
// its sub-folders'); a folder without any is reported.
void add_folder_files(const std::string& path, Planner& planner) {
  std::unordered_set<platform::FileId, platform::FileIdHash> entered;
  if (Result<platform::FileId> id = folder_identity(path); id.ok()) {
    entered.insert(*id);
  }
  const std::size_t reported = planner.reporter.problems();
  std::string name = last_folder_name(path, platform::working_folder().value_or(std::string()));
  if (add_folder_tree(path, std::nullopt, std::move(name), planner, entered) == 0 &&
      planner.reporter.problems() == reported) {
    planner.reporter.report_for_input(planner.next_order, Text::folder_without_text_files, {shown(path)});
    leave_out(path, LeftOutBecause::no_text_files, planner);
  }
}

// The regular files a wildcard argument matches, in name order, where the
// shell has left wildcards to the program (cmd); one that matches none is
// reported. Hidden files are left out, as a folder drop and cmd's own
// commands leave them out.
void add_matching_files(const std::string& pattern_path, Planner& planner) {
  std::string folder(directory_of(pattern_path));
  std::string_view pattern = std::string_view(pattern_path).substr(folder.size());
  Result<std::vector<platform::FolderEntry>> entries = platform::list_folder(folder);
  std::vector<ListedFile> files;
  if (entries.ok()) {
    for (const platform::FolderEntry& entry : *entries) {
      ListedFile file = listed(entry);
      if (entry.regular_file && !entry.hidden && key_matches_wildcard(file.key, pattern)) {
        files.push_back(std::move(file));
      }
    }
  }
  if (files.empty()) {
    planner.reporter.report_for_input(planner.next_order, Text::no_files_match, {shown(pattern_path)});
    leave_out(pattern_path, LeftOutBecause::no_files_match, planner);
    return;
  }
  add_listed_files(std::move(files), folder, planner);
}

// The input files, in the order the arguments name them, a folder's in
// its place. Every argument is kept from being overwritten, whether the
// run can use it or not.
void gather_inputs(std::span<const platform::Argument> arguments, Planner& planner) {
  for (const platform::Argument& argument : arguments) {
    std::string shown_name = argument.sjis ? shown(*argument.sjis) : argument.typed;
    if (argument.file) {
      planner.protected_files.add(*argument.file, shown_name);
    } else if (argument.place) {
      planner.protected_files.add(*argument.place, shown_name);
    }
  }
  auto output_folders = output_folders_of(arguments, planner);
  for (const platform::Argument& argument : arguments) {
    if (!argument.sjis) {
      ++planner.plan.input_files;
      planner.reporter.report_message_for_input(
          planner.next_order, name_fault_message(planner.reporter.language(), argument.typed, argument.fault));
      leave_out(argument.typed, LeftOutBecause::name_without_shift_jis, planner);
      continue;
    }
    const std::string& path = *argument.sjis;
    if (!argument.file && platform::windows_conventions() && has_wildcard(path)) {
      add_matching_files(path, planner);
      continue;
    }
    if (!argument.folder) {
      ++planner.plan.input_files;
      std::string folder(directory_of(path));
      add_candidate(folder, path.substr(folder.size()), planner);
      continue;
    }
    Result<platform::FileId> id = folder_identity(path);
    bool holds_outputs = (id.ok() && output_folders.contains(*id)) ||
                         planner.plan.folder_value.is_last_name_of(path);
    if (!holds_outputs) {
      add_folder_files(path, planner);
    }
  }
}

// The folder a folder lies in, where its path names one: not for the
// working folder, a root, a drive, "." or "..".
std::optional<std::string> folder_above(std::string_view folder) {
  if (!folder.empty() && (folder.back() == '/' || sjis::directory_length(folder) == folder.size())) {
    folder.remove_suffix(1);
  }
  const std::string_view name = folder.substr(std::max(sjis::directory_length(folder), folder.rfind('/') + 1));
  if (name.empty() || name == "." || name == ".." || name.ends_with(':')) {
    return std::nullopt;
  }
  return std::string(folder.substr(0, folder.size() - name.size()));
}

// The folder of each note named is a folder of the tree, where it is none
// yet, so that it can hang below the folders above it.
void note_the_folders_of_named_notes(const std::string& working_folder, Planner& planner) {
  for (const Candidate& candidate : planner.candidates) {
    if (!planner.tree_folder_at.contains(candidate.input.folder)) {
      note_tree_folder(candidate.input.folder, std::nullopt, last_folder_name(candidate.input.folder, working_folder),
                       false, planner);
    }
  }
}

// A folder above the run's tree that the tree hangs below: a folder of
// the tree, where it is none yet, whose notes come along. Its place in
// the tree.
std::size_t join_folder_above(const std::string& above, const std::string& working_folder, Planner& planner) {
  if (!planner.tree_folder_at.contains(above)) {
    note_tree_folder(above, std::nullopt, last_folder_name(above, working_folder), false, planner);
    planner.folders_above.push_back(above);
  }
  return planner.tree_folder_at.at(above);
}

// The record of an output folder whose index this program wrote and is
// still there: the folder is a site, and the record says what it holds.
std::optional<OutputRecord> record_of_a_site(const std::string& output_folder, const RunPlan& plan) {
  OutputRecord recorded = read_output_record(output_folder + std::string(output_record_name));
  if (!record_lists(recorded.generated, plan.index_name) ||
      !platform::identity_of(output_folder + plan.index_name).ok()) {
    return std::nullopt;
  }
  return recorded;
}

// A part of a tree dropped alone is the tree's still: the folder of each
// note named, and each folder at the top of the run's tree, hangs below
// the folder above it where that folder's index, this program's, lists
// it; and so on up. The folders above come along with their notes, so
// that their indexes count what changed and {{上の目次}} leads where a
// drop of the whole tree would.
void join_the_trees_above(Planner& planner) {
  RunPlan& plan = planner.plan;
  if (!plan.sub_folders || !plan.index_path || !plan.folder_value.mirrors_folders()) {
    return;
  }
  const std::string working_folder = platform::working_folder().value_or(std::string());
  note_the_folders_of_named_notes(working_folder, planner);
  for (std::size_t t = 0; t < planner.tree.size(); ++t) {
    if (planner.tree[t].parent) {
      continue;
    }
    std::optional<std::string> above = folder_above(planner.tree[t].path);
    if (!above) {
      continue;
    }
    const std::optional<OutputRecord> recorded = record_of_a_site(output_folder_for(*above, plan), plan);
    if (!recorded) {
      continue;
    }
    const std::string key = platform::name_key(planner.tree[t].name);
    if (std::none_of(recorded->folders.begin(), recorded->folders.end(),
                     [&](const RecordedFolder& folder) { return platform::name_key(folder.name) == key; })) {
      continue;
    }
    planner.tree[t].parent = join_folder_above(*above, working_folder, planner);
  }
}

// The folder whose tree the output folder of its own mirrors, as its
// record says, where its index is this program's.
std::optional<platform::FileId> recorded_tree_top(const RunPlan& plan) {
  const std::optional<OutputRecord> recorded = record_of_a_site(plan.folder_value.text, plan);
  return recorded ? recorded->tree_top : std::nullopt;
}

// How far up a note's folder the top of its tree is looked for.
constexpr std::size_t most_levels_up = 64;

// Mirrored into a folder of its own, a part of a tree dropped alone is the
// tree's still: the folder of each note named, and each folder at the top
// of the run's tree, hangs below the folders above it up to the top the
// output folder's record names, by identity, which come along with their
// notes. Each folder's place there is its path from the top, however the
// folders above are spelled.
void join_the_mirrored_tree(Planner& planner) {
  RunPlan& plan = planner.plan;
  const std::optional<platform::FileId> top = recorded_tree_top(plan);
  plan.tree_top = top;
  if (!top) {
    return;
  }
  const std::string working_folder = platform::working_folder().value_or(std::string());
  note_the_folders_of_named_notes(working_folder, planner);
  for (std::size_t t = 0; t < planner.tree.size(); ++t) {
    if (planner.tree[t].parent) {
      continue;
    }
    if (Result<platform::FileId> id = folder_identity(planner.tree[t].path); id.ok() && *id == *top) {
      continue;
    }
    std::vector<std::string> above_it;  // up to the top, where it is found
    bool below_the_top = false;
    for (std::optional<std::string> above = folder_above(planner.tree[t].path);
         above && !below_the_top && above_it.size() < most_levels_up; above = folder_above(*above)) {
      above_it.push_back(*above);
      Result<platform::FileId> id = folder_identity(*above);
      below_the_top = id.ok() && *id == *top;
    }
    if (!below_the_top) {
      continue;
    }
    std::size_t below = t;
    for (const std::string& above : above_it) {
      const std::size_t at = join_folder_above(above, working_folder, planner);
      planner.tree[below].parent = at;
      if (planner.tree[at].parent) {
        break;  // it hangs in the tree already
      }
      below = at;
    }
  }
}

// With sub-folders and an output folder of its own (a drive or a share),
// the tree is mirrored there: its top's pages in the output folder
// itself, a folder below in the sub-folder of its path from the top. The
// top is the folder at the top of the run's tree that has folders below
// it, or the one the record names. A folder outside the tree, with none
// below it, has its pages in the output folder as ever. Two tops would
// put two trees in one folder, a year's sub-folder of each in one place:
// the run is refused (false), naming them, before anything is written.
bool mirror_the_tree(Planner& planner) {
  RunPlan& plan = planner.plan;
  if (!plan.sub_folders || !plan.index_path || !plan.folder_value.absolute) {
    return true;
  }
  join_the_mirrored_tree(planner);
  const std::vector<FolderOfTree>& tree = planner.tree;
  std::vector<std::vector<std::size_t>> children(tree.size());
  for (std::size_t t = 0; t < tree.size(); ++t) {
    if (tree[t].parent) {
      children[*tree[t].parent].push_back(t);
    }
  }
  std::vector<std::size_t> tops;
  std::optional<platform::FileId> top_id;
  for (std::size_t t = 0; t < tree.size(); ++t) {
    if (tree[t].parent) {
      continue;
    }
    Result<platform::FileId> id = folder_identity(tree[t].path);
    const bool recorded_top = id.ok() && plan.tree_top && *id == *plan.tree_top;
    if (children[t].empty() && !recorded_top) {
      continue;
    }
    // One folder spelled twice is one top.
    if (!tops.empty() && !(id.ok() && top_id && *id == *top_id)) {
      planner.reporter.report(Text::two_trees_in_one_output_folder,
                              {shown(plan.folder_value.text), shown(tree[tops.front()].path), shown(tree[t].path)});
      return false;
    }
    if (id.ok()) {
      top_id = *id;
    }
    tops.push_back(t);
  }
  if (tops.empty()) {
    return true;  // the record's top, if any, is kept
  }
  plan.tree_top = top_id;
  std::vector<std::size_t> mirrored = tops;
  for (std::size_t t : tops) {
    plan.mirrored_output_folders[tree[t].path] = plan.folder_value.text;
  }
  for (std::size_t i = 0; i < mirrored.size(); ++i) {
    for (std::size_t child : children[mirrored[i]]) {
      plan.mirrored_output_folders[tree[child].path] =
          plan.mirrored_output_folders.at(tree[mirrored[i]].path) + tree[child].name + sjis::separator;
      mirrored.push_back(child);
    }
  }
  return true;
}

// With an index, an output folder that already holds one is the site of
// every text file of the folder its pages come from, and every note of
// another extension its record names that is still there: a run over some of
// them brings the others up to date too, so that the index lists them all
// and the neighbours' links know each other. Those not named are added
// after the named ones, as companions. Pages in the inputs' own folder,
// where a user's own files live, bring none.
void add_companions(Planner& planner) {
  RunPlan& plan = planner.plan;
  plan.companions_from = planner.next_order;
  if (!plan.index_path) {
    return;
  }
  std::unordered_set<std::string> known;
  std::vector<std::string> folders;
  for (const Candidate& candidate : planner.candidates) {
    known.insert(platform::name_key(candidate.input.path));
    if (std::find(folders.begin(), folders.end(), candidate.input.folder) == folders.end()) {
      folders.push_back(candidate.input.folder);
    }
  }
  for (const std::string& folder : planner.folders_above) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  // By identity too: a folder a record names is spelled from the output
  // folder, and may be one of the inputs' folders spelled otherwise.
  std::unordered_set<platform::FileId, platform::FileIdHash> folder_ids;
  for (const std::string& folder : folders) {
    if (Result<platform::FileId> id = folder_identity(folder); id.ok()) {
      folder_ids.insert(*id);
    }
  }
  // The list grows as records name more folders.
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string folder = folders[i];
    const std::string output_folder = output_folder_for(folder, plan);
    Result<platform::FileId> own = folder_identity(folder);
    Result<platform::FileId> output = folder_identity(output_folder);
    if (!own.ok() || !output.ok() || *own == *output) {
      continue;
    }
    const std::optional<OutputRecord> site = record_of_a_site(output_folder, plan);
    if (!site) {
      continue;
    }
    const OutputRecord& recorded = *site;
    // An output folder of its own holds the pages of every folder its
    // record names, where a note of its pages is: those folders' notes are
    // members too.
    if (!plan.folder_value.mirrors_folders()) {
      for (const std::string& note_folder : recorded.note_folders) {
        const std::string path = output_folder + note_folder;
        Result<platform::FileId> id = folder_identity(path);
        const bool holds_a_note = std::any_of(recorded.pages.begin(), recorded.pages.end(), [&](const RecordedPage& page) {
          return platform::identity_of(path + page.note).ok();
        });
        if (id.ok() && holds_a_note && folder_ids.insert(*id).second) {
          folders.push_back(path);
        }
      }
    }
    Result<std::vector<platform::FolderEntry>> entries = platform::list_folder(folder.empty() ? "." : folder);
    if (!entries.ok()) {
      continue;  // the named inputs' own problems say enough
    }
    // Notes of other extensions an earlier run converted into the folder,
    // dropped as files then: members too, while they are there.
    std::unordered_set<std::string> recorded_notes;
    for (const RecordedPage& page : recorded.pages) {
      recorded_notes.insert(platform::name_key(page.note));
    }
    std::vector<ListedFile> files;
    for (const platform::FolderEntry& entry : *entries) {
      if (entry.regular_file && !entry.hidden && entry.sjis_name &&
          (is_text_file_name(*entry.sjis_name) || recorded_notes.contains(platform::name_key(*entry.sjis_name))) &&
          !known.contains(platform::name_key(folder + *entry.sjis_name))) {
        files.push_back(listed(entry));
      }
    }
    std::stable_sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.key < b.key; });
    for (const ListedFile& file : files) {
      add_candidate(folder, *file.entry->sjis_name, planner);
      planner.candidates.back().input.named = false;
      known.insert(platform::name_key(folder + *file.entry->sjis_name));
    }
  }
}

// The pages a folder's record lists whose notes are gone: no input of the
// run has the page's name, the note is not in the folder of the inputs,
// and the page is still there. The index no longer lists them, and the
// summary names each until it is removed. Only where the folder's pages
// all come from one folder: the record names notes by their names there.
void note_gone_pages(RunPlan& plan) {
  for (PlannedFolder& folder : plan.output_folders) {
    if (folder.recorded_pages.empty() || folder.pages.empty()) {
      continue;
    }
    const std::string& notes_folder = plan.inputs[folder.pages.front()].folder;
    std::unordered_set<std::string> planned;  // by the file system's keys
    bool one_folder = true;
    for (std::size_t page : folder.pages) {
      planned.insert(platform::name_key(plan.inputs[page].output_name));
      one_folder = one_folder && plan.inputs[page].folder == notes_folder;
    }
    if (!one_folder) {
      continue;
    }
    for (const RecordedPage& recorded : folder.recorded_pages) {
      if (!planned.contains(platform::name_key(recorded.page)) &&
          !platform::identity_of(notes_folder + recorded.note).ok() &&
          platform::identity_of(folder.path + recorded.page).ok()) {
        folder.gone.push_back(recorded.page);
      }
    }
  }
}

// Opens a file the run reads, noting its identity.
Status open_source(SourceText& source, const std::string& path, ProtectedFiles& protected_files) {
  if (Status opened = source.open(path); !opened.ok()) {
    return opened;
  }
  Result<platform::FileId> id = source.file().identity();
  if (!id.ok()) {
    return id.error();
  }
  protected_files.add(*id, shown(path));
  return {};
}

// Opens a file the run reads and starts reading it from whatever it is
// saved in, which it returns; nothing, reported, where it cannot be read.
std::optional<SavedEncoding> start_reading(SourceText& source, const std::string& path, Planner& planner) {
  if (Status opened = open_source(source, path, planner.protected_files); !opened.ok()) {
    planner.reporter.report(source.failure(path, opened.error()));
    return std::nullopt;
  }
  // Every output is made from it: its stamp is part of what they record.
  if (Result<platform::FileStamp> stamp = source.file().stamp(); stamp.ok()) {
    planner.plan.configuration.push_back(*stamp);
  } else {
    planner.plan.configuration_known = false;
  }
  ByteBuffer buffer;
  Result<SourceText::Found> found = source.find_saved_encoding(buffer);
  if (!found.ok()) {
    planner.reporter.report(source.failure(path, found.error()));
    return std::nullopt;
  }
  source.start_reading(found->saved);
  return found->saved;
}

// Reads a file of the run's configuration whole with `parse`, from
// whatever it is saved in, reporting a file that cannot be opened or read,
// or whose values hold text the run's encoding lacks.
template <class T>
std::optional<T> read_configuration(SourceKind kind, const std::string& path, Result<T> (*parse)(TextReader&),
                                    Planner& planner) {
  SourceText source(kind, planner.plan.encoding);
  if (!start_reading(source, path, planner)) {
    return std::nullopt;
  }
  Result<T> parsed = parse(source.reader());
  if (!parsed.ok()) {
    planner.reporter.report(source.failure(path, parsed.error()));
    return std::nullopt;
  }
  for (const ConversionProblem& problem : source.noted_problems()) {
    if (parsed->is_value_line(problem.line)) {
      planner.reporter.report(source.failure(path, as_error(problem)));
      return std::nullopt;
    }
  }
  return std::move(*parsed);
}

std::string path_from_program(const RunPlan& plan, const std::string& value) {
  return platform::is_absolute_path(value) ? value : plan.program_directory + value;
}

// An optional key that is not set, where a line is nearly it, was most
// likely meant: one line says so, and the run goes on without it.
void warn_of_optional_keys_nearly_written(const Settings& settings, Planner& planner) {
  for (std::size_t k = required_setting_count; k < setting_count; ++k) {
    const std::optional<NearMiss>& near = settings.near_misses[k];
    if (settings.values[k] || !near) {
      continue;
    }
    planner.reporter.warn(Text::optional_setting_near_miss,
                          {shown(planner.plan.settings_path), number(near->line), shown(near->text),
                           shown(setting_keys[k])});
  }
}

// The optional keys that take one of a few words, where set: a value that
// is none of them refuses the run, naming those it takes.
bool read_word_settings(const Settings& settings, Planner& planner) {
  RunPlan& plan = planner.plan;
  for (const WordSetting& row : word_settings) {
    const std::optional<std::string>& value = settings[row.setting];
    if (!value || value->empty()) {
      continue;
    }
    std::optional<std::size_t> word = word_of(row, *value);
    if (!word) {
      const Language language = planner.reporter.language();
      std::string words;
      for (std::string_view taken : row.words) {
        if (!taken.empty()) {
          words += (words.empty() ? "" : say(language, Text::words_or)) + shown(taken);
        }
      }
      planner.reporter.report(Text::setting_value_unknown,
                              {shown(plan.settings_path), shown(setting_keys[static_cast<std::size_t>(row.setting)]),
                               shown(*value), words});
      return false;
    }
    switch (row.setting) {
      case Setting::index_order:
        plan.index_order = static_cast<IndexOrder>(*word);
        break;
      case Setting::title_line:
        plan.title_line_left_out = true;
        break;
      case Setting::sub_folders:
        plan.sub_folders = true;
        break;
      default:
        HENKAN_ASSERT(false);
    }
  }
  return true;
}

// @リンク: the template is split at its two markers, and refused where
// it holds any other, which it would write into every link as it stands.
bool read_link_setting(Planner& planner) {
  RunPlan& plan = planner.plan;
  const std::optional<std::string>& value = plan.settings[Setting::link];
  if (!value || value->empty()) {
    return true;
  }
  std::string other;
  std::optional<LinkTemplate> link =
      split_link_template(*value, link_address_marker, link_target_marker, Encoding::shift_jis, other);
  if (!link) {
    planner.reporter.report(Text::link_marker_unknown,
                            {shown(plan.settings_path), shown(setting_keys[static_cast<std::size_t>(Setting::link)]),
                             shown(other)});
    return false;
  }
  for (LinkPiece& piece : link->pieces) {
    piece.text = in_run_encoding(piece.text, plan.encoding);
  }
  plan.link = std::move(*link);
  return true;
}

bool load_settings(const ProgramPlace& program, Planner& planner) {
  RunPlan& plan = planner.plan;
  plan.program_directory = program.directory;
  plan.settings_path = program.settings_path;
  plan.settings_chosen = program.settings_chosen;
  std::optional<Settings> settings =
      read_configuration(SourceKind::settings, plan.settings_path, read_settings, planner);
  if (!settings) {
    return false;
  }
  for (std::size_t k = 0; k < required_setting_count; ++k) {
    if (!settings->values[k]) {
      planner.reporter.report_message(missing_setting_message(planner.reporter.language(), plan.settings_path,
                                                              setting_keys[k], settings->near_misses[k]));
      return false;
    }
  }
  warn_of_optional_keys_nearly_written(*settings, planner);
  if (const std::optional<std::string>& encoding = (*settings)[Setting::encoding]) {
    if (std::optional<Encoding> named = encoding_named(*encoding)) {
      plan.encoding = *named;
    } else {
      planner.reporter.report(Text::setting_encoding_unknown,
                              {shown(plan.settings_path),
                               shown(setting_keys[static_cast<std::size_t>(Setting::encoding)]), shown(*encoding)});
      return false;
    }
  }
  if (!read_word_settings(*settings, planner)) {
    return false;
  }
  plan.settings = std::move(*settings);
  plan.header_path = path_from_program(plan, *plan.settings[Setting::header_path]);
  plan.footer_path = path_from_program(plan, *plan.settings[Setting::footer_path]);
  plan.rules_path = path_from_program(plan, *plan.settings[Setting::rules_path]);
  plan.folder_value = read_folder_value(*plan.settings[Setting::output_folder]);
  if (const std::optional<std::string>& index = plan.settings[Setting::index_path]; index && !index->empty()) {
    plan.index_path = path_from_program(plan, *index);
    // Its last name, whichever separator the value uses ('/' is never a
    // Shift-JIS second byte, as '\' may be).
    const std::size_t slash = plan.index_path->rfind('/');
    const std::size_t folder_length = std::max(sjis::directory_length(*plan.index_path),
                                               slash == std::string::npos ? 0 : slash + 1);
    plan.index_name = plan.index_path->substr(folder_length);
  }
  return read_link_setting(planner);
}

// What a template is saved in. It is read whole, so that a character the
// run's encoding lacks refuses the run before anything is created, and so
// that the run knows which markers it holds; `text`, where given, keeps
// its text with LF line ends. The header's and footer's stages read them
// again.
std::optional<SavedEncoding> check_template(SourceKind kind, const std::string& path, Planner& planner,
                                            std::string* text = nullptr) {
  SourceText source(kind, planner.plan.encoding);
  std::optional<SavedEncoding> saved = start_reading(source, path, planner);
  if (!saved) {
    return std::nullopt;
  }
  Lines lines;
  for (;;) {
    Result<bool> more = source.reader().next_lines(lines, text == nullptr);
    if (!more.ok()) {
      planner.reporter.report(source.failure(path, more.error()));
      return std::nullopt;
    }
    if (!*more) {
      break;
    }
    planner.plan.markers.page |= markers_held(lines.text, header_and_footer_markers, planner.plan.encoding);
    if (text) {
      *text += lines.text;
    }
  }
  return saved;
}

// The index template, read whole and split at its section's lines.
bool load_index_template(Planner& planner) {
  RunPlan& plan = planner.plan;
  std::string text;
  unsigned page_markers = plan.markers.page;
  if (!check_template(SourceKind::index_template, *plan.index_path, planner, &text)) {
    return false;
  }
  plan.markers.page = page_markers;  // an index's markers are its own
  const std::string markers[] = {
      in_run_encoding(section_opening_sjis, plan.encoding), in_run_encoding(section_closing_sjis, plan.encoding),
      in_run_encoding(folder_section_opening_sjis, plan.encoding),
      in_run_encoding(folder_section_closing_sjis, plan.encoding)};
  std::variant<IndexTemplate, IndexTemplateProblem> split =
      split_index_template(text, plan.encoding, {markers[0], markers[1]}, {markers[2], markers[3]});
  if (IndexTemplate* parts = std::get_if<IndexTemplate>(&split)) {
    plan.index = std::move(*parts);
    for (const IndexPiece& piece : plan.index.pieces) {
      switch (piece.part) {
        case IndexPart::text:
          plan.markers.index_rest |= markers_held(piece.text, index_markers, plan.encoding);
          break;
        case IndexPart::pages:
          plan.markers.index_section |= markers_held(piece.text, index_section_markers, plan.encoding);
          break;
        case IndexPart::folders:
          plan.markers.index_folders |= markers_held(piece.text, index_folder_section_markers, plan.encoding);
          break;
      }
    }
    return true;
  }
  const IndexTemplateProblem& problem = std::get<IndexTemplateProblem>(split);
  std::string path = shown(*plan.index_path);
  if (problem.kind == IndexTemplateProblem::Kind::no_section) {
    planner.reporter.report(Text::index_without_section, {path});
    return false;
  }
  using Kind = IndexTemplateProblem::Kind;
  const bool folders = problem.section == IndexPart::folders;
  Text what = problem.kind == Kind::nested            ? Text::index_sections_nested
              : problem.kind == Kind::second_opening  ? (folders ? Text::index_folders_second_opening : Text::index_second_opening)
              : problem.kind == Kind::closing_outside ? (folders ? Text::index_folders_closing_outside : Text::index_closing_outside)
                                                      : (folders ? Text::index_folders_left_open : Text::index_left_open);
  planner.reporter.report(Text::index_template_problem,
                          {path, number(problem.line), say(planner.reporter.language(), what)});
  return false;
}

bool load_rules(Planner& planner) {
  RunPlan& plan = planner.plan;
  std::optional<RulesFile> rules = read_configuration(SourceKind::rules, plan.rules_path, read_rules, planner);
  if (!rules) {
    return false;
  }
  if (rules->problem) {
    planner.reporter.report(Text::rules_file_problem,
                            {shown(plan.rules_path), number(rules->problem->line_number),
                             rule_problem_message(planner.reporter.language(), *rules->problem)});
    return false;
  }
  plan.rules = std::move(rules->rules);
  return true;
}

// An input that cannot be opened is reported and left out; what it is
// saved in is found as its stage reads it. The day it was last changed is
// taken now, for the templates' markers.
void check_inputs(Planner& planner) {
  for (Candidate& candidate : planner.candidates) {
    SourceText source(SourceKind::input, planner.plan.encoding);
    Status opened = open_source(source, candidate.input.path, planner.protected_files);
    if (opened.ok()) {
      Result<platform::LocalDate> modified = source.file().modification_date();
      Result<platform::FileStamp> stamp = source.file().stamp();
      if (modified.ok() && stamp.ok()) {
        candidate.input.modified = *modified;
        candidate.input.stamp = *stamp;
      } else {
        opened = modified.ok() ? stamp.error() : modified.error();
      }
    }
    if (!opened.ok()) {
      Failure failure = source.failure(candidate.input.path, opened.error());
      failure.input_order = candidate.order;
      planner.reporter.report(failure);
      candidate.skipped = true;
      candidate.because = LeftOutBecause::cannot_be_read;
    }
  }
}

// The folder every input file lies in, where they all lie in one: the
// summary names it once.
void note_common_folder(Planner& planner) {
  RunPlan& plan = planner.plan;
  for (const Candidate& candidate : planner.candidates) {
    if (&candidate == &planner.candidates.front()) {
      plan.common_folder = candidate.input.folder;
    } else if (candidate.input.folder != plan.common_folder) {
      plan.common_folder.reset();
      break;
    }
  }
}

// The program's version and its own file: a new build may write other
// bytes from the same notes.
void note_program(RunPlan& plan) {
  plan.program_version = HENKAN_VERSION;
  if (std::optional<std::string> own = platform::own_program_path()) {
    if (Result<platform::FileStamp> stamp = platform::stamp_of(*own); stamp.ok()) {
      plan.program_stamp = *stamp;
    }
  }
}

// A tree's indexes list their sub-folders only through the index
// template's folders' section: without one, the folders below are
// reached from nowhere but their own pages' {{上の目次}}.
void warn_of_index_without_folders(Planner& planner) {
  const RunPlan& plan = planner.plan;
  if (plan.index.has(IndexPart::folders)) {
    return;
  }
  for (const PlannedFolder& folder : plan.output_folders) {
    if (!folder.children.empty()) {
      planner.reporter.warn(Text::index_without_folder_section, {shown(*plan.index_path)});
      return;
    }
  }
}

}  // namespace

std::optional<ProgramPlace> locate_program(const std::vector<platform::Argument>& arguments, Reporter& reporter) {
  ProgramPlace place;
  if (!arguments.empty()) {
    const platform::Argument& program = arguments[0];
    if (!program.sjis) {
      reporter.report(Text::program_name_not_convertible, {program.typed});
      return std::nullopt;
    }
    place.directory = directory_of(*program.sjis);
  }
  place.settings_path = place.directory + std::string(settings_file_name);
  Result<platform::FileId> beside_as_started = platform::identity_of(place.settings_path);
  if (beside_as_started.ok() || beside_as_started.error().kind != ErrorKind::not_found) {
    return place;
  }
  std::optional<std::string> own = platform::own_program_path();
  if (!own) {
    return place;
  }
  std::string own_directory(directory_of(*own));
  std::string own_settings = own_directory + std::string(settings_file_name);
  if (platform::identity_of(own_settings).ok()) {
    place = ProgramPlace{std::move(own_directory), std::move(own_settings)};
  }
  return place;
}

ProgramPlace locate_chosen_settings(const std::vector<platform::Argument>& arguments, const std::string& settings_file) {
  ProgramPlace place;
  place.settings_chosen = true;
  if (std::optional<std::string> own = platform::own_program_path()) {
    place.directory = directory_of(*own);
  } else if (!arguments.empty() && arguments[0].sjis) {
    place.directory = directory_of(*arguments[0].sjis);
  }
  place.settings_path = settings_file;
  if (platform::is_absolute_path(settings_file) || platform::identity_of(settings_file).ok()) {
    return place;
  }
  std::string beside_program = place.directory + settings_file;
  if (platform::identity_of(beside_program).ok()) {
    place.settings_path = std::move(beside_program);
  }
  return place;
}

std::optional<RunPlan> make_plan(std::span<const platform::Argument> inputs, const ProgramPlace& program,
                                 Reporter& reporter) {
  Planner planner{{}, {}, {}, reporter, 0, {}, {}, {}};
  note_program(planner.plan);
  if (!load_settings(program, planner)) {
    return std::nullopt;
  }
  std::optional<SavedEncoding> header = check_template(SourceKind::header_template, planner.plan.header_path, planner);
  if (!header) {
    return std::nullopt;
  }
  std::optional<SavedEncoding> footer = check_template(SourceKind::footer_template, planner.plan.footer_path, planner);
  if (!footer || !load_rules(planner)) {
    return std::nullopt;
  }
  planner.plan.header_saved = *header;
  planner.plan.footer_saved = *footer;
  if (planner.plan.index_path && !load_index_template(planner)) {
    return std::nullopt;
  }
  RunPlan& plan = planner.plan;
  plan.markers.title = ((plan.markers.page | plan.markers.index_section) & bit_of(PageMarker::title)) != 0 ||
                       plan.title_line_left_out;
  // Problems of the whole run are said before those of single inputs.
  gather_inputs(inputs, planner);
  if (planner.plan.input_files == 0 && !reporter.failed()) {
    reporter.report(Text::no_files_to_convert, {});
  }
  join_the_trees_above(planner);
  if (!mirror_the_tree(planner)) {
    return std::nullopt;
  }
  add_companions(planner);
  reporter.treat_as_notices_from(planner.plan.companions_from);
  check_inputs(planner);
  note_common_folder(planner);
  if (!place_outputs(planner.plan, planner.candidates, planner.tree, planner.protected_files, reporter)) {
    return std::nullopt;
  }
  for (PlannedFolder& folder : planner.plan.output_folders) {
    if (folder.path == planner.plan.folder_value.text && planner.plan.folder_value.absolute) {
      folder.tree_top = planner.plan.tree_top;
    }
  }
  warn_of_index_without_folders(planner);
  note_gone_pages(planner.plan);
  note_outputs_up_to_date(planner.plan);
  std::stable_sort(planner.plan.left_out.begin(), planner.plan.left_out.end(),
                   [](const LeftOutInput& a, const LeftOutInput& b) { return a.order < b.order; });
  return std::move(planner.plan);
}

}  // namespace henkan
