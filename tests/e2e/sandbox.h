// Runs the real program in a folder of its own: a program folder with the
// settings folder beside the program, and a data folder with the inputs.
// The program is the native one, or the Windows one under Wine when
// HENKAN_WINE names Wine; the same cases serve both.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace henkan::e2e {

// Text of the tests is UTF-8; files and Windows messages are Shift-JIS.
std::string sjis(std::string_view utf8);
std::string utf8(std::string_view sjis);
// The same, or nothing when `sjis` is not text of the code page.
std::optional<std::string> utf8_if_valid(std::string_view sjis);

// LF as CR LF, the bytes kept.
std::string crlf(std::string_view text);
// LF as CR LF, then Shift-JIS: how a Japanese text file looks on disk.
std::string dos(std::string_view utf8_text);

struct RunResult {
  int status = -1;     // -1 when a signal ended the run
  int signal = 0;      // the signal that ended it, if one did
  std::string output;  // standard output
  std::string errors;  // standard error, as UTF-8 with LF line ends
  long peak_kib = 0;   // the most memory the program held (the native one)
};

// The settings keys, in their order, as a user types them (UTF-8 here;
// the sandbox saves files as Shift-JIS).
inline const std::vector<std::string> settings_keys = {"@拡張子(無変換の場合は｢NOCHANGE｣)", "@ヘッターパス",
                                                       "@フッターパス", "@変換パス", "@出力フォルダ"};

class Sandbox : public testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Paths relative to the sandbox, with '/'.
  void write(const std::string& path, std::string_view bytes);
  // A file of `size` bytes all `fill`, written a megabyte at a time.
  void write_filled(const std::string& path, std::uint64_t size, char fill);
  std::string read(const std::string& path) const;
  bool exists(const std::string& path) const;
  void make_folder(const std::string& path);
  std::vector<std::string> list(const std::string& folder) const;

  // The settings file under prog/, with its five values (UTF-8, '\' as the
  // separator) in key order.
  void write_settings(const std::vector<std::string>& values);
  void write_settings_text(std::string_view utf8_text);

  // A rules file from pattern/replacement pairs.
  static std::string rules_file(const std::vector<std::pair<std::string, std::string>>& rules);

  // Every file under a sandbox folder, by its path below it, with its
  // bytes; a folder as "/", a symbolic link as "-> " and its target.
  using Files = std::map<std::string, std::string>;
  Files files(const std::string& folder) const;

  // How a run is started: the native program may be given a limit on its
  // address space, in bytes.
  struct RunOptions {
    long address_space = 0;
    long file_size = 0;  // the largest file it may write, in bytes (ulimit -f)
    // The most processes and threads its user may have (ulimit -u), which
    // binds only a user other than root (run_as_ordinary_user).
    long processes = 0;
    // Variables to set, as NAME=value.
    std::vector<std::string> environment = {};
    // The program as the command names it (looked up in PATH where it has
    // no '/'); prog's henkan where empty.
    std::string program = {};
    // Arguments as they stand, after the inputs.
    std::vector<std::string> words = {};
    // Arguments as they stand, before the inputs (options).
    std::vector<std::string> first_words = {};
  };

  // Runs the program with these sandbox paths as arguments. A run that
  // takes more than a few minutes is killed and fails the test.
  RunResult run(const std::vector<std::string>& inputs, const RunOptions& options) const;
  RunResult run(const std::vector<std::string>& inputs) const;

  // The same in two steps, so that a test can act while it runs.
  struct Running {
    int pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    int signal_sent = 0;  // by stop(), so that the time limit's own signal is not taken for it
  };
  Running start(const std::vector<std::string>& inputs, const RunOptions& options) const;
  Running start(const std::vector<std::string>& inputs) const;
  RunResult finish(Running running) const;
  // Sends the running program `signal_number`.
  static void stop(Running& running, int signal_number);

  // A sandbox path as the program shows it in messages.
  std::string shown(const std::string& path) const;
  // `text` with every {path} in it as shown(path).
  std::string with_paths_shown(std::string text) const;
  // The files with every content of more than a few lines as its size, for
  // comparisons whose failures must stay readable.
  static Files summary(Files files);
  // Whether two large texts are the same bytes; where not, says their
  // sizes and where they first differ, with a few bytes of each there,
  // rather than handing megabytes to the framework's diff.
  static testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected);
  // A sandbox path as an argument to the program.
  std::string argument(const std::string& path) const;

  bool under_wine() const { return !wine_.empty(); }

  // Runs the native program as an ordinary user from now on, where the
  // tests run as root, whom permissions do not stop: the sandbox becomes
  // that user's. False where that cannot be done (under Wine, whose prefix
  // is root's).
  bool run_as_ordinary_user();
  std::string program_name() const { return under_wine() ? "henkan.exe" : "henkan"; }

  std::string root_;
  std::string wine_;
  int user_ = -1;  // the user the program runs as, where not the tests' own
};

}  // namespace henkan::e2e
