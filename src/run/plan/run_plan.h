// Everything a run decided before it creates or writes anything: made once
// from the arguments and the settings, checked, and read-only from then
// on. What happens as the run goes is its progress (run_progress.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/link_template.h"
#include "convert/index_template.h"
#include "convert/rule.h"
#include "platform/platform.h"
#include "run/plan/output_record.h"
#include "run/reading/folder_value.h"
#include "run/reading/settings.h"
#include "text/encoding.h"
#include "text/transcode.h"

namespace henkan {

// An input the run converts, and where its output goes.
struct PlannedInput {
  std::string path;           // the argument, Shift-JIS
  std::string folder;         // its own folder, with its final separator
  std::string name;           // the argument without its folder
  std::string output_folder;  // beneath `folder`, or a folder of its own
  std::string output_name;
  std::string output_path;    // output_folder + output_name
  platform::LocalDate modified;  // the day it was last changed, in local time
  // The file as the checks found it: every stage reads this file and no
  // other, and a page is written only where it stayed so.
  platform::FileStamp stamp = {};
  std::size_t order = 0;         // among the input files and folders, as the arguments give them
  // Named by the arguments, or a member of a site's output folder that
  // the run brings up to date with them (see RunPlan::companions_from).
  bool named = true;
  std::size_t output_folder_index = 0;  // in RunPlan::output_folders
  // The pages before and after it in its folder's index order, in
  // RunPlan::inputs; nothing at either end.
  std::optional<std::size_t> previous = std::nullopt;
  std::optional<std::size_t> next = std::nullopt;
  // Its page is in place and made from what it would be made from now,
  // as its folder's record says: the stages pass it over, reading nothing.
  bool up_to_date = false;
};

// Why an input the run was given, or found in a folder it was given, is
// none of its inputs. Each is said as it is found; the plan keeps them.
enum class LeftOutBecause : std::uint8_t {
  name_without_shift_jis,  // its name has no Shift-JIS form
  folder_unreadable,       // a folder whose files could not be listed
  no_text_files,           // a folder that holds no text file
  no_files_match,          // a wildcard that matches no file
  cannot_be_read,          // it could not be opened, or its stamp taken
  same_output,             // its page would be an earlier input's
};

struct LeftOutInput {
  std::string input;  // as the run was given or found it, Shift-JIS where it has that form
  std::size_t order = 0;  // among the input files and folders, as PlannedInput::order
  LeftOutBecause because = LeftOutBecause::cannot_be_read;
  bool named = true;  // false for a site's other member (RunPlan::companions_from)
  friend bool operator==(const LeftOutInput&, const LeftOutInput&) = default;
};

// What an output of the run is made from.
enum class OutputKind {
  page,   // an input's page: header, rewritten text, footer
  index,  // an output folder's index of its pages, from the index template
  record,  // beside an index: the generated outputs written there (run/output_record.h)
};

// A file the run writes. Every one is in the plan, so that every check
// covers it.
struct PlannedOutput {
  OutputKind kind;
  std::string path;
  std::size_t folder = 0;  // in RunPlan::output_folders
  std::size_t input = 0;   // a page's input, in RunPlan::inputs
};

// A sub-folder an index lists in a tree: one the run's tree holds, or one
// an earlier run's index listed below a folder whose sub-folders this run
// did not enter (a note dropped alone), while its index is there.
struct ListedSubFolder {
  std::string name;  // Shift-JIS, as the folder above lists it
  std::string link;  // UTF-8, from the folder above's output folder to its index
  std::optional<std::size_t> planned;  // in RunPlan::output_folders
  std::size_t recorded_pages = 0;      // the pages below it, as the record counted them, where not planned
};

// A folder the run writes outputs into: made once, whatever spellings its
// inputs reach it by.
struct PlannedFolder {
  std::string path;  // as its first input spells it
  // Its pages (in RunPlan::inputs) in the order its index lists them: the
  // order of the output names, as folders list names.
  std::vector<std::size_t> pages;
  std::optional<std::size_t> index;  // its index, in RunPlan::outputs
  std::string name;                  // {{フォルダー名}}: the folder its pages come from, or its own
  // In a tree of folders (@サブフォルダ 含める, with an index): the folder
  // above, with an index, and the sub-folders with an index (in the
  // plan's order; sub_folders has the index's), all in
  // RunPlan::output_folders. A folder of sub-folders only
  // is an output folder too, with no pages of its own. The links, UTF-8
  // paths as link_target takes them: from here to the index above, and
  // from the folder above to this folder's index.
  std::optional<std::size_t> parent;
  std::vector<std::size_t> children;
  std::string up_link;
  std::string link_from_parent;
  // What its index's folders' section lists, in name order: its
  // children, and the sub-folders its record keeps (ListedSubFolder).
  std::vector<ListedSubFolder> sub_folders;
  std::optional<std::size_t> record;  // its record of generated outputs, in RunPlan::outputs
  // The folder whose tree it mirrors, where it is a folder of its own a
  // tree was dropped into (RunPlan::tree_top).
  std::optional<platform::FileId> tree_top;
  std::vector<std::string> recorded;  // the generated outputs its record listed before the run
  // The pages its record listed before the run, with their notes, and
  // the folders of those notes where it is a folder of its own.
  std::vector<RecordedPage> recorded_pages;
  std::vector<std::string> recorded_note_folders;
  // Of those, the pages whose notes are gone: no longer listed or linked,
  // and named in the summary until they are removed.
  std::vector<std::string> gone;
  // What its record says each output was made from (by name key), and
  // the record's own modification time.
  std::unordered_map<std::string, MadeFrom> recorded_made;
  std::optional<std::int64_t> record_written;
  // Its index is in place and lists what it would list now.
  bool index_up_to_date = false;
  // Some output was what it would be made from now, but too close in
  // time to the record to be trusted: the record is written again even
  // where its text is the same, so that the next run can trust it.
  bool record_renewed = false;
};

// The markers a template of the run holds somewhere.
struct MarkerUse {
  bool title = false;  // {{見出し}}: the inputs' titles are read
  // Bit i: the header or footer holds page_marker_texts[i] (see
  // template_markers.h); the index template's section, and the rest of it.
  unsigned page = 0;
  unsigned index_section = 0;
  unsigned index_folders = 0;  // its folders' section
  unsigned index_rest = 0;
};

struct RunPlan {
  // The program's version, and its own file's stamp where it is known:
  // what it writes may change with either.
  std::string program_version;
  std::optional<platform::FileStamp> program_stamp;
  // The stamps of the settings, the templates and the rules, as the
  // checks read them; unknown where any could not be taken, and then no
  // output is taken as up to date.
  std::vector<platform::FileStamp> configuration;
  bool configuration_known = true;
  std::string program_directory;  // relative paths in the settings start here
  std::string settings_path;
  bool settings_chosen = false;  // named on the command line
  Settings settings;
  // The output folder value, read once.
  FolderValue folder_value;
  std::string header_path;
  std::string footer_path;
  // What the templates are saved in, as the checks found.
  SavedEncoding header_saved = SavedEncoding::shift_jis;
  SavedEncoding footer_saved = SavedEncoding::shift_jis;
  std::string rules_path;
  // The index template, where the settings name one.
  std::optional<std::string> index_path;
  std::string index_name;  // the index's file name: the template's own
  IndexOrder index_order = IndexOrder::by_name;
  // @見出しの行 本文に入れない: a page's body leaves out the line its title
  // is, where the title is that whole line.
  bool title_line_left_out = false;
  // @サブフォルダ 含める: a folder among the inputs stands for its text files
  // and those of its sub-folders at every depth.
  bool sub_folders = false;
  // With sub-folders and an output folder of its own (a drive or a
  // share): the output folder of each folder of the tree it mirrors, by
  // the folder's path, the tree's top the output folder itself, a folder
  // below it a sub-folder by the same name (X:\サイト\2025年度\). The
  // top's identity, which the output folder's record keeps so that a part
  // of the tree dropped alone later finds its place.
  std::unordered_map<std::string, std::string> mirrored_output_folders;
  std::optional<platform::FileId> tree_top;
  IndexTemplate index;
  Encoding encoding = Encoding::shift_jis;  // of the inputs, templates and rules
  std::vector<Rule> rules;
  // @リンク: what an address in a body becomes, its text in the run's
  // encoding; none where the key is absent or empty.
  std::optional<LinkTemplate> link;
  // Those left to convert after the checks, in argument order; each output
  // path belongs to one of them alone.
  std::vector<PlannedInput> inputs;
  // Those the run was given or found and left out, with the reason, in
  // the order of the arguments, as their messages are said.
  std::vector<LeftOutInput> left_out;
  // Every file the run writes: the inputs' pages in their order, then the
  // indexes.
  std::vector<PlannedOutput> outputs;
  // The folder every input file lies in, where they all lie in one.
  std::optional<std::string> common_folder;
  // The inputs' output folders, each once, in the order of their first input.
  std::vector<PlannedFolder> output_folders;
  // Which markers the templates hold, so that only their values are made.
  MarkerUse markers;
  // How many input files the run was given, folders counted as the files
  // they hold, used or not.
  std::size_t input_files = 0;
  // Inputs and problems at this order or later (PlannedInput::order) are
  // a site's other members, which the run converts along with the named
  // ones: their problems are notices, which leave the exit status alone.
  std::size_t companions_from = 0;
};

}  // namespace henkan
