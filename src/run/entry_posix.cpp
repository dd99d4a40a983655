// The program's entry on POSIX systems: arguments arrive as the file
// system's UTF-8 names and go on as Shift-JIS.
#include <sys/mman.h>

#include <cstddef>

#include "platform/platform.h"
#include "run/driver.h"

namespace {

// The main thread's stack grows as it is used, and under a limit on the
// address space (ulimit -v) it cannot grow once the heap has taken the
// room: the program would die of SIGSEGV in the middle of a run instead of
// saying that memory ran out. So the stack a run uses (under 200 KiB at
// its deepest) is mapped at the start, while there is room. Touching its
// far end maps the whole of it but makes one page resident.
constexpr std::size_t stack_in_advance = 512 * 1024;

[[gnu::noinline]] void touch_stack_in_advance() {
  [[maybe_unused]] volatile char stack[stack_in_advance];
  stack[0] = 0;  // the lowest address: the far end of the stack
}

// Only where the address space has room for it, asked of mmap, which
// says so where the stack would die of it: with too little room the run
// fails with its message as soon as it needs memory.
void map_stack_in_advance() {
  void* room = ::mmap(nullptr, stack_in_advance, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) {
    return;
  }
  ::munmap(room, stack_in_advance);
  touch_stack_in_advance();
}

}  // namespace

int main(int argc, char** argv) {
  map_stack_in_advance();
  return henkan::run_from_system(argc, argv);
}
