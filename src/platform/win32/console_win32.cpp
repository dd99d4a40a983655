// What the user sees of the program on Windows: messages in the console's
// Unicode or, redirected, in Shift-JIS; a console of the program's own is
// kept open until the user has read it.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/write_all.h"
#include "platform/platform.h"
#include "platform/win32/names_win32.h"
#include "text/cp932.h"

namespace henkan::platform {

namespace {

// The program's own file, links followed, in the form people know rather
// than the \\?\ form Windows answers with.
std::wstring own_file() {
  std::wstring path = module_file_name();
  std::optional<std::wstring> final = final_path_of(path);
  if (!final) {
    return path;
  }
  if (final->starts_with(L"\\\\?\\UNC\\")) {
    return L"\\\\" + final->substr(8);
  }
  if (final->starts_with(L"\\\\?\\")) {
    return final->substr(4);
  }
  return *final;
}

// At most this many units a write: larger writes to a console can fail.
constexpr std::size_t largest_write = std::size_t{1} << 16;

// Prints UTF-8 text and a line end: a console shows Unicode whatever its
// code page is set to; a file or pipe gets Shift-JIS with CR LF line ends.
void print_line(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return;
  }
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      line += '\r';
    }
    line += c;
  }
  line += "\r\n";
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring shown = wide_from_utf8(line);
    write_all(shown.data(), shown.size(), [handle](const wchar_t* data, std::size_t size) -> std::optional<std::size_t> {
      DWORD written = 0;
      if (!WriteConsoleW(handle, data, static_cast<DWORD>(std::min(size, largest_write)), &written, nullptr)) {
        return std::nullopt;
      }
      return written;
    });
    return;
  }
  line = cp932::sjis_shown(line);
  write_all(line.data(), line.size(), [handle](const char* data, std::size_t size) -> std::optional<std::size_t> {
    DWORD written = 0;
    if (!WriteFile(handle, data, static_cast<DWORD>(std::min(size, largest_write)), &written, nullptr)) {
      return std::nullopt;
    }
    return written;
  });
}

}  // namespace

void print_error_line(std::string_view text) { print_line(STD_ERROR_HANDLE, text); }

void print_output_line(std::string_view text) { print_line(STD_OUTPUT_HANDLE, text); }

std::string system_error_text(int code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || !buffer) {
    return "";
  }
  std::wstring text(buffer, length);
  LocalFree(buffer);
  // The system ends its text with a line end, and mostly with a period.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.' || text.back() == L'\x3002')) {
    text.pop_back();
  }
  return utf8_from_wide(text);
}

Language user_language() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::japanese : Language::english;
}

bool owns_console() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

Key wait_for_key() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    return Key::other;
  }
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) {
      return Key::other;
    }
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      return record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN ? Key::enter : Key::other;
    }
  }
}

void show_progress_line(std::string_view text) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) {
    return;
  }
  // Blanks over what a longer line left, then back to the line's start.
  std::wstring line = L"\r" + wide_from_utf8(text) + std::wstring(24, L' ') + L"\r";
  DWORD written = 0;
  WriteConsoleW(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void open_in_shell(std::string_view sjis_path) {
  std::optional<std::wstring> path = wide_from_sjis(sjis_path);
  if (path) {
    ShellExecuteW(nullptr, L"open", path->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
}

bool takes_dropped_files() { return true; }

bool windows_conventions() { return true; }

std::optional<std::string> own_program_path() { return sjis_from_wide(own_file()); }

std::optional<std::string> working_folder() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) {
    return std::nullopt;
  }
  std::wstring folder(size, L'\0');
  DWORD got = GetCurrentDirectoryW(size, folder.data());
  if (got == 0 || got >= size) {
    return std::nullopt;
  }
  folder.resize(got);
  if (folder.back() != L'\\') {
    folder += L'\\';
  }
  return sjis_from_wide(folder);
}

std::optional<std::string> missing_name_converter() { return std::nullopt; }

bool is_absolute_folder(std::string_view sjis_value) {
  auto is_separator = [](char c) { return c == '\x5C' || c == '/'; };
  auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  bool drive = sjis_value.size() >= 3 && is_letter(sjis_value[0]) && sjis_value[1] == ':' && is_separator(sjis_value[2]);
  bool share = sjis_value.size() >= 2 && is_separator(sjis_value[0]) && is_separator(sjis_value[1]);
  return drive || share;
}

}  // namespace henkan::platform
