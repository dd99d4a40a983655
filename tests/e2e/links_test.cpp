// Addresses in a text made into links by @リンク: what is linked and what
// is not, what the rules do to a link's text and never to where it points,
// in either encoding of the pages.
#include <algorithm>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace henkan::e2e {
namespace {

// The usual value of @リンク. {{リンク先}} takes the address a link points to and {{リンク}} the text it
// shows, so a page made with this template holds just what a() builds below.
const std::string anchor = "<a href=\"{{リンク先}}\">{{リンク}}</a>";

class Links : public Run {
 public:
  // Writes a whole settings file: the five keys from settings_keys, then the two under test. Call
  // it after SetUp, because the loops below renew the sandbox for each round.
  void write_link_settings(const std::string& encoding, const std::string& link = anchor) {
    std::string text;
    // Paired with settings_keys by index, so the order must stay: extension, header, footer,
    // rules, output folder.
    const std::vector<std::string> values = {"html", "設定\\head.txt", "設定\\foot.txt", "設定\\rules.txt", "out\\"};
    for (std::size_t k = 0; k < values.size(); ++k) {
      text += settings_keys[k] + "\n" + values[k] + "\n";
    }
    write_settings_text(text + "@文字コード\n" + encoding + "\n@リンク\n" + link + "\n");
  }

  // The page around `body` (UTF-8 text), as a run in `encoding` saves it.
  static std::string page_in(const std::string& encoding, const std::string& body) {
    // A body ending in "<br>\n" is followed by one empty line before </body>. For UTF-8 only the
    // line ends change; dos also puts the text into Shift-JIS.
    const std::string text = "<html>\n<body>\n" + body + "\n</body>\n</html>\n";
    return encoding == "UTF-8" ? crlf(text) : dos(text);
  }
};

// Escapes nothing: the caller gives the target with its %XX and &amp; already in place, and the
// text as the rules leave it. For r=' without the & rule, the target holds &amp;r=%27 while the
// text keeps &r='.
std::string a(const std::string& target, const std::string& text) {
  return "<a href=\"" + target + "\">" + text + "</a>";
}

TEST_F(Links, MakesLinksOfTheAddressesInTheTextAndNeverRewritesWhereTheyPoint) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> rules;  // none: the sandbox's HTML rules
    std::string line;
    std::string page_line;  // before the <br> of the newline rule
  } rows[] = {
      {"at the line's start", {}, "https://a.jp/x です", a("https://a.jp/x", "https://a.jp/x") + " です"},
      {"at its end", {}, "詳細 https://a.jp/x", "詳細 " + a("https://a.jp/x", "https://a.jp/x")},
      {"alone on the line", {}, "http://example.jp", a("http://example.jp", "http://example.jp")},
      {"two on a line", {}, "http://a.jp と soumu@example.co.jp",
       a("http://a.jp", "http://a.jp") + " と " + a("mailto:soumu@example.co.jp", "soumu@example.co.jp")},
      {"before 。", {}, "https://a.jp/b。", a("https://a.jp/b", "https://a.jp/b") + "。"},
      {"in （） before 。", {}, "（詳細は https://example.jp/a.html）。",
       "（詳細は " + a("https://example.jp/a.html", "https://example.jp/a.html") + "）。"},
      {"in 「」", {}, "「https://a.jp/x」", "「" + a("https://a.jp/x", "https://a.jp/x") + "」"},
      {"before a full stop", {}, "http://a.jp/x.", a("http://a.jp/x", "http://a.jp/x") + "."},
      {"in brackets", {}, "(http://a.jp/x)", "(" + a("http://a.jp/x", "http://a.jp/x") + ")"},
      {"before ).", {}, "(http://a.jp/x).", "(" + a("http://a.jp/x", "http://a.jp/x") + ")."},
      {"holding its own brackets", {}, "(https://a.jp/x_(y))",
       "(" + a("https://a.jp/x_(y)", "https://a.jp/x_(y)") + ")"},
      {"after a letter: none", {}, "xhttp://a.jp", "xhttp://a.jp"},
      {"a scheme alone: none", {}, "http://", "http://"},
      {"&, ' and % with the & rule", {}, "https://a.jp/?q=1&r='%E3'",
       a("https://a.jp/?q=1&amp;r=%27%E3", "https://a.jp/?q=1&amp;r='%E3") + "'"},
      {"&, ' and % without it", {{"\\n", "<br>"}}, "https://a.jp/?q=1&r='%E3'",
       a("https://a.jp/?q=1&amp;r=%27%E3", "https://a.jp/?q=1&r='%E3") + "'"},
      {"a mail address beside Japanese text", {}, "連絡先soumu@example.co.jpまで",
       "連絡先" + a("mailto:soumu@example.co.jp", "soumu@example.co.jp") + "まで"},
      {"a mail address inside a web address", {}, "https://a.jp/~u@b.jp",
       a("https://a.jp/~u@b.jp", "https://a.jp/~u@b.jp")},
      {"アドレス before '@': none", {}, "アドレス@example.jp", "アドレス@example.jp"},
      {"a share path with a Japanese folder", {}, "\\\\fileserver\\共有\\資料 を見て",
       a("file://fileserver/%E5%85%B1%E6%9C%89/%E8%B3%87%E6%96%99", "\\\\fileserver\\共有\\資料") + " を見て"},
      {"a rule inside an address and across its edge", {{"「h", "［h］"}, {"a.jp/", "A.JP/"}, {"\\n", "<br>"}},
       "「https://a.jp/x」「hi」", "「" + a("https://a.jp/x", "https://A.JP/x") + "」［h］i」"},
      {"rules that would change the targets and the template", {{"example", "EXAMPLE"}, {"a", "b"}, {"\\n", "<br>"}},
       "a soumu@example.jp https://a.example.jp",
       "b " + a("mailto:soumu@example.jp", "soumu@EXAMPLE.jp") + " " + a("https://a.example.jp", "https://b.EXAMPLE.jp")},
  };
  // The rows that share their rules are the lines of one input, so that
  // each set of rules costs one run.
  using Rules = std::vector<std::pair<std::string, std::string>>;
  // The distinct rule sets in the order they first appear, the empty one included. The rows hold
  // four, so with two encodings the table costs eight runs.
  std::vector<Rules> rule_sets;
  for (const auto& row : rows) {
    if (std::find(rule_sets.begin(), rule_sets.end(), row.rules) == rule_sets.end()) {
      rule_sets.push_back(row.rules);
    }
  }
  for (const std::string encoding : {"Shift_JIS", "UTF-8"}) {
    for (const Rules& rules : rule_sets) {
      TearDown();
      SetUp();
      write_link_settings(encoding);
      // An empty set keeps the rules.txt that SetUp left, which escapes & and turns line ends into
      // <br>.
      if (!rules.empty()) {
        write("prog/設定/rules.txt", rules_file(rules));
      }
      std::string text;
      std::string body;
      std::string names;
      for (const auto& row : rows) {
        if (row.rules == rules) {
          text += row.line + "\n";
          // The <br> is added for every row, so a row with rules of its own must list the newline
          // rule among them.
          body += row.page_line + "<br>\n";
          names += std::string(names.empty() ? "" : "; ") + row.name;
        }
      }
      // A mismatch shows the whole page of a run, so the trace names all the rows that share it.
      SCOPED_TRACE(names + " (" + encoding + ")");
      // The input is Shift-JIS in both rounds; only the encoding of the page changes.
      write("data/a.txt", dos(text));

      RunResult result = run({"data/a.txt"});

      expect_success(result);
      EXPECT_EQ(files("data/out"), (Files{{"a.html", page_in(encoding, body)}}));
    }
  }
}

// Addresses where the reads and the blocks of a line of a megabyte end, in
// a text read as it is and in one converted as it is read.
TEST_F(Links, LinksAddressesInALineOfAMegabyteWhereverTheReadsEnd) {
  std::string line;
  std::string page_line;
  for (std::size_t edge : {std::size_t{1} << 12, std::size_t{1} << 16, std::size_t{1} << 18, std::size_t{1} << 20}) {
    const std::string address = "https://a.jp/" + std::to_string(edge);
    // Puts the address's first five bytes, "https", before the edge and the rest after it. For
    // 4096: 4090 fillers and a space, so the address starts at offset 4091. The edges must grow by
    // more than the text added at each, or this unsigned subtraction would wrap.
    const std::size_t filler = edge - 6 - line.size();
    line += std::string(filler, 'x') + " " + address + " ";
    page_line += std::string(filler, 'x') + " " + a(address, address) + " ";
  }
  for (const std::string saved : {"Shift_JIS", "EUC-JP"}) {
    SCOPED_TRACE(saved);
    TearDown();
    SetUp();
    write_link_settings("Shift_JIS");
    // The EUC-JP text's kana make it that, not Shift-JIS.
    const std::string text = line + "\n" + (saved == "EUC-JP" ? "\xA4\xA2\xA4\xA4 a@b.jp\n" : "あい a@b.jp\n");
    // The long first line is plain ASCII, the same bytes in both encodings, so only the second
    // line tells them apart. The EUC-JP text also keeps bare \n line ends, yet the page is
    // expected with CRLF.
    write("data/a.txt", saved == "EUC-JP" ? text : dos(text));

    RunResult result = run({"data/a.txt"});

    expect_success(result);
    // The EUC-JP bytes above are the same あい, so both rounds expect one and the same page.
    const std::string last = "あい " + a("mailto:a@b.jp", "a@b.jp") + "<br>\n";
    EXPECT_EQ(read("data/out/a.html"), page_in("Shift_JIS", page_line + "<br>\n" + last));
  }
}

TEST_F(Links, RefusesALinkHoldingAnotherMarkerAndWritesNothing) {
  write_link_settings("Shift_JIS", "<a href=\"{{リンク先}}\" title=\"{{見出し}}\">{{リンク}}</a>");
  write("data/a.txt", dos("https://a.jp\n"));

  RunResult result = run({"data/a.txt"});

  EXPECT_EQ(result.status, 1);
  // The message has to name both the marker that is not allowed and one that is.
  EXPECT_NE(result.errors.find("{{見出し}}"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("{{リンク}}"), std::string::npos) << result.errors;
  // Not even the output folder exists, so the refusal comes before any output is prepared.
  EXPECT_FALSE(exists("data/out"));
}

}  // namespace
}  // namespace henkan::e2e
