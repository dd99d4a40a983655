// Everything that touches the operating system. Names cross this layer as
// Shift-JIS byte strings with the separator 0x5C on every platform; each
// side converts them to and from the system's own names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace henkan::platform {

// Identifies a file whatever name reaches it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What a file's text is judged by, so that a file replaced (by a rename,
// as editors and sync tools save) or rewritten in place since is told from
// the one judged: its identity, its size and the times it was last
// modified and changed, in the system's own units. A rewrite of the same
// size within the file system's time resolution (2 s on FAT and SMB
// shares) cannot be told.
struct FileStamp {
  FileId id;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The units of FileStamp's times: nanoseconds on POSIX, the 100 ns ticks
// of Windows' file times.
#ifdef _WIN32
inline constexpr std::int64_t stamp_units_per_second = 10'000'000;
#else
inline constexpr std::int64_t stamp_units_per_second = 1'000'000'000;
#endif

// For maps keyed by file, which the run keeps of what it reads and writes.
struct FileIdHash {
  std::size_t operator()(const FileId& id) const { return std::hash<std::uint64_t>{}(id.file * 31 + id.device); }
};

// Where a file that does not exist would be made by writing a name, links
// at the name followed: the identity of its folder and its name there, as
// the file system compares names. Two names with equal places would make
// one file.
struct FilePlace {
  FileId folder;
  std::string name;
  friend bool operator==(const FilePlace&, const FilePlace&) = default;
};

struct FilePlaceHash {
  std::size_t operator()(const FilePlace& place) const {
    return FileIdHash{}(place.folder) ^ std::hash<std::string>{}(place.name);
  }
};

// A calendar day.
struct LocalDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  friend bool operator==(const LocalDate&, const LocalDate&) = default;
};

// Why a name the system gave has no Shift-JIS form, for its message: the
// first character Shift-JIS lacks, or, on POSIX, the first bytes of the
// name that are no UTF-8 character.
struct NameFault {
  std::string character;    // UTF-8; empty where bytes are at fault
  char32_t code_point = 0;  // of `character`, a whole one (never half of a surrogate pair)
  std::string bytes;        // where no character is: the bytes as hexadecimal pairs ("FF")
  friend bool operator==(const NameFault&, const NameFault&) = default;
};

// A command-line argument: its Shift-JIS form, or, when it has none, why
// not; the text as it was typed, for messages; and the file it names, if
// one exists, or else where writing it would make one, so that no output
// replaces or makes a file the user named, whether the run can use it or
// not.
struct Argument {
  std::optional<std::string> sjis;
  std::string typed;  // as display_name shows names: UTF-8, every character as it is
  NameFault fault = {};  // where `sjis` is missing
  std::optional<FileId> file = std::nullopt;
  bool folder = false;  // `file` is a folder: found with it, so that nothing asks again
  std::optional<FilePlace> place = std::nullopt;  // where `file` is missing
  // Windows: typed as '/' and a name without a further separator ("/x",
  // "/?"), the form of a Windows program's option; `sjis` has its '/' as
  // '\' all the same.
  bool slash_option = false;
};

// The command line as the system's entry point hands it over: argument 0
// is the program as the caller wrote it.
#ifdef _WIN32
std::vector<Argument> arguments_from(int argc, wchar_t** argv);
#else
std::vector<Argument> arguments_from(int argc, char** argv);
#endif

class File {
 public:
  // Only regular files open: a folder gives ErrorKind::is_directory, a
  // device, pipe or socket ErrorKind::not_a_file, and neither is read from.
  enum class Mode {
    read,    // the file must exist
    write,   // created, or emptied when it exists
    update,  // read and write, created when missing, kept as it is
  };

  static Result<File> open(std::string_view sjis_path, Mode mode);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes without reporting; call close() to hear of failures

  Result<std::size_t> read(char* buffer, std::size_t size);  // 0 at the end
  Status write(const char* data, std::size_t size);          // all bytes or failure
  Result<std::uint64_t> size();
  Result<std::size_t> read_at(std::uint64_t offset, char* buffer, std::size_t size);
  Status truncate(std::uint64_t size);
  Status seek_to_end();
  Status seek_to_start();
  Result<FileId> identity();
  Result<FileStamp> stamp();
  // The day the file was last modified, in local time.
  Result<LocalDate> modification_date();
  Status close();

 private:
  friend class PendingFile;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  // Where the system can, a file being written for a PendingFile has the
  // writing of its data to disk started every `writeback_step` bytes, so
  // that the rename that puts it in place (which makes the file system
  // write out what is left first, to keep the replacement safe across a
  // power cut) finds little left to wait for.
  static constexpr std::uint64_t writeback_step = std::uint64_t{8} << 20;
  void start_writeback_as_written() { starts_writeback_ = true; }
  void note_written(std::size_t size);

  std::intptr_t handle_ = -1;
  bool starts_writeback_ = false;
  std::uint64_t unstarted_ = 0;  // bytes written since writeback was last started
};

// A file that is to replace the file of a name only once it is whole: it
// is written under a temporary name beside its destination and renamed
// over it at the end, so that the destination is always either as it was
// or the new file entire, whatever happens in between.
//
// The temporary name holds a character Shift-JIS lacks, so that no input
// or output name can be it. The file is removed when the object goes
// without being put in place, and when the run is interrupted (Ctrl+C,
// the console closing, SIGINT, SIGTERM, SIGHUP); a name that was in use
// is never taken over, so nothing the run did not create is removed.
class PendingFile {
 public:
  // Creates the empty temporary file for `sjis_destination`. Refused, as
  // opening it for writing would be: a destination that is a folder, a
  // device or the like, or a file the user may not write. A destination
  // that is a symbolic link stays one: the file it points to is replaced.
  static Result<PendingFile> create(std::string_view sjis_destination);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();  // removes the temporary file unless it was put in place

  // Opens the temporary file to write at its end.
  Result<File> open_to_append();

  // Opens the temporary file to read from its start, while it is pending.
  Result<File> open_to_read();

  // Renames the temporary file over the destination; an existing
  // destination's permission bits stay (POSIX). On failure the destination
  // is as it was and the temporary file is still there to be removed, or
  // to be put in place again: ErrorKind::in_use (Windows) where another
  // program holds the destination open, which may end in a moment.
  Status put_in_place();

  struct Names;  // the system's own names of both files

 private:
  explicit PendingFile(std::unique_ptr<Names> names);
  void remove();
  std::unique_ptr<Names> names_;
};

// For tests: `observer` is called with the name of every file about to be
// opened, so that a test can change the files at that moment as another
// program might. An empty function ends the observing.
void observe_opens(std::function<void(std::string_view sjis_path, File::Mode mode)> observer);

// Creates one folder; its parent must exist. An existing file or folder of
// that name gives ErrorKind::already_exists.
Status create_directory(std::string_view sjis_path);

Result<bool> is_directory(std::string_view sjis_path);

// One entry of a folder, as a listing finds it.
struct FolderEntry {
  // Its name, or nothing where the name has no Shift-JIS form; then
  // `shown_path` is the whole path as messages show it, and `fault` says
  // why.
  std::optional<std::string> sjis_name;
  std::string shown_path;
  NameFault fault = {};
  // Where the name has no Shift-JIS form: the name in UTF-16, by which it
  // is ordered and matched among the others.
  std::u16string utf16_name;
  bool regular_file = false;  // links followed: a link to a file counts
  bool hidden = false;        // a leading dot on POSIX, the hidden attribute on Windows
  // A folder itself: not a link to one, nor a junction, which a walk into
  // sub-folders passes over (a link may lead above, into a loop).
  bool sub_folder = false;
};

// The entries of the folder `sjis_path` (with or without its final
// separator), "." and ".." left out, in no particular order.
Result<std::vector<FolderEntry>> list_folder(std::string_view sjis_path);

// The identity of the file at `sjis_path`, following links.
Result<FileId> identity_of(std::string_view sjis_path);

// The stamp of the regular file at `sjis_path`, following links, as
// File::stamp gives it once the file is open.
Result<FileStamp> stamp_of(std::string_view sjis_path);

// Where writing `sjis_path` would make a file (see FilePlace); fails where
// its folder cannot be found.
Result<FilePlace> place_of(std::string_view sjis_path);

// What the file system compares when it looks a name up: equal keys name
// one file. The bytes on POSIX; on Windows, names differing in letter case
// or in trailing dots and spaces are one.
std::string name_key(std::string_view sjis_path);

// Removes a folder the run created, if it is empty.
void remove_empty_directory(std::string_view sjis_path);

// Hides a file from folder listings where a name alone does not: on
// Windows, by its hidden attribute; on POSIX its leading dot does.
void hide_file(std::string_view sjis_path);

// Messages are UTF-8 on every system, so that they can show every
// character of a name as the user sees it; only where they are printed
// does a stream that takes no Unicode get them otherwise.

// A name as the user knows it, in UTF-8, with the system's separator;
// bytes that are no Shift-JIS character as \xFF.
std::string display_name(std::string_view sjis_name);

// Prints one line of `text` (UTF-8) on standard error. Windows writes a
// console's lines as Unicode, and Shift-JIS with '?' for what it lacks to
// a file or pipe, with CR LF line ends.
void print_error_line(std::string_view text);

// Prints `text` (UTF-8), a line or more, on standard output, as above.
void print_output_line(std::string_view text);

// The system's own words for its error number `code`, in UTF-8; empty
// where it has none.
std::string system_error_text(int code);

enum class Language { english, japanese };

// The language of the user's interface, where it is Japanese; English for
// every other.
Language user_language();

// Whether the program is alone in a console window that closes when it
// ends: started from Explorer or by a double-click, not from a shell.
bool owns_console();

enum class Key { enter, other };

// Waits until the user presses a key in the console, and says which.
Key wait_for_key();

// Rewrites the console's last line with `text` (UTF-8),
// the cursor left at its start, so that the next line or progress line
// takes its place; empty text clears it.
void show_progress_line(std::string_view text);

// Opens a folder in the system's file manager (Explorer), or a page in
// the default browser, as a double-click on it would, without waiting.
void open_in_shell(std::string_view sjis_path);

// Whether users of this system start the program by dropping files onto it.
bool takes_dropped_files();

// Whether the command line follows Windows' conventions: "/?" asks for
// help, and wildcards reach the program as they were typed (cmd does not
// expand them).
bool windows_conventions();

// The working folder, with its final separator, as Shift-JIS; nothing
// where the system does not say or its name has no Shift-JIS form.
std::optional<std::string> working_folder();

// The program's own file, symbolic links followed, as Shift-JIS; nothing
// where the system does not say or the name has no Shift-JIS form.
std::optional<std::string> own_program_path();

// The converter between the system's names and Shift-JIS that the system
// lacks, if it lacks one: then no name can be converted.
std::optional<std::string> missing_name_converter();

// Whether a settings value names a folder on its own rather than beneath
// another: a drive or a network share on Windows; nothing on other systems,
// where settings files made for Windows must mean what they mean there.
bool is_absolute_folder(std::string_view sjis_value);

// Whether a settings value names a file on its own rather than beneath the
// program's folder: a drive or a network share on Windows, a path from
// the root ('/', or the separator 0x5C) on other systems.
bool is_absolute_path(std::string_view sjis_value);

}  // namespace henkan::platform
