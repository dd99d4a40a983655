// Everything that touches the operating system. Names cross this layer as
// Shift-JIS byte strings with the separator 0x5C on every platform; each
// side converts them to and from the system's own names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace henkan::platform {

// A command-line argument: its Shift-JIS form, or, when it has none, the
// text as the system gave it, for messages.
struct Argument {
  std::optional<std::string> sjis;
  std::string native;
};

// The command line as the system's entry point hands it over: argument 0
// is the program as the caller wrote it.
#ifdef _WIN32
std::vector<Argument> arguments_from(int argc, wchar_t** argv);
#else
std::vector<Argument> arguments_from(int argc, char** argv);
#endif

// Identifies a file whatever name reaches it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

class File {
 public:
  enum class Mode {
    read,    // the file must exist and not be a folder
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
  Result<FileId> identity();
  Status close();

 private:
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;
};

// For tests: `observer` is called with the name of every file about to be
// opened, so that a test can change the files at that moment as another
// program might. An empty function ends the observing.
void observe_opens(std::function<void(std::string_view sjis_path, File::Mode mode)> observer);

// Creates one folder; its parent must exist. An existing file or folder of
// that name gives ErrorKind::already_exists.
Status create_directory(std::string_view sjis_path);

Result<bool> is_directory(std::string_view sjis_path);

// The identity of the file at `sjis_path`, following links.
Result<FileId> identity_of(std::string_view sjis_path);

// A name as the user knows it, in the encoding messages are printed in.
std::string display_name(std::string_view sjis_name);

// Prints one line of `text` (in the display encoding) on standard error.
void print_error_line(std::string_view text);

}  // namespace henkan::platform
