// The program's entry on Windows: the C runtime splits the command line into
// wide-character arguments, which go on as Shift-JIS (code page 932)
// whatever code page the system runs with.
#include "platform/platform.h"
#include "run/driver.h"

int wmain(int argc, wchar_t** argv) { return henkan::run_from_system(argc, argv); }
