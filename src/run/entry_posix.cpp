// The program's entry on POSIX systems: arguments arrive as the file
// system's UTF-8 names and go on as Shift-JIS.
#include "platform/platform.h"
#include "run/driver.h"

namespace {

template <class Char>
int run(int argc, Char** argv) {
  henkan::SystemTerminal terminal;
  return henkan::run_program(henkan::platform::arguments_from(argc, argv), terminal, henkan::platform::user_language());
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
