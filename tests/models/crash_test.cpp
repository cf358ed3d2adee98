// A child process is killed with SIGKILL at random moments while it saves,
// closes or compresses a model; the store it leaves must always open again
// with either the content from before or the content from after the operation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "core/state.h"
#include "model/model_record.h"
#include "models/open_flow.h"
#include "models/working_copy.h"
#include "models_fixture.h"
#include "store/record_store.h"
#include "ui/file_dialog.h"

namespace models {
namespace {

namespace fs = std::filesystem;

// The numeric value also goes into the random seed of the test, so reordering these shifts the
// kill moments of the three cases.
enum class Operation { kSave, kClose, kCompress };

constexpr int kRounds = 40;
// It has to differ from the x it replaces, or the old and new content would be equal and SetUp
// would stop at its comparison.
constexpr float kNewX = 1234.5f;

// The parent keeps the old store as bytes in memory and puts it back before it forks a child, so
// the rounds do not depend on one another. The operation runs in a separate process because
// SIGKILL cannot be caught: the test itself has to survive to look at what is left on disk.
class CrashSafety : public ::testing::TestWithParam<Operation> {
 protected:
  void SetUp() override {
    base::set_message_handler([](int, const std::string&) { return base::kAnswerOk; });
    // The process id keeps test processes that run at the same time out of each other's folder;
    // remove_all then clears what an earlier process with the same id may have left.
    dir_ = (fs::temp_directory_path() / ("qor-models-crash-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    tri_ = dir_ + "/grid.tri";
    gea_ = dir_ + "/grid.gea";
    ASSERT_TRUE(base::safe_write(tri_, models_test::grid_tri(40, 40)));
    // The store before the operation: the model record, connectivity, and some
    // records of which one is deleted, so compressing has something to drop.
    std::string path = tri_;
    core::reset_state();
    // Only grid.tri exists at this point, so the open must report a newly created store; the child
    // later expects kStoreExisted for the same path.
    ASSERT_EQ(open_model_pass(path, ui::kFileModel, false), kStoreCreated);
    const std::array<int16_t, 6> fields{3, 0, 0, 0, 0, 0};
    const int32_t key = 1;
    const std::vector<float> filler(500, 0.25f);
    for (int i = 0; i < 4; ++i)
      ASSERT_GE(core::writable_state().models.store->add_record(fields, std::span<const int32_t>(&key, 1),
                                                       std::span<const float>(filler)),
                0);
    ASSERT_EQ(core::writable_state().models.store->delete_or_disable(2, 5), 1);
    close_model(path);
    // The bytes are read only after close_model, so they show the store at rest and not halfway
    // through being open.
    ASSERT_TRUE(base::read_file(gea_, old_gea_));
    ASSERT_TRUE(base::read_file(store::RecordStore::data_path_for(gea_), old_geb_));
    ASSERT_TRUE(models_test::read_content(gea_, old_content_));
    // The store after the operation, made without interruption.
    if (GetParam() == Operation::kCompress) {
      // Compressing must not change what read_content sees, so old and new are the same here, and
      // a successful round is counted as old.
      new_content_ = old_content_;
    } else {
      ASSERT_EQ(run_child_to_completion(), 0);
      ASSERT_TRUE(models_test::read_content(gea_, new_content_));
      ASSERT_NE(new_content_, old_content_);
    }
  }
  void TearDown() override {
    core::reset_state();
    base::set_message_handler({});
    fs::remove_all(dir_);
  }

  void restore_old_store() {
    // Everything but the model file goes, including files a killed child left behind; a stray one
    // would otherwise influence the next open.
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "grid.tri") fs::remove(e.path());
    ASSERT_TRUE(base::safe_write(gea_, old_gea_));
    ASSERT_TRUE(base::safe_write(store::RecordStore::data_path_for(gea_), old_geb_));
  }

  // The child: opens the model, prepares the change, tells the parent, then runs the operation.
  [[noreturn]] void child(int ready_fd) {
    base::set_message_handler([](int, const std::string&) { return base::kAnswerOk; });
    // The fork copied the parent's memory, so the child resets that state before it opens the
    // store as a fresh program would.
    core::reset_state();
    ModelsState& s = core::writable_state().models;
    std::string path = tri_;
    s.first_open = 1;
    if (open_model_pass(path, ui::kFileModel, false) != kStoreExisted) _exit(2);
    if (GetParam() == Operation::kCompress) {
      // Nothing is edited in this case: the flag is set, and the close_model below is the
      // operation that gets interrupted.
      s.compress = 1;
    } else {
      // The array starts with four header floats, so index 4 is the x of the first corner of
      // triangle 1. The replacement is made before the ready byte, so the kill moments fall on the
      // save or close and not on the edit.
      std::vector<float> m = s.model.model;
      m[4] = kNewX;
      const int32_t key = model::kGeometryKey;
      if (s.store->replace_sub_record(model::kModelRecord, std::span<const int32_t>(&key, 1),
                                      std::span<const float>(m)) < 0)
        _exit(3);
    }
    const char ready = 'r';
    if (::write(ready_fd, &ready, 1) != 1) _exit(4);
    if (GetParam() == Operation::kSave) {
      if (save_model() != 0) _exit(5);
    } else {
      close_model(path);
    }
    const char done = 'd';
    if (::write(ready_fd, &done, 1) != 1) _exit(6);
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be flushed twice. The codes 2 to 6 tell which step of the child failed.
    _exit(0);
  }

  // Forks the child; kills it delay after it reported ready (never when delay is negative;
  // took then receives how long the operation ran). The child's exit code, or -1 when killed.
  int run_child(std::chrono::microseconds delay, std::chrono::microseconds* took = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return -100;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      child(fds[1]);
    }
    ::close(fds[1]);
    char ready = 0;
    // The parent has already closed its own write end, so a child that exits early gives end of
    // file here (got is false) and not an endless wait.
    const bool got = ::read(fds[0], &ready, 1) == 1;
    // The clock starts after the ready byte, which keeps fork, opening and the edit out of the
    // measured time.
    const auto start = std::chrono::steady_clock::now();
    if (got && delay.count() >= 0) {
      ::usleep(useconds_t(delay.count()));
      ::kill(pid, SIGKILL);
    } else if (got && ::read(fds[0], &ready, 1) == 1 && took) {
      *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    ::close(fds[0]);
    // A child that finished before the delay ran out is still waiting to be reaped, so the signal
    // has no effect on it and its status is a normal exit with 0.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -100;
  }

  int run_child_to_completion(std::chrono::microseconds* took = nullptr) {
    restore_old_store();
    return run_child(std::chrono::microseconds(-1), took);
  }

  std::string dir_, tri_, gea_;
  std::vector<uint8_t> old_gea_, old_geb_;
  models_test::StoreContent old_content_, new_content_;
};

TEST_P(CrashSafety, StoreReopensWithOldOrNewContent) {
  std::chrono::microseconds took{};
  ASSERT_EQ(run_child_to_completion(&took), 0);
  // Kill moments spread over the operation and a little past its end.
  std::mt19937 rng(20240611u + unsigned(GetParam()));
  // With a measured 4000 microseconds the range is 0 to 5001, so some kills come after the end;
  // the + 1 keeps the range from collapsing when took is 0.
  std::uniform_int_distribution<long> moment(0, took.count() + took.count() / 4 + 1);
  std::bernoulli_distribution keep(0.5);
  int old_seen = 0, new_seen = 0;
  for (int round = 0; round < kRounds; ++round) {
    restore_old_store();
    const int code = run_child(std::chrono::microseconds(moment(rng)));
    ASSERT_TRUE(code == -1 || code == 0) << "child failed with " << code << " in round " << round;
    // A kill can leave unsaved changes in a working copy. Keeping and dropping them are both legal
    // answers, so one is drawn at random, and the store must be whole after either.
    if (tidy_leftovers(gea_) == Leftover::kUnsavedChanges) {
      ASSERT_TRUE(settle_working_copy(gea_, keep(rng)));
    }
    models_test::StoreContent content;
    ASSERT_TRUE(models_test::read_content(gea_, content)) << "round " << round;
    const bool is_old = content == old_content_, is_new = content == new_content_;
    ASSERT_TRUE(is_old || is_new) << "round " << round << ": the store holds a mixture";
    old_seen += is_old;
    new_seen += is_new && !is_old;
    // After tidying and settling only the model and its two store files may remain, whichever
    // moment the kill hit.
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "grid.tri" || name == "grid.gea" || name == "grid.geb")
          << "round " << round << " left " << name;
    }
  }
  std::printf("old %d, new %d of %d rounds\n", old_seen, new_seen, kRounds);
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashSafety,
                         ::testing::Values(Operation::kSave, Operation::kClose, Operation::kCompress),
                         [](const auto& p) {
                           switch (p.param) {
                             case Operation::kSave: return std::string("SaveModel");
                             case Operation::kClose: return std::string("Close");
                             default: return std::string("Compress");
                           }
                         });

}  // namespace
}  // namespace models
