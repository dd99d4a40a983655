/*
 * Gives each test a temporary folder, runs the program there as a child process, and reports its
 * output, exit status and the files it left. SetUp creates root_ and copies the program into
 * prog/, and the file helpers resolve their paths against root_. start forks the child, which
 * works in data/, and finish drains its pipes and reaps it; run is the two in a row. wine_, read
 * in SetUp, decides the program's name, how paths are spelled and whether standard error is
 * converted.
 */
#include "sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/record_text.h"
#include "support/rules_text.h"

namespace fs = std::filesystem;

namespace henkan::e2e {

namespace {

// Returns nothing when iconv stops at an invalid or incomplete sequence, dropping whatever was
// converted up to there.
std::optional<std::string> try_convert(const char* to, const char* from, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // One CP932 byte grows to at most three in UTF-8 (half-width katakana), so the buffer cannot run
  // out in either direction.
  std::string out(text.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  std::size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  // out_left is the unused tail: あ is 3 bytes of UTF-8, so the buffer is 28; CP932 takes 2, 26 are
  // left, and 28 - 26 = 2 are kept.
  out.resize(out.size() - out_left);
  return out;
}

// A failed conversion marks the test as failed but lets it go on with an empty string.
std::string convert(const char* to, const char* from, std::string_view text) {
  std::optional<std::string> converted = try_convert(to, from, text);
  EXPECT_TRUE(converted) << "cannot convert " << text;
  return converted.value_or("");
}

// An unset variable and an empty one look the same to callers, so an empty HENKAN_WINE also means
// a native run.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Reads both pipes to their end without letting either fill up.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read like data, because bytes may still sit in the pipe after the writer has
      // closed it; only a read of 0 marks the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so the finished pipe drops out while the other is still
        // read. The descriptor itself is closed by finish.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

std::string sjis(std::string_view text) { return convert("CP932", "UTF-8", text); }
std::string utf8(std::string_view text) { return convert("UTF-8", "CP932", text); }
std::optional<std::string> utf8_if_valid(std::string_view text) { return try_convert("UTF-8", "CP932", text); }

// Expects bare LF: text that already has CR LF would come out as CR CR LF.
std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

std::string dos(std::string_view utf8_text) { return sjis(crlf(utf8_text)); }

void Sandbox::SetUp() {
  std::string program = env("HENKAN_PROGRAM");
  ASSERT_FALSE(program.empty()) << "HENKAN_PROGRAM must name the program to test";
  // Must be set before program_name() is called below, which picks henkan.exe or henkan by it.
  wine_ = env("HENKAN_WINE");
  std::string base = env("TMPDIR").empty() ? "/tmp" : env("TMPDIR");
  std::string pattern = base + "/henkan-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. If an
  // assertion up to here fails in a fresh fixture, root_ stays empty, which TearDown checks for.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  make_folder("prog");
  make_folder("data");
  // A copy, not a link: the program looks for its settings beside its own
  // file too, and must not find the build's.
  fs::copy_file(program, fs::path(root_) / "prog" / program_name());
}

void Sandbox::TearDown() {
  if (HasFailure()) {
    std::cerr << "kept the sandbox of the failed test: " << root_ << "\n";
  } else if (!root_.empty()) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

// Replaces an existing file and creates missing parent folders. A failed assertion leaves only
// this method; the calling test continues.
void Sandbox::write(const std::string& path, std::string_view bytes) {
  fs::path full = fs::path(root_) / path;
  fs::create_directories(full.parent_path());
  std::ofstream file(full, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << full;
}

void Sandbox::write_filled(const std::string& path, std::uint64_t size, char fill) {
  fs::path full = fs::path(root_) / path;
  fs::create_directories(full.parent_path());
  std::ofstream file(full, std::ios::binary);
  const std::string piece(1 << 20, fill);
  // A size of 2,500,000 is written as 1,048,576 twice and then 402,848; a size of 0 still creates
  // an empty file.
  for (std::uint64_t left = size; left > 0;) {
    auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, piece.size()));
    file.write(piece.data(), n);
    left -= static_cast<std::uint64_t>(n);
  }
  ASSERT_TRUE(file.good()) << "cannot write " << full;
}

std::string Sandbox::read(const std::string& path) const {
  std::ifstream file(fs::path(root_) / path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot read " << path;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool Sandbox::exists(const std::string& path) const {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(fs::path(root_) / path, ignored));
}

void Sandbox::make_folder(const std::string& path) { fs::create_directories(fs::path(root_) / path); }

std::vector<std::string> Sandbox::list(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(root_) / folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Values pair with keys by position: two values write only the first two keys, and values beyond
// the last key are ignored.
void Sandbox::write_settings(const std::vector<std::string>& values) {
  std::string text = "設定ファイル\n";
  for (std::size_t k = 0; k < values.size() && k < settings_keys.size(); ++k) {
    text += settings_keys[k] + "\n" + values[k] + "\n";
  }
  write_settings_text(text);
}

void Sandbox::write_settings_text(std::string_view utf8_text) {
  write("prog/設定/基本設定.ini", dos(utf8_text));
}

std::string Sandbox::rules_file(const std::vector<std::pair<std::string, std::string>>& rules) {
  return rules_file_text(rules);
}

std::string Sandbox::shown(const std::string& path) const {
  std::string full = root_ + "/" + path;
  if (!under_wine()) {
    return full;
  }
  // Wine maps the host's root to drive Z: by default, so /tmp/x/data/a.txt becomes
  // Z:\tmp\x\data\a.txt.
  std::replace(full.begin(), full.end(), '/', '\\');
  return "Z:" + full;
}

// Every '{' needs its '}', and doubled braces are not understood, so messages quoting template
// markers such as {{目次}} must be appended after this call.
std::string Sandbox::with_paths_shown(std::string text) const {
  for (std::size_t open = 0; (open = text.find('{', open)) != std::string::npos;) {
    std::size_t close = text.find('}', open);
    std::string path = shown(text.substr(open + 1, close - open - 1));
    text.replace(open, close - open + 1, path);
    // Continues behind the inserted path, so its own characters are not searched for braces.
    open += path.size();
  }
  return text;
}

testing::AssertionResult Sandbox::same_bytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  // The comparison stops at the shorter text; where one is the start of the other, the difference
  // is at the shorter one's end.
  std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
  // Shows up to 20 bytes before the difference, without wrapping below zero: a difference at 50
  // shows bytes 30 to 89, one at 5 starts at 0.
  std::size_t from = at < 20 ? 0 : at - 20;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected, first different at byte " << at << ": "
                                     << testing::PrintToString(std::string(actual.substr(from, 60))) << " where "
                                     << testing::PrintToString(std::string(expected.substr(from, 60)))
                                     << " was expected (from byte " << from << ")";
}

// Works on its own copy of the map. std::hash is only stable within one process, so compare
// summaries with each other, not with stored text.
Sandbox::Files Sandbox::summary(Files files) {
  for (auto& [name, bytes] : files) {
    if (bytes.size() > 200) {
      bytes = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
  }
  return files;
}

std::string Sandbox::argument(const std::string& path) const { return shown(path); }

Sandbox::Files Sandbox::files(const std::string& folder) const {
  Files all;
  const fs::path base = fs::path(root_) / folder;
  std::error_code error;
  // A missing folder gives an empty map instead of an exception, so tests can compare a folder
  // that was never created.
  if (!fs::exists(fs::symlink_status(base, error))) {
    return all;
  }
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    std::string name = entry.path().lexically_relative(base).generic_string();
    // Links are tested first, because is_directory and is_regular_file would answer for the link's
    // target.
    if (entry.is_symlink()) {
      all[name] = "-> " + fs::read_symlink(entry.path()).generic_string();
    } else if (entry.is_directory()) {
      all[name] = "/";
    } else if (entry.is_regular_file()) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      all[name] = entry.path().filename() == ".henkan-outputs" ? test::record_without_stamps(entry.path(), bytes.str(), utf8)
                                                               : bytes.str();
    } else {
      all[name] = "(special)";
    }
  }
  return all;
}

RunResult Sandbox::run(const std::vector<std::string>& inputs, const RunOptions& options) const {
  return finish(start(inputs, options));
}

// Call this once the sandbox is filled: files the tests write later belong to root again.
bool Sandbox::run_as_ordinary_user() {
  if (geteuid() != 0) {
    return true;  // one already
  }
  if (under_wine()) {
    return false;
  }
  constexpr int nobody = 65534;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    // lchown changes a link itself, not its target, which may lie outside the sandbox.
    if (lchown(entry.path().c_str(), nobody, nobody) != 0) {
      return false;
    }
  }
  if (lchown(root_.c_str(), nobody, nobody) != 0) {
    return false;
  }
  user_ = nobody;
  return true;
}

RunResult Sandbox::run(const std::vector<std::string>& inputs) const { return run(inputs, RunOptions{}); }

Sandbox::Running Sandbox::start(const std::vector<std::string>& inputs) const { return start(inputs, RunOptions{}); }

Sandbox::Running Sandbox::start(const std::vector<std::string>& inputs, const RunOptions& options) const {
  std::vector<std::string> words;
  if (under_wine()) {
    words.push_back(wine_);
  }
  words.push_back(options.program.empty() ? root_ + "/prog/" + program_name() : options.program);
  words.insert(words.end(), options.first_words.begin(), options.first_words.end());
  for (const std::string& input : inputs) {
    words.push_back(argument(input));
  }
  words.insert(words.end(), options.words.begin(), options.words.end());
  // argv points into the strings of words, so words must not change from here until the exec.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  Running running;
  // Close-on-exec keeps the original pipe ends out of the started program; the copies dup2 makes
  // as 1 and 2 stay open across the exec.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return running;
  }
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (chdir((root_ + "/data").c_str()) != 0) {
      _exit(126);
    }
    // The order matters: after setuid the process is no longer root and could not change its
    // groups.
    if (user_ >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user_)) != 0 ||
                       setuid(static_cast<uid_t>(user_)) != 0)) {
      _exit(125);
    }
    for (const std::string& variable : options.environment) {
      std::size_t equals = variable.find('=');
      setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    if (options.address_space > 0) {
      rlimit limit{static_cast<rlim_t>(options.address_space), static_cast<rlim_t>(options.address_space)};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.processes > 0) {
      rlimit limit{static_cast<rlim_t>(options.processes), static_cast<rlim_t>(options.processes)};
      setrlimit(RLIMIT_NPROC, &limit);
    }
    if (options.file_size > 0) {
      rlimit limit{static_cast<rlim_t>(options.file_size), static_cast<rlim_t>(options.file_size)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // A run ended by SIGQUIT writes no core file into the sandbox.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // A run that hangs is killed rather than holding up the tests.
    alarm(300);
    // The limits and the pending alarm survive the exec, so they bind the program itself. Status
    // 127 below is reached only when the exec fails.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent must give up its write ends, or drain would never see the end of the pipes.
  close(out_pipe[1]);
  close(err_pipe[1]);
  running.pid = pid;
  running.out_fd = out_pipe[0];
  running.err_fd = err_pipe[0];
  return running;
}

// Call it before finish: until finish reaps the child, its pid cannot pass to another process.
void Sandbox::stop(Running& running, int signal_number) {
  running.signal_sent = signal_number;
  ::kill(running.pid, signal_number);
}

RunResult Sandbox::finish(Running running) const {
  RunResult result;
  if (running.pid < 0) {
    return result;
  }
  std::string errors;
  // Drained before waiting, since a child blocked on a full pipe would never exit.
  drain(running.out_fd, running.err_fd, result.output, errors);
  close(running.out_fd);
  close(running.err_fd);
  int status = 0;
  rusage usage{};
  wait4(running.pid, &status, 0, &usage);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  EXPECT_FALSE(result.signal == SIGALRM && running.signal_sent != SIGALRM) << "the run took too long and was killed";
  result.peak_kib = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (under_wine()) {
    // Only standard error is converted; result.output keeps the program's bytes as they came.
    errors = utf8(errors);
    errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
  }
  result.errors = errors;
  return result;
}

}  // namespace henkan::e2e
