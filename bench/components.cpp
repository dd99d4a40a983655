// The body conversion in memory, each of its faster ways switched off in
// turn against the program as built: what each way buys on this machine.
//
//   components CORPUS RULES_PREFIX [--rules "10 100 1000"] [--rounds N] [--utf8 1]
//
// CORPUS is a Shift-JIS text; RULES_PREFIX<n>.rules the rules files. Every
// round converts the corpus once with each setting at each rule count, in
// turns, so that the machine's drift weighs alike on the times compared.
// The first round is not timed: it checks that every setting writes the
// same bytes as the program as built. Prints a Markdown table, and the ways
// the lines with occurrences took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/body_converter.h"
#include "run/reading/rules_file.h"
#include "text/text_io.h"

namespace henkan {
namespace {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Counts what is written, or keeps it where asked to.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(bool keep) : keep_(keep) {}
  Status write(const char* data, std::size_t size) override {
    written += size;
    if (keep_) {
      bytes.append(data, size);
    }
    return {};
  }
  std::size_t written = 0;
  std::string bytes;

 private:
  bool keep_;
};

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "components: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<Rule> read_rules_file(const std::string& path) {
  std::string bytes = read_file(path);
  MemorySource source(bytes);
  TextReader reader(source);
  Result<RulesFile> rules = read_rules(reader);
  if (!rules.ok() || rules->problem) {
    std::fprintf(stderr, "components: the rules file %s cannot be used\n", path.c_str());
    std::exit(1);
  }
  return std::move(rules->rules);
}

struct Setting {
  std::string name;
  Switches switches;
};

std::vector<Setting> settings() {
  std::vector<Setting> all;
  auto add = [&all](std::string name, const std::function<void(Switches&)>& change) {
    Switches switches;
    change(switches);
    all.push_back({std::move(name), switches});
  };
  add("as built", [](Switches&) {});
  add("rule by rule only", [](Switches& s) { s.one_pass = false; });
  add("few starts off", [](Switches& s) { s.few_starts = false; });
  add("eight at a time off", [](Switches& s) { s.eight_at_a_time = false; });
  add("portable search", [](Switches& s) {
    s.few_starts = false;
    s.eight_at_a_time = false;
  });
  add("one thread", [](Switches& s) { s.shared_from = std::numeric_limits<std::size_t>::max(); });
  return all;
}

struct Converted {
  double seconds;
  LinePaths paths;
};

// The body stage's work on `corpus`, without the files: blocks of lines as
// the reader hands them out, converted and written.
// The text's encoding: UTF-8 with --utf8 1.
Encoding encoding = Encoding::shift_jis;

Converted convert(const std::vector<Rule>& rules, const Switches& switches, std::string_view corpus,
                  MemorySink& sink) {
  BodyConverter converter(rules, switches, encoding);
  auto start = std::chrono::steady_clock::now();
  MemorySource source(corpus);
  TextReader reader(source);
  TextWriter writer(sink);
  Status read = for_each_block(reader, converter.takes_crlf(), writer,
                               [&](const Lines& lines) { converter.write(lines, writer); });
  converter.finish(writer);
  if (!read.ok() || !writer.flush().ok()) {
    std::abort();  // memory neither fails a read nor refuses a write
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {took.count(), converter.paths()};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace
}  // namespace henkan

int main(int argc, char** argv) {
  using namespace henkan;
  if (argc < 3) {
    std::fprintf(stderr, "usage: components CORPUS RULES_PREFIX [--rules \"10 100 1000\"] [--rounds N] [--utf8 1]\n");
    return 2;
  }
  std::vector<int> rule_counts = {10, 100, 1000};
  int rounds = 7;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rules") == 0) {
      rule_counts.clear();
      std::istringstream counts(argv[i + 1]);
      for (int n; counts >> n;) {
        rule_counts.push_back(n);
      }
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--utf8") == 0) {
      encoding = std::atoi(argv[i + 1]) != 0 ? Encoding::utf8 : Encoding::shift_jis;
    }
  }
  const std::string corpus = read_file(argv[1]);
  std::map<int, std::vector<Rule>> rules;
  for (int n : rule_counts) {
    rules[n] = read_rules_file(std::string(argv[2]) + std::to_string(n) + ".rules");
  }
  const std::vector<Setting> all = settings();

  // Untimed: every setting writes the program's bytes.
  std::map<int, LinePaths> paths;
  for (int n : rule_counts) {
    MemorySink expected(true);
    paths[n] = convert(rules[n], all[0].switches, corpus, expected).paths;
    for (std::size_t s = 1; s < all.size(); ++s) {
      MemorySink sink(true);
      convert(rules[n], all[s].switches, corpus, sink);
      if (sink.bytes != expected.bytes) {
        std::fprintf(stderr, "components: %s at %d rules writes other bytes\n", all[s].name.c_str(), n);
        return 1;
      }
    }
  }

  // seconds[n][s], and each round's time over the program's as built.
  std::map<int, std::vector<std::vector<double>>> seconds;
  std::map<int, std::vector<std::vector<double>>> ratios;
  for (int n : rule_counts) {
    seconds[n].resize(all.size());
    ratios[n].resize(all.size());
  }
  for (int round = 0; round < rounds; ++round) {
    for (int n : rule_counts) {
      std::vector<double> times;
      for (const Setting& setting : all) {
        MemorySink sink(false);
        times.push_back(convert(rules[n], setting.switches, corpus, sink).seconds);
      }
      for (std::size_t s = 0; s < all.size(); ++s) {
        seconds[n][s].push_back(times[s]);
        ratios[n][s].push_back(times[s] / times[0]);
      }
    }
  }

  std::printf("Corpus %.1f MB, %d rounds: median seconds, and the median of each round's time over the program's as "
              "built (above 1: the way switched off costs that much more).\n\n",
              static_cast<double>(corpus.size()) / 1e6, rounds);
  std::printf("| setting |");
  for (int n : rule_counts) {
    std::printf(" %d rules s | × as built |", n);
  }
  std::printf("\n|---|");
  for (std::size_t k = 0; k < rule_counts.size(); ++k) {
    std::printf("---|---|");
  }
  std::printf("\n");
  for (std::size_t s = 0; s < all.size(); ++s) {
    std::printf("| %s |", all[s].name.c_str());
    for (int n : rule_counts) {
      std::printf(" %.3f | %.2f |", median(seconds[n][s]), median(ratios[n][s]));
    }
    std::printf("\n");
  }
  std::printf("\nLines with occurrences, by the way they took (as built):\n\n");
  std::printf("| rules | lines | one pass | rule by rule | searching |\n|---|---|---|---|---|\n");
  for (int n : rule_counts) {
    const LinePaths& p = paths[n];
    double total = static_cast<double>(p.one_pass + p.rule_by_rule + p.searching);
    auto share = [total](std::uint64_t count) { return total > 0 ? 100.0 * static_cast<double>(count) / total : 0.0; };
    std::printf("| %d | %.0f | %.1f %% | %.1f %% | %.1f %% |\n", n, total, share(p.one_pass), share(p.rule_by_rule),
                share(p.searching));
  }
  return 0;
}
