// The standard set-up of a run: settings, templates and HTML rules in the
// program's settings folder, inputs to come in data/.
#pragma once

#include <string>
#include <vector>

#include "sandbox.h"

namespace henkan::e2e {

class Run : public Sandbox {
 public:
  void SetUp() override {
    Sandbox::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    write_settings({"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "out\\"});
    write("prog/設定/head.txt", dos("<html>\n<body>"));
    write("prog/設定/foot.txt", dos("</body>\n</html>\n"));
    write("prog/設定/rules.txt", html_rules());
  }

  static std::string html_rules() {
    return rules_file({{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\\n", "<br>"}});
  }

  // The record an output folder keeps of the index written there (UTF-8
  // names, saved as Shift-JIS).
  // `pages`: each page's name and its note's, in the index's order.
  // `folders`: in a tree, the sub-folders its index lists, each with the
  // pages at every depth below it.
  static std::string output_record(const std::vector<std::pair<std::string, std::string>>& pages = {},
                                   const std::vector<std::string>& names = {"index.html"},
                                   const std::vector<std::pair<std::string, int>>& folders = {}) {
    std::string text = "henkan: the files it generated in this folder, and may replace\r\n";
    for (const std::string& name : names) {
      text += sjis(name) + "\r\n";
    }
    if (!folders.empty()) {
      text += "sub-folders/the pages at every depth below each:\r\n";
      for (const auto& [folder, count] : folders) {
        text += sjis(folder) + "/" + std::to_string(count) + "\r\n";
      }
    }
    if (!pages.empty()) {
      text += "pages/the notes they were made from:\r\n";
      for (const auto& [page, note] : pages) {
        text += sjis(page) + "/" + sjis(note) + "\r\n";
      }
    }
    return text;
  }

  // The page the standard templates make around `body` (UTF-8 text).
  static std::string page(const std::string& body) { return dos("<html>\n<body>\n" + body + "\n</body>\n</html>\n"); }

  void expect_success(const RunResult& result) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, "");
  }
};

}  // namespace henkan::e2e
