// The program's entry on POSIX systems: arguments arrive as the file
// system's UTF-8 names and go on as Shift-JIS.
#include "platform/platform.h"
#include "run/driver.h"

int main(int argc, char** argv) { return henkan::run_from_system(argc, argv); }
