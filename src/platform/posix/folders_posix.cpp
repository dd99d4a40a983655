/*
 * Lists folders and reads files' stamps and dates through POSIX calls. A listing converts the
 * folder's name once, then joins each entry's name to it to convert, show and query that entry. A
 * stamp taken from an open file and one taken by name both go through stamp_from, so the two can
 * be compared field by field.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <memory>

#include "base/utf8.h"
#include "platform/platform.h"
#include "platform/posix/errors_posix.h"
#include "platform/posix/names_posix.h"

namespace henkan::platform {

namespace {

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

Result<std::vector<FolderEntry>> list_folder(std::string_view sjis_path) {
  std::optional<std::string> path = native_from_sjis(sjis_path);
  if (!path) {
    return bad_name;
  }
  // An empty path means the working folder, which opendir takes only as "."; the prefix then stays
  // empty and entries are queried by bare name.
  std::unique_ptr<DIR, FolderCloser> folder(::opendir(path->empty() ? "." : path->c_str()));
  if (!folder) {
    return last_error();
  }
  std::string prefix = std::move(*path);
  if (!prefix.empty() && prefix.back() != '/') {
    prefix += '/';
  }
  // The folder as the program spells the paths of its files.
  std::string spelled = sjis_path == "." ? std::string() : spelled_from_sjis(sjis_path).value_or(std::string());
  if (!spelled.empty() && spelled.back() != '/') {
    spelled += '/';
  }
  std::vector<FolderEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure, and sets errno only on failure, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (!entry) {
      if (errno != 0) {
        return last_error();
      }
      return entries;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    FolderEntry found;
    found.sjis_name = sjis_from_native_composing(spelled, prefix, name);
    const std::string native = prefix + std::string(name);
    if (!found.sjis_name) {
      found.shown_path = utf8::shown(native);
      found.fault = fault_of(name);
      found.utf16_name = utf8::to_utf16(name);
    }
    found.hidden = name.front() == '.';
    struct stat info;
    // A link whose target is gone fails here: the entry is still listed, with the flag false.
    found.regular_file = ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    struct stat own;
    found.sub_folder = ::lstat(native.c_str(), &own) == 0 && S_ISDIR(own.st_mode);
    entries.push_back(std::move(found));
  }
}

namespace {

FileStamp stamp_from(const struct stat& info) {
  auto nanoseconds = [](const struct timespec& time) {
    // 2 s and 5 ns give 2'000'000'005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return FileStamp{FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
                   static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace

Result<FileStamp> File::stamp() {
  struct stat info;
  if (fstat(static_cast<int>(handle_), &info) != 0) {
    return last_error();
  }
  return stamp_from(info);
}

Result<FileStamp> stamp_of(std::string_view sjis_path) {
  struct stat info;
  if (Status found = stat_by_name(sjis_path, info); !found.ok()) {
    return found.error();
  }
  // stat succeeds on folders and devices too, so the kind is checked here; the 0 stands for no
  // system error number.
  if (!S_ISREG(info.st_mode)) {
    return IoError{S_ISDIR(info.st_mode) ? ErrorKind::is_directory : ErrorKind::not_a_file, 0};
  }
  return stamp_from(info);
}

Result<LocalDate> File::modification_date() {
  struct stat info;
  if (fstat(static_cast<int>(handle_), &info) != 0) {
    return last_error();
  }
  struct tm local;
  if (!::localtime_r(&info.st_mtime, &local)) {
    return last_error();
  }
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give January 2024.
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// A path from an argument has 0x5C for '/'; a settings value may have
// either.
bool is_absolute_path(std::string_view sjis_value) {
  // The first byte of a Shift-JIS string is never a trail byte, so 0x5C here is a real separator.
  // An empty value gives false.
  return sjis_value.starts_with('/') || sjis_value.starts_with('\x5C');
}

}  // namespace henkan::platform
