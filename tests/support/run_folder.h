// A folder laid out for whole runs of the driver: a program folder with a
// settings folder (settings, header, footer, one rule x → y, output folder
// out\), and two inputs in data/.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "run/settings.h"
#include "support/test_folder.h"

namespace henkan::test {

class RunFolder : public testing::Test {
 protected:
  static constexpr std::string_view settings_folder = "\x90\xDD\x92\xE8";  // 設定

  void SetUp() override {
    folder_ = fresh_test_folder();
    std::filesystem::create_directories(native_path("prog/設定"));
    std::filesystem::create_directories(native_path("data"));
    std::string settings;
    const char* values[] = {"html", "\\head.txt", "\\foot.txt", "\\rules.txt", "out\\"};
    for (std::size_t k = 0; k < required_setting_count; ++k) {
      std::string value = values[k];
      if (value[0] == '\\') {
        value = std::string(settings_folder) + value;
      }
      settings += std::string(setting_keys[k]) + "\r\n" + value + "\r\n";
    }
    put("prog/設定/基本設定.ini", settings);
    put("prog/設定/head.txt", "<head>");
    put("prog/設定/foot.txt", "<foot>");
    put("prog/設定/rules.txt", "@BEFORE\r\nx\r\n@AFTER\r\ny\r\n@END\r\n");
    put("data/a.txt", "ax");
    put("data/b.txt", "bx");
  }
  void TearDown() override {
    if (!HasFailure()) {
      std::filesystem::remove_all(folder_);
    }
  }

  // Paths relative to the test folder, in UTF-8 with '/'.
  std::filesystem::path native_path(std::string_view relative) const {
    return folder_ / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
  }
  // The same as the program spells it: Shift-JIS with 0x5C. The names are
  // ASCII but for the settings folder.
  std::string program_path(std::string_view relative) const {
    std::string path = folder_.generic_string() + "/" + std::string(relative);
    const std::string_view in_utf8 = "設定/";
    for (std::size_t at; (at = path.find(in_utf8)) != std::string::npos;) {
      path.replace(at, in_utf8.size(), std::string(settings_folder) + "/");
    }
    std::replace(path.begin(), path.end(), '/', '\x5C');
    return path;
  }

  void put(std::string_view relative, const std::string& bytes) const {
    std::ofstream(native_path(relative), std::ios::binary) << bytes;
  }

  std::filesystem::path folder_;
};

}  // namespace henkan::test
