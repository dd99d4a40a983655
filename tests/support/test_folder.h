// A folder of the running test's own under the system's temporary folder,
// empty at the start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace henkan {

inline std::filesystem::path fresh_test_folder() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("henkan-unit-" + std::to_string(std::hash<std::string>{}(name)));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace henkan
