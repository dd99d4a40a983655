// Files written under a temporary name and renamed over their destination,
// and their removal when the run is interrupted.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "base/check.h"
#include "platform/pending_paths.h"
#include "platform/platform.h"
#include "platform/posix/errors_posix.h"
#include "platform/posix/interrupt_posix.h"
#include "platform/posix/names_posix.h"

namespace henkan::platform {

struct PendingFile::Names {
  std::string temporary;
  std::string destination;  // with the symbolic links at its name followed
  std::size_t slot = 0;  // its place among the temporary files that exist (InterruptCleanup)
};

namespace {

// The temporary files that exist, and the thread that removes them when
// one of the signals that end a run from outside comes: every signal whose
// default is to end the process and that someone may send it (a key, kill,
// a timer; SIGKILL cannot be caught). The signals are blocked in every
// thread but that one (threads started later inherit the mask), so that it
// takes them in its own time and can wait for a file being created or
// renamed, which holds the lock, to be done.
//
// Where the system refuses that thread (a process limit), the signals stay
// blocked and pending until a read or a write of a file, or the creation
// or renaming of one, takes them (take_pending_interrupt): the run then
// ends as promptly as it works, at most one buffer later.
//
// A write past the file size limit (ulimit -f) would end the run by
// SIGXFSZ with every temporary file left; ignored, it fails with EFBIG and
// costs that output alone, as a full disk does.
class InterruptCleanup {
 public:
  static InterruptCleanup& instance() {
    static InterruptCleanup* cleanup = new InterruptCleanup();  // never destroyed: its thread outlives main
    return *cleanup;
  }

  std::unique_lock<std::mutex> lock() {
    std::call_once(started_, [this] { start(); });
    take_pending();
    return std::unique_lock<std::mutex>(mutex_);
  }
  // Without the thread: the ending signal that came meanwhile, if any.
  void take_pending() {
    if (!polled_.load(std::memory_order_relaxed)) {
      return;
    }
    sigset_t signals = ending_signals();
    struct timespec now = {0, 0};
    int signal_number = ::sigtimedwait(&signals, nullptr, &now);
    if (signal_number > 0) {
      clean_up_and_end(signal_number);
    }
  }
  // Both with the lock held.
  void make_room_for_one() { paths_.make_room_for_one(); }
  void add(std::string&& path, std::size_t& slot) noexcept { paths_.add(std::move(path), slot); }
  void forget(std::size_t slot) { paths_.forget(slot); }

 private:
  static sigset_t ending_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
      sigaddset(&signals, signal_number);
    }
    return signals;
  }

  void start() {
    ::signal(SIGXFSZ, SIG_IGN);
    sigset_t signals = ending_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (std::optional<std::thread> thread = start_thread([this] { wait_and_clean_up(); })) {
      thread->detach();
    } else {
      polled_ = true;
    }
  }

  [[noreturn]] void wait_and_clean_up() {
    sigset_t signals = ending_signals();
    int signal_number = 0;
    while (sigwait(&signals, &signal_number) != 0) {
    }
    clean_up_and_end(signal_number);
  }

  [[noreturn]] void clean_up_and_end(int signal_number) {
    mutex_.lock();  // kept: nothing is created or renamed from now on
    paths_.for_each([](const std::string& path) { ::unlink(path.c_str()); });
    // End as the signal would have ended the program.
    ::signal(signal_number, SIG_DFL);
    sigset_t this_one;
    sigemptyset(&this_one);
    sigaddset(&this_one, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &this_one, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
  }

  std::once_flag started_;
  std::atomic<bool> polled_{false};
  std::mutex mutex_;
  PendingPaths<std::string> paths_;
};

// What opening the destination for writing would refuse.
Status check_replaceable(const std::string& destination) {
  struct stat info;
  if (::stat(destination.c_str(), &info) != 0) {
    return errno == ENOENT ? Status() : Status(last_error());
  }
  if (S_ISDIR(info.st_mode)) {
    return IoError{ErrorKind::is_directory, EISDIR};
  }
  if (!S_ISREG(info.st_mode)) {
    return IoError{ErrorKind::not_a_file, 0};
  }
  if (::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0) {
    bool marked_read_only = errno == EACCES && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return marked_read_only ? IoError{ErrorKind::read_only, EACCES} : last_error();
  }
  return {};
}

// A name beside `destination` with "⌛", which Shift-JIS lacks, the
// process number and a count, all but the count fixed for the run.
std::string temporary_name(const std::string& destination, unsigned count) {
  return folder_of(destination) + ".henkan\xE2\x8C\x9B" + std::to_string(::getpid()) + "." + std::to_string(count) +
         ".tmp";
}

}  // namespace

void take_pending_interrupt() { InterruptCleanup::instance().take_pending(); }

PendingFile::PendingFile(std::unique_ptr<Names> names) : names_(std::move(names)) {}
PendingFile::PendingFile(PendingFile&& other) noexcept = default;
PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    remove();
    names_ = std::move(other.names_);
  }
  return *this;
}
PendingFile::~PendingFile() { remove(); }

Result<PendingFile> PendingFile::create(std::string_view sjis_destination) {
  std::optional<std::string> native = native_from_sjis(sjis_destination);
  if (!native) {
    return bad_name;
  }
  Result<std::string> destination = follow_links(*native);
  if (!destination.ok()) {
    return destination.error();
  }
  if (Status replaceable = check_replaceable(*destination); !replaceable.ok()) {
    return replaceable.error();
  }
  static std::atomic<unsigned> count{0};
  InterruptCleanup& cleanup = InterruptCleanup::instance();
  // Everything that may allocate comes before the file exists: from its
  // creation on, nothing can fail before the object owns it.
  auto names = std::make_unique<Names>(Names{std::string(), std::move(*destination)});
  for (;;) {
    names->temporary = temporary_name(names->destination, count++);
    std::string listed = names->temporary;
    std::unique_lock<std::mutex> lock = cleanup.lock();
    cleanup.make_room_for_one();
    int fd = ::open(names->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) {
        continue;  // left by an earlier run of this process number, or the like
      }
      return last_error();
    }
    cleanup.add(std::move(listed), names->slot);
    lock.unlock();
    ::close(fd);
    return PendingFile(std::move(names));
  }
}

Result<File> PendingFile::open_to_append() {
  HENKAN_ASSERT(names_);
  int fd;
  do {
    fd = ::open(names_->temporary.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return last_error();
  }
  File file(fd);
  file.start_writeback_as_written();
  return file;
}

Result<File> PendingFile::open_to_read() {
  HENKAN_ASSERT(names_);
  int fd;
  do {
    fd = ::open(names_->temporary.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return last_error();
  }
  return File(fd);
}

Status PendingFile::put_in_place() {
  HENKAN_ASSERT(names_);
  // The permission bits a user gave the old file stay with the name.
  struct stat info;
  if (::stat(names_->destination.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    ::chmod(names_->temporary.c_str(), info.st_mode & 07777);
  }
  InterruptCleanup& cleanup = InterruptCleanup::instance();
  std::unique_lock<std::mutex> lock = cleanup.lock();
  if (::rename(names_->temporary.c_str(), names_->destination.c_str()) != 0) {
    return last_error();
  }
  cleanup.forget(names_->slot);
  names_.reset();
  return {};
}

void PendingFile::remove() {
  if (!names_) {
    return;
  }
  InterruptCleanup& cleanup = InterruptCleanup::instance();
  std::unique_lock<std::mutex> lock = cleanup.lock();
  ::unlink(names_->temporary.c_str());
  cleanup.forget(names_->slot);
  names_.reset();
}

}  // namespace henkan::platform
