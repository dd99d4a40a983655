// Holds files open as a sync tool, an indexer or a browser does, sharing
// reading and writing but not deletion, so that no other program can
// replace them; says "held" once they all are, and holds them until it is
// ended. The Windows tests run it beside the program under Wine.
#include <windows.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  std::vector<HANDLE> handles;
  for (int i = 1; i < argc; ++i) {
    HANDLE handle = CreateFileW(argv[i], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "hold_files: cannot open %ls: error %lu\n", argv[i], GetLastError());
      return 1;
    }
    handles.push_back(handle);
  }
  std::puts("held");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
