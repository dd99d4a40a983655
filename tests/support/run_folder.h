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

#include "platform/platform.h"
#include "run/reading/settings.h"
#include "support/test_folder.h"

namespace henkan::test {

// An argument naming `sjis`, typed as messages show it, a folder where
// it names one.
inline platform::Argument argument_of(const std::string& sjis) {
  platform::Argument argument{sjis, platform::display_name(sjis)};
  Result<bool> folder = platform::is_directory(sjis);
  argument.folder = folder.ok() && *folder;
  return argument;
}

class RunFolder : public testing::Test {
 protected:
  static constexpr std::string_view settings_folder = "\x90\xDD\x92\xE8";  // 設定

  void SetUp() override {
    folder_ = fresh_test_folder();
    std::filesystem::create_directories(native_path("prog/設定"));
    std::filesystem::create_directories(native_path("data"));
    write_settings("html", "out\\");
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

  // The settings: templates and rules in the settings folder, with this
  // extension and output folder value, and where `index` is not empty an
  // index template of that name there.
  void write_settings(std::string_view extension, std::string_view folder_value,
                      std::string_view index = "") const {
    const std::string in_settings = std::string(settings_folder) + "\\";
    const std::string values[] = {std::string(extension), in_settings + "head.txt", in_settings + "foot.txt",
                                  in_settings + "rules.txt", std::string(folder_value)};
    std::string settings;
    for (std::size_t k = 0; k < required_setting_count; ++k) {
      settings += std::string(setting_keys[k]) + "\r\n" + values[k] + "\r\n";
    }
    if (!index.empty()) {
      settings += std::string(setting_keys[static_cast<std::size_t>(Setting::index_path)]) + "\r\n" + in_settings +
                  std::string(index) + "\r\n";
    }
    put("prog/設定/基本設定.ini", settings);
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
