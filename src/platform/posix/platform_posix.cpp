/*
 * Carries out file and directory work on POSIX system calls for callers that hold names in
 * Shift-JIS. Such a name is first turned into the system's own spelling by native_from_sjis, and
 * one that has none ends as bad_name or, where nothing is reported, is skipped or shown in another
 * form. A File owns one descriptor from open until close, a move or its destructor, with -1
 * standing for none. Failures come back as values built from errno, so last_error has to follow
 * the failed call directly. arguments_from works on the raw command line instead, and the composed
 * names it registers there are what native_from_sjis later maps back to the files.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/utf8.h"
#include "platform/observe_opens.h"
#include "platform/platform.h"
#include "platform/posix/errors_posix.h"
#include "platform/posix/interrupt_posix.h"
#include "platform/posix/names_posix.h"
#include "text/cp932.h"

namespace henkan::platform {

// The number is kept beside the kind, so codes that share a kind can still be told apart. ENOTDIR
// counts as not found because a path such as "a.txt/b" leads through a plain file and so names
// nothing.
IoError error_from_errno(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return {ErrorKind::not_found, code};
    case EACCES:
    case EPERM:
      return {ErrorKind::access_denied, code};
    case EROFS:
      return {ErrorKind::read_only, code};
    case ETXTBSY:
      return {ErrorKind::in_use, code};
    case ENAMETOOLONG:
      return {ErrorKind::name_too_long, code};
    case EISDIR:
      return {ErrorKind::is_directory, code};
    case EEXIST:
      return {ErrorKind::already_exists, code};
    case EFBIG:
      return {ErrorKind::too_big, code};
    case ELOOP:
      return {ErrorKind::link_loop, code};
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return {ErrorKind::no_space, code};
    default:
      return {ErrorKind::other, code};
  }
}

namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// Only write empties an existing file, and it does so at the open itself; update creates a missing
// file but keeps the bytes of one that exists.
int open_flags(File::Mode mode) {
  switch (mode) {
    case File::Mode::read:
      return O_RDONLY;
    case File::Mode::write:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case File::Mode::update:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

}  // namespace

Result<File> File::open(std::string_view sjis_path, Mode mode) {
  notify_open(sjis_path, mode);
  std::optional<std::string> path = native_from_sjis(sjis_path);
  if (!path) {
    return bad_name;
  }
  // Not blocking, so that a FIFO is found out instead of waited on; a
  // device or the like is then refused before a byte is read.
  int fd;
  do {
    // O_NOCTTY keeps a terminal named by mistake from becoming the controlling terminal. The mode
    // 0666 is narrowed by the umask and matters only when the file is created.
    fd = ::open(path->c_str(), open_flags(mode) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return last_error();
  }
  // From here the object closes the descriptor on every early return. The error is built before
  // that close runs, so the close cannot overwrite the errno it reports.
  File file(fd);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    return last_error();
  }
  // Opening a directory read-only succeeds, so it has to be refused here.
  if (S_ISDIR(info.st_mode)) {
    return IoError{ErrorKind::is_directory, EISDIR};
  }
  if (!S_ISREG(info.st_mode)) {
    return IoError{ErrorKind::not_a_file, 0};
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return last_error();
  }
  return file;
}

File::File(File&& other) noexcept
    : handle_(other.handle_), starts_writeback_(other.starts_writeback_), unstarted_(other.unstarted_) {
  // Without this both objects would close the same descriptor.
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  // Assigning a File to itself would otherwise close its descriptor and then drop the handle.
  if (this != &other) {
    if (handle_ >= 0) {
      ::close(fd_of(handle_));
    }
    handle_ = other.handle_;
    starts_writeback_ = other.starts_writeback_;
    unstarted_ = other.unstarted_;
    other.handle_ = -1;
  }
  return *this;
}

File::~File() {
  if (handle_ >= 0) {
    ::close(fd_of(handle_));
  }
}

// May return fewer bytes than asked for; 0 with a nonzero size means the end of the file.
Result<std::size_t> File::read(char* buffer, std::size_t size) {
  take_pending_interrupt();
  for (;;) {
    ssize_t n = ::read(fd_of(handle_), buffer, size);
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
      return last_error();
    }
  }
}

// Returns success only once all bytes are handed over. If the system takes 4096 of 10000 bytes,
// data moves on by 4096 and the loop goes on with 5904. After a failure the bytes already taken
// stay in the file.
Status File::write(const char* data, std::size_t size) {
  take_pending_interrupt();
  while (size > 0) {
    ssize_t n = ::write(fd_of(handle_), data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return last_error();
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    note_written(static_cast<std::size_t>(n));
  }
  return {};
}

void File::note_written(std::size_t size) {
  if (!starts_writeback_) {
    return;
  }
  unstarted_ += size;
  if (unstarted_ < writeback_step) {
    return;
  }
  // Reset to zero rather than to the surplus over the step: the call below covers the whole file,
  // so the surplus is started too.
  unstarted_ = 0;
#ifdef SYNC_FILE_RANGE_WRITE
  // Starts writing every dirty page of the file and returns: nothing is
  // waited for. A failure here changes nothing the run relies on.
  ::sync_file_range(fd_of(handle_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

Result<std::uint64_t> File::size() {
  struct stat info;
  if (fstat(fd_of(handle_), &info) != 0) {
    return last_error();
  }
  return static_cast<std::uint64_t>(info.st_size);
}

// Leaves the file position alone, so it can be mixed with read without a seek in between.
Result<std::size_t> File::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::pread(fd_of(handle_), buffer, size, static_cast<off_t>(offset));
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
      return last_error();
    }
  }
}

// The file position does not move: after shrinking, a write at an old position past the new end
// would leave a gap of zeros unless the caller seeks first.
Status File::truncate(std::uint64_t size) {
  if (::ftruncate(fd_of(handle_), static_cast<off_t>(size)) != 0) {
    return last_error();
  }
  return {};
}

Status File::seek_to_end() {
  if (::lseek(fd_of(handle_), 0, SEEK_END) < 0) {
    return last_error();
  }
  return {};
}

Status File::seek_to_start() {
  if (::lseek(fd_of(handle_), 0, SEEK_SET) < 0) {
    return last_error();
  }
  return {};
}

// Device and inode together identify the file itself, so hard links and different spellings of its
// path give the same pair.
Result<FileId> File::identity() {
  struct stat info;
  if (fstat(fd_of(handle_), &info) != 0) {
    return last_error();
  }
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Status File::close() {
  int fd = fd_of(handle_);
  // Cleared before the close, whatever its outcome, so the destructor cannot close the number
  // again after another open has reused it.
  handle_ = -1;
  // POSIX leaves the descriptor closed even when close reports EINTR.
  if (::close(fd) != 0 && errno != EINTR) {
    return last_error();
  }
  return {};
}

// Creates the last level only; a missing parent or an existing name is an error.
Status create_directory(std::string_view sjis_path) {
  std::optional<std::string> path = native_from_sjis(sjis_path);
  if (!path) {
    return bad_name;
  }
  if (::mkdir(path->c_str(), 0777) != 0) {
    return last_error();
  }
  return {};
}

// A name that does not exist gives an error, not false.
Result<bool> is_directory(std::string_view sjis_path) {
  std::optional<std::string> path = native_from_sjis(sjis_path);
  if (!path) {
    return bad_name;
  }
  // "out/" names a folder only; without the slash a file of that name is
  // found and reported as not being one.
  if (path->size() > 1 && path->back() == '/') {
    path->pop_back();
  }
  struct stat info;
  if (::stat(path->c_str(), &info) != 0) {
    return last_error();
  }
  return S_ISDIR(info.st_mode);
}

Status stat_by_name(std::string_view sjis_path, struct ::stat& info) {
  std::optional<std::string> path = native_from_sjis(sjis_path);
  if (!path) {
    return bad_name;
  }
  if (::stat(path->c_str(), &info) != 0) {
    return last_error();
  }
  return {};
}

Result<FileId> identity_of(std::string_view sjis_path) {
  struct stat info;
  if (Status found = stat_by_name(sjis_path, info); !found.ok()) {
    return found.error();
  }
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

namespace {

// Identifies a file that may not exist yet by its folder's identity and its name in it:
// "out/a.txt" gives the identity of "out/" and "a.txt", the same as "./out/a.txt".
Result<FilePlace> place_of_native(std::string native) {
  // A name typed with a final separator is the same name.
  while (native.size() > 1 && native.back() == '/') {
    native.pop_back();
  }
  Result<std::string> target = follow_links(native);
  if (!target.ok()) {
    return target.error();
  }
  std::string folder = folder_of(*target);
  std::string name = target->substr(folder.size());
  // "/" keeps its separator above, so its folder part is "/" and its name is empty.
  if (name.empty() || name == "." || name == "..") {
    return IoError{ErrorKind::is_directory, EISDIR};
  }
  struct stat info;
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) {
    return last_error();
  }
  return FilePlace{FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
                   std::move(name)};
}

}  // namespace

Result<FilePlace> place_of(std::string_view sjis_path) {
  std::optional<std::string> native = native_from_sjis(sjis_path);
  if (!native) {
    return bad_name;
  }
  return place_of_native(*native);
}

// Names are compared byte for byte here, so "A.TXT" and "a.txt" have different keys.
std::string name_key(std::string_view sjis_path) { return std::string(sjis_path); }

void hide_file(std::string_view) {}

// rmdir refuses a directory that still holds something, and that refusal is ignored.
void remove_empty_directory(std::string_view sjis_path) {
  if (std::optional<std::string> path = native_from_sjis(sjis_path)) {
    ::rmdir(path->c_str());
  }
}

std::string display_name(std::string_view sjis_name) {
  if (std::optional<std::string> native = native_from_sjis(sjis_name)) {
    return *native;
  }
  return cp932::shown(sjis_name, '/');
}

std::vector<Argument> arguments_from(int argc, char** argv) {
  std::vector<Argument> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    // The two empty strings mark the argument as a path given whole.
    Argument argument{sjis_from_native_composing("", "", argv[i]), utf8::shown(argv[i])};
    if (!argument.sjis) {
      argument.fault = fault_of(argv[i]);
    }
    struct stat info;
    // Looks up the raw argument, so a file whose name has no Shift-JIS form is still identified.
    // The first argument, the program's own name, is left out.
    if (i > 0 && ::stat(argv[i], &info) == 0) {
      argument.file = FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
      argument.folder = S_ISDIR(info.st_mode);
    } else if (i > 0) {
      // Typically an output yet to be created; if its folder cannot be found either, place stays
      // unset.
      if (Result<FilePlace> place = place_of_native(argv[i]); place.ok()) {
        argument.place = std::move(*place);
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace henkan::platform
