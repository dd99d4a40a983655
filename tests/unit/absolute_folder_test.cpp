// Which output folder values name a folder of their own: on Windows a drive
// or a share, as Windows reads them; elsewhere none, so that a settings
// folder made for Windows means the same on every system.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace henkan {
namespace {

TEST(AbsoluteFolder, IsADriveOrAShareOnWindowsOnly) {
  const struct {
    const char* name;
    std::string value;
    bool on_windows;
  } cases[] = {
      {"a drive, C:\\公開\\", "C:\\\x8C\xF6\x8A\x4A\\", true},
      {"a drive with slashes", "c:/pages/", true},
      {"a share", "\\\\server\\share\\", true},
      {"a share with slashes", "//server/share/", true},
      {"出力\\", "\x8F\x6F\x97\xCD\\", false},
      {"out\\", "out\\", false},
      {"the current folder of drive C:, relative as before", "C:pages\\", false},
      {"a leading backslash, beneath the inputs' folder as always", "\\pages\\", false},
      {"the parent folder", "..\\out\\", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    EXPECT_EQ(platform::is_absolute_folder(c.value), c.on_windows);
#else
    EXPECT_FALSE(platform::is_absolute_folder(c.value));
#endif
  }
}

}  // namespace
}  // namespace henkan
