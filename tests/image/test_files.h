// Helpers shared by the picture tests: scratch folders and the shared test pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/notify.h"

namespace image_test {

// Records the catalogue messages shown while it lives.
struct MessageLog {
  std::vector<int> codes;
  MessageLog() {
    base::set_message_handler([this](int code, const std::string&) {
      codes.push_back(code);
      return base::kAnswerOk;
    });
  }
  ~MessageLog() { base::set_message_handler({}); }
};

// A fresh empty folder for one test, removed by the next run of the same test.
inline std::filesystem::path scratch_folder() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qor_image" /
                              (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A picture from the shared third-party test set.
inline std::string testdata(const std::string& name) {
  return std::string(QOR_TESTDATA_DIR) + "/images/" + name;
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace image_test
