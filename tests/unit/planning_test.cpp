// The plan as data: what a run will write, where, from what, and what it
// leaves out and why, asked of the plan in this process before anything
// is created.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/driver.h"
#include "run/plan/made_from.h"
#include "run/plan/output_kinds.h"
#include "run/plan/output_record.h"
#include "run/plan/planning.h"
#include "text/cp932.h"
#include "support/recording_terminal.h"
#include "support/run_folder.h"

namespace henkan {
namespace {

using platform::Language;

// Asks make_plan what a run would do, and compares the answer with tables of expected text. The
// Planning tests write settings, templates and notes into a test folder, plan from them, and check
// both the plan and what a recording terminal received; the settings must be in place before
// make_plan reads them. One of them performs a real run first, so that the next plan has a record
// to judge by. The remaining tests call row_of, last_folder_name and relative_folder directly,
// with no folder on disk.
class Planning : public test::RunFolder {
 protected:
  // A path of the plan from the test folder, with '/'.
  std::string relative(std::string path) const {
    std::string root = program_path("");
    // The prefix is compared before the separators are changed: once root and path differ in their
    // separators, a root with backslashes would no longer match and full paths would reach the
    // expected lines. A path outside the test folder is kept in full.
    if (path.starts_with(root)) {
      path.erase(0, root.size());
    }
    std::replace(path.begin(), path.end(), '\x5C', '/');
    return path;
  }

  // The plan, a line for each folder, page and index.
  std::vector<std::string> described(const RunPlan& plan) const {
    // Lines come in three groups: the folders, the inputs left out, then the outputs in the order
    // of plan.outputs. The rows compare the whole list, so a change of order in the plan fails
    // them as much as a change of content.
    std::vector<std::string> lines;
    // Previous and next are positions in plan.inputs, or nothing at either end of a folder's
    // pages. The end shows as "-", so the first of two pages reads "- < > b.html".
    auto name_of = [&](std::optional<std::size_t> input) {
      return input ? plan.inputs[*input].output_name : std::string("-");
    };
    for (const PlannedFolder& folder : plan.output_folders) {
      std::string line = "folder " + relative(folder.path) + " (" + folder.name + "):";
      // folder.pages holds positions in plan.inputs, in the order of the folder's index, which
      // need not be the order the inputs were given in.
      for (std::size_t page : folder.pages) {
        line += " " + plan.inputs[page].output_name;
      }
      for (const std::string& gone : folder.gone) {
        line += "; gone: " + gone;
      }
      line += folder.index ? "; indexed" : "";
      // In a tree: the link up, and those down to the folders below.
      if (folder.parent) {
        line += "; up " + folder.up_link;
      }
      if (!folder.sub_folders.empty()) {
        line += "; below";
        for (const ListedSubFolder& sub_folder : folder.sub_folders) {
          line += " " + sub_folder.link;
          // A sub-folder this run does not plan has no entry in output_folders to count pages
          // from, so the number its parent's record kept is shown, as in "(4 as recorded)" for w.
          if (!sub_folder.planned) {
            line += " (" + std::to_string(sub_folder.recorded_pages) + " as recorded)";
          } else {
            // The link is kept at both ends, in the parent's list and in the sub-folder itself.
            // The check sits here so that each row with a tree also proves the two agree, though
            // only one of them is printed.
            EXPECT_EQ(plan.output_folders[*sub_folder.planned].link_from_parent, sub_folder.link);
          }
        }
      }
      lines.push_back(line);
    }
    for (const LeftOutInput& input : plan.left_out) {
      // Indexed by the number of the reason, so the texts must stand in the order of the
      // enumerators of input.because. A new enumerator needs its text at the same place, or a row
      // would print the wrong reason or read past the end.
      static constexpr const char* reasons[] = {"a name without Shift-JIS", "a folder it cannot list",
                                                "no text files",          "no files match",
                                                "cannot be read",         "the same output as another"};
      // The number is the input's place, counted from 0: with a.txt, missing.txt, empty and a.csv
      // given, a.csv shows (3). An input nobody named, which came along with its site, shows
      // "along" after the number.
      lines.push_back("left out " + relative(input.input) + " (" + std::to_string(input.order) +
                      (input.named ? "" : ", along") + "): " + reasons[static_cast<std::size_t>(input.because)]);
    }
    for (const PlannedOutput& output : plan.outputs) {
      // An index or a record belongs to a folder and has no input behind it, so these two leave
      // the loop before output.input is used as a position.
      if (output.kind == OutputKind::index || output.kind == OutputKind::record) {
        lines.push_back((output.kind == OutputKind::index ? "index " : "record ") + relative(output.path));
        continue;
      }
      const PlannedInput& input = plan.inputs[output.input];
      // The path of a page is held twice, in the output and in its input. Both must name the same
      // file, and the printed line shows just one of them.
      EXPECT_EQ(output.path, input.output_path);
      lines.push_back("page " + relative(output.path) + " from " + relative(input.path) + ", " +
                      name_of(input.previous) + " < > " + name_of(input.next));
    }
    return lines;
  }
};

// Each row prepares files and settings, makes a plan, and compares its lines and its error text,
// then checks that the output folder holds nothing new. In the expected plans indexes follow the
// pages and records follow the indexes, and a folder without an index has no record either.
TEST_F(Planning, ListsEveryOutputTheRunWillWrite) {
  // The members from order on have defaults, so that most rows can stop after errors. Rows are
  // filled by position: a new member belongs at the end, with a default, or the values of the
  // existing rows shift.
  struct Row {
    const char* name;
    std::vector<std::string> files;  // besides data/a.txt and data/b.txt
    std::string index;               // the index template's name in the settings folder
    // "out\" is taken from each input's own folder, so data/a.txt goes to data/out/ and
    // other/c.txt to other/out/. Empty puts the pages beside their notes, where an index could
    // meet a file of the user's.
    std::string folder_value;
    // The page lines of the plan keep this order, while a folder's list of pages and the links
    // between them follow the order of the index.
    std::vector<std::string> inputs;
    // False where the run is refused: make_plan then returns nothing, plan stays empty, and the
    // reason is in errors.
    bool planned;
    std::vector<std::string> plan;
    std::string errors;  // {path} is the path in full
    // Left empty, no such key is written and the expected plans list a folder's pages by name.
    std::string order = {};  // @目次の順, where set
    // Modification times, as seconds before now, of files of the row.
    std::vector<std::pair<std::string, int>> ages = {};
    // Appended after the order lines, if there are any. The trees need it to switch sub-folders
    // on.
    std::string more_settings = {};  // lines after the others, UTF-8
  };
  // In the first row b.txt is named before a.txt. The folder still lists a.html b.html, so b.html
  // has a.html before it and nothing after, while its page line comes first because its input did.
  // No index template is set there, so neither an index nor a record is planned.
  std::vector<Row> rows = {
      {"two inputs, no index", {}, "", "out\\", {"data/b.txt", "data/a.txt"}, true,
       {"folder data/out/ (data): a.html b.html", "page data/out/b.html from data/b.txt, a.html < > -",
        "page data/out/a.html from data/a.txt, - < > b.html"},
       ""},
      {"an index after the pages, named as its template", {"prog/設定/list.htm"}, "list.htm",
       "out\\", {"data/a.txt", "data/b.txt"}, true,
       {"folder data/out/ (data): a.html b.html; indexed", "page data/out/a.html from data/a.txt, - < > b.html",
        "page data/out/b.html from data/b.txt, a.html < > -", "index data/out/list.htm", "record data/out/.henkan-outputs"},
       ""},
      {"two spellings of one folder: one output folder, one index", {"prog/設定/list.htm"},
       "list.htm", "out\\", {"data/a.txt", "data/../data/b.txt"}, true,
       {"folder data/out/ (data): a.html b.html; indexed", "page data/out/a.html from data/a.txt, - < > b.html",
        "page data/../data/out/b.html from data/../data/b.txt, a.html < > -", "index data/out/list.htm", "record data/out/.henkan-outputs"},
       ""},
      {"inputs from two folders: two indexes", {"prog/設定/list.htm", "other/c.txt"}, "list.htm",
       "out\\", {"other/c.txt", "data/a.txt"}, true,
       {"folder other/out/ (other): c.html; indexed", "folder data/out/ (data): a.html; indexed",
        "page other/out/c.html from other/c.txt, - < > -", "page data/out/a.html from data/a.txt, - < > -",
        "index other/out/list.htm", "index data/out/list.htm", "record other/out/.henkan-outputs",
        "record data/out/.henkan-outputs"},
       ""},
      {"the page of an input named like the index wins", {"prog/設定/list.html", "data/list.txt"},
       "list.html", "out\\", {"data/a.txt", "data/list.txt"}, true,
       {"folder data/out/ (data): a.html list.html", "page data/out/a.html from data/a.txt, - < > list.html",
        "page data/out/list.html from data/list.txt, a.html < > -"},
       "henkan: the index {data/out/list.html} was not written: the page of {data/list.txt} has that name\n"},
      {"an index that would replace an input refuses the run", {"prog/設定/a.txt"}, "a.txt", "",
       {"data/a.txt", "data/b.txt"}, false, {},
       "henkan: the output file {data/a.txt} would be the same file as {data/a.txt}, so nothing was converted; "
       "check @出力フォルダ and @拡張子 in the settings file\n"},
      {"outputs beside their inputs: an index in each folder", {"prog/設定/list.htm", "other/c.txt"},
       "list.htm", "", {"other/c.txt", "data/a.txt"}, true,
       {"folder other/ (other): c.html; indexed", "folder data/ (data): a.html; indexed",
        "page other/c.html from other/c.txt, - < > -", "page data/a.html from data/a.txt, - < > -",
        "index other/list.htm", "index data/list.htm", "record other/.henkan-outputs", "record data/.henkan-outputs"},
       ""},
      // In the inputs' own folder, a file at the index's name is the user's
      // unless the folder's record names it.
      {"a hand-made index in the inputs' own folder is kept", {"prog/設定/list.htm", "data/list.htm"}, "list.htm",
       "", {"data/a.txt", "data/b.txt"}, true,
       {"folder data/ (data): a.html b.html", "page data/a.html from data/a.txt, - < > b.html",
        "page data/b.html from data/b.txt, a.html < > -"},
       "henkan: the index {data/list.htm} was not written: a file of that name is there that this program did not "
       "write (if it is an index an earlier version wrote, delete it once)\n"},
      {"an index the folder's record names is replaced", {"prog/設定/list.htm", "data/list.htm", "data/.henkan-outputs"},
       "list.htm", "", {"data/a.txt", "data/b.txt"}, true,
       {"folder data/ (data): a.html b.html; indexed", "page data/a.html from data/a.txt, - < > b.html",
        "page data/b.html from data/b.txt, a.html < > -", "index data/list.htm", "record data/.henkan-outputs"},
       ""},
      {"an index template named with '/': the index takes its last name", {"prog/設定/sub/list.htm"},
       "sub/list.htm", "out\\", {"data/a.txt"}, true,
       {"folder data/out/ (data): a.html; indexed", "page data/out/a.html from data/a.txt, - < > -",
        "index data/out/list.htm", "record data/out/.henkan-outputs"},
       ""},
      // An output folder holding an index this program wrote is a site:
      // the folder's other text files come along, after the named ones.
      {"one note of a site named: the others along", {"prog/設定/list.htm", "data/out/list.htm",
       "data/out/.henkan-outputs", "data/c.txt"}, "list.htm", "out\\", {"data/b.txt"}, true,
       {"folder data/out/ (data): a.html b.html c.html; indexed", "page data/out/b.html from data/b.txt, a.html < > c.html",
        "page data/out/a.html from data/a.txt, - < > b.html", "page data/out/c.html from data/c.txt, b.html < > -",
        "index data/out/list.htm", "record data/out/.henkan-outputs"},
       ""},
      // A member whose page a named note takes is left out, its words a
      // notice.
      {"one note of a site named: a member with its page left out", {"prog/設定/list.htm", "data/out/list.htm",
       "data/out/.henkan-outputs", "data/a.csv"}, "list.htm", "out\\", {"data/a.csv"}, true,
       {"folder data/out/ (data): a.html b.html; indexed", "left out data/a.txt (1, along): the same output as another",
        "page data/out/a.html from data/a.csv, - < > b.html", "page data/out/b.html from data/b.txt, a.html < > -",
        "index data/out/list.htm", "record data/out/.henkan-outputs"},
       "henkan: (updated along) skipped {data/a.txt}: its output file name ({data/out/a.html}) would be that of "
       "{data/a.csv}; rename one of them\n"},
      // A note of another extension the record names is one while it is
      // there; another file of that extension is not.
      {"one note of a site named: a recorded note of another extension along", {"prog/設定/list.htm",
       "data/out/list.htm", "data/out/.henkan-outputs", "data/e.csv", "data/f.csv"}, "list.htm", "out\\",
       {"data/b.txt"}, true,
       {"folder data/out/ (data): a.html b.html e.html; indexed", "page data/out/b.html from data/b.txt, a.html < > e.html",
        "page data/out/a.html from data/a.txt, - < > b.html", "page data/out/e.html from data/e.csv, b.html < > -",
        "index data/out/list.htm", "record data/out/.henkan-outputs"},
       ""},
      // Its page stays and is named; a page whose note is there is no such
      // page, nor one that was removed.
      {"a page the record names whose note is gone", {"prog/設定/list.htm", "data/out/list.htm",
       "data/out/.henkan-outputs", "data/out/gone.html"}, "list.htm", "out\\", {"data/a.txt"}, true,
       {"folder data/out/ (data): a.html b.html; gone: gone.html; indexed",
        "page data/out/a.html from data/a.txt, - < > b.html", "page data/out/b.html from data/b.txt, a.html < > -",
        "index data/out/list.htm", "record data/out/.henkan-outputs"},
       ""},
      {"an index the record does not name is no site", {"prog/設定/list.htm", "data/out/list.htm"}, "list.htm",
       "out\\", {"data/b.txt"}, true,
       {"folder data/out/ (data): b.html; indexed", "page data/out/b.html from data/b.txt, - < > -",
        "index data/out/list.htm", "record data/out/.henkan-outputs"},
       ""},
      // Newest first, ties by name; 前/次 follow the order.
      {"newest first", {"prog/設定/list.htm", "data/c.txt"}, "list.htm", "out\\",
       {"data/a.txt", "data/b.txt", "data/c.txt"}, true,
       {"folder data/out/ (data): b.html a.html c.html; indexed",
        "page data/out/a.html from data/a.txt, b.html < > c.html", "page data/out/b.html from data/b.txt, - < > a.html",
        "page data/out/c.html from data/c.txt, a.html < > -", "index data/out/list.htm",
        "record data/out/.henkan-outputs"},
       "", "新しい順", {{"data/a.txt", 100}, {"data/b.txt", 10}, {"data/c.txt", 100}}},
      {"by name, whatever the times", {"prog/設定/list.htm"}, "list.htm", "out\\", {"data/b.txt", "data/a.txt"}, true,
       {"folder data/out/ (data): a.html b.html; indexed", "page data/out/b.html from data/b.txt, a.html < > -",
        "page data/out/a.html from data/a.txt, - < > b.html", "index data/out/list.htm",
        "record data/out/.henkan-outputs"},
       "", "名前順", {{"data/a.txt", 100}, {"data/b.txt", 10}}},
      {"an order it does not know refuses the run", {"prog/設定/list.htm"}, "list.htm", "out\\", {"data/a.txt"},
       false, {},
       "henkan: the settings file {prog/設定/}基本設定.ini sets @目次の順 to 日付順: it takes 名前順 or 新しい順\n",
       "日付順"},
      // A key put out of use by a ';' says nothing.
      {"a line nearly an optional key that is not set warns", {"prog/設定/list.htm"}, "list.htm", "out\\",
       {"data/a.txt"}, true,
       {"folder data/out/ (data): a.html; indexed", "page data/out/a.html from data/a.txt, - < > -",
        "index data/out/list.htm", "record data/out/.henkan-outputs"},
       "henkan: the settings file {prog/設定/}基本設定.ini, line 15: \"@目次順\" is nearly the key \"@目次の順\", which "
       "is not set; write the key exactly as shown to use it\n",
       "", {}, ";@目次の順\r\n新しい順\r\n@目次順\r\n新しい順\r\n"},
      {"without an index template no site", {"data/out/list.htm", "data/out/.henkan-outputs"}, "", "out\\",
       {"data/b.txt"}, true, {"folder data/out/ (data): b.html", "page data/out/b.html from data/b.txt, - < > -"}, ""},
      // A tree: each folder links up to the index above and down to those
      // below, through the output folder value's levels; a folder with
      // pages only below it has an index of its own, after the others.
      {"a tree, with two levels of output folder", {"prog/設定/tree.htm", "tree/x/c.txt", "tree/y/z/d.txt"},
       "tree.htm", "out\\html\\", {"tree"}, true,
       {"folder tree/x/out/html/ (x): c.html; indexed; up ../../../out/html/tree.htm",
        "folder tree/y/z/out/html/ (z): d.html; indexed; up ../../../out/html/tree.htm",
        "folder tree/out/html/ (tree):; indexed; below ../../x/out/html/tree.htm ../../y/out/html/tree.htm",
        "folder tree/y/out/html/ (y):; indexed; up ../../../out/html/tree.htm; below ../../z/out/html/tree.htm",
        "page tree/x/out/html/c.html from tree/x/c.txt, - < > -",
        "page tree/y/z/out/html/d.html from tree/y/z/d.txt, - < > -", "index tree/x/out/html/tree.htm",
        "index tree/y/z/out/html/tree.htm", "index tree/out/html/tree.htm", "index tree/y/out/html/tree.htm",
        "record tree/x/out/html/.henkan-outputs", "record tree/y/z/out/html/.henkan-outputs",
        "record tree/out/html/.henkan-outputs", "record tree/y/out/html/.henkan-outputs"},
       "", "", {}, "@サブフォルダ\r\n含める\r\n"},
      {"a tree with its pages beside the notes", {"prog/設定/tree.htm", "tree/x/c.txt", "tree/d.txt"}, "tree.htm", "",
       {"tree"}, true,
       {"folder tree/ (tree): d.html; indexed; below x/tree.htm", "folder tree/x/ (x): c.html; indexed; up ../tree.htm",
        "page tree/d.html from tree/d.txt, - < > -", "page tree/x/c.html from tree/x/c.txt, - < > -",
        "index tree/tree.htm", "index tree/x/tree.htm", "record tree/.henkan-outputs", "record tree/x/.henkan-outputs"},
       "", "", {}, "@サブフォルダ\r\n含める\r\n"},
      // The folder above lists the note's folder: it comes along, and it
      // keeps listing the sub-folder it lists that the run did not enter
      // (w, whose index is there), with the pages its record counted.
      {"a note dropped alone below a folder whose index lists its folder",
       {"prog/設定/tree.htm", "tree/x/c.txt", "tree/out/tree.htm", "tree/out/.henkan-outputs", "tree/w/out/tree.htm"},
       "tree.htm", "out\\", {"tree/x/c.txt"}, true,
       {"folder tree/x/out/ (x): c.html; indexed; up ../../out/tree.htm",
        "folder tree/out/ (tree):; indexed; below ../w/out/tree.htm (4 as recorded) ../x/out/tree.htm",
        "page tree/x/out/c.html from tree/x/c.txt, - < > -", "index tree/x/out/tree.htm", "index tree/out/tree.htm",
        "record tree/x/out/.henkan-outputs", "record tree/out/.henkan-outputs"},
       "", "", {}, "@サブフォルダ\r\n含める\r\n"},
      // An output folder value that climbs out of the folder mirrors no
      // tree: the folders are linked to nothing.
      {"a tree whose output folders climb out of it", {"prog/設定/list.htm", "tree/x/c.txt", "tree/y/z/d.txt"},
       "list.htm", "..\\site\\", {"tree"}, true,
       {"folder tree/x/../site/ (x): c.html; indexed", "folder tree/y/z/../site/ (z): d.html; indexed",
        "page tree/x/../site/c.html from tree/x/c.txt, - < > -",
        "page tree/y/z/../site/d.html from tree/y/z/d.txt, - < > -", "index tree/x/../site/list.htm",
        "index tree/y/z/../site/list.htm", "record tree/x/../site/.henkan-outputs",
        "record tree/y/z/../site/.henkan-outputs"},
       "", "", {}, "@サブフォルダ\r\n含める\r\n"},
  };
  // Inputs left out as the plan is made, each with its reason, in the
  // order the arguments give them.
  rows.push_back({"inputs left out, each with its reason", {"data/a.csv", "empty/x.pdf"}, "", "out\\",
                  {"data/a.txt", "data/missing.txt", "empty", "data/a.csv"}, true,
                  {"folder data/out/ (data): a.html", "left out data/missing.txt (1): cannot be read",
                   "left out empty (2): no text files", "left out data/a.csv (3): the same output as another",
                   "page data/out/a.html from data/a.txt, - < > -"},
                  "henkan: cannot read the input {data/missing.txt}: no such file or folder\n"
                  "henkan: the folder {empty} holds no .txt files\n"
                  "henkan: skipped {data/a.csv}: its output file name ({data/out/a.html}) would be that of "
                  "{data/a.txt}; rename one of them\n"});
  // Both rows give the output folder as a full path, where the other rows give one relative to
  // each input's folder. They are added under Windows conventions alone.
  if (platform::windows_conventions()) {
    // With an output folder of its own (a drive), the tree is mirrored
    // there, the top's pages in it, each folder's in the sub-folder of
    // its path from the top; two trees would share its sub-folders.
    const std::string site = program_path("site") + "\x5C";
    // tree/y/z/d.txt lies at y/z below the top, so its page is site/y/z/d.html. The folder y has
    // no note of its own, yet gets site/y/tree.htm, since the index at the top must reach z
    // through it. Each link up is therefore a single "../", without the levels that "out\html\"
    // adds in the earlier row.
    rows.push_back({"a tree mirrored into a folder of its own", {"prog/設定/tree.htm", "tree/x/c.txt", "tree/y/z/d.txt"},
                    "tree.htm", site, {"tree"}, true,
                    {"folder site/x/ (x): c.html; indexed; up ../tree.htm",
                     "folder site/y/z/ (z): d.html; indexed; up ../tree.htm",
                     "folder site/ (tree):; indexed; below x/tree.htm y/tree.htm",
                     "folder site/y/ (y):; indexed; up ../tree.htm; below z/tree.htm",
                     "page site/x/c.html from tree/x/c.txt, - < > -", "page site/y/z/d.html from tree/y/z/d.txt, - < > -",
                     "index site/x/tree.htm", "index site/y/z/tree.htm", "index site/tree.htm", "index site/y/tree.htm",
                     "record site/x/.henkan-outputs", "record site/y/z/.henkan-outputs", "record site/.henkan-outputs",
                     "record site/y/.henkan-outputs"},
                    "", "", {}, "@サブフォルダ\r\n含める\r\n"});
    // The notes themselves would not collide, as x and y give site/x/ and site/y/. The tops would:
    // tree and other would both put their index at site/tree.htm, so the run is refused before
    // anything is planned.
    rows.push_back({"two trees in one folder of its own: refused", {"prog/設定/tree.htm", "tree/x/c.txt", "other/y/d.txt"},
                    "tree.htm", site, {"tree", "other"}, false, {},
                    "henkan: the output folder {site/} holds one tree of folders, and this run has two, {tree/} and "
                    "{other/}, so nothing was converted; convert each with an @出力フォルダ of its own, or drop the "
                    "folder that holds both\n",
                    "", {}, "@サブフォルダ\r\n含める\r\n"});
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The loop at the end of a row removes files and not the folders they were in. other is
    // emptied here as a whole; the folders below tree stay behind empty, and the later rows show
    // that a folder without notes adds no line to the plan.
    std::filesystem::remove_all(native_path("other"));
    std::filesystem::create_directories(native_path("other"));
    for (const std::string& file : row.files) {
      // Done for each file, so a row can name one at any depth. It does nothing where the folder
      // is already there.
      std::filesystem::create_directories(native_path(file).parent_path());
      // tree.htm lists sub-folders too.
      put(file, file.ends_with("tree.htm") ? cp932::sjis_shown("{{各フォルダー}}\r\n{{/各フォルダー}}\r\n{{各ページ}}\r\n{{/各ページ}}\r\n")
                : file.starts_with("prog")                ? "<ul>\r\n{{\x8A\x65\x83\x79\x81\x5B\x83\x57}}\r\n"
                                                          "{{/\x8A\x65\x83\x79\x81\x5B\x83\x57}}\r\n</ul>\r\n"
                : file == "tree/out/.henkan-outputs"
                    ? output_record_text({{"tree.htm"}, {}, {}, {{"x", 1}, {"w", 4}}})
                : file.ends_with(output_record_name) ? output_record_text({{"other.html", "list.htm"}, {{"gone.html", "gone.txt"}, {"b.html", "b.txt"}, {"e.html", "e.csv"}}})
                                                     : "text\r\n");
    }
    // Written anew for each row, before anything is appended, so that no key of one row is still
    // set in the next.
    write_settings("html", row.folder_value, row.index);
    if (!row.order.empty() || !row.more_settings.empty()) {
      std::string more = row.order.empty() ? "" : "@目次の順\r\n" + row.order + "\r\n";
      // Binary, because the text carries its own "\r\n": in text mode Windows would turn each "\n"
      // into "\r\n" once more. The text is UTF-8 in this source and is converted before it is
      // written.
      std::ofstream(native_path("prog/設定/基本設定.ini"), std::ios::app | std::ios::binary)
          << cp932::sjis_shown(more + row.more_settings);
    }
    // Read once for all files of the row, so that equal ages become exactly equal times. With
    // a.txt and c.txt at 100 seconds and b.txt at 10, b is newest and the tie between a and c
    // falls to the name: b, a, c. A clock read for each file would break the tie by itself.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& [file, seconds] : row.ages) {
      std::filesystem::last_write_time(native_path(file), now - std::chrono::seconds(seconds));
    }
    std::vector<platform::Argument> arguments;
    for (const std::string& input : row.inputs) {
      arguments.push_back(test::argument_of(program_path(input)));
    }
    test::RecordingTerminal terminal;
    Reporter reporter(terminal, Language::english);
    ProgramPlace program{program_path("prog/"), program_path("prog/") + std::string(settings_file_name), false};

    std::optional<RunPlan> plan = make_plan(arguments, program, reporter);
    // Comes after make_plan and before terminal.errors is compared, so that problems with inputs
    // which the reporter has held until now are part of the compared text.
    reporter.release_input_problems();

    // A mismatch ends the whole test and not just the row, with the errors shown, since they say
    // why a plan was refused.
    ASSERT_EQ(plan.has_value(), row.planned) << terminal.errors;
    // A refused run has no lines to compare, but the checks of the error text and of the output
    // folder below apply to it as well.
    if (plan) {
      EXPECT_EQ(described(*plan), row.plan);
    }
    std::string errors = row.errors;
    // Replaces each {path} by the full path as the program displays it. In "henkan: the index
    // {data/out/list.html}" open is 18 and close 37: the 18 characters between them are the path,
    // and 20 with the braces are replaced. The search then goes on behind the inserted path, so a
    // brace within the test folder's own name is not taken for another mark.
    for (std::size_t open = 0; (open = errors.find('{', open)) != std::string::npos;) {
      std::size_t close = errors.find('}', open);
      std::string path = platform::display_name(program_path(errors.substr(open + 1, close - open - 1)));
      errors.replace(open, close - open + 1, path);
      open += path.size();
    }
    EXPECT_EQ(terminal.errors, errors);
    // Has to come before the check for an empty output folder: with the row's own files gone,
    // whatever is still in data/out was put there by the plan. data/a.txt and data/b.txt are not
    // in the list and stay for the next row.
    for (const std::string& file : row.files) {
      std::filesystem::remove(native_path(file));
    }
    // Left by the row whose template is sub/list.htm. remove does nothing where the folder is
    // missing, so it can run after every row.
    std::filesystem::remove(native_path("prog/設定/sub"));
    if (std::filesystem::exists(native_path("data/out"))) {
      EXPECT_TRUE(std::filesystem::is_empty(native_path("data/out"))) << "the plan wrote into the output folder";
      std::filesystem::remove(native_path("data/out"));  // the row's own files made it
    }
    EXPECT_FALSE(std::filesystem::exists(native_path("data/out"))) << "the plan created a folder";
  }
}

// A site made by a run, then changed, then planned again: which outputs
// the plan takes as up to date (made from what they would be made from
// now, by the folder's record) and passes over, and which it makes again.
TEST_F(Planning, TakesAnOutputAsUpToDateOnlyWhereItsRecordShowsIt) {
  namespace fs = std::filesystem;
  using Clock = fs::file_time_type::clock;
  // Ages count back from the present, so a larger number is an older file.
  auto set_age = [&](const std::string& file, std::chrono::seconds age) {
    fs::last_write_time(native_path(file), Clock::now() - age);
  };
  // Rewritten at the same size, its modification time set back to what it
  // was (as `touch -r` does, or a copy that keeps times).
  auto same_size_same_time = [&](const std::string& file, const std::string& bytes) {
    // The time must be read before put, which changes it. That the size stays the same is up to
    // the caller, who has to pass as many bytes as the file holds: "bz" replaces "bx".
    const fs::file_time_type time = fs::last_write_time(native_path(file));
    put(file, bytes);
    fs::last_write_time(native_path(file), time);
  };
  const std::string record = "data/out/" + std::string(output_record_name);
  // Each row changes one thing after a first run over the notes a, b and c. The index is up to
  // date only where nothing changed, as in every other row at least one page has to be made again.
  // Editing b leaves a and c alone, because their links to b.html stay the same.
  const struct {
    const char* name;
    std::function<void()> change;
    // Names joined by a space, the pages in the folder's order and the index last; empty when
    // everything is made again.
    std::string up_to_date;  // the outputs taken as up to date
    bool renewed = false;    // the record is written again whatever its text
    bool sources_old = true;  // every source older than the first run by an hour
    // Applied to the finished plan, after which the outputs are judged a second time. Empty for
    // the rows where a change on disk is enough.
    std::function<void(RunPlan&)> later = {};  // what this program's next build would plan differently
  } rows[] = {
      {"nothing changed", [] {}, "a.html b.html c.html list.htm"},
      {"a note edited", [&] { put("data/b.txt", "bx2"); set_age("data/b.txt", std::chrono::seconds(600)); },
       "a.html c.html"},
      {"a note rewritten at the same size and time", [&] { same_size_same_time("data/b.txt", "bz"); }, "a.html c.html"},
      {"a template rewritten at the same size and time",
       [&] { same_size_same_time("prog/設定/head.txt", "<HEAD>"); }, ""},
      {"the settings replaced by an older copy of them", [&] {
         // The copy has the very text of the settings in use, so this row shows that the same text
         // does not make the outputs up to date when the file itself was exchanged.
         fs::copy_file(native_path("prog/設定/基本設定.ini"), native_path("prog/settings.old"));
         // Two hours, against the one hour of the file it replaces: the time goes backwards, so a
         // test for newer sources alone would miss the exchange. It is set before the rename,
         // which carries the time along.
         set_age("prog/settings.old", std::chrono::seconds(7200));
         fs::rename(native_path("prog/settings.old"), native_path("prog/設定/基本設定.ini"));
       }, ""},
      {"a page changed by hand", [&] { put("data/out/a.html", "mine"); }, "b.html c.html"},
      {"a note added: its neighbour links to it", [&] {
         // d comes after c by name. c.html had nothing after it and now links on to d.html, so it
         // must be made again although c.txt is untouched, while a.html and b.html keep their
         // neighbours.
         put("data/d.txt", "dx");
         // Ten minutes back keeps the new note well clear of the time of the record. Left at the
         // present, it could fall under the case of sources too near that time, which another row
         // tests.
         set_age("data/d.txt", std::chrono::seconds(600));
       }, "a.html b.html"},
      {"the record deleted", [&] { fs::remove(native_path(record)); }, ""},
      {"the record cut short", [&] { fs::resize_file(native_path(record), fs::file_size(native_path(record)) / 3); },
       ""},
      {"sources too near the record's time to be told apart", [] {}, "", true, false},
      {"another version of the program", [] {}, "", false, true,
       [](RunPlan& plan) { plan.program_version += "+1"; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Takes the output folder, its record and an added d.txt away together, so each row begins
    // with a first run that finds nothing to reuse.
    fs::remove_all(native_path("data"));
    fs::create_directories(native_path("data"));
    write_settings("html", "out\\", "list.htm");
    put("prog/設定/list.htm", "<ul>\r\n{{\x8A\x65\x83\x79\x81\x5B\x83\x57}}\r\n{{\x83\x79\x81\x5B\x83\x57}}\r\n"
                             "{{/\x8A\x65\x83\x79\x81\x5B\x83\x57}}\r\n</ul>\r\n");
    for (const char* note : {"a", "b", "c"}) {
      // Two bytes each, a length the row that rewrites b.txt at the same size relies on.
      put("data/" + std::string(note) + ".txt", std::string(note) + "x");
    }
    if (row.sources_old) {
      // Must name each source the outputs are made from, the settings and templates as well as the
      // notes. One left at the present would be too near the record's time, and the rows that
      // expect outputs up to date would fail.
      for (const char* file : {"prog/設定/基本設定.ini", "prog/設定/head.txt", "prog/設定/foot.txt", "prog/設定/rules.txt",
                               "prog/設定/list.htm", "data/a.txt", "data/b.txt", "data/c.txt"}) {
        set_age(file, std::chrono::hours(1));
      }
    }
    // The program's own path comes first, as on a command line. run_program takes the list as it
    // is; make_plan gets it without that first entry.
    const std::vector<platform::Argument> first = {test::argument_of(program_path("prog/henkan")),
                                                   test::argument_of(program_path("data"))};
    test::RecordingTerminal first_terminal;
    // A real run, which writes the pages, the index and the record that the plan below is judged
    // against. If it fails, nothing after it would mean anything, so the test ends here.
    ASSERT_EQ(run_program(first, first_terminal, Language::english), 0) << first_terminal.errors;
    row.change();

    test::RecordingTerminal terminal;
    Reporter reporter(terminal, Language::english);
    ProgramPlace program{program_path("prog/"), program_path("prog/") + std::string(settings_file_name), false};
    std::optional<RunPlan> plan = make_plan({first.begin() + 1, first.end()}, program, reporter);
    ASSERT_TRUE(plan.has_value()) << terminal.errors;
    // make_plan has already judged the outputs with the version unchanged, so they are judged
    // again after the change. The second pass must also take back what the first one marked:
    // nothing on disk changed in this row, and still no output may count as up to date.
    if (row.later) {
      row.later(*plan);
      note_outputs_up_to_date(*plan);
    }

    std::string up_to_date;
    for (const PlannedFolder& folder : plan->output_folders) {
      for (std::size_t page : folder.pages) {
        if (plan->inputs[page].up_to_date) {
          up_to_date += (up_to_date.empty() ? "" : " ") + plan->inputs[page].output_name;
        }
      }
      if (folder.index_up_to_date) {
        up_to_date += (up_to_date.empty() ? "" : " ") + plan->index_name;
      }
      // Separate from the outputs: with sources too near the record's time, the record has to be
      // written again even if its text comes out the same, as its later time is what lets the next
      // run trust them.
      EXPECT_EQ(folder.record_renewed, row.renewed);
    }
    EXPECT_EQ(up_to_date, row.up_to_date);
    // Passing over an output, or finding the record missing or cut short, is no problem to report:
    // the plan stays silent in all these rows.
    EXPECT_EQ(terminal.errors, "");
  }
}

// @リンク: the template split at its markers, its own text in the run's
// encoding; empty, no links.
TEST_F(Planning, SplitsTheLinkTemplateAtItsMarkersInTheRunsEncoding) {
  using Kind = LinkPiece::Kind;
  const std::string title_utf8 = "\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xAF";  // リンク
  // In the second row {{リンク}} and {{リンク先}} begin alike and must be told apart, and the last リンク
  // has no braces and stays text. Markers at the start or next to each other leave no empty text
  // between them, so five pieces come out: address, "=", target, address and the text at the end.
  const struct {
    const char* name;
    std::string settings;  // lines after the others, UTF-8
    // Nothing where the plan is to have no link template. A key with an empty value and a key that
    // is absent both give this.
    std::optional<std::vector<LinkPiece>> pieces;
  } rows[] = {
      {"Shift-JIS pages", "@リンク\r\n<a title=\"リンク\" href=\"{{リンク先}}\">{{リンク}}</a>\r\n",
       std::vector<LinkPiece>{{Kind::text, "<a title=\"\x83\x8A\x83\x93\x83\x4E\" href=\""},
                              {Kind::target, ""}, {Kind::text, "\">"}, {Kind::address, ""}, {Kind::text, "</a>"}}},
      {"UTF-8 pages", "@文字コード\r\nUTF-8\r\n@リンク\r\n{{リンク}}={{リンク先}}{{リンク}} " + std::string("リンク") + "\r\n",
       std::vector<LinkPiece>{{Kind::address, ""}, {Kind::text, "="}, {Kind::target, ""}, {Kind::address, ""},
                              {Kind::text, " " + title_utf8}}},
      {"empty", "@リンク\r\n\r\n", std::nullopt},
      {"absent", "", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write_settings("html", "out\\", "");
    // Appended once write_settings has made the file, and in binary so that the line ends stay as
    // the row gives them.
    std::ofstream(native_path("prog/設定/基本設定.ini"), std::ios::app | std::ios::binary)
        << cp932::sjis_shown(row.settings);
    test::RecordingTerminal terminal;
    Reporter reporter(terminal, Language::english);
    ProgramPlace program{program_path("prog/"), program_path("prog/") + std::string(settings_file_name), false};

    const std::vector<platform::Argument> arguments = {test::argument_of(program_path("data/a.txt"))};
    std::optional<RunPlan> plan = make_plan(arguments, program, reporter);

    ASSERT_TRUE(plan.has_value()) << terminal.errors;
    // Settled before the pieces are read, since the next lines look into plan->link on the
    // strength of row.pieces alone.
    ASSERT_EQ(plan->link.has_value(), row.pieces.has_value());
    if (row.pieces) {
      EXPECT_EQ(plan->link->pieces, *row.pieces);
    }
  }
}

// Placing, checking and settling look each output's kind up in its row:
// every kind has one, and a kind kept by its folder has a place there.
TEST(OutputKinds, EachHasItsRow) {
  // The kinds are listed by hand, so a new one is covered only after it is added here.
  for (OutputKind kind : {OutputKind::page, OutputKind::index, OutputKind::record}) {
    const OutputKindRow& row = row_of(kind);
    // Catches a table whose rows are not where the lookup expects them, which would give one kind
    // the rules of another.
    EXPECT_EQ(row.kind, kind) << row.name;
    // Exactly one of the two holds: the output belongs to an input, or a folder keeps it and the
    // row says where. A row with neither would leave the output without a place, and one with both
    // would give it two.
    EXPECT_EQ(row.of_an_input, row.slot == nullptr) << row.name;
    // Skipping the input is an answer to a taken name only for an output that has an input to
    // skip; the kinds kept by a folder need a different one.
    EXPECT_EQ(row.of_an_input, row.when_taken == WhenTaken::skip_the_input) << row.name;
  }
}

TEST(FolderName, IsTheLastNameOfTheFolderResolved) {
  // In the kanji row the bytes are 95 5C and then a separator. A search by bytes would take the 5C
  // for a separator too and cut the character in half, so the name has to be read character by
  // character.
  const struct {
    const char* name;
    std::string folder;
    std::string working;
    std::string last;
  } rows[] = {
      {"a relative folder, from the working folder", "data\\", "\\w\\", "data"},
      {"the working folder itself", "", "\\w\\sub\\", "sub"},
      {"dot and dot-dot taken away", "a\\b\\..\\.\\", "\\w\\", "a"},
      {"dot-dot from the working folder", "..\\", "\\w\\sub\\", "w"},
      {"'/' as a separator", "data/notes/", "\\w\\", "notes"},
      {"a kanji whose second byte is the separator", "\x95\x5C\\", "\\w\\", "\x95\x5C"},
      {"a drive's root", "C:\\", "\\w\\", "C:"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(last_folder_name(row.folder, row.working), row.last) << row.name;
  }
}

TEST(FolderName, IsReachedByARelativePathFromAnother) {
  const bool windows = platform::windows_conventions();
  const struct {
    const char* name;
    std::string from;
    std::string to;
    // An empty text means the same folder, while no value means that no relative path exists, as
    // between two drives on Windows. Elsewhere "C:" is an ordinary name and can be climbed out of.
    std::optional<std::string> relative;
  } rows[] = {
      {"the folder itself", "\\w\\site\\", "\\w\\site\\", ""},
      {"a folder beside", "\\w\\site\\", "\\w\\A\\", "..\\A\\"},
      {"a folder below", "\\w\\", "\\w\\A\\B\\", "A\\B\\"},
      {"from the working folder, dot-dot resolved", "site\\", "A\\..\\B\\", "..\\B\\"},
      {"a kanji whose second byte is the separator", "\\w\\\x95\x5C\\", "\\w\\A\\", "..\\A\\"},
      {"names as the file system compares them", "\\w\\Site\\", "\\W\\site\\x\\",
       windows ? std::optional<std::string>("x\\") : std::optional<std::string>("..\\..\\W\\site\\x\\")},
      {"another drive", "C:\\site\\", "D:\\A\\",
       windows ? std::nullopt : std::optional<std::string>("..\\..\\D:\\A\\")},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(relative_folder(row.from, row.to, "\\w\\"), row.relative) << row.name;
  }
}

}  // namespace
}  // namespace henkan
