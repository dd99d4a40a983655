/*
 * Converts names between UTF-16, Shift-JIS and UTF-8 and prepares paths for the wide-character
 * API. A name that fits Shift-JIS only once its kana are composed is entered in a name book shared
 * by the whole process, under its composed spelling and with the spelling on disk as its value.
 * wide_from_sjis looks names up there, and system_path builds on it, so the entry has to be made
 * before the composed name is used to open the file. The remaining functions take paths apart and
 * follow links.
 */
#include "platform/win32/names_win32.h"

#include <windows.h>

#include <algorithm>

#include "platform/name_book.h"
#include "text/kana.h"

namespace henkan::platform {

namespace {
constexpr UINT shift_jis = 932;

// One book for the process, made at the first call; entries added while names are converted to
// Shift-JIS are found by later conversions back.
NameBook<std::wstring>& name_book() {
  static NameBook<std::wstring> book(L"\\/");
  return book;
}

// Copies unit by unit, since wchar_t holds UTF-16 on Windows. A composed pair becomes one unit, so
// callers take a changed length as the sign that something was composed.
std::wstring with_kana_composed(std::wstring_view wide) {
  std::u16string composed = henkan::with_kana_composed(std::u16string(wide.begin(), wide.end()));
  return std::wstring(composed.begin(), composed.end());
}

// Below this length every API takes a path as it is (CreateDirectoryW
// needs room for an 8.3 name within MAX_PATH).
constexpr std::size_t short_path_limit = 240;
}  // namespace

std::optional<std::string> sjis_from_wide(std::wstring_view wide) {
  // WideCharToMultiByte reports a length of zero as an error, yet an empty name is a valid one.
  if (wide.empty()) {
    return std::string();
  }
  BOOL used_default = FALSE;
  // The first call measures and already tells whether a character was replaced. Without
  // WC_NO_BEST_FIT_CHARS a similar character would be put in silently, and the result would name
  // another file.
  int size = WideCharToMultiByte(shift_jis, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                 nullptr, 0, nullptr, &used_default);
  if (size <= 0 || used_default) {
    return std::nullopt;
  }
  std::string sjis(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(shift_jis, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), sjis.data(),
                      size, nullptr, &used_default);
  if (used_default) {
    return std::nullopt;
  }
  return sjis;
}

std::string utf8_from_wide(std::wstring_view wide) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  }
  return utf8;
}

std::wstring wide_from_utf8(std::string_view utf8) {
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  }
  return wide;
}

namespace {

NameFault first_fault_of(std::wstring_view name) {
  for (std::size_t i = 0; i < name.size();) {
    // A surrogate pair is one character.
    bool pair = name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                name[i + 1] <= 0xDFFF;
    std::wstring_view character = name.substr(i, pair ? 2 : 1);
    i += character.size();
    if (sjis_from_wide(character)) {
      continue;
    }
    // The pair D842 DFB7 gives 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7.
    char32_t code_point = pair ? 0x10000 + ((character[0] - 0xD800) << 10) + (character[1] - 0xDC00) : character[0];
    return NameFault{utf8_from_wide(character), code_point, {}};
  }
  return {};
}

}  // namespace

// Decomposed kana are no fault where the name's composed form has one of
// its own: that one is named. Where it has none, the composed name's twin
// stands beside it, and the mark is the fault.
NameFault fault_of(std::wstring_view name) {
  // For カ, U+3099 and a snowman the composed form still lacks the snowman, so that is named. For カ
  // and U+3099 alone the composed ガ has no fault, and the search of the name as it stands finds
  // U+3099.
  if (std::wstring composed = with_kana_composed(name); composed.size() != name.size()) {
    if (NameFault fault = first_fault_of(composed); fault != NameFault{}) {
      return fault;
    }
  }
  return first_fault_of(name);
}

// "C:\out\nul .txt" is cut to "nul .txt", then to "nul " and "nul", and matches as "NUL". Only
// ASCII letters are raised, which is enough for the names compared.
bool names_a_device(std::wstring_view path) {
  std::size_t separator = path.find_last_of(L"\\/");
  std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
  // What comes before the first dot, trailing blanks ignored, in any case.
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') {
    name.remove_suffix(1);
  }
  std::wstring upper(name);
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') {
      c = static_cast<wchar_t>(c - L'a' + L'A');
    }
  }
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (upper == device) {
      return true;
    }
  }
  // Exactly one digit counts: "COM1" matches, "COM10" has five characters and does not.
  bool numbered = upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) && upper[3] >= L'0' &&
                  upper[3] <= L'9';
  return numbered;
}

std::optional<std::string> sjis_from_wide_composing(std::wstring_view folder_spelled, std::wstring_view folder,
                                                    std::wstring_view name) {
  if (std::optional<std::string> sjis = sjis_from_wide(name)) {
    return sjis;
  }
  const std::wstring composed = with_kana_composed(name);
  // An equal length means nothing was composed, so a second conversion would fail as the first
  // did.
  std::optional<std::string> sjis = composed.size() == name.size() ? std::nullopt : sjis_from_wide(composed);
  if (!sjis) {
    return std::nullopt;
  }
  // A file of the composed name beside it would be opened for it.
  if (GetFileAttributesW((std::wstring(folder) + composed).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return std::nullopt;
  }
  std::wstring native = std::wstring(folder) + std::wstring(name);
  std::replace(native.begin(), native.end(), L'/', L'\\');
  // Each level of a path given whole that composes is a name of its own.
  if (folder_spelled.empty() && folder.empty()) {
    // For a path "a\b\c.txt" the prefixes "a" and "a\b" are tried, and those that composing
    // changes are entered, so that the folder can also be found by its own composed name.
    for (std::size_t at = native.find(L'\\'); at != std::wstring::npos; at = native.find(L'\\', at + 1)) {
      std::wstring level = native.substr(0, at);
      if (std::wstring spelled = with_kana_composed(level); spelled != level) {
        name_book().add(std::move(spelled), std::move(level));
      }
    }
  }
  // The key starts with the folder as the program spells it, the value with the folder as it is
  // opened; mixing the two up would make the later lookup miss.
  std::wstring spelled = std::wstring(folder_spelled) + composed;
  std::replace(spelled.begin(), spelled.end(), L'/', L'\\');
  name_book().add(std::move(spelled), std::move(native));
  return sjis;
}

std::optional<std::wstring> wide_from_sjis(std::string_view sjis) {
  std::optional<std::wstring> spelled = spelled_wide_from_sjis(sjis);
  if (!spelled) {
    return std::nullopt;
  }
  return name_book().native_of(std::move(*spelled));
}

std::optional<std::wstring> spelled_wide_from_sjis(std::string_view sjis) {
  // The API calls take the path as a NUL-terminated string and would stop at an embedded NUL,
  // opening a shorter name.
  if (sjis.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  if (sjis.empty()) {
    return std::wstring();
  }
  int size = MultiByteToWideChar(shift_jis, MB_ERR_INVALID_CHARS, sjis.data(), static_cast<int>(sjis.size()),
                                 nullptr, 0);
  if (size <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(shift_jis, MB_ERR_INVALID_CHARS, sjis.data(), static_cast<int>(sjis.size()), wide.data(),
                      size);
  return wide;
}

std::optional<std::wstring> system_path(std::string_view sjis_path) {
  std::optional<std::wstring> wide = wide_from_sjis(sjis_path);
  if (!wide || wide->size() < short_path_limit || wide->rfind(L"\\\\?\\", 0) == 0) {
    return wide;
  }
  DWORD size = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return wide;
  }
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(wide->c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) {
    return wide;
  }
  full.resize(length);
  // "\\server\share\a" becomes "\\?\UNC\server\share\a", while "C:\a" becomes "\\?\C:\a".
  if (full.rfind(L"\\\\", 0) == 0) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

std::wstring module_file_name() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    // A length equal to the buffer's size means the name was cut off, so the buffer doubles, from
    // 260 to 520 and on. A failed call returns 0 and gives an empty name.
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

std::optional<std::wstring> final_path_of(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  std::wstring target(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
  // When the buffer is too small the answer is the size needed with its NUL: for a path of 300
  // characters 301 comes back, and the second call returns 300.
  if (length >= target.size()) {
    target.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
  }
  CloseHandle(handle);
  if (length == 0 || length >= target.size()) {
    return std::nullopt;
  }
  target.resize(length);
  return target;
}

std::wstring folder_of(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring follow_link(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // The attributes are those of the link itself. A link whose target cannot be opened keeps its
  // own path, and so does a name that is no link.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return path;
  }
  return final_path_of(path).value_or(path);
}

}  // namespace henkan::platform
