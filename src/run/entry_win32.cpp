// The program's entry on Windows: the C runtime splits the command line into
// wide-character arguments, which go on as Shift-JIS (code page 932)
// whatever code page the system runs with.
#include "platform/platform.h"
#include "run/driver.h"

namespace {

template <class Char>
int run(int argc, Char** argv) {
  henkan::SystemTerminal terminal;
  return henkan::run_program(henkan::platform::arguments_from(argc, argv), terminal, henkan::platform::user_language());
}

}  // namespace

int wmain(int argc, wchar_t** argv) { return run(argc, argv); }
