// The program's entry on POSIX systems: arguments arrive as the file
// system's UTF-8 names and go on as Shift-JIS.
#include <vector>

#include "platform/platform.h"
#include "platform/posix/names_posix.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  std::vector<henkan::platform::Argument> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    arguments.push_back({henkan::platform::sjis_from_native(argv[i]), argv[i]});
  }
  return henkan::run_program(arguments);
}
