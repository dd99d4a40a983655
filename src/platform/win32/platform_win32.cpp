/*
 * Implements files, folders and command-line arguments on top of the Win32 API. Shift-JIS paths
 * are turned into wide ones by system_path, and failures become IoError values through
 * error_from_code. A File owns one handle, kept as an integer with -1 for none, and its reads,
 * writes and seeks share that handle's position. Files are told apart by volume and index where
 * they exist, and otherwise by the identity of their folder together with a folded name.
 * arguments_from works out both for what was typed, by way of the same helpers.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/observe_opens.h"
#include "platform/platform.h"
#include "platform/win32/errors_win32.h"
#include "platform/win32/names_win32.h"
#include "text/cp932.h"

namespace henkan::platform {

// Several codes share a kind, which callers can branch on; the system's own code travels along, so
// an error that ends up as "other" can still be told from the next.
IoError error_from_code(DWORD code) {
  int as_int = static_cast<int>(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return {ErrorKind::not_found, as_int};
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return {ErrorKind::network_name_not_found, as_int};
    case ERROR_ACCESS_DENIED:
      return {ErrorKind::access_denied, as_int};
    case ERROR_SHARING_VIOLATION:
      return {ErrorKind::in_use, as_int};
    case ERROR_LOCK_VIOLATION:
      return {ErrorKind::locked, as_int};
    case ERROR_WRITE_PROTECT:
      return {ErrorKind::read_only, as_int};
    case ERROR_FILENAME_EXCED_RANGE:
      return {ErrorKind::name_too_long, as_int};
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return {ErrorKind::already_exists, as_int};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {ErrorKind::no_space, as_int};
    case ERROR_FILE_TOO_LARGE:
      return {ErrorKind::too_big, as_int};
    case ERROR_INVALID_NAME:
      return {ErrorKind::invalid_name, as_int};
    case ERROR_CANT_RESOLVE_FILENAME:  // a symbolic link loop
      return {ErrorKind::link_loop, as_int};
    default:
      return {ErrorKind::other, as_int};
  }
}

// The index comes in two halves: high 1 and low 2 make 0x100000002. An index is unique only within
// its volume, hence the serial number beside it.
FileId id_from(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

namespace {

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool names_directory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The identity of the file at a wide path, even one another program holds
// open exclusively: opening with no access right reads it, and the flag
// admits folders.
// `is_folder`, where given, is told whether the file is a folder.
Result<FileId> identity_of_wide(const std::wstring& path, bool* is_folder = nullptr) {
  // Checked before the open, since a device's name would open the device whatever folder stands
  // before it.
  if (names_a_device(path)) {
    return IoError{ErrorKind::device_name, 0};
  }
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  BY_HANDLE_FILE_INFORMATION info;
  BOOL got = GetFileInformationByHandle(handle, &info);
  // Read before CloseHandle, which may change the last error; it is used only when the query
  // failed.
  IoError error = last_error();
  CloseHandle(handle);
  if (!got) {
    return error;
  }
  if (is_folder) {
    *is_folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  return id_from(info);
}

// Win32 drops a name's trailing dots and spaces before the file system
// sees it, and the file system ignores letter case.
std::string folded_key(std::wstring wide) {
  // "Report.TXT. " and "report.txt" both give "REPORT.TXT".
  while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) {
    wide.pop_back();
  }
  if (!wide.empty()) {
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  }
  // The key is the raw bytes of the UTF-16 units, two for each: good for comparing, not for
  // showing.
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

Result<FilePlace> place_of_wide(std::wstring path) {
  // A name typed with a final separator is the same name; a drive's root
  // keeps its own.
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && path[path.size() - 2] != L':' &&
         path[path.size() - 2] != L'\\' && path[path.size() - 2] != L'/') {
    path.pop_back();
  }
  // Links are followed first, so that a link and the file it leads to get the same place.
  std::wstring target = follow_link(path);
  std::wstring folder = folder_of(target);
  std::string name = folded_key(target.substr(folder.size()));
  // Nothing is left for a drive's root, nor for "." and "..", whose dots folded_key strips: these
  // are folders, not names in one.
  if (name.empty()) {
    return IoError{ErrorKind::is_directory, ERROR_DIRECTORY};
  }
  // Only the folder has to exist, so a file not yet created has a place too. A bare name stands in
  // the current folder.
  Result<FileId> folder_id = identity_of_wide(folder.empty() ? std::wstring(L".") : folder);
  if (!folder_id.ok()) {
    return folder_id.error();
  }
  return FilePlace{*folder_id, std::move(name)};
}

Argument argument_from(std::wstring_view wide) {
  Argument argument;
  argument.slash_option = wide.size() > 1 && wide[0] == L'/' &&
                          wide.find_first_of(L"/\\*", 1) == std::wstring_view::npos &&
                          wide.find(L'?', 2) == std::wstring_view::npos;
  argument.sjis = sjis_from_wide_composing(L"", L"", wide);
  if (argument.sjis) {
    // Windows takes '/' as a separator too; 0x2F is never part of a
    // double-byte character.
    std::replace(argument.sjis->begin(), argument.sjis->end(), '/', '\x5C');
  }
  argument.typed = utf8_from_wide(wide);
  if (!argument.sjis) {
    argument.fault = fault_of(wide);
  }
  // Going back through the Shift-JIS form looks up the same file that a later open by this
  // argument will reach. An argument without such a form is tried as it was typed.
  std::optional<std::wstring> path = argument.sjis ? system_path(*argument.sjis) : std::nullopt;
  std::wstring system_name = path ? *path : std::wstring(wide);
  // Something that exists gets its identity and the folder flag. Otherwise its place is recorded,
  // if its folder can be opened.
  Result<FileId> id = identity_of_wide(system_name, &argument.folder);
  if (id.ok()) {
    argument.file = *id;
  } else if (Result<FilePlace> place = place_of_wide(system_name); place.ok()) {
    argument.place = std::move(*place);
  }
  return argument;
}


}  // namespace

Result<File> File::open(std::string_view sjis_path, Mode mode) {
  notify_open(sjis_path, mode);
  std::optional<std::wstring> path = system_path(sjis_path);
  if (!path) {
    return bad_name;
  }
  if (names_a_device(*path)) {
    return IoError{ErrorKind::device_name, 0};
  }
  // Reading needs an existing file. Mode::write creates the file or empties it at once, while
  // Mode::update creates it or keeps its contents.
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == Mode::write) {
    access = GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
  } else if (mode == Mode::update) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = OPEN_ALWAYS;
  }
  // FILE_SHARE_DELETE is left out: while this handle is open, other programs may read and write
  // the file but not delete or rename it.
  HANDLE handle = CreateFileW(path->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Saved before names_directory, whose own call can replace the last error. Windows refuses to
    // open a folder this way with "access denied", hence the second look.
    IoError error = last_error();
    if (error.kind == ErrorKind::access_denied && names_directory(*path)) {
      error.kind = ErrorKind::is_directory;
    }
    return error;
  }
  // The object owns the handle from here on, so the early return below closes it.
  File file(reinterpret_cast<std::intptr_t>(handle));
  // A name such as CON or NUL, or a pipe's, opens a device: no text file.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return IoError{ErrorKind::not_a_file, 0};
  }
  return file;
}

// The source is left with -1, so that its destructor does not close the handle a second time.
File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

// MoveFileExW does not wait for a file's data to reach the disk: nothing to
// start early.
void File::note_written(std::size_t) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The handle held so far is closed first, or it would leak; the outer test keeps
    // self-assignment from closing the one to be kept.
    if (handle_ != -1) {
      CloseHandle(handle_of(handle_));
    }
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

File::~File() {
  if (handle_ != -1) {
    CloseHandle(handle_of(handle_));
  }
}

Result<std::size_t> File::read(char* buffer, std::size_t size) {
  // ReadFile counts in 32 bits, so one call asks for at most 1 GiB. Callers may get fewer bytes
  // than they asked for, and get 0 at the end of the file.
  DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(handle_of(handle_), buffer, chunk, &got, nullptr)) {
    return last_error();
  }
  return static_cast<std::size_t>(got);
}

Status File::write(const char* data, std::size_t size) {
  // Goes on until everything is written: 2.5 GiB takes at least three calls, of 1, 1 and 0.5 GiB.
  while (size > 0) {
    DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle_of(handle_), data, chunk, &written, nullptr)) {
      return last_error();
    }
    // A call that succeeds without writing anything would otherwise repeat forever.
    if (written == 0) {
      return IoError{ErrorKind::no_space, 0};
    }
    data += written;
    size -= written;
  }
  return {};
}

Result<std::uint64_t> File::size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_of(handle_), &size)) {
    return last_error();
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Moves the shared position: a plain read afterwards continues behind the bytes read here. Like
// read, it may return fewer bytes than asked for.
Result<std::size_t> File::read_at(std::uint64_t offset, char* buffer, std::size_t size) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle_of(handle_), position, nullptr, FILE_BEGIN)) {
    return last_error();
  }
  return read(buffer, size);
}

Status File::truncate(std::uint64_t size) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts or extends the file at the current position, so the seek has to come first.
  // The position stays at the new end.
  if (!SetFilePointerEx(handle_of(handle_), position, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(handle_of(handle_))) {
    return last_error();
  }
  return {};
}

Status File::seek_to_end() {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(handle_of(handle_), zero, nullptr, FILE_END)) {
    return last_error();
  }
  return {};
}

Status File::seek_to_start() {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(handle_of(handle_), zero, nullptr, FILE_BEGIN)) {
    return last_error();
  }
  return {};
}

Result<FileId> File::identity() {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle_of(handle_), &info)) {
    return last_error();
  }
  return id_from(info);
}

Status File::close() {
  HANDLE handle = handle_of(handle_);
  // Cleared before the call, so that the destructor does not close the handle again even if
  // closing fails. Unlike the destructor, this reports the failure.
  handle_ = -1;
  if (!CloseHandle(handle)) {
    return last_error();
  }
  return {};
}

Status create_directory(std::string_view sjis_path) {
  std::optional<std::wstring> path = system_path(sjis_path);
  if (!path) {
    return bad_name;
  }
  // A folder that is already there is an error too, of kind already_exists, and a missing parent
  // gives not_found.
  if (!CreateDirectoryW(path->c_str(), nullptr)) {
    return last_error();
  }
  return {};
}

Result<bool> is_directory(std::string_view sjis_path) {
  std::optional<std::wstring> path = system_path(sjis_path);
  if (!path) {
    return bad_name;
  }
  // "out\" names a folder only; without the separator a file of that name
  // is found and reported as not being one. A drive's root keeps it.
  if (path->size() > 1 && path->back() == L'\\' && (*path)[path->size() - 2] != L':') {
    path->pop_back();
  }
  DWORD attributes = GetFileAttributesW(path->c_str());
  // A missing path is an error, not false: false means that something other than a folder is
  // there.
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return last_error();
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<FileId> identity_of(std::string_view sjis_path) {
  std::optional<std::wstring> path = system_path(sjis_path);
  if (!path) {
    return bad_name;
  }
  return identity_of_wide(*path);
}

std::string name_key(std::string_view sjis_path) {
  std::optional<std::wstring> wide = wide_from_sjis(sjis_path);
  // Folds the whole path as text, without opening the file or making the path absolute. Bytes that
  // are not valid Shift-JIS serve as their own key.
  return wide ? folded_key(std::move(*wide)) : std::string(sjis_path);
}

Result<FilePlace> place_of(std::string_view sjis_path) {
  std::optional<std::wstring> path = system_path(sjis_path);
  if (!path) {
    return bad_name;
  }
  return place_of_wide(*path);
}

void hide_file(std::string_view sjis_path) {
  if (std::optional<std::wstring> path = system_path(sjis_path)) {
    DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      // The call replaces the whole set of attributes, so the present ones are passed along;
      // otherwise a read-only file would lose that mark. Failures are ignored.
      SetFileAttributesW(path->c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
    }
  }
}

void remove_empty_directory(std::string_view sjis_path) {
  if (std::optional<std::wstring> path = system_path(sjis_path)) {
    // Windows refuses to remove a folder that still holds something, so its contents are not at
    // risk; the refusal is not reported.
    RemoveDirectoryW(path->c_str());
  }
}

std::string display_name(std::string_view sjis_name) { return cp932::shown(sjis_name, '\x5C'); }

std::vector<Argument> arguments_from(int argc, wchar_t** argv) {
  std::vector<Argument> arguments;
  // Without any arguments the program's own path fills the first place, so the list is never
  // empty.
  if (argc == 0) {
    arguments.push_back(argument_from(module_file_name()));
  }
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(argument_from(argv[i]));
  }
  return arguments;
}

}  // namespace henkan::platform
