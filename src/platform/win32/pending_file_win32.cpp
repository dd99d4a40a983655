// Files written under a temporary name and moved over their destination,
// and their removal when the run is interrupted.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/check.h"
#include "platform/pending_paths.h"
#include "platform/platform.h"
#include "platform/win32/errors_win32.h"
#include "platform/win32/names_win32.h"

namespace henkan::platform {

struct PendingFile::Names {
  std::wstring temporary;
  std::wstring destination;  // with a symbolic link at its name followed
  std::size_t slot = 0;  // its place among the temporary files that exist (InterruptCleanup)
};

namespace {

// What Windows reports for a program ended by Ctrl+C.
constexpr UINT interrupted_status = 0xC000013A;

// The console's handler deletes a temporary file while the stage still
// has it open.
constexpr DWORD temporary_sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

// The temporary files that exist. Windows calls the console's handler on a
// thread of its own; it waits for a file being created or moved, which
// holds the lock, removes the rest and ends the process while it still
// holds the lock, so that nothing is created after it.
class InterruptCleanup {
 public:
  static InterruptCleanup& instance() {
    static InterruptCleanup* cleanup = new InterruptCleanup();  // never destroyed: the handler may outlive main
    return *cleanup;
  }

  std::unique_lock<std::mutex> lock() {
    std::call_once(started_, [] { SetConsoleCtrlHandler(on_console_event, TRUE); });
    return std::unique_lock<std::mutex>(mutex_);
  }
  // Both with the lock held.
  void make_room_for_one() { paths_.make_room_for_one(); }
  void add(std::wstring&& path, std::size_t& slot) noexcept { paths_.add(std::move(path), slot); }
  void forget(std::size_t slot) { paths_.forget(slot); }

 private:
  // Ctrl+C, Ctrl+Break, the console window closing, logging off.
  static BOOL WINAPI on_console_event(DWORD) {
    InterruptCleanup& cleanup = instance();
    cleanup.mutex_.lock();
    cleanup.paths_.for_each([](const std::wstring& path) { DeleteFileW(path.c_str()); });
    TerminateProcess(GetCurrentProcess(), interrupted_status);
    return TRUE;
  }

  std::once_flag started_;
  std::mutex mutex_;
  PendingPaths<std::wstring> paths_;
};

// What opening the destination for writing would refuse.
Status check_replaceable(const std::wstring& destination) {
  DWORD attributes = GetFileAttributesW(destination.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? Status() : Status(error_from_code(code));
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return IoError{ErrorKind::is_directory, ERROR_ACCESS_DENIED};
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    return IoError{ErrorKind::read_only, ERROR_ACCESS_DENIED};
  }
  HANDLE handle = CreateFileW(destination.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) {
      return IoError{ErrorKind::not_a_file, 0};
    }
  }
  return {};
}

// A name beside `destination` with "⌛", which Shift-JIS lacks, the
// process number and a count, all but the count fixed for the run.
std::wstring temporary_name(const std::wstring& destination, unsigned count) {
  return folder_of(destination) + L".henkan\u231B" + std::to_wstring(GetCurrentProcessId()) + L"." +
         std::to_wstring(count) + L".tmp";
}

// Whether another program holds `destination` open without letting it be
// replaced (a sync tool, an indexer, a browser, a second run checking it):
// a rename over it then says only "access denied", but opening it to
// delete is refused as a sharing violation. Where the probe opens it, the
// hold ended in between: worth trying again too.
bool held_by_another_program(const std::wstring& destination) {
  HANDLE handle = CreateFileW(destination.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return true;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Renames `temporary` over `destination`, once: a destination held open
// by another program is ErrorKind::in_use, for the run to try again later
// with the others so held.
Status replace_with(const std::wstring& temporary, const std::wstring& destination) {
  if (MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return {};
  }
  DWORD code = GetLastError();
  if (code == ERROR_SHARING_VIOLATION || (code == ERROR_ACCESS_DENIED && held_by_another_program(destination))) {
    return IoError{ErrorKind::in_use, static_cast<int>(code)};
  }
  return error_from_code(code);
}

}  // namespace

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
  std::optional<std::wstring> path = system_path(sjis_destination);
  if (!path) {
    return bad_name;
  }
  std::wstring destination = follow_link(*path);
  if (Status replaceable = check_replaceable(destination); !replaceable.ok()) {
    return replaceable.error();
  }
  static std::atomic<unsigned> count{0};
  InterruptCleanup& cleanup = InterruptCleanup::instance();
  // Everything that may allocate comes before the file exists: from its
  // creation on, nothing can fail before the object owns it.
  auto names = std::make_unique<Names>(Names{std::wstring(), std::move(destination)});
  for (;;) {
    names->temporary = temporary_name(names->destination, count++);
    std::wstring listed = names->temporary;
    std::unique_lock<std::mutex> lock = cleanup.lock();
    cleanup.make_room_for_one();
    HANDLE handle = CreateFileW(names->temporary.c_str(), GENERIC_WRITE, temporary_sharing, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
        continue;  // left by an earlier run of this process number, or the like
      }
      return error_from_code(code);
    }
    cleanup.add(std::move(listed), names->slot);
    lock.unlock();
    CloseHandle(handle);
    return PendingFile(std::move(names));
  }
}

Result<File> PendingFile::open_to_append() {
  HENKAN_ASSERT(names_);
  HANDLE handle = CreateFileW(names_->temporary.c_str(), GENERIC_WRITE, temporary_sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  File file(reinterpret_cast<std::intptr_t>(handle));
  if (Status moved = file.seek_to_end(); !moved.ok()) {
    return moved.error();
  }
  return file;
}

Result<File> PendingFile::open_to_read() {
  HENKAN_ASSERT(names_);
  HANDLE handle = CreateFileW(names_->temporary.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  return File(reinterpret_cast<std::intptr_t>(handle));
}

Status PendingFile::put_in_place() {
  HENKAN_ASSERT(names_);
  InterruptCleanup& cleanup = InterruptCleanup::instance();
  std::unique_lock<std::mutex> lock = cleanup.lock();
  if (Status replaced = replace_with(names_->temporary, names_->destination); !replaced.ok()) {
    return replaced;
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
  DeleteFileW(names_->temporary.c_str());
  cleanup.forget(names_->slot);
  names_.reset();
}

}  // namespace henkan::platform
