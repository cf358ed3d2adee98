/*
 * Checks the model menus by queueing input first and calling the menu function afterwards, so one
 * call works through the whole script and returns. Click points come from drawing a menu and
 * reading the layout it leaves in the shared state. Messages and file dialogs go to hooks that
 * record them and answer at once. Each script therefore has to end with a click that leaves the
 * menu, and the tests then compare the return value, the recorded message codes and the state of
 * the open model.
 */
#include "models/models_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "core/state.h"
#include "model/model_record.h"
#include "models/open_flow.h"
#include "models_fixture.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "store/record_store.h"
#include "support/headless.h"
#include "ui/menu.h"

namespace models {
namespace {

namespace fs = std::filesystem;

// The view is wider than the drawing: 630 - 500 leaves 130 pixels beside it.
constexpr int kViewWidth = 630, kViewHeight = 480;
constexpr int kDrawingWidth = 500;

// A click on a view point, as the menus read it.
void click(std::pair<int, int> p) {
  qortest::post_mouse(platform::MsgType::kLeftDown, p.first, p.second);
  qortest::post_mouse(platform::MsgType::kLeftUp, p.first, p.second);
}

// Starts each test from a reset state, an empty message queue and a folder of its own, with hooks
// in place of message boxes and file dialogs.
class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(false);
    core::reset_state();
    platform::clear_messages();
    platform::view_surface().resize(kViewWidth, kViewHeight);
    core::writable_state().shell.drawing_width = kDrawingWidth;
    core::writable_state().shell.drawing_height = kViewHeight;
    dir_ = qortest::temp_folder("models-menus");
    // Keeps the codes in the order shown and answers OK, so no test waits for a user.
    base::set_message_handler([this](int code, const std::string&) {
      messages_.push_back(code);
      return base::kAnswerOk;
    });
    // An empty answer means no file was chosen; the count shows whether a dialog was asked for at
    // all.
    platform::set_file_dialog_hook([this](const platform::FileDialogRequest&) -> std::optional<std::string> {
      ++dialogs_;
      return std::nullopt;
    });
  }
  void TearDown() override {
    core::reset_state();
    platform::clear_messages();
    // Both hooks capture this, so they must be gone before the fixture is destroyed.
    base::set_message_handler({});
    platform::set_file_dialog_hook({});
    fs::remove_all(dir_);
  }
  // Where to click for item i of a menu (drawn once to learn its layout), and its Backup button.
  static std::pair<int, int> item(const char* title, int count, const char* text, int i) {
    ui::draw_menu(title, -count, text);
    const auto& a = core::writable_state().ui.item_anchors;
    // Element 0 serves as the x of every item and element 2 * i as the y of item i, so item 3
    // reads a[6]. The small offsets move the point off the anchor itself.
    return {a[0] + 20, a[2 * size_t(i)] + 3};
  }
  static std::pair<int, int> backup(const char* title, int count, const char* text) {
    ui::draw_menu(title, -count, text);
    const auto& r = core::writable_state().ui.backup_rect;
    // The middle of the rectangle, from its x edges in r[0] and r[2] and its y edges in r[1] and
    // r[3].
    return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
  }
  // Opens a grid of 9 vertices and 8 triangles whose store does not exist yet. A failed ASSERT
  // here returns only from this helper, and the calling test goes on.
  void open_grid() {
    const std::string tri = dir_ + "/grid.tri";
    ASSERT_TRUE(base::safe_write(tri, models_test::grid_tri(2, 2)));
    name_ = tri;
    core::writable_state().models.first_open = 1;
    ASSERT_EQ(open_model_pass(name_, 1, false), kStoreCreated);
  }

  // The menus take name_ by reference and may change it; closing the model empties it.
  std::string dir_, name_;
  std::vector<int> messages_;
  int dialogs_ = 0;
};

TEST_F(Menus, ItemsThatNeedAModelAskForOneFirst) {
  const auto back = backup(kModelsTitle, kModelsCount, kModelsItems);
  for (int i : {kItemCloseModel, kItemEditModel, kItemDisplaySize, kItemSaveView, kItemQualityImage})
    click(item(kModelsTitle, kModelsCount, kModelsItems, i));
  // Backup is queued last because it ends the menu; the five items before it leave the menu
  // running.
  click(back);
  EXPECT_EQ(models_menu(name_), ui::kMenuBackup);
  EXPECT_EQ(messages_, std::vector<int>(5, kMessageOpenFirst));
}

// Six items give six announcements, and none of them may close the model opened beforehand.
TEST_F(Menus, LaterOptionsAreAnnouncedAndTheModelStaysOpen) {
  open_grid();
  const auto back = backup(kModelsTitle, kModelsCount, kModelsItems);
  for (int i : {kItemEditModel, kItemTexturing, kItemTransparent, kItemDisplayOptions, kItemOpenBackground,
                kItemQualityImage})
    click(item(kModelsTitle, kModelsCount, kModelsItems, i));
  click(back);
  EXPECT_EQ(models_menu(name_), ui::kMenuBackup);
  EXPECT_EQ(messages_, std::vector<int>(6, base::kMessageFuture));
  EXPECT_TRUE(model_arrays_exist());
}

TEST_F(Menus, CloseModelAndPreviousMenu) {
  open_grid();
  click(item(kModelsTitle, kModelsCount, kModelsItems, kItemCloseModel));
  // Closing a model does not leave the menu, so a second click is needed, and its item number is
  // the return value.
  click(item(kModelsTitle, kModelsCount, kModelsItems, kItemModelsBack));
  EXPECT_EQ(models_menu(name_), kItemModelsBack);
  EXPECT_FALSE(model_arrays_exist());
  EXPECT_TRUE(name_.empty());
  EXPECT_FALSE(fs::exists(dir_ + "/grid~.gea"));
}

TEST_F(Menus, LeavingAdvancedImportKeepsTheOpenModel) {
  open_grid();
  const std::string name = name_;
  // The three clicks are read by two nested menus in this order: Import, Advanced Import, Import
  // again. Each point is computed from the layout of the menu that will read it.
  click(item(kImportTitle, kImportCount, kImportItems, kItemAdvancedImport));
  click(backup(kAdvancedImportTitle, kAdvancedImportCount, kAdvancedImportItems));
  click(item(kImportTitle, kImportCount, kImportItems, kItemImportBack));
  EXPECT_EQ(import_menu(name_), kItemImportBack);
  EXPECT_TRUE(model_arrays_exist());
  EXPECT_EQ(name_, name);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(core::writable_state().models.import_mode, 0);
}

TEST_F(Menus, GoToPreviousMenuLeavesAdvancedImportForTheImportMenu) {
  click(item(kImportTitle, kImportCount, kImportItems, kItemAdvancedImport));
  // "Go To Previous Menu" while Advanced Import waits: a command record asking to go back one menu.
  platform::set_dispatcher([](const platform::Message& m) {
    if (m.type == platform::MsgType::kCommand) core::writable_state().ui.abort_request = 2;
  });
  platform::Message command;
  command.type = platform::MsgType::kCommand;
  platform::post_message(command);
  // Left for the Import menu after Advanced Import has gone. If the request ended both menus, this
  // click would stay in the queue and the pending count below would not be 0.
  click(item(kImportTitle, kImportCount, kImportItems, kItemImportBack));
  EXPECT_EQ(import_menu(name_), kItemImportBack) << "the Import menu was left too";
  // TearDown does not remove the dispatcher, so the test does it here.
  platform::set_dispatcher({});
  EXPECT_EQ(core::writable_state().ui.abort_request, 0);
  EXPECT_EQ(platform::pending_messages(), 0u);
}

TEST_F(Menus, AViewThatIsNoLongerANumberIsNotSaved) {
  open_grid();
  // Infinity stands for any scale that is not finite; saving has to refuse it before the store is
  // touched.
  core::writable_state().view.model_scale = std::numeric_limits<float>::infinity();
  EXPECT_EQ(save_model_view(), -1);
  EXPECT_EQ(messages_, std::vector<int>{kMessageWrongInput});
  std::vector<uint32_t> stored;
  core::writable_state().models.store->read_sub_records(model::kModelRecord, model::kScaleKey, stored);
  // The store returns raw 32-bit words, so each is turned back into a float before the check. An
  // empty list passes too, as nothing was saved then.
  for (uint32_t w : stored) EXPECT_TRUE(std::isfinite(base::bits_float(w)));
}

TEST_F(Menus, CancelledImportKeepsTheOpenModelAndTheMenu) {
  open_grid();
  // Replaced only after open_grid, so that the opening itself still gets OK as its answer.
  base::set_message_handler([this](int code, const std::string&) {
    messages_.push_back(code);
    return base::kAnswerCancel;
  });
  click(item(kImportTitle, kImportCount, kImportItems, kItemImportStandard));
  click(item(kImportTitle, kImportCount, kImportItems, kItemImportBack));
  EXPECT_EQ(import_menu(name_), kItemImportBack);
  EXPECT_EQ(messages_, std::vector<int>{kMessageCloseCurrent});
  EXPECT_TRUE(model_arrays_exist());
  EXPECT_EQ(core::writable_state().models.import_mode, 0);
  // The question about closing comes before the file dialog, so Cancel means no dialog appears.
  EXPECT_EQ(dialogs_, 0);
}

// Posts the keys of typing s, then Enter.
void type(const std::string& s) {
  // Digits have the same value as character and as virtual key code, but the minus sign does not
  // and needs its own code. The text should hold nothing but digits and minus signs.
  for (char c : s) qortest::post_key(c == '-' ? platform::kVkMinus : c, std::string(1, c));
  qortest::post_key(platform::kVkReturn, "\r");
}

TEST_F(Menus, DisplaySizeZoomsToTheTypedSizeAndRefusesZeroOrLess) {
  open_grid();
  struct Case {
    const char* typed;
    bool refused;
  };
  for (const Case& c : {Case{"0", true}, Case{"-5", true}, Case{"200", false}}) {
    SCOPED_TRACE(c.typed);
    // Set again for each case, so a refused size can be recognised by a scale that is still 2.
    core::writable_state().view.model_scale = 2.0f;
    core::writable_state().ui.pixel_unit = 0.05f;
    messages_.clear();
    // The keys must be queued before the call, which reads them as its input.
    type(c.typed);
    EXPECT_EQ(set_model_display_size(), c.refused ? -1 : 0);
    const float size = core::writable_state().models.model.size;
    EXPECT_EQ(messages_, c.refused ? std::vector<int>{kMessageNotPositive} : std::vector<int>{});
    // For 200 the expected scale is 0.05 * 200 = 10, divided by the model's size and multiplied by
    // the old scale 2, which is 20 / size.
    EXPECT_FLOAT_EQ(core::writable_state().view.model_scale, c.refused ? 2.0f : 0.05f * 200 / size * 2.0f);
  }
}

}  // namespace
}  // namespace models
