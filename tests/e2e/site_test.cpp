// A set of pages that is a site: an index page in each output folder,
// titles read from the texts, links between the pages that always point
// at the right file, and values from names and texts written as text.
// Each test compares whole folders.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

const std::string header =
    "<title>{{見出し}}</title> <a href=\"{{目次}}\">{{フォルダー名}}</a> <a href=\"{{前のページ}}\">prev</a> "
    "<a href=\"{{次のページ}}\">next</a>";
const std::string footer = "{{ファイル名}}\n";
// {{目次}} in the section and {{見出し}} outside it are no markers there.
const std::string index_template =
    "<h1>{{フォルダー名}}: {{ページ数}} ({{文字コード}})</h1>\n"
    "  {{各ページ}}　\n"
    "<a href=\"{{ページ}}\">{{見出し}}</a> {{出力ファイル}} {{目次}}\n"
    "{{/各ページ}}\n"
    "{{見出し}} end\n";

// Text as the HTML rules of the fixture make it.
std::string as_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  }
  return out;
}

std::string as_body(const std::string& text) {
  std::string out;
  for (char c : as_text(text)) {
    out += c == '\n' ? std::string("<br>\n") : std::string(1, c);
  }
  return out;
}

class Site : public Run {
 public:
  void SetUp() override {
    Run::SetUp();
    write("prog/設定/head.txt", dos(header));
    write("prog/設定/foot.txt", dos(footer));
    write("prog/設定/index.html", dos(index_template));
  }

  void write_site_settings(const std::string& encoding = "", const std::string& index = "設定\\index.html",
                           const std::string& output_folder = "out\\", const std::string& more = "") {
    std::string text = "設定ファイル\n";
    const std::vector<std::string> values = {"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt",
                                             output_folder};
    for (std::size_t k = 0; k < values.size(); ++k) {
      text += settings_keys[k] + "\n" + values[k] + "\n";
    }
    if (!encoding.empty()) {
      text += "@文字コード\n" + encoding + "\n";
    }
    if (!index.empty()) {
      text += "@目次パス\n" + index + "\n";
    }
    write_settings_text(text + more);
  }
};

// A page of the set: its input, what it is listed and linked as.
struct SitePage {
  const char* input;   // in data/社内報/
  std::string text;    // UTF-8, saved as Shift-JIS
  std::string title;   // as the page shows it, before the rules
  std::string output;  // its output's name
  std::string link;    // the name other pages link to it by
};

TEST_F(Site, MakesAnIndexAndLinksThePagesInBothEncodings) {
  // In the order of their output names: '&' 26, '1' 31, 'A' 41, 'N' 4E,
  // 'R' 52, then ソ (U+30BD, 83 5C in Shift-JIS).
  const std::vector<SitePage> pages = {
      {"&copy.txt", "\n\n著作権\n", "著作権", "&copy.html", "%26copy.html"},
      {"100%.txt", "100% 達成\n", "100% 達成", "100%.html", "100%25.html"},
      {"a b.txt", "  \n\ta b\n", "a b", "a b.html", "a%20b.html"},
      {"No#1.txt", "", "No#1", "No#1.html", "No%231.html"},
      {"R&D報告.txt", "　第1回 R&D <報告> 　\n本文\n", "第1回 R&D <報告>", "R&D報告.html", "R%26D%E5%A0%B1%E5%91%8A.html"},
      {"ソ能.txt", "ソ能\n", "ソ能", "ソ能.html", "%E3%82%BD%E8%83%BD.html"},
  };
  for (const std::string encoding : {"", "UTF-8"}) {
    SCOPED_TRACE(encoding.empty() ? "Shift-JIS" : encoding);
    TearDown();
    SetUp();
    write_site_settings(encoding);
    for (const SitePage& page : pages) {
      write(std::string("data/社内報/") + page.input, dos(page.text));
    }

    RunResult result = run({"data/社内報"});

    expect_success(result);
    auto saved = [&](const std::string& text) { return encoding.empty() ? dos(text) : crlf(text); };
    Sandbox::Files expected;
    std::string index = "<h1>社内報: 6 (" + std::string(encoding.empty() ? "Shift_JIS" : "UTF-8") + ")</h1>\n";
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const SitePage& page = pages[k];
      std::string previous = k > 0 ? pages[k - 1].link : "index.html";
      std::string next = k + 1 < pages.size() ? pages[k + 1].link : "index.html";
      std::string input(page.input);
      std::string base = input.substr(0, input.find('.'));
      expected[page.output] = saved("<title>" + as_text(page.title) + "</title> <a href=\"index.html\">社内報</a> " +
                                    "<a href=\"" + previous + "\">prev</a> <a href=\"" + next + "\">next</a>\n" +
                                    as_body(page.text) + "\n" + as_text(base) + "\n");
      index += "<a href=\"" + page.link + "\">" + as_text(page.title) + "</a> " + as_text(page.output) + " {{目次}}\n";
    }
    expected["index.html"] = saved(index + "{{見出し}} end\n");
    std::vector<std::pair<std::string, std::string>> recorded;
    for (const SitePage& page : pages) {
      recorded.emplace_back(page.output, page.input);
    }
    expected[".henkan-outputs"] = output_record(recorded);
    EXPECT_EQ(files("data/社内報/out"), expected);
    if (HasFailure()) {
      return;
    }
  }
}

// Each file in an output folder named out under `folder`, at any depth,
// by its path from `folder`: its identity and modification time, which
// tell a file replaced or rewritten from one left alone.
using FileTimes = std::map<std::string, std::pair<ino_t, std::int64_t>>;

FileTimes output_times(const std::filesystem::path& folder) {
  FileTimes found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const bool in_out = entry.path().parent_path().filename() == "out" || folder.filename() == "out";
    if (entry.is_regular_file() && in_out) {
      struct stat info;
      EXPECT_EQ(::stat(entry.path().c_str(), &info), 0);
      found[entry.path().lexically_relative(folder).generic_string()] = {
          info.st_ino, info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
  }
  return found;
}

// The files of `after` that are new or other files than in `before`.
std::set<std::string> rewritten_since(const FileTimes& before, const FileTimes& after) {
  std::set<std::string> rewritten;
  for (const auto& [name, file] : after) {
    if (!before.contains(name) || before.at(name) != file) {
      rewritten.insert(name);
    }
  }
  return rewritten;
}

// A site as the fixture's templates make it: each note's page, linked to
// its neighbours in name order, and the index listing them all.
// `gone`: pages of notes that are gone, still there and recorded.
Sandbox::Files expected_site(const std::string& folder_name, const std::vector<SitePage>& pages,
                             const Sandbox::Files& gone = {}) {
  Sandbox::Files expected;
  std::string index = "<h1>" + folder_name + ": " + std::to_string(pages.size()) + " (Shift_JIS)</h1>\n";
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const SitePage& page = pages[k];
    std::string previous = k > 0 ? pages[k - 1].link : "index.html";
    std::string next = k + 1 < pages.size() ? pages[k + 1].link : "index.html";
    std::string input(page.input);
    expected[page.output] = dos("<title>" + as_text(page.title) + "</title> <a href=\"index.html\">" + folder_name +
                                "</a> <a href=\"" + previous + "\">prev</a> <a href=\"" + next + "\">next</a>\n" +
                                as_body(page.text) + "\n" + as_text(input.substr(0, input.find('.'))) + "\n");
    index += "<a href=\"" + page.link + "\">" + as_text(page.title) + "</a> " + as_text(page.output) + " {{目次}}\n";
  }
  expected["index.html"] = dos(index + "{{見出し}} end\n");
  std::vector<std::pair<std::string, std::string>> recorded;
  for (const SitePage& page : pages) {
    recorded.emplace_back(page.output, page.input);
  }
  for (const auto& [page, bytes] : gone) {
    expected[page] = bytes;
    recorded.emplace_back(page, page.substr(0, page.find('.')) + ".txt");
  }
  expected[".henkan-outputs"] = Run::output_record(recorded);
  return expected;
}

// The second day of a site: a note edited, one added, the same drop again,
// each dropped alone. Every run leaves the whole folder as a drop of the
// whole folder would, and rewrites only the files whose bytes change
// (the record too, which names each output's stamp): the others stay the
// files they were, times and all, so that copy and backup tools see only
// what changed. The notes and settings are dated an hour back, as a day's
// notes are by the time they are dropped: files newer than the record by
// less than the file system's time resolution are made again and compared.
TEST_F(Site, BringsTheWholeFolderUpToDateFromOneNoteAndWritesOnlyWhatChanged) {
  namespace fs = std::filesystem;
  const fs::path root(root_);
  // One time for every day's sources: a source dated again would be
  // another stamp, and its output made again.
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto date_sources_back = [&] {
    for (const fs::path& folder : {root / "prog" / "設定", root / "data" / "社内報"}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        // Dating a file changes its change time: only those written since.
        if (entry.is_regular_file() && fs::last_write_time(entry.path()) != hour_ago) {
          fs::last_write_time(entry.path(), hour_ago);
        }
      }
    }
  };
  write_site_settings();
  std::vector<SitePage> pages = {
      {"a.txt", "会議\n本文\n", "会議", "a.html", "a.html"},
      {"b.txt", "報告\n本文\n", "報告", "b.html", "b.html"},
      {"c.txt", "健康\n本文\n", "健康", "c.html", "c.html"},
  };
  for (const SitePage& page : pages) {
    write("data/社内報/" + std::string(page.input), dos(page.text));
  }
  date_sources_back();
  expect_success(run({"data/社内報"}));
  ASSERT_EQ(files("data/社内報/out"), expected_site("社内報", pages));

  const fs::path out = root / "data" / "社内報" / "out";
  // Each output as a file: its identity and modification time.
  auto outputs = [&] { return output_times(out); };
  Sandbox::Files gone;
  const struct {
    const char* what;
    std::function<void()> change;
    std::string dropped;
    std::set<std::string> rewritten;
  } days[] = {
      {"a note's body edited", [&] { pages[1].text = "報告\n本文を直した\n";
                                     write("data/社内報/b.txt", dos(pages[1].text)); },
       "b.txt", {".henkan-outputs", "b.html"}},
      // Its neighbours' links and the index change; a.html's do not.
      {"a note added", [&] { pages.push_back({"d.txt", "予定\n", "予定", "d.html", "d.html"});
                             write("data/社内報/d.txt", dos(pages.back().text)); },
       "d.txt", {".henkan-outputs", "c.html", "d.html", "index.html"}},
      {"the same drop again", [] {}, "d.txt", {}},
      {"a title edited", [&] { pages[0].text = "定例会議\n本文\n"; pages[0].title = "定例会議";
                               write("data/社内報/a.txt", dos(pages[0].text)); },
       // Pages link their neighbours by name: only the index shows titles.
       "a.txt", {".henkan-outputs", "a.html", "index.html"}},
      // Its page stays, known by the record, and no longer listed or linked.
      {"a note removed", [&] { gone["c.html"] = read("data/社内報/out/c.html");
                               fs::remove(root / "data" / "社内報" / "c.txt");
                               pages.erase(pages.begin() + 2); },
       "a.txt", {".henkan-outputs", "b.html", "d.html", "index.html"}},
      {"the same drop after it", [] {}, "a.txt", {}},
      // A member while it is there, known by the record: the index keeps
      // listing it when a .txt note is dropped alone.
      {"a note of another extension dropped as a file",
       [&] { pages.push_back({"e.csv", "予算\n", "予算", "e.html", "e.html"});
             write("data/社内報/e.csv", dos(pages.back().text)); },
       "e.csv", {".henkan-outputs", "d.html", "e.html", "index.html"}},
      {"a .txt note dropped alone after it", [] {}, "a.txt", {}},
  };
  for (const auto& day : days) {
    SCOPED_TRACE(day.what);
    day.change();
    date_sources_back();
    const auto before = outputs();

    expect_success(run({"data/社内報/" + day.dropped}));

    EXPECT_EQ(files("data/社内報/out"), expected_site("社内報", pages, gone));
    EXPECT_EQ(rewritten_since(before, outputs()), day.rewritten);
  }
}

// The other members' problems are said, marked as such, and leave the
// exit status to the notes the user named.
TEST_F(Site, SaysTheProblemsOfNotesConvertedAlongWithoutFailingTheRun) {
  write_site_settings();
  write("data/a.txt", dos("a\n"));
  write("data/b.txt", dos("b\n"));
  expect_success(run({"data"}));
  write("data/c.txt", "\xF0\x9F\x90\x88\r\n");  // 🐈, which Shift-JIS lacks

  RunResult result = run({"data/a.txt"});

  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.errors.find("(updated along)"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("c.txt"), std::string::npos) << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_EQ(files("data/out").count("c.html"), 0u);
  for (const auto& [name, bytes] : files("data/out")) {
    EXPECT_EQ(bytes.find("c.html"), std::string::npos) << name << " links the page that is not there";
  }
}

// A named note wins the output it shares with another member of the site.
TEST_F(Site, GivesTheNamedNoteTheOutputItSharesWithAnotherMember) {
  write_site_settings();
  write("data/report.v1.txt", dos("第1版\n"));
  expect_success(run({"data"}));
  write("data/report.v2.txt", dos("第2版\n"));

  RunResult result = run({"data/report.v2.txt"});

  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(files("data/out")["report.html"].find(sjis("第2版")), std::string::npos);
}

// @見出しの行 本文に入れない: the line the title is goes from the body,
// where the title is that whole line; the head's lines stay, and messages
// count the file's lines.
TEST_F(Site, LeavesTheTitlesLineOutOfTheBodyWhereAsked) {
  const struct {
    const char* what;
    std::string text;  // UTF-8, saved as Shift-JIS with CR LF
    std::string body;  // the page's body before the rules, UTF-8
    bool saved_as_utf8 = false;  // and so converted as it is read
  } cases[] = {
      {"a memo", "会議の議事録\n本文\n", "本文\n"},
      {"a notice: its head stays", "2027年1月7日\n社員各位\n総務部\n\n　健康診断のお知らせ　\n本文\n",
       "2027年1月7日\n社員各位\n総務部\n\n本文\n"},
      {"a subject line is more than its title", "件名：停電\n本文\n", "件名：停電\n本文\n"},
      {"a title cut at 100 characters is not its line", std::string(120, 'a') + "\n本文\n",
       std::string(120, 'a') + "\n本文\n"},
      {"a note of one line without a line end", "お知らせ", ""},
      {"no title at all", "\n\n", "\n\n"},
      {"a note saved as UTF-8", "社員各位\n\n説明会\n本文\n", "社員各位\n\n本文\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    write_site_settings("", "", "out\\", "@見出しの行\n本文に入れない\n");
    write("data/a.txt", c.saved_as_utf8 ? crlf(c.text) : dos(c.text));

    expect_success(run({"data/a.txt"}));

    const std::string page = read("data/out/a.html");
    const std::string after_header = page.substr(page.find('\n') + 1);
    EXPECT_EQ(after_header, dos(as_body(c.body) + "\na\n"));
  }
  // A character Shift-JIS lacks, on the file's third line (UTF-8).
  write("data/a.txt", "題\r\n本文\r\n\xF0\x9F\x90\x88\r\n");
  RunResult result = run({"data/a.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("line 3"), std::string::npos) << result.errors;

  write_site_settings("", "", "out\\", "@見出しの行\n消す\n");
  RunResult refused = run({"data/a.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("sets @見出しの行 to 消す: it takes 本文に入れない"), std::string::npos) << refused.errors;
}

// @サブフォルダ 含める: a dropped folder stands for the text files of its
// sub-folders too, each folder's pages in the output folder beneath it
// with its own index. Hidden folders, output folders and links to
// folders are passed over.
TEST_F(Site, EntersSubFoldersWhereAsked) {
  write("data/社内報/a.txt", dos("a\n"));
  write("data/社内報/2025年度/b.txt", dos("b\n"));
  write("data/社内報/2025年度/.old/c.txt", dos("c\n"));
  write("data/社内報/2026年度/d.txt", dos("d\n"));
  write("data/社内報/2026年度/予定/e.txt", dos("e\n"));
  write("data/社内報/out/x.txt", dos("x\n"));
  make_folder("data/社内報/空");
  // Links to folders, above and aside (Wine shows them as folders: only
  // the one above, a loop, is passed over there too).
  write("data/外部/f.txt", dos("f\n"));
  if (!under_wine()) {
    std::filesystem::create_directory_symlink("..", std::filesystem::path(root_) / "data/社内報/2026年度/上");
    std::filesystem::create_directory_symlink(std::filesystem::path(root_) / "data/外部",
                                              std::filesystem::path(root_) / "data/社内報/外部へ");
  }
  for (bool entered : {false, true}) {
    SCOPED_TRACE(entered ? "entered" : "not entered");
    write_site_settings("", "", "out\\", entered ? "@サブフォルダ\n含める\n" : "");

    expect_success(run({"data/社内報"}));

    auto pages_in = [&](const std::string& folder) {
      Files out = files(folder);
      std::vector<std::string> names;
      for (const auto& [name, bytes] : out) {
        names.push_back(name);
      }
      return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(pages_in("data/社内報/out"), (Names{"a.html", "x.txt"}));  // x.txt is no input there
    EXPECT_EQ(pages_in("data/社内報/2025年度/out"), entered ? Names{"b.html"} : Names{});
    EXPECT_EQ(pages_in("data/社内報/2026年度/out"), entered ? Names{"d.html"} : Names{});
    EXPECT_EQ(pages_in("data/社内報/2026年度/予定/out"), entered ? Names{"e.html"} : Names{});
    EXPECT_FALSE(exists("data/社内報/2025年度/.old/out"));
    EXPECT_FALSE(exists("data/社内報/out/out"));
    EXPECT_FALSE(exists("data/外部/out"));
  }

  // A folder with no text file at any depth is said once.
  write_site_settings("", "", "out\\", "@サブフォルダ\n含める\n");
  make_folder("data/空の木/中");
  RunResult empty = run({"data/空の木"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(std::count(empty.errors.begin(), empty.errors.end(), '\n'), 1) << empty.errors;
  EXPECT_NE(empty.errors.find("空の木"), std::string::npos) << empty.errors;

  write_site_settings("", "", "out\\", "@サブフォルダ\nはい\n");
  RunResult refused = run({"data/社内報"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("sets @サブフォルダ to はい: it takes 含める"), std::string::npos) << refused.errors;
}

// A link target as pages write it: every byte outside a path's own
// characters as %XX.
std::string url(const std::string& utf8_path) {
  std::string out;
  for (unsigned char b : utf8_path) {
    if (b < 0x80 && (std::isalnum(b) || std::string_view("-._~!$()*+,;=@/").find(static_cast<char>(b)) !=
                                            std::string_view::npos)) {
      out += static_cast<char>(b);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

// The links of every page and index of `files` (names relative to
// `folder`) that lead to no file there: each as "page -> target".
std::vector<std::string> dead_links(const Sandbox::Files& files) {
  std::vector<std::string> dead;
  for (const auto& [name, bytes] : files) {
    if (!name.ends_with(".html")) {
      continue;
    }
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    for (std::size_t at = bytes.find("href=\""); at != std::string::npos; at = bytes.find("href=\"", at + 1)) {
      const std::size_t start = at + 6;
      const std::string target = bytes.substr(start, bytes.find('"', start) - start);
      std::string decoded;
      for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size()) {
          decoded += static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          decoded += target[i];
        }
      }
      const std::string resolved = (folder / decoded).lexically_normal().generic_string();
      if (!files.contains(resolved)) {
        dead.push_back(name + " -> " + target);
      }
    }
  }
  return dead;
}

// @サブフォルダ 含める with an index: each folder's index lists the
// folders below it that have one (with the pages at every depth below
// each) and links up to the index above; a folder with pages only below
// it gets an index too. {{上の目次}} at the top is the folder's own index.
// Hidden folders, an output folder inside the tree, an empty folder and
// a link to the folder above give nothing. Every link leads to a file.
TEST_F(Site, MakesATreeOfIndexesThatLinkUpAndDown) {
  write("prog/設定/head.txt", dos("<a href=\"{{上の目次}}\">up</a> <a href=\"{{目次}}\">{{見出し}}</a>"));
  write("prog/設定/foot.txt", dos("end\n"));
  write("prog/設定/index.html", dos("{{フォルダー名}} {{ページ数}} <a href=\"{{上の目次}}\">up</a>\n"
                                    "{{各フォルダー}}\n"
                                    "F <a href=\"{{フォルダー}}\">{{フォルダー名}}</a> {{ページ数}}\n"
                                    "{{/各フォルダー}}\n"
                                    "{{各ページ}}\n"
                                    "P <a href=\"{{ページ}}\">{{見出し}}</a>\n"
                                    "{{/各ページ}}\n"));
  write_site_settings("", "設定\\index.html", "out\\", "@サブフォルダ\n含める\n");
  write("data/社内報/2025年度/b.txt", dos("b\n"));
  write("data/社内報/2025年度/4月/c.txt", dos("c\n"));
  write("data/社内報/2025年度/.old/h.txt", dos("h\n"));
  write("data/社内報/2026年度/e.txt", dos("e\n"));
  write("data/社内報/2026年度/d.txt", dos("d\n"));
  write("data/社内報/out/x.txt", dos("x\n"));
  make_folder("data/社内報/空");
  Sandbox::Files expected = files("data/社内報");
  if (!under_wine()) {
    std::filesystem::create_directory_symlink("..", std::filesystem::path(root_) / "data/社内報/2026年度/上");
    expected["2026年度/上"] = "-> ..";
  }

  expect_success(run({"data/社内報"}));

  auto page = [&](const std::string& up, const std::string& title) {
    return dos("<a href=\"" + up + "\">up</a> <a href=\"index.html\">" + title + "</a>\n" + as_body(title + "\n") +
               "\nend\n");
  };
  auto index_head = [&](const std::string& name, int pages, const std::string& up) {
    return name + " " + std::to_string(pages) + " <a href=\"" + up + "\">up</a>\n";
  };
  auto folder_line = [&](const std::string& link, const std::string& name, int pages) {
    return "F <a href=\"" + url(link) + "\">" + name + "</a> " + std::to_string(pages) + "\n";
  };
  auto page_line = [&](const std::string& title) { return "P <a href=\"" + title + ".html\">" + title + "</a>\n"; };
  const std::string up = "../../out/index.html";
  expected["out"] = "/";
  expected["out/index.html"] = dos(index_head("社内報", 0, "index.html") +
                                   folder_line("../2025年度/out/index.html", "2025年度", 2) +
                                   folder_line("../2026年度/out/index.html", "2026年度", 2));
  expected["out/.henkan-outputs"] = output_record({}, {"index.html"}, {{"2025年度", 2}, {"2026年度", 2}});
  expected["2025年度/out"] = "/";
  expected["2025年度/out/b.html"] = page(up, "b");
  expected["2025年度/out/index.html"] =
      dos(index_head("2025年度", 1, up) + folder_line("../4月/out/index.html", "4月", 1) + page_line("b"));
  expected["2025年度/out/.henkan-outputs"] = output_record({{"b.html", "b.txt"}}, {"index.html"}, {{"4月", 1}});
  expected["2025年度/4月/out"] = "/";
  expected["2025年度/4月/out/c.html"] = page(up, "c");
  expected["2025年度/4月/out/index.html"] = dos(index_head("4月", 1, up) + page_line("c"));
  expected["2025年度/4月/out/.henkan-outputs"] = output_record({{"c.html", "c.txt"}});
  expected["2026年度/out"] = "/";
  expected["2026年度/out/d.html"] = page(up, "d");
  expected["2026年度/out/e.html"] = page(up, "e");
  expected["2026年度/out/index.html"] = dos(index_head("2026年度", 2, up) + page_line("d") + page_line("e"));
  expected["2026年度/out/.henkan-outputs"] = output_record({{"d.html", "d.txt"}, {"e.html", "e.txt"}});
  const Sandbox::Files after = files("data/社内報");
  EXPECT_EQ(after, expected);
  EXPECT_EQ(dead_links(after), std::vector<std::string>{});

  // Without the folders' section, one warning says that the indexes list
  // no sub-folders; the pages are written all the same.
  write("prog/設定/index.html", dos("{{各ページ}}\n{{ページ}}\n{{/各ページ}}\n"));
  RunResult warned = run({"data/社内報"});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(std::count(warned.errors.begin(), warned.errors.end(), '\n'), 1) << warned.errors;
  EXPECT_NE(warned.errors.find("{{各フォルダー}}"), std::string::npos) << warned.errors;
}

// A tree dropped again rewrites nothing; a note added deep in it
// rewrites its page, its neighbour, and the indexes from its folder's up
// to the top, whose counts change, and nothing beside them.
TEST_F(Site, RewritesOnlyTheIndexesAboveWhatChangedInATree) {
  namespace fs = std::filesystem;
  write("prog/設定/index.html", dos("{{フォルダー名}} {{ページ数}}\n"
                                    "{{各フォルダー}}\n{{フォルダー}} {{ページ数}}\n{{/各フォルダー}}\n"
                                    "{{各ページ}}\n{{ページ}}\n{{/各ページ}}\n"));
  write_site_settings("", "設定\\index.html", "out\\", "@サブフォルダ\n含める\n");
  write("data/社内報/2025年度/b.txt", dos("b\n"));
  write("data/社内報/2025年度/4月/c.txt", dos("c\n"));
  write("data/社内報/2026年度/d.txt", dos("d\n"));
  const fs::path root = fs::path(root_) / "data" / "社内報";
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto date_sources_back = [&] {
    for (const fs::path& top : {fs::path(root_) / "prog" / "設定", root}) {
      for (const auto& entry : fs::recursive_directory_iterator(top)) {
        // The settings and templates, and the notes; not the outputs.
        if (entry.is_regular_file() && entry.path().parent_path().filename() != "out" &&
            fs::last_write_time(entry.path()) != hour_ago) {
          fs::last_write_time(entry.path(), hour_ago);
        }
      }
    }
  };
  // Every output of the tree: its identity and modification time.
  auto outputs = [&] { return output_times(root); };
  date_sources_back();
  expect_success(run({"data/社内報"}));
  const struct {
    const char* what;
    std::function<void()> change;
    std::set<std::string> rewritten;
  } days[] = {
      {"the same drop again", [] {}, {}},
      {"a note added deep in the tree", [&] { write("data/社内報/2025年度/4月/a.txt", dos("a\n")); },
       {"2025年度/4月/out/.henkan-outputs", "2025年度/4月/out/a.html", "2025年度/4月/out/c.html",
        "2025年度/4月/out/index.html", "2025年度/out/.henkan-outputs", "2025年度/out/index.html",
        "out/.henkan-outputs", "out/index.html"}},
      {"the same drop after it", [] {}, {}},
  };
  for (const auto& day : days) {
    SCOPED_TRACE(day.what);
    day.change();
    date_sources_back();
    const auto before = outputs();

    expect_success(run({"data/社内報"}));

    EXPECT_EQ(rewritten_since(before, outputs()), day.rewritten);
  }
  EXPECT_EQ(read("data/社内報/out/index.html"),
            dos("社内報 0\n../2025%E5%B9%B4%E5%BA%A6/out/index.html 3\n../2026%E5%B9%B4%E5%BA%A6/out/index.html 1\n"));
  EXPECT_EQ(read("data/社内報/2025年度/out/index.html"), dos("2025年度 1\n../4%E6%9C%88/out/index.html 2\nb.html\n"));
}

// A part of a tree dropped alone, a note or a sub-folder, leaves the
// tree as a drop of the whole tree would: the folders above come along,
// their indexes count what changed, {{上の目次}} leads up as before, and a
// folder's index keeps listing the sub-folders the run did not enter.
// Each day's change is made to a twin of the tree too, dropped whole.
TEST_F(Site, KeepsTheTreeWholeWhenAPartOfItIsDroppedAlone) {
  write("prog/設定/head.txt", dos("<a href=\"{{上の目次}}\">up</a> <a href=\"{{前のページ}}\">prev</a> "
                                  "<a href=\"{{次のページ}}\">next</a>"));
  write("prog/設定/foot.txt", dos("end\n"));
  write("prog/設定/index.html", dos("{{フォルダー名}} {{ページ数}} <a href=\"{{上の目次}}\">up</a>\n"
                                    "{{各フォルダー}}\n<a href=\"{{フォルダー}}\">{{フォルダー名}}</a> {{ページ数}}\n"
                                    "{{/各フォルダー}}\n{{各ページ}}\n<a href=\"{{ページ}}\">{{見出し}}</a>\n{{/各ページ}}\n"));
  write_site_settings("", "設定\\index.html", "out\\", "@サブフォルダ\n含める\n");
  auto in_both = [&](const std::string& path, const std::string& text) {
    write("data/" + path, dos(text));
    write("twin/" + path, dos(text));
  };
  in_both("社内報/a.txt", "a\n");
  in_both("社内報/2025年度/b.txt", "b\n");
  in_both("社内報/2025年度/4月/c.txt", "c\n");
  in_both("社内報/2026年度/d.txt", "d\n");
  expect_success(run({"data/社内報"}));
  const struct {
    const char* what;
    std::function<void()> change;
    std::string dropped;  // in data/
  } days[] = {
      {"a note deep in the tree edited, its title too", [&] { in_both("社内報/2025年度/4月/c.txt", "c2\n"); },
       "社内報/2025年度/4月/c.txt"},
      {"a note added to a sub-folder", [&] { in_both("社内報/2026年度/e.txt", "e\n"); }, "社内報/2026年度/e.txt"},
      {"a sub-folder dropped", [&] { in_both("社内報/2025年度/b.txt", "b2\n"); }, "社内報/2025年度"},
      {"the top's note dropped alone", [&] { in_both("社内報/a.txt", "a2\n"); }, "社内報/a.txt"},
      {"a note added deep, in a new folder", [&] { in_both("社内報/2025年度/5月/f.txt", "f\n"); },
       "社内報/2025年度"},
  };
  for (const auto& day : days) {
    SCOPED_TRACE(day.what);
    day.change();

    expect_success(run({"data/" + day.dropped}));
    expect_success(run({"twin/社内報"}));

    const Sandbox::Files after = files("data/社内報");
    EXPECT_EQ(after, files("twin/社内報"));
    EXPECT_EQ(dead_links(after), std::vector<std::string>{});
  }
  EXPECT_EQ(read("data/社内報/out/index.html"),
            dos("社内報 1 <a href=\"index.html\">up</a>\n"
                "<a href=\"../2025%E5%B9%B4%E5%BA%A6/out/index.html\">2025年度</a> 3\n"
                "<a href=\"../2026%E5%B9%B4%E5%BA%A6/out/index.html\">2026年度</a> 2\n"
                "<a href=\"a.html\">a2</a>\n"));
}

// With sub-folders and an output folder of its own (a drive), the tree is
// mirrored there: the top's pages in the folder itself, each folder's in
// the sub-folder of its path from the top. A part of the tree dropped
// alone finds its place by the top the record names, and leaves the
// folder as a drop of the whole tree does, each day compared with a twin
// dropped whole; a run with two trees is refused before anything is
// written.
TEST_F(Site, MirrorsATreeIntoAnOutputFolderOfItsOwn) {
  if (!under_wine()) {
    GTEST_SKIP() << "NOTICE: not run natively: an output folder of its own is a drive or a share, on Windows";
  }
  write("prog/設定/head.txt", dos("<a href=\"{{上の目次}}\">up</a> <a href=\"{{前のページ}}\">prev</a> "
                                  "<a href=\"{{次のページ}}\">next</a>"));
  write("prog/設定/foot.txt", dos("end\n"));
  write("prog/設定/index.html", dos("{{フォルダー名}} {{ページ数}} <a href=\"{{上の目次}}\">up</a>\n"
                                    "{{各フォルダー}}\n<a href=\"{{フォルダー}}\">{{フォルダー名}}</a> {{ページ数}}\n"
                                    "{{/各フォルダー}}\n{{各ページ}}\n<a href=\"{{ページ}}\">{{見出し}}</a>\n{{/各ページ}}\n"));
  auto settings_for = [&](const std::string& top) {
    write_site_settings("", "設定\\index.html", shown(top + "/site") + "\\", "@サブフォルダ\n含める\n");
  };
  auto in_both = [&](const std::string& path, const std::string& text) {
    write("data/" + path, dos(text));
    write("twin/" + path, dos(text));
  };
  in_both("社内報/a.txt", "a\n");
  in_both("社内報/2025年度/b.txt", "b\n");
  in_both("社内報/2025年度/4月/c.txt", "c\n");
  in_both("社内報/2026年度/d.txt", "d\n");
  settings_for("data");
  expect_success(run({"data/社内報"}));

  const Sandbox::Files first = files("data/site");
  EXPECT_EQ(first.at("index.html"), dos("社内報 1 <a href=\"index.html\">up</a>\n"
                                        "<a href=\"2025%E5%B9%B4%E5%BA%A6/index.html\">2025年度</a> 2\n"
                                        "<a href=\"2026%E5%B9%B4%E5%BA%A6/index.html\">2026年度</a> 1\n"
                                        "<a href=\"a.html\">a</a>\n"));
  EXPECT_EQ(first.at("2025年度/4月/c.html"),
            dos("<a href=\"../index.html\">up</a> <a href=\"index.html\">prev</a> <a href=\"index.html\">next</a>\n"
                "c<br>\n\nend\n"));
  // Where the notes are, from the output folder, as every folder of its
  // own records.
  EXPECT_NE(first.at("2025年度/4月/.henkan-outputs")
                .find(sjis("note folders/where the notes are, from here:\r\n..\\..\\..\\社内報\\2025年度\\4月\\\r\n"
                           "pages/the notes they were made from:\r\nc.html/c.txt\r\n")),
            std::string::npos)
      << first.at("2025年度/4月/.henkan-outputs");
  EXPECT_NE(first.at(".henkan-outputs").find("tree top/the folder whose tree this mirrors:\r\n<identity>\r\n"),
            std::string::npos)
      << first.at(".henkan-outputs");
  EXPECT_EQ(dead_links(first), std::vector<std::string>{});
  EXPECT_EQ(files("data/社内報").count("out"), 0u);
  settings_for("twin");
  expect_success(run({"twin/社内報"}));

  const struct {
    const char* what;
    std::function<void()> change;
    std::string dropped;  // in data/
  } days[] = {
      {"a note deep in the tree edited", [&] { in_both("社内報/2025年度/4月/c.txt", "c2\n"); },
       "社内報/2025年度/4月/c.txt"},
      {"a note added to a sub-folder", [&] { in_both("社内報/2026年度/e.txt", "e\n"); }, "社内報/2026年度/e.txt"},
      {"a sub-folder dropped", [&] { in_both("社内報/2025年度/b.txt", "b2\n"); }, "社内報/2025年度"},
      {"the top's note dropped alone", [&] { in_both("社内報/a.txt", "a2\n"); }, "社内報/a.txt"},
      {"a note in a new folder dropped alone", [&] { in_both("社内報/2027年度/f.txt", "f\n"); },
       "社内報/2027年度/f.txt"},
  };
  for (const auto& day : days) {
    SCOPED_TRACE(day.what);
    day.change();

    settings_for("data");
    expect_success(run({"data/" + day.dropped}));
    settings_for("twin");
    expect_success(run({"twin/社内報"}));

    const Sandbox::Files after = files("data/site");
    EXPECT_EQ(after, files("twin/site"));
    EXPECT_EQ(dead_links(after), std::vector<std::string>{});
  }

  // A second tree beside the first: its years would be the first one's.
  write("data/議事録/2025年度/x.txt", dos("x\n"));
  settings_for("data");
  const Sandbox::Files before = files("data");
  RunResult refused = run({"data/社内報", "data/議事録"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
  EXPECT_NE(refused.errors.find("議事録"), std::string::npos) << refused.errors;
  EXPECT_EQ(files("data"), before);
}

// An output folder of its own (a drive on Windows, or a value that climbs
// out of the notes' folders, natively too) holds the pages of several
// folders. A note of one dropped alone brings the others' along, so that
// the index keeps listing them all: its record says where their notes
// are, from the output folder. Each is compared with a twin of the notes
// dropped whole.
TEST_F(Site, KeepsListingThePagesOfEveryFolderAnOutputFolderOfItsOwnHolds) {
  struct Value {
    const char* what;
    std::string data;  // the value for data/, and for twin/
    std::string twin;
    std::string out;   // the output folders, from the sandbox
    std::string twin_out;
  };
  std::vector<Value> values = {{"a value that climbs", "..\\site\\", "..\\site\\", "data/site", "twin/site"}};
  if (under_wine()) {
    values.push_back({"a drive", shown("data/abs") + "\\", shown("twin/abs") + "\\", "data/abs", "twin/abs"});
  }
  for (const Value& value : values) {
    SCOPED_TRACE(value.what);
    for (const std::string top : {"data", "twin"}) {
      write(top + "/A/a1.txt", dos("a1\n"));
      write(top + "/A/a2.txt", dos("a2\n"));
      write(top + "/B/b1.txt", dos("b1\n"));
    }
    write_site_settings("", "設定\\index.html", value.data);
    expect_success(run({"data/A", "data/B"}));
    write_site_settings("", "設定\\index.html", value.twin);
    expect_success(run({"twin/A", "twin/B"}));
    write("data/A/a1.txt", dos("a1 edited\n"));
    write("twin/A/a1.txt", dos("a1 edited\n"));

    write_site_settings("", "設定\\index.html", value.data);
    expect_success(run({"data/A/a1.txt"}));
    write_site_settings("", "設定\\index.html", value.twin);
    expect_success(run({"twin/A", "twin/B"}));

    const Sandbox::Files after = files(value.out);
    EXPECT_EQ(after, files(value.twin_out));
    EXPECT_NE(after.at("index.html").find("b1.html"), std::string::npos) << after.at("index.html");
    EXPECT_NE(after.at(".henkan-outputs").find("..\\A\\\r\n..\\B\\\r\n"), std::string::npos)
        << after.at(".henkan-outputs");
  }
}

TEST_F(Site, LinksByTheNameOfTheFileWhateverTheRulesDoToText) {
  // No rule for '&', and one that makes half-width katakana full-width:
  // values are rewritten, links are not.
  write("prog/設定/rules.txt", rules_file({{"ﾒ", "メ"}, {"ﾓ", "モ"}}));
  write_site_settings();
  write("data/ﾒﾓ.txt", dos("ﾒﾓ & 予定\n"));
  write("data/R&D.txt", dos("R&D\n"));

  RunResult result = run({"data/ﾒﾓ.txt", "data/R&D.txt"});

  expect_success(result);
  EXPECT_EQ(files("data/out"),
            (Sandbox::Files{
                {"R&D.html", dos("<title>R&D</title> <a href=\"index.html\">data</a> <a href=\"index.html\">prev</a> "
                                 "<a href=\"%EF%BE%92%EF%BE%93.html\">next</a>\nR&D\n\nR&D\n")},
                {"ﾒﾓ.html", dos("<title>メモ & 予定</title> <a href=\"index.html\">data</a> "
                                "<a href=\"R%26D.html\">prev</a> <a href=\"index.html\">next</a>\nメモ & 予定\n\nメモ\n")},
                {"index.html", dos("<h1>data: 2 (Shift_JIS)</h1>\n<a href=\"R%26D.html\">R&D</a> R&D.html {{目次}}\n"
                                   "<a href=\"%EF%BE%92%EF%BE%93.html\">メモ & 予定</a> メモ.html {{目次}}\n{{見出し}} end\n")},
                {".henkan-outputs", output_record({{"R&D.html", "R&D.txt"}, {"ﾒﾓ.html", "ﾒﾓ.txt"}})},
            }));
}

// With the pages beside the inputs, the folder holds the user's own files:
// a hand-made index.html is kept, and the run says so; once the user has
// deleted it, the index the run writes is recorded, and replaced from
// then on.
TEST_F(Site, NeverWritesAnIndexOverAFileItDidNotWriteBesideTheInputs) {
  write_site_settings("", "設定\\index.html", "");
  write("data/a.txt", dos("a\n"));
  write("data/index.html", "my own index");

  RunResult kept = run({"data/a.txt"});

  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.errors, with_paths_shown("henkan: the index {data/index.html} was not written: a file of that "
                                          "name is there that this program did not write (if it is an index an "
                                          "earlier version wrote, delete it once)\n"));
  Files after = files("data");
  EXPECT_EQ(after["index.html"], "my own index");
  EXPECT_EQ(after.count(".henkan-outputs"), 0u);
  // Its pages link to no index.
  EXPECT_NE(after["a.html"].find("<a href=\"\">data</a>"), std::string::npos) << after["a.html"];

  std::filesystem::remove(root_ + "/data/index.html");
  for (int run_number = 1; run_number <= 2; ++run_number) {
    SCOPED_TRACE("a run after the user deleted it: " + std::to_string(run_number));
    expect_success(run({"data/a.txt"}));
    after = files("data");
    EXPECT_EQ(after["index.html"],
              dos("<h1>data: 1 (Shift_JIS)</h1>\n<a href=\"a.html\">a</a> a.html {{目次}}\n{{見出し}} end\n"));
    EXPECT_EQ(after[".henkan-outputs"], output_record({{"a.html", "a.txt"}}));
  }
}

TEST_F(Site, LeavesTheIndexOutWhereItIsALinkToAPageAndSaysSo) {
  if (under_wine()) {
    GTEST_SKIP() << "NOTICE: not run: Wine does not resolve the host's dangling links as Windows resolves its own";
  }
  write_site_settings();
  write("data/a.txt", dos("a\n"));
  make_folder("data/out");
  ASSERT_EQ(::symlink("a.html", (root_ + "/data/out/index.html").c_str()), 0);

  RunResult result = run({"data/a.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the index {data/out/index.html} was not written: it is a "
                                            "link to the page of {data/a.txt}\n"));
  EXPECT_EQ(summary(files("data/out")), summary({{"a.html", dos("<title>a</title> <a href=\"\">data</a> "
                                                                "<a href=\"\">prev</a> <a href=\"\">next</a>\n"
                                                                "a<br>\n\na\n")},
                                                 {"index.html", "-> a.html"}}));
}

TEST_F(Site, LeavesTheIndexOutWhereAnInputsPageHasItsName) {
  write_site_settings();
  write("data/index.txt", dos("目次のメモ\n"));
  write("data/a.txt", dos("a\n"));

  RunResult result = run({"data/index.txt", "data/a.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, with_paths_shown("henkan: the index {data/out/index.html} was not written: the page of "
                                            "{data/index.txt} has that name\n"));
  // Links to an index that is not written are empty, at the ends too.
  EXPECT_EQ(files("data/out"),
            (Sandbox::Files{
                {"a.html", dos("<title>a</title> <a href=\"\">data</a> <a href=\"\">prev</a> "
                               "<a href=\"index.html\">next</a>\na<br>\n\na\n")},
                {"index.html", dos("<title>目次のメモ</title> <a href=\"\">data</a> <a href=\"a.html\">prev</a> "
                                   "<a href=\"\">next</a>\n目次のメモ<br>\n\nindex\n")},
            }));
}

TEST_F(Site, RefusesAnIndexTemplateWithoutOneWholeSection) {
  const struct {
    const char* what;
    std::string text;
    std::string error;  // after "henkan: " and the template's path
  } cases[] = {
      {"no section", "<ul>\n</ul>\n",
       " has no line {{各ページ}}: put a line holding only {{各ページ}} before the lines written for each page, and "
       "one holding only {{/各ページ}} after them"},
      {"two sections", "{{各ページ}}\n{{/各ページ}}\n{{各ページ}}\n{{/各ページ}}\n",
       ", line 3: a second {{各ページ}}: an index has one part written for each page"},
      {"left open", "<ul>\n{{各ページ}}\n<li>\n", ", line 2: the {{各ページ}} begun here has no {{/各ページ}} after it"},
      {"a closing line first", "{{/各ページ}}\n{{各ページ}}\n", ", line 1: {{/各ページ}} without a {{各ページ}} before it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_site_settings();
    write("prog/設定/index.html", dos(c.text));
    write("data/a.txt", dos("a\n"));
    Sandbox::Files before = files("data");

    RunResult result = run({"data/a.txt"});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              with_paths_shown("henkan: the index template {prog/設定/index.html}") + c.error + "\n");
    EXPECT_EQ(files("data"), before);
  }
}

TEST_F(Site, ListsOnlyThePagesPutInPlaceAndLinksNoPageThatIsNotThere) {
  write_site_settings();
  write("data/a.txt", dos("a\n"));
  write("data/b.txt", "\xF0\x9F\x90\x88\r\n");  // 🐈, which Shift-JIS lacks: the page fails
  write("data/c.txt", dos("c\n"));

  RunResult result = run({"data"});

  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("b.txt"), std::string::npos) << result.errors;
  Sandbox::Files out = files("data/out");
  EXPECT_EQ(out.count("b.html"), 0u);
  EXPECT_EQ(out["index.html"], dos("<h1>data: 2 (Shift_JIS)</h1>\n<a href=\"a.html\">a</a> a.html {{目次}}\n"
                                   "<a href=\"c.html\">c</a> c.html {{目次}}\n{{見出し}} end\n"));
  // No link points at a page that is not there: a and c, made again, are
  // each other's neighbours.
  EXPECT_EQ(out["a.html"], dos("<title>a</title> <a href=\"index.html\">data</a> <a href=\"index.html\">prev</a> "
                               "<a href=\"c.html\">next</a>\na<br>\n\na\n"));
  EXPECT_EQ(out["c.html"], dos("<title>c</title> <a href=\"index.html\">data</a> <a href=\"a.html\">prev</a> "
                               "<a href=\"index.html\">next</a>\nc<br>\n\nc\n"));
  // Mended, b is their neighbour again.
  write("data/b.txt", dos("b\n"));
  expect_success(run({"data"}));
  out = files("data/out");
  EXPECT_NE(out["a.html"].find("<a href=\"b.html\">next</a>"), std::string::npos) << out["a.html"];
  EXPECT_NE(out["c.html"].find("<a href=\"b.html\">prev</a>"), std::string::npos) << out["c.html"];
  // Failing again, b keeps its mended page, its last good version, which
  // stays listed and linked: the folder is as it was.
  write("data/b.txt", "b\r\n\xF0\x9F\x90\x88\r\n");
  RunResult again = run({"data"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.errors.find("b.txt"), std::string::npos) << again.errors;
  EXPECT_EQ(files("data/out"), out);
  EXPECT_EQ(dead_links(files("data/out")), std::vector<std::string>{});
}

// Every file of a folder selected and dropped, a PDF among the notes and
// a note with a character Shift-JIS lacks: each is said, and the pages
// put in place link only to each other and the index.
TEST_F(Site, LinksNoPageThatIsNotThereAfterADropOfEveryFileOfAFolder) {
  write_site_settings();
  write("data/a.txt", dos("a\n"));
  const char pdf[] = "%PDF-1.4\n\0\x01\x02\xFF binary\n";
  write("data/b.pdf", std::string(pdf, sizeof pdf - 1));
  write("data/c.txt", "\xF0\x9F\x90\x88\r\n");  // 🐈
  write("data/d.txt", dos("d\n"));

  RunResult result = run({"data/a.txt", "data/b.pdf", "data/c.txt", "data/d.txt"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 2) << result.errors;
  EXPECT_NE(result.errors.find("b.pdf"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("c.txt"), std::string::npos) << result.errors;
  const Sandbox::Files out = files("data/out");
  EXPECT_EQ(out.count("b.html") + out.count("c.html"), 0u);
  EXPECT_NE(out.at("a.html").find("<a href=\"d.html\">next</a>"), std::string::npos) << out.at("a.html");
  EXPECT_NE(out.at("d.html").find("<a href=\"a.html\">prev</a>"), std::string::npos) << out.at("d.html");
  EXPECT_EQ(dead_links(out), std::vector<std::string>{});
}

TEST_F(Site, WritesAnIndexInEachOutputFolder) {
  write_site_settings();
  write("data/a.txt", dos("a\n"));
  write("other/b.txt", dos("b\n"));

  RunResult result = run({"data/a.txt", "other/b.txt"});

  expect_success(result);
  EXPECT_EQ(files("data/out")["index.html"],
            dos("<h1>data: 1 (Shift_JIS)</h1>\n<a href=\"a.html\">a</a> a.html {{目次}}\n{{見出し}} end\n"));
  EXPECT_EQ(files("other/out")["index.html"],
            dos("<h1>other: 1 (Shift_JIS)</h1>\n<a href=\"b.html\">b</a> b.html {{目次}}\n{{見出し}} end\n"));
  // A folder of one page: both neighbours are the index.
  EXPECT_EQ(files("other/out")["b.html"],
            dos("<title>b</title> <a href=\"index.html\">other</a> <a href=\"index.html\">prev</a> "
                "<a href=\"index.html\">next</a>\nb<br>\n\nb\n"));
}

TEST_F(Site, ReadsTheTitleFromTheTextsStart) {
  std::string blank_start(70000, ' ');
  for (std::size_t at = 80; at < blank_start.size(); at += 81) {
    blank_start[at] = '\n';
  }
  const struct {
    const char* what;
    const char* input;
    std::string bytes;
    std::string title;  // UTF-8, before the rules
  } cases[] = {
      {"after blank lines and a full-width space", "a.txt", dos("\n　\n　見出し　\n"), "見出し"},
      {"cut after 100 characters, the last ending in 5C", "b.txt", dos(std::string(99, 'x') + "表です\n"),
       std::string(99, 'x') + "表"},
      {"an empty file: the file name", "c.txt", "", "c"},
      {"nothing but blanks in the first 64 KiB: the file name", "d.txt", blank_start + "late\n", "d"},
      {"saved as UTF-8", "e.txt", crlf("\xEF\xBB\xBF" "ユーティーエフ\n"), "ユーティーエフ"},
      {"a first line longer than what is looked at", "f.txt", std::string(100000, 'y') + "\r\n", std::string(100, 'y')},
  };
  write_site_settings("", "");
  write("prog/設定/head.txt", dos("{{見出し}}"));
  write("prog/設定/foot.txt", "");
  write("prog/設定/rules.txt", rules_file({}));
  std::vector<std::string> inputs;
  for (const auto& c : cases) {
    write(std::string("data/") + c.input, c.bytes);
    inputs.push_back(std::string("data/") + c.input);
  }

  RunResult result = run(inputs);

  expect_success(result);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string page = read("data/out/" + std::string(c.input).substr(0, 1) + ".html");
    EXPECT_EQ(page.substr(0, page.find("\r\n")), sjis(c.title));
  }
}

TEST_F(Site, ReadsTheTitleByTheWholeTextsVerdictWhereItComesLate) {
  // An emoji in UTF-8, megabytes of ASCII, then Shift-JIS kana: the whole
  // text is Shift-JIS after all, with broken bytes kept as they are, and so
  // is its title, though its start was read as UTF-8 first.
  std::string ascii_lines;
  for (int i = 0; i < 160000; ++i) {
    ascii_lines += "plain text " + std::to_string(i) + "\n";
  }
  write_site_settings("", "");
  write("prog/設定/head.txt", dos("{{見出し}}"));
  write("prog/設定/foot.txt", "");
  write("prog/設定/rules.txt", rules_file({}));
  const std::string first_line = "😀 memo";  // its UTF-8 bytes, as they are
  const std::string bytes = crlf(first_line + "\n" + ascii_lines) + sjis("あいう") + "\r\n";
  write("data/b.txt", bytes);

  RunResult result = run({"data/b.txt"});

  expect_success(result);
  std::string page = read("data/out/b.html");
  EXPECT_EQ(page.substr(0, first_line.size() + 2), first_line + "\r\n");
  EXPECT_TRUE(same_bytes(page, first_line + "\r\n" + bytes + "\r\n"));
}

}  // namespace
}  // namespace henkan::e2e
