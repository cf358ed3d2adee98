// Tests that read the shared third-party test files (QOR_TESTDATA_DIR, beside the
// checkout) skip with one line on a clone without them instead of failing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace qortest {

// Whether the shared test files are there.
inline bool has_testdata() {
  std::error_code ec;
  return std::filesystem::is_directory(QOR_TESTDATA_DIR, ec);
}

}  // namespace qortest

// Ends the current test as skipped when the shared test files are missing.
#define QOR_SKIP_WITHOUT_TESTDATA()                                                                  \
  do {                                                                                               \
    if (!qortest::has_testdata()) GTEST_SKIP() << "shared test files not found at " QOR_TESTDATA_DIR; \
  } while (false)
