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
    std::string value;
    bool on_windows;
  } cases[] = {
      {"C:\\\x8C\xF6\x8A\x4A\\", true},  // C:\公開\ in Shift-JIS
      {"c:/pages/", true},
      {"\\\\server\\share\\", true},
      {"//server/share/", true},
      {"\x8F\x6F\x97\xCD\\", false},  // 出力\ in Shift-JIS
      {"out\\", false},
      {"C:pages\\", false},  // the current folder of drive C:, relative as before
      {"\\pages\\", false},  // beneath the inputs' folder, as it always was
      {"..\\out\\", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
#ifdef _WIN32
    EXPECT_EQ(platform::is_absolute_folder(c.value), c.on_windows);
#else
    EXPECT_FALSE(platform::is_absolute_folder(c.value));
#endif
  }
}

}  // namespace
}  // namespace henkan
