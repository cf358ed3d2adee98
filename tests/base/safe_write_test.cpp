/*
 * Exercises replacing a file by way of a temporary in the same folder that is renamed over the
 * target. A writer callback gets the open FILE* and returns whether it succeeded; failures come
 * back as a WriteResult with a text, while an exception passes on to the caller. The tests compare
 * the content of a.bin and the names left in the folder, so a damaged original and a stray
 * temporary both show.
 */
#include "base/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/le_io.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder named after the process and the test, so that test programs
// running side by side do not see each other's files. The listing in names() must be exact, which
// is why the folder is emptied before the test as well as after it.
class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qor_safe_write_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "a.bin";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A failed read gives a marker text instead of an empty string, so a missing file cannot pass
  // for an empty one.
  std::string content(const fs::path& p) const {
    std::vector<uint8_t> bytes;
    return base::read_file(p, bytes) ? std::string(bytes.begin(), bytes.end()) : "<unreadable>";
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  static std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

  fs::path dir_;
  fs::path file_;
};

TEST_F(SafeWrite, ReplacesTheContentKeepsThePermissionsAndLeavesOnlyTheFile) {
  ASSERT_TRUE(base::safe_write(file_, bytes("first version")));
  EXPECT_EQ(content(file_), "first version");
  ::chmod(file_.c_str(), 0640);
  // The new content arrives in a different file that takes over the name, so the 0640 set above
  // survives only if the write carries the mode across.
  const base::WriteResult r = base::safe_write(file_, bytes("2nd"));
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(content(file_), "2nd");
  // The mask drops the file type bits of st_mode and leaves the permissions.
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(names(), std::set<std::string>{"a.bin"});
  ASSERT_TRUE(base::replace_unsynced(file_, [](std::FILE* f) { return std::fputs("third", f) >= 0; }));
  EXPECT_EQ(content(file_), "third");
  EXPECT_EQ(names(), std::set<std::string>{"a.bin"});
}

TEST_F(SafeWrite, TheTemporaryHasAUniqueNameInTheSameFolder) {
  // A write started while another to the same file is under way (two windows saving
  // one file) must not share its temporary: the one renamed last wins, whole.
  std::set<std::string> seen_outer, seen_inner;
  // The inner write runs from start to rename while the outer temporary is still open. The outer
  // rename comes last, so a.bin ends as "outer content" with nothing of "inner" in it.
  const base::WriteResult outer = base::safe_write(file_, [&](std::FILE* f) {
    std::fputs("outer ", f);
    seen_outer = names();
    const base::WriteResult inner = base::safe_write(file_, [&](std::FILE* g) {
      seen_inner = names();
      return std::fputs("inner", g) >= 0;
    });
    return inner.ok() && std::fputs("content", f) >= 0;
  });
  ASSERT_TRUE(outer.ok()) << outer.error;
  EXPECT_EQ(content(file_), "outer content");
  EXPECT_EQ(names(), std::set<std::string>{"a.bin"});
  // a.bin does not exist yet while the writers run: the outer one sees its own temporary, the
  // inner one sees both.
  ASSERT_EQ(seen_outer.size(), 1u);
  ASSERT_EQ(seen_inner.size(), 2u);
  for (const std::string& n : seen_inner) {
    EXPECT_TRUE(n.starts_with("a.bin.") && n.ends_with(".tmp~")) << n;
    EXPECT_NE(n, "a.bin.tmp~");
  }
}

TEST_F(SafeWrite, AFailedWriteLeavesTheOriginalAndNoTemporary) {
  struct Case {
    const char* name;
    fs::path target;  // relative to the test folder
    base::FileWriter writer;
    const char* reason;  // part of the error text
    uint64_t size_limit = 0;  // files cannot grow past this (0: no limit), as on a full disk
  };
  // Sets errno itself, since the error text is expected to carry the reason that the writer left
  // there.
  auto half_then_full = [](std::FILE* f) {
    std::fputs("half of the new", f);
    errno = ENOSPC;
    return false;
  };
  // Writes successfully and then returns false, so there is no system reason and the general text
  // is expected.
  auto gives_up = [](std::FILE* f) { return std::fputs("partial", f) >= 0 && false; };
  auto good = [](std::FILE* f) { return std::fputs("new content", f) >= 0; };
  const std::vector<uint8_t> big(64 * 1024, 7);
  auto big_file = [&](std::FILE* f) { return base::write_bytes(f, big); };
  // The two size limits fail at different moments. The 65536 bytes pass the limit of 1000 while
  // the writer is still running. The 11 bytes of "new content" fit in the stdio buffer, so that
  // writer reports success and the limit of 4 is met when the buffer is flushed.
  const Case cases[] = {
      {"writer fails midway with a reason", "a.bin", half_then_full, std::strerror(ENOSPC)},
      {"writer fails without a reason", "a.bin", gives_up, "writing the new content failed"},
      {"no writer", "a.bin", base::FileWriter(), "writing the new content failed"},
      {"folder missing", "missing/a.bin", good, std::strerror(ENOENT)},
      {"target is a folder", "sub", good, "cannot replace the file"},
      {"disk full midway", "a.bin", big_file, std::strerror(EFBIG), 1000},
      {"disk full at the flush", "a.bin", good, std::strerror(EFBIG), 4},
  };
  // The write without waiting for the disk (captured frames) fails the same way.
  using Replace = base::WriteResult (*)(const fs::path&, const base::FileWriter&);
  // The casts fix the function type, which picks the overload taking a writer, so both functions
  // run through the same table.
  for (const Replace replace : {Replace(&base::safe_write), Replace(&base::replace_unsynced)})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(replace == Replace(&base::safe_write) ? "safe_write" : "replace_unsynced");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    ASSERT_TRUE(base::safe_write(file_, bytes("original")));
    base::WriteResult r;
    {
      // The limit lasts for this block alone. The original is written before it and the checks
      // come after it, so neither is subject to it.
      std::optional<qortest::FileSizeLimit> limit;
      if (c.size_limit) limit.emplace(c.size_limit);
      r = replace(dir_ / c.target, c.writer);
    }
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(bool(r));
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    EXPECT_NE(r.error.find((dir_ / c.target).string()), std::string::npos) << r.error;
    EXPECT_EQ(content(file_), "original");
    EXPECT_EQ(names(), (std::set<std::string>{"a.bin", "sub"}));
  }
}

// The exception must reach the caller unchanged, and the temporary must be cleaned up on that way
// out too.
TEST_F(SafeWrite, AWriterThatThrowsLeavesTheOriginalAndNoTemporary) {
  ASSERT_TRUE(base::safe_write(file_, bytes("original")));
  EXPECT_THROW(base::safe_write(file_, [](std::FILE* f) -> bool {
                 std::fputs("partial", f);
                 throw std::runtime_error("out of memory");
               }),
               std::runtime_error);
  EXPECT_EQ(content(file_), "original");
  EXPECT_EQ(names(), std::set<std::string>{"a.bin"});
}

TEST_F(SafeWrite, LeftoversOfAStoppedWriteAreRemovedAndNothingElse) {
  // Near misses of a leftover's name, which is the target, a dot, six lowercase letters or digits,
  // and .tmp~. Here the middle part is absent, in capitals or five long, or the name belongs to
  // b.bin or a.binx.
  const char* const kept[] = {"a.bin", "a.bin.tmp~", "b.bin.x1y2z3.tmp~", "a.bin.ABC123.tmp~",
                              "a.bin.abc12.tmp~", "a.binx.abc123.tmp~"};
  for (const char* n : kept) ASSERT_TRUE(base::safe_write(dir_ / n, bytes(n)));
  ASSERT_TRUE(base::safe_write(dir_ / "a.bin.abc123.tmp~", bytes("stopped")));
  ASSERT_TRUE(base::safe_write(dir_ / "a.bin.0z9y8x.tmp~", bytes("stopped")));
  base::remove_write_leftovers(file_);
  EXPECT_EQ(names(), std::set<std::string>(std::begin(kept), std::end(kept)));
}

TEST_F(SafeWrite, RenameOverReplacesAndReportsAMissingSource) {
  ASSERT_TRUE(base::safe_write(file_, bytes("old")));
  ASSERT_TRUE(base::safe_write(dir_ / "b.bin", bytes("new")));
  EXPECT_TRUE(base::sync_file(dir_ / "b.bin").ok());
  EXPECT_TRUE(base::rename_over(dir_ / "b.bin", file_).ok());
  EXPECT_EQ(content(file_), "new");
  // The first rename used up b.bin, so this one has no source; it must report that and leave the
  // target as it is.
  const base::WriteResult r = base::rename_over(dir_ / "b.bin", file_);
  EXPECT_NE(r.error.find(std::strerror(ENOENT)), std::string::npos) << r.error;
  EXPECT_FALSE(base::sync_file(dir_ / "b.bin").ok());
  EXPECT_EQ(content(file_), "new");
}

}  // namespace
