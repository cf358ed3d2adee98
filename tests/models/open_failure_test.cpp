// Failed opens as the user meets them: message 14 (or the importer's own message),
// the precise reason in the frame's status line and on standard error, the same
// reason qortool info prints, and nothing written beside the model.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/safe_write.h"
#include "base/le_io.h"
#include "base/notify.h"
#include "core/state.h"
#include "model/model_record.h"
#include "models/open_flow.h"
#include "models/models_menu.h"
#include "models_fixture.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "store/record_store.h"
#include "support/headless.h"
#include "support/run_program.h"
#include "ui/file_dialog.h"
#include "ui/message_catalogue.h"

namespace models {
namespace {

namespace fs = std::filesystem;

using Folder = std::map<std::string, std::vector<uint8_t>>;

// The 16-byte header of a model file as four floats. With 3 vertices, 0, 1 triangle and version 1,
// the file would need 16 + 3 * 12 + 1 * 6 = 58 bytes, so the header alone is a file cut short.
std::vector<uint8_t> header(float nv, float nx, float nt, float version) {
  base::ByteWriter w;
  for (float f : {nv, nx, nt, version}) w.f32(f);
  return w.data();
}

// Every file of a folder with its bytes.
Folder snapshot(const std::string& dir) {
  // The map is ordered by file name, so two snapshots compare equal whatever order the directory
  // lists its files in.
  Folder out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::vector<uint8_t> bytes;
    base::read_file(e.path(), bytes);
    out[e.path().filename().string()] = bytes;
  }
  return out;
}

// Runs qortool with the arguments and returns what it wrote to standard error; its
// log goes to a folder of its own so the model's folder stays as the open left it.
std::string qortool_stderr(const std::vector<std::string>& args) {
  qortest::ProgramCall call;
  call.program = "qortool";
  call.args = args;
  call.log_path = qortest::temp_folder("models-open-failure-log") + "/qortool.log";
  // Only standard error matters to the callers, and it comes back as the log.
  call.stdout_to = qortest::ProgramCall::Stdout::kDiscard;
  call.remove_logs = true;
  return qortest::run_program(call).log;
}

// Unlike a fixture that records message codes, this one installs the real message catalogue and
// hooks the message box below it, so the tests compare the text a user would read.
class OpenFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application();
    core::reset_state();
    dir_ = qortest::temp_folder("models-open-failure");
    ui::install_message_catalogue();
    platform::set_message_box_hook([this](const platform::MessageBoxRequest& r) -> std::optional<int> {
      boxes_.push_back(r.text);
      return platform::kIdOk;
    });
    // A known starting text, so a reason found later must have been set by the open under test.
    platform::set_status_text("Ready");
  }
  void TearDown() override {
    core::reset_state();
    base::set_message_handler({});
    // The handlers are global and would otherwise stay in force for tests that run later in the
    // same program.
    base::set_status_line_handler({});
    platform::set_message_box_hook({});
    fs::remove_all(dir_);
  }
  ModelsState& s() { return core::writable_state().models; }
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string p = dir_ + "/" + name;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(base::safe_write(p, bytes));
    return p;
  }
  // Opens as the Models menu does; what went to standard error meanwhile.
  std::string open_from_menu(std::string& path, int& result) {
    // The flag goes back to 0 for each open, as several opens run in one test.
    s().first_open = 0;
    // Capture has to be started and ended in pairs, so nothing may return between here and the end
    // of the function.
    testing::internal::CaptureStderr();
    result = open_model(path, true);
    return testing::internal::GetCapturedStderr();
  }

  std::string dir_;
  // The text of each message box in the order shown; clear it before an open to see only that
  // open's boxes.
  std::vector<std::string> boxes_;
};

// Each case puts one bad model file in the folder, or none, and opens it. The same reason must
// reach the status line and standard error, while the box shows only the general message and the
// path.
TEST_F(OpenFailure, BadModelFilesAndStoresShowMessage14WithTheReasonAndWriteNothing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // the model file (none for "missing")
    std::string reason;          // the status line after the reason's file name
  };
  // Three vertices of three floats. In the last case the vertex block ends at byte 16 + 36 = 52,
  // and the third 2-byte index starts at 52 + 4 = 56, the position the reason gives.
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const std::vector<Case> cases = {
      {"missing", {}, ": no such file"},
      {"empty", {}, ": the file is empty (at byte 0)"},
      {"short", {1, 2, 3, 4, 5}, ": shorter than the 16-byte header (at byte 5)"},
      {"counts", header(3, 0, 1, 1), ": counts in the header need 58 bytes but the file has 16 (at byte 0)"},
      {"index", model::encode_tri_v1(tri, std::vector<uint16_t>{0, 1, 3}),
       ": triangle 1 refers to vertex 3, outside the vertex block of 3 vertices (0-based) (at byte 56)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name + ".tri";
    if (std::string(c.name) != "missing") file(std::string(c.name) + ".tri", c.bytes);
    const Folder before = snapshot(dir_);
    boxes_.clear();
    // The open takes the name by reference, so a copy keeps path intact for the comparisons.
    std::string name = path;
    int result = 0;
    const std::string err = open_from_menu(name, result);
    EXPECT_EQ(result, kOpenFailed);
    EXPECT_EQ(boxes_, std::vector<std::string>{ui::message_text(kMessageOpenFailed) + "\n" + path});
    EXPECT_EQ(platform::status_text(), path + c.reason);
    EXPECT_NE(err.find(path + c.reason + "\n"), std::string::npos) << err;
    EXPECT_EQ(snapshot(dir_), before) << "a failed open writes nothing";
    EXPECT_FALSE(model_arrays_exist());
  }
}

// The model file is good here and the store beside it is damaged, so the box names the .tri file
// but the status line names the .gea file.
TEST_F(OpenFailure, DamagedStoresAreReportedAndLeftAsTheyWere) {
  const std::string tri = file("grid.tri", models_test::grid_tri(2, 2));
  const std::string gea = dir_ + "/grid.gea";
  struct Case {
    const char* name;
    std::vector<uint8_t> index;  // the index file (the data file is an empty store's)
    int records;                 // else: records 2.. holding only a colour entry (no triangles)
    std::string reason;
  };
  // An index entry takes 16 bytes and the header counts as the first. In the second case the
  // header agrees with itself, 9 * 16 = 0x90, but the file has only 16 bytes and so holds 1 entry.
  const std::vector<Case> cases = {
      {"short index", {1, 0, 0, 0, 16, 0, 0, 0}, 0, ": the index file is shorter than its 16-byte header"},
      {"count past the end", {9, 0, 0, 0, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0,
       ": the index header counts 9 entries but the file holds 1"},
      {"model record alone", {}, 1, ": holds the model record but no connectivity record (record 3)"},
      {"no triangles", {}, 2, ": the model record holds no triangles (record 2, entry 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a fresh, valid pair of files; the index cases then overwrite only the .gea
    // file.
    ASSERT_GE(store::RecordStore::create_empty(gea), 0);
    if (c.records > 0) {
      store::RecordStore st;
      ASSERT_GE(st.open(gea), 0);
      const int32_t key = model::kColourKey;
      const float colour[3] = {1, 0, 0};
      // Records are numbered from 2. One record leaves record 3 absent, while two records fill
      // that number, so the open gets past the connectivity check and fails on the missing
      // triangles.
      for (int r = 0; r < c.records; ++r)
        ASSERT_EQ(st.add_record({model::kModelRecordKind, 0, 0, 0, 0, 0}, std::span<const int32_t>(&key, 1),
                                std::span<const float>(colour)),
                  model::kModelRecord + r);
      // Closed before the snapshot, so that the open finds the finished files and a later
      // difference can come only from the open.
      ASSERT_GE(st.close(), 0);
    } else {
      ASSERT_TRUE(base::safe_write(gea, c.index));
    }
    const Folder before = snapshot(dir_);
    boxes_.clear();
    std::string name = tri;
    int result = 0;
    const std::string err = open_from_menu(name, result);
    EXPECT_EQ(result, kOpenFailed);
    EXPECT_EQ(boxes_, std::vector<std::string>{ui::message_text(kMessageOpenFailed) + "\n" + tri});
    EXPECT_EQ(platform::status_text(), gea + c.reason);
    EXPECT_NE(err.find(gea + c.reason + "\n"), std::string::npos) << err;
    EXPECT_EQ(snapshot(dir_), before) << "a failed open writes nothing";
  }
}

TEST_F(OpenFailure, StatusLineShowsTheReasonQortoolInfoPrints) {
  const std::string tri = file("cut.tri", header(3, 0, 1, 1));
  std::string name = tri;
  int result = 0;
  open_from_menu(name, result);
  ASSERT_EQ(result, kOpenFailed);
  // The tool puts its own prefix before the reason and a newline after it; the rest must match the
  // status line exactly.
  EXPECT_EQ(qortool_stderr({"info", tri}), "qortool info: " + platform::status_text() + "\n");

  const std::string good = file("grid.tri", models_test::grid_tri(1, 1));
  const std::string gea = dir_ + "/grid.gea";
  // Four bytes are fewer than the 16-byte index header. The program is given the .tri file and
  // meets the store on the way, while the tool is given the store itself.
  ASSERT_TRUE(base::safe_write(gea, std::vector<uint8_t>{3, 0, 0, 0}));
  ASSERT_TRUE(base::safe_write(dir_ + "/grid.geb", std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
  name = good;
  open_from_menu(name, result);
  ASSERT_EQ(result, kOpenFailed);
  EXPECT_EQ(qortool_stderr({"info", gea}), "qortool info: " + platform::status_text() + "\n");
}

TEST_F(OpenFailure, OverLimitImportShowsMessage123Only) {
  std::string pts;
  pts.reserve(65536 * 8);
  // 65536 points, one more than the limit. Each takes at most 7 characters, such as "99 0 0,", so
  // the 8 reserved per point are enough.
  for (int i = 0; i < 65536; ++i) pts += std::to_string(i % 100) + " 0 0,";
  const std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ " + pts +
                           " ] } coordIndex [ 0 1 2 ] } }\n";
  const std::string wrl = file("big.wrl", std::vector<uint8_t>(text.begin(), text.end()));
  // The import takes its file from the dialog, so the hook supplies the path.
  platform::set_file_dialog_hook([&](const platform::FileDialogRequest&) -> std::optional<std::string> { return wrl; });
  std::string name;
  testing::internal::CaptureStderr();
  EXPECT_EQ(import_model(name, 1), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  // TearDown does not clear this hook, and it refers to a local variable, so it must go before the
  // test ends.
  platform::set_file_dialog_hook({});
  EXPECT_EQ(boxes_, std::vector<std::string>{ui::message_text(123)});
  const std::string reason = wrl + ":2:18: the model has more than 65535 vertices with this IndexedFaceSet";
  EXPECT_EQ(platform::status_text(), reason);
  EXPECT_NE(err.find(reason + "\n"), std::string::npos) << err;
  EXPECT_EQ(snapshot(dir_).size(), 1u) << "only the .wrl";
}

}  // namespace
}  // namespace models
