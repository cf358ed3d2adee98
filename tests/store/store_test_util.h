// Helpers for the record store tests: a scratch folder per test and raw file access.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "store/record_store.h"

namespace store_test {

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("qor_store_") + (info ? info->test_suite_name() : "x") + "_" +
                       (info ? info->name() : "y") + "_" + std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ScratchDir() { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

inline std::vector<uint8_t> slurp(const std::string& path) {
  std::vector<uint8_t> out;
  base::read_file(path, out);
  return out;
}

inline void spit(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(base::safe_write(path, bytes));
}

inline uint32_t f(float v) { return base::float_bits(v); }

// Little-endian 32-bit words as bytes.
inline std::vector<uint8_t> words_to_bytes(const std::vector<uint32_t>& words) {
  base::ByteWriter w;
  for (uint32_t v : words) w.u32(v);
  return w.data();
}

}  // namespace store_test
