// What the user sees of the program on POSIX systems: messages are UTF-8,
// and there is no console of the program's own to keep open.
#include <iconv.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "base/write_all.h"
#include "platform/platform.h"
#include "platform/posix/names_posix.h"

namespace henkan::platform {

namespace {

void write_all(int fd, const std::string& text) {
  henkan::write_all(text.data(), text.size(), [fd](const char* data, std::size_t size) -> std::optional<std::size_t> {
    for (;;) {
      ssize_t n = ::write(fd, data, size);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        return std::nullopt;  // nowhere left to write to
      }
      return static_cast<std::size_t>(n);
    }
  });
}

// The first of the variables that is set and not empty, as the C library
// chooses the language of messages.
std::string_view messages_locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      return value;
    }
  }
  return {};
}

std::optional<std::string> executable_path() {
#ifdef __APPLE__
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) {
    return std::nullopt;
  }
  path.resize(std::strlen(path.c_str()));
#else
  std::string path = "/proc/self/exe";
#endif
  // Follows every link, so the folder is the one the program's file is in.
  // Owned at once: copying it may throw where memory is refused.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) {
    return std::nullopt;
  }
  return std::string(real.get());
}

}  // namespace

void print_error_line(std::string_view text) { write_all(STDERR_FILENO, std::string(text) + "\n"); }

void print_output_line(std::string_view text) { write_all(STDOUT_FILENO, std::string(text) + "\n"); }

std::string system_error_text(int code) {
  const char* text = std::strerror(code);
  return text ? text : "";
}

Language user_language() {
  return messages_locale().starts_with("ja") ? Language::japanese : Language::english;
}

bool owns_console() { return false; }

Key wait_for_key() { return Key::other; }

// A POSIX program never owns its terminal (see owns_console), so none of
// these is ever asked for.
void show_progress_line(std::string_view) {}

void open_in_shell(std::string_view) {}

bool takes_dropped_files() { return false; }

bool windows_conventions() { return false; }

std::optional<std::string> own_program_path() {
  std::optional<std::string> path = executable_path();
  return path ? sjis_from_native(*path) : std::nullopt;
}

std::optional<std::string> working_folder() {
  std::error_code failed;
  std::filesystem::path folder = std::filesystem::current_path(failed);
  if (failed) {
    return std::nullopt;
  }
  std::string native = folder.string();
  if (native.empty() || native.back() != '/') {
    native += '/';
  }
  return sjis_from_native(native);
}

std::optional<std::string> missing_name_converter() {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return "CP932";
  }
  iconv_close(cd);
  return std::nullopt;
}

bool is_absolute_folder(std::string_view) { return false; }

}  // namespace henkan::platform
