/*
 * Runs opening, importing, saving, closing and deleting of models on real files in a temporary
 * folder, and checks the files left behind as well as the model in memory. A model file gets a
 * store beside it, a .gea and .geb pair. Changes go to a working copy with a tilde in its name
 * until a save or a close brings them into the store. Many tests therefore change a value, close,
 * and open again to see which value the store holds. Questions and dialogs are answered by hooks
 * that each test can script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "base/paths.h"
#include "core/state.h"
#include "model/connectivity.h"
#include "model/model_record.h"
#include "models/open_flow.h"
#include "models/models_menu.h"
#include "models/working_copy.h"
#include "models_fixture.h"
#include "platform/dialogs.h"
#include "store/record_store.h"
#include "support/headless.h"
#include "ui/file_dialog.h"

namespace models {
namespace {

namespace fs = std::filesystem;

// Five points with a four-cornered face and a triangle. The first face is split in two, so the
// import yields 3 triangles.
const std::string kSceneWrl =
    "#VRML V2.0 utf8\n"
    "Shape { geometry IndexedFaceSet {\n"
    "  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] }\n"
    "  coordIndex [ 0 1 2 3 -1, 0 1 4 -1 ] } }\n";

// Each test gets a folder holding grid.tri, with 5 x 4 vertices and 2 * 4 * 3 = 24 triangles,
// which is not open yet.
class OpenFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application();
    core::reset_state();
    dir_ = qortest::temp_folder("models-open");
    tri_ = dir_ + "/grid.tri";
    ASSERT_TRUE(base::safe_write(tri_, models_test::grid_tri(4, 3)));
    base::set_message_handler([this](int code, const std::string&) {
      messages_.push_back(code);
      // A code without an entry in answers_ is answered with OK, so a test lists only the answers
      // that differ.
      auto it = answers_.find(code);
      return it == answers_.end() ? base::kAnswerOk : it->second;
    });
    platform::set_file_dialog_hook([this](const platform::FileDialogRequest&) -> std::optional<std::string> {
      ++dialogs_;
      return dialog_answer_;
    });
  }
  void TearDown() override {
    core::reset_state();
    base::set_message_handler({});
    platform::set_file_dialog_hook({});
    // Not set in SetUp, but some tests install a message box hook that refers to their own local
    // variables.
    platform::set_message_box_hook({});
    fs::remove_all(dir_);
  }
  ModelsState& s() { return core::writable_state().models; }
  std::vector<uint8_t> bytes(const std::string& p) {
    std::vector<uint8_t> b;
    base::read_file(p, b);
    return b;
  }
  // Opens the model as the Models menu does (first-open flag 0).
  int open_fresh(std::string& path) {
    // An open leaves this flag at 1, so it has to be cleared before each further open.
    s().first_open = 0;
    return open_model(path, true);
  }
  // Writes x into corner 0 of triangle 1 of the stored model (a change through the working copy).
  void store_first_x(float x) {
    // Works on a copy and replaces the whole sub-record in the store. The array in memory keeps
    // its old value, so finding x there after a new open proves that it was read from the store.
    std::vector<float> m = s().model.model;
    m[4] = x;
    const int32_t key = model::kGeometryKey;
    ASSERT_GE(s().store->replace_sub_record(model::kModelRecord, std::span<const int32_t>(&key, 1),
                                            std::span<const float>(m)),
              0);
  }

  std::string dir_, tri_;
  std::vector<int> messages_;
  std::map<int, int> answers_;
  int dialogs_ = 0;
  // While this is empty, the file dialog behaves as if the user had cancelled it.
  std::optional<std::string> dialog_answer_;
};

// Follows one model through its first open, a change, a save, a close and a second open. The first
// open must report a created store and the second an existing one.
TEST_F(OpenFlow, NewModelIsBuiltOnceCommittedAndReadFromItsStoreLater) {
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  EXPECT_EQ(path, tri_);
  EXPECT_TRUE(fs::exists(dir_ + "/grid.gea"));
  EXPECT_TRUE(fs::exists(dir_ + "/grid.geb"));
  EXPECT_FALSE(fs::exists(dir_ + "/grid~.gea")) << "the second pass starts from a committed store";
  EXPECT_TRUE(s().working_copy.empty());
  EXPECT_EQ(s().triangle_count, 24);
  EXPECT_EQ(s().first_open, 1);
  store::RecordStore& st = *s().store;
  // The index header takes the first entry, so two records make a count of 3.
  EXPECT_EQ(st.entry_count(), 3) << "one model record and one connectivity record";
  store::IndexEntry e;
  ASSERT_GE(st.read_entry(model::kConnectivityRecord, e), 0);
  EXPECT_EQ(e.kind(), model::kConnectivityKind);

  // The value 42 does not occur in grid.tri, so reading it back later rules out the model file as
  // the source.
  store_first_x(42.0f);
  EXPECT_TRUE(fs::exists(dir_ + "/grid~.gea"));
  ASSERT_EQ(save_model(), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/grid~.gea"));
  EXPECT_FALSE(fs::exists(dir_ + "/grid~.geb"));
  close_model(path);
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(model_arrays_exist());

  path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreExisted);
  EXPECT_EQ(s().model.model[4], 42.0f) << "triangles come from the store, not the model file";
  EXPECT_EQ(s().store->entry_count(), 3) << "no second run of the new-model processing";
  EXPECT_EQ(dialogs_, 0);
}

TEST_F(OpenFlow, ClosingWithoutSaveKeepsTheChange) {
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  store_first_x(-3.0f);
  // No save comes before this; closing alone has to bring the working copy into the store and
  // remove it.
  close_model(path);
  EXPECT_FALSE(fs::exists(dir_ + "/grid~.gea"));
  path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreExisted);
  EXPECT_EQ(s().model.model[4], -3.0f);
}

TEST_F(OpenFlow, CancelOnCloseQuestionKeepsTheOpenModel) {
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  const std::vector<float> model = s().model.model;
  answers_[kMessageCloseCurrent] = base::kAnswerCancel;
  // Drops whatever the first open reported, so that only the question is left to compare.
  messages_.clear();
  EXPECT_EQ(open_model(path, true), kOpenFailed);
  EXPECT_EQ(messages_, std::vector<int>{kMessageCloseCurrent});
  EXPECT_EQ(dialogs_, 0);
  EXPECT_EQ(path, tri_);
  EXPECT_TRUE(model_arrays_exist());
  EXPECT_EQ(s().model.model, model);
  // The store must still be open as well, since later changes to the model are written through it.
  ASSERT_TRUE(s().store && s().store->is_open());
  EXPECT_EQ(s().store->path(), dir_ + "/grid.gea");
}

TEST_F(OpenFlow, OkOnCloseQuestionAsksForTheNextModel) {
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  const std::string other = dir_ + "/other.tri";
  ASSERT_TRUE(base::safe_write(other, models_test::grid_tri(2, 2)));
  // With no entry in answers_, the close question gets OK, and the dialog then supplies this path
  // in place of the one passed in.
  dialog_answer_ = other;
  EXPECT_EQ(open_fresh(path), kStoreCreated);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(path, other);
  EXPECT_EQ(s().triangle_count, 8);
}

struct ExtensionCase {
  const char* file;
  bool vrml;
};

// Takes the OpenFlow setup and adds a parameter, so the cases share the same hooks and folder
// handling.
class Extensions : public OpenFlow, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(Extensions, UppercaseExtensionsOpen) {
  const ExtensionCase& c = GetParam();
  std::string path = dir_ + "/" + c.file;
  if (c.vrml) ASSERT_TRUE(base::safe_write(path, std::vector<uint8_t>(kSceneWrl.begin(), kSceneWrl.end())));
  else ASSERT_TRUE(base::safe_write(path, models_test::grid_tri(3, 3)));
  // The import mode has to agree with the file type passed to the open: 1 for the VRML case and 0
  // for a plain model file.
  s().import_mode = c.vrml ? 1 : 0;
  s().first_open = 0;
  ASSERT_EQ(open_model_pass(path, c.vrml ? ui::kFileVrml : ui::kFileModel, false), kStoreCreated);
  EXPECT_TRUE(model_arrays_exist());
  // The scene gives 3 triangles, and the 3 x 3 grid gives 2 * 3 * 3 = 18.
  EXPECT_EQ(s().triangle_count, c.vrml ? 3 : 18);
  EXPECT_TRUE(fs::exists(base::change_extension(path, "gea"))) << path;
  if (c.vrml) {
    // An import converts the scene to a model file and changes path to name that file, with the
    // extension in lower case.
    EXPECT_EQ(base::lower_extension_of(path), "tri");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Extensions,
                         ::testing::Values(ExtensionCase{"BOX.TRI", false}, ExtensionCase{"Box.Tri", false},
                                           ExtensionCase{"SCENE.WRL", true}));

TEST_F(OpenFlow, TexturedSampleImportGetsItsTextureRecordOnce) {
  // Copied so that the files the import creates land in the temporary folder and not among the
  // samples; the picture must lie beside the scene.
  for (const char* f : {"crate.wrl", "crate.bmp"})
    fs::copy_file(std::string(QOR_SOURCE_DIR) + "/samples/" + f, dir_ + "/" + f);
  std::string path = dir_ + "/crate.wrl";
  s().import_mode = 3;
  s().first_open = 0;
  ASSERT_EQ(open_model_pass(path, ui::kFileVrml, false), kStoreCreated);
  EXPECT_EQ(path, dir_ + "/crate.tri");
  EXPECT_EQ(s().triangle_count, 12);
  // Counts live records of kind 6. The loop starts at 2 because entry 1 is the index header, and
  // deleted entries are skipped.
  auto texture_records = [&] {
    int n = 0;
    for (int r = 2; r <= s().store->entry_count(); ++r) {
      store::IndexEntry e;
      if (s().store->read_entry(r, e) >= 0 && !e.deleted() && e.kind() == 6) ++n;
    }
    return n;
  };
  EXPECT_EQ(texture_records(), 1);
  // Back to 0 so that the second open is an ordinary one; it must find the texture record in the
  // store and not add another.
  s().import_mode = 0;
  close_model(path);
  path = dir_ + "/crate.tri";
  ASSERT_EQ(open_model(path, false), kStoreExisted);
  EXPECT_EQ(texture_records(), 1);
  EXPECT_FALSE(core::writable_state().models.import.texture_pass_pending);
}

TEST_F(OpenFlow, RefusedPathsTouchNoFile) {
  struct Case {
    std::string path;
    std::vector<int> messages;
  };
  fs::create_directories(dir_ + "/my.models");
  // The first path has a dot in its folder name and gives a message of its own before the general
  // one; the second fails on its extension. Both files hold a valid grid, so only the path can be
  // the cause.
  const std::vector<Case> cases = {{dir_ + "/my.models/car.tri", {kMessageFolderDot, kMessageOpenFailed}},
                                   {dir_ + "/car.obj", {kMessageOpenFailed}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(base::safe_write(c.path, models_test::grid_tri(1, 1)));
    messages_.clear();
    std::string path = c.path;
    EXPECT_EQ(open_fresh(path), kOpenFailed) << c.path;
    EXPECT_EQ(messages_, c.messages) << c.path;
    EXPECT_FALSE(fs::exists(base::change_extension(c.path, "gea"))) << c.path;
    EXPECT_FALSE(model_arrays_exist());
  }
}

TEST_F(OpenFlow, WrongIndexHeaderIsCorrectedThroughTheWorkingCopy) {
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  close_model(path);
  const std::string gea = dir_ + "/grid.gea";
  std::vector<uint8_t> index = bytes(gea);
  // Bytes 4 to 7 should hold the entry count times 16, which is 48 for this store's 3 entries; 5
  // is plainly wrong.
  base::store_i32(index.data() + 4, 5);
  ASSERT_TRUE(base::safe_write(gea, index));
  path = tri_;
  ASSERT_EQ(open_model_pass(path, ui::kFileModel, false), kStoreExisted);
  // Compared while the model is still open: the correction exists only in the working copy until
  // the close brings it over.
  EXPECT_EQ(bytes(gea), index) << "the store is not written in place";
  EXPECT_FALSE(s().working_copy.empty());
  close_model(path);
  const std::vector<uint8_t> fixed = bytes(gea);
  ASSERT_GE(fixed.size(), 8u);
  EXPECT_EQ(base::load_i32(fixed.data() + 4), base::load_i32(fixed.data()) * 16);
}

class LeftoverAtOpen : public OpenFlow, public ::testing::WithParamInterface<bool> {};

TEST_P(LeftoverAtOpen, UserKeepsOrDiscardsUnsavedChanges) {
  const bool keep = GetParam();
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  const float original = s().model.model[4];
  store_first_x(99.0f);
  // The program dies here: the working copy stays beside the store.
  s().store->close();
  // Only the store object was closed, without close_model, which would have brought the change
  // into the store. Resetting the state then makes the next open start with no memory of this one.
  core::reset_state();
  ASSERT_TRUE(fs::exists(dir_ + "/grid~.gea"));
  int asked = 0;
  platform::set_message_box_hook([&](const platform::MessageBoxRequest& r) -> std::optional<int> {
    ++asked;
    // The question must offer Yes and No, as the hook's answers are meant for those two buttons.
    EXPECT_EQ(r.buttons, platform::Buttons::kYesNo);
    return keep ? platform::kIdYes : platform::kIdNo;
  });
  path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreExisted);
  EXPECT_EQ(asked, 1);
  // Yes brings 99 into the store, No falls back to the value from before the change. Either way
  // the working copy must be gone afterwards.
  EXPECT_EQ(s().model.model[4], keep ? 99.0f : original);
  EXPECT_FALSE(fs::exists(dir_ + "/grid~.gea"));
  EXPECT_FALSE(fs::exists(dir_ + "/grid~.geb"));
}

INSTANTIATE_TEST_SUITE_P(Answers, LeftoverAtOpen, ::testing::Bool());

TEST_F(OpenFlow, DeleteModelRefusesTheOpenModelsFiles) {
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  messages_.clear();
  // Refused because the model is open; the refusal must leave both the model file and its store in
  // place.
  EXPECT_EQ(delete_model(tri_, true), -1);
  EXPECT_EQ(messages_, std::vector<int>{kMessageModelInUse});
  EXPECT_TRUE(fs::exists(tri_));
  EXPECT_TRUE(fs::exists(dir_ + "/grid.gea"));

  const std::string other = dir_ + "/other.tri";
  ASSERT_TRUE(base::safe_write(other, models_test::grid_tri(1, 1)));
  // Creates the .gea and .geb pair without opening the model, so the deletion has three files to
  // remove.
  ASSERT_GE(store::RecordStore::create_empty(dir_ + "/other.gea"), 0);
  messages_.clear();
  EXPECT_EQ(delete_model(other, true), 0);
  EXPECT_EQ(messages_, std::vector<int>{47});
  EXPECT_FALSE(fs::exists(other));
  EXPECT_FALSE(fs::exists(dir_ + "/other.gea"));
  EXPECT_FALSE(fs::exists(dir_ + "/other.geb"));
}

TEST_F(OpenFlow, CompressOnCloseLeavesOnlyTheStore) {
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  store_first_x(5.0f);
  // Set before the close, which is when the compressing takes place.
  s().compress = 1;
  messages_.clear();
  close_model(path);
  EXPECT_EQ(messages_, std::vector<int>{kMessageCompressed});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"grid.gea", "grid.geb", "grid.tri"}));
  s().compress = 0;
  path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreExisted);
  // Compressing rewrites the store, so the changed value is read back to show that it survived.
  EXPECT_EQ(s().model.model[4], 5.0f);
}

TEST_F(OpenFlow, PlaceholderOverCurrentKeepsTheUsersModel) {
  // The placeholder's file name is added straight to this folder, so it has to end with a slash.
  core::writable_state().shell.program_folder = dir_ + "/";
  ASSERT_TRUE(base::safe_write(dir_ + "/NT.tri", models_test::grid_tri(1, 1)));
  std::string path = tri_;
  ASSERT_EQ(open_fresh(path), kStoreCreated);
  const std::vector<float> model = s().model.model;
  // Reports success, yet the user's triangles and open store must be the same afterwards.
  EXPECT_GE(load_placeholder_over_current(), 0);
  EXPECT_EQ(s().model.model, model);
  ASSERT_TRUE(s().store && s().store->is_open());
  EXPECT_EQ(s().store->path(), dir_ + "/grid.gea");

  std::string name = path;
  // In contrast to the call above, this one replaces the current model and changes the name to the
  // placeholder's path; its 1 x 1 grid has 2 triangles.
  EXPECT_GE(load_placeholder(name), 0);
  EXPECT_EQ(name, dir_ + "/NT.tri");
  EXPECT_EQ(s().triangle_count, 2);
}

TEST_F(OpenFlow, MissingPlaceholderIsReported) {
  core::writable_state().shell.program_folder = dir_ + "/none/";
  std::string name;
  EXPECT_LT(load_placeholder(name), 0);
  // Searched for rather than compared as a whole list, since the failed open may report messages
  // of its own.
  EXPECT_NE(std::find(messages_.begin(), messages_.end(), kMessagePlaceholderMissing), messages_.end());
  EXPECT_TRUE(name.empty());
}

}  // namespace
}  // namespace models
