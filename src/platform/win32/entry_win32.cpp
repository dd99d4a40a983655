// The program's entry on Windows: the C runtime splits the command line into
// wide-character arguments, which go on as Shift-JIS (code page 932)
// whatever code page the system runs with.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/names_win32.h"
#include "run/driver.h"

namespace {

henkan::platform::Argument convert(std::wstring_view wide) {
  henkan::platform::Argument argument;
  argument.sjis = henkan::platform::sjis_from_wide(wide);
  if (!argument.sjis) {
    // For the message only: Shift-JIS with '?' for what it lacks.
    int size = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      argument.native.resize(static_cast<std::size_t>(size));
      WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), argument.native.data(), size,
                          nullptr, nullptr);
    }
  }
  return argument;
}

std::wstring module_file_name() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<henkan::platform::Argument> arguments;
  if (argc == 0) {
    arguments.push_back(convert(module_file_name()));
  }
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(convert(argv[i]));
  }
  return henkan::run_program(arguments);
}
