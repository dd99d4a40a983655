/*
 * Lists a folder's entries and reads a file's identity, size and times. Shift-JIS paths go through
 * system_path before a search or an open, and the names found are turned back into Shift-JIS. That
 * step can also record a composed spelling, so that a later open by the returned name reaches the
 * listed file. The stamp of an open File and that of a path share one helper that works on a
 * handle.
 */
#include <windows.h>

#include <memory>

#include "base/sjis.h"
#include "platform/platform.h"
#include "platform/win32/errors_win32.h"
#include "platform/win32/names_win32.h"

namespace henkan::platform {

namespace {

struct SearchCloser {
  void operator()(HANDLE search) const { FindClose(search); }
};

}  // namespace

Result<std::vector<FolderEntry>> list_folder(std::string_view sjis_path) {
  // A final 0x5C may be the second byte of a character (表): then it is
  // no separator and one is added.
  std::string prefix(sjis_path);
  // An empty path gets no separator: its pattern is a bare "*", which lists the current folder.
  if (!prefix.empty() && prefix.back() != '/' && sjis::directory_length(prefix) != prefix.size()) {
    prefix += sjis::separator;
  }
  std::optional<std::wstring> pattern = system_path(prefix + "*");
  if (!pattern) {
    return bad_name;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  // Taken over after the check above, so that FindClose never gets INVALID_HANDLE_VALUE.
  std::unique_ptr<void, SearchCloser> closer(search);
  // The folder as the files are opened, and as the program spells their
  // paths.
  const std::wstring folder = wide_from_sjis(prefix).value_or(std::wstring());
  // For "." the spelled side drops the prefix: a composed name is recorded as the bare name, and
  // leads to the file under the "." prefix.
  const std::wstring spelled =
      sjis_path == "." ? std::wstring() : spelled_wide_from_sjis(prefix).value_or(std::wstring());
  std::vector<FolderEntry> entries;
  do {
    std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") {
      continue;
    }
    FolderEntry entry;
    entry.sjis_name = sjis_from_wide_composing(spelled, folder, name);
    if (!entry.sjis_name) {
      entry.shown_path = display_name(prefix) + utf8_from_wide(name);
      entry.fault = fault_of(name);
      entry.utf16_name.assign(name.begin(), name.end());
    }
    DWORD attributes = found.dwFileAttributes;
    entry.regular_file = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    entry.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    // A junction or link to a folder is neither a regular file nor a sub-folder here, so a walk
    // down the sub_folder entries does not go round in circles through one.
    entry.sub_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  // FindNextFileW returns false at the end and on failure alike. On any other code the entries
  // gathered so far are dropped, so that a partial list is not taken for a whole one.
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    return last_error();
  }
  return entries;
}

namespace {

Result<FileStamp> stamp_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO times;
  if (!GetFileInformationByHandle(handle, &info) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
    return last_error();
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return IoError{ErrorKind::is_directory, 0};
  }
  // The cast comes before the shift because the halves are 32 bits wide: a size with high 1 and
  // low 0 is 4 GiB.
  return FileStamp{FileId{info.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
                   (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   times.LastWriteTime.QuadPart, times.ChangeTime.QuadPart};
}

}  // namespace

Result<FileStamp> File::stamp() { return stamp_of_handle(reinterpret_cast<HANDLE>(handle_)); }

Result<FileStamp> stamp_of(std::string_view sjis_path) {
  std::optional<std::wstring> path = system_path(sjis_path);
  if (!path) {
    return bad_name;
  }
  if (names_a_device(*path)) {
    return IoError{ErrorKind::device_name, 0};
  }
  // Attributes only: a file another program holds open is stamped all the same.
  HANDLE handle = CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return last_error();
  }
  // Holds its error code, if any, before CloseHandle can change the last error.
  Result<FileStamp> stamp = stamp_of_handle(handle);
  CloseHandle(handle);
  return stamp;
}

// File times are UTC: 23:30 on 31 March is already 1 April where the system is set to Japan's
// time.
Result<LocalDate> File::modification_date() {
  FILETIME written;
  SYSTEMTIME universal;
  SYSTEMTIME local;
  // The local time of that day, summer time or not, rather than today's
  // offset applied to it.
  if (!GetFileTime(reinterpret_cast<HANDLE>(handle_), nullptr, nullptr, &written) ||
      !FileTimeToSystemTime(&written, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    return last_error();
  }
  return LocalDate{local.wYear, local.wMonth, local.wDay};
}

bool is_absolute_path(std::string_view sjis_value) { return is_absolute_folder(sjis_value); }

}  // namespace henkan::platform
