// Start-up, the view's paint and the main loop, run in this process. Menu
// choices come from batch playback: a point outside the item column followed
// by the choice byte selects that item whatever the window size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/state.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/model_window.h"
#include "shell/fit_window.h"
#include "shell/main_loop.h"
#include "shell/model_window_ops.h"
#include "shell/program_folder.h"
#include "shell/shell.h"
#include "shell/shell_hooks.h"
#include "shell/welcome.h"
#include "session_fixture.h"
#include "support/headless.h"
#include "ui/batch.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_hooks.h"

namespace {

namespace fs = std::filesystem;

using shell_test::run_choosing;

class Startup : public shell_test::Session {};

TEST_F(Startup, WithoutTheWelcomePictureTheWindowKeepsItsSize) {
  platform::Rect before = platform::frame_window_rect();
  core::writable_state().shell.program_folder = qortest::temp_folder("no-welcome") + "/";
  shell::size_frame_for_welcome();
  EXPECT_EQ(core::writable_state().shell.window_fit_request, 0);
  EXPECT_FALSE(shell::apply_window_fit_request());
  EXPECT_EQ(platform::frame_window_rect(), before);
}

TEST_F(Startup, ReadsTheProgramFolderAndFitsTheFrameToTheWelcomePicture) {
  // Started from a folder without the data files and without a mode file.
  fs::path old = fs::current_path();
  fs::current_path(qortest::temp_folder("elsewhere"));
  shell::start_up(shell::Options{});
  fs::current_path(old);
  const shell::ShellState& s = core::writable_state().shell;
  EXPECT_EQ(s.program_folder, shell::find_program_folder());
  EXPECT_EQ(s.startup_stage, 1);
  EXPECT_FALSE(ui::batch_playing() || ui::batch_recording());
  // The shipped picture is 800 x 560: shown 1:1 with the strip and the bars around it.
  EXPECT_EQ(s.window_fit_request, 0);
  EXPECT_EQ(platform::frame_window_rect().width(), 800 + platform::kMenuStripWidth);
  EXPECT_EQ(platform::frame_window_rect().height(), 560 + shell::kFrameExtraHeight);
  EXPECT_EQ(s.drawing_width, platform::view_client_rect().width() - platform::kMenuStripWidth);
}

TEST_F(Startup, TheModelWindowLiesInsideTheDrawingAreaAndShowsTheWelcomePicture) {
  ASSERT_TRUE(shell::model_window(shell::kCreateModelWindow));
  platform::Rect view = platform::view_client_rect();
  platform::Rect r = platform::model_window_rect();
  EXPECT_EQ(r, (platform::Rect{2, 2, view.width() - platform::kMenuStripWidth - 2, view.height() - 2}));
  const shell::ShellState& s = core::writable_state().shell;
  ASSERT_TRUE(s.picture.has_value());
  EXPECT_EQ(s.picture->header.width, r.width());
  EXPECT_EQ(s.welcome_sound_playing, 1);
  // The picture's dark blue sky is in the view now, not the white of an empty view.
  platform::Rgb sky = platform::view_surface().pixel(r.left + 5, r.top + 5);
  EXPECT_LT(sky.r, 60);
  EXPECT_LT(sky.g, 80);
  // The waiting menu is asked to draw itself again over the new window.
  EXPECT_EQ(core::writable_state().ui.redraw_request, 4);
  shell::model_window(shell::kDestroyModelWindow);
  EXPECT_FALSE(platform::model_window_exists());
}

TEST_F(Startup, AResizedDrawingAreaGetsANewModelWindowWithThePictureAgain) {
  ui::hooks().recreate_model_window = &shell::recreate_model_window;
  ui::hooks().draw_picture = &shell::draw_picture_in_memory;
  ASSERT_TRUE(shell::model_window(shell::kCreateModelWindow));
  platform::restore_frame({0, 0, 700, 500});
  platform::Rect view = platform::view_client_rect();
  core::writable_state().shell.drawing_width = view.width() - platform::kMenuStripWidth;
  core::writable_state().shell.drawing_height = view.height();
  ui::model_window_size_check();
  EXPECT_EQ(platform::model_window_rect().width(), view.width() - platform::kMenuStripWidth - 4);
  EXPECT_EQ(platform::model_window_rect().height(), view.height() - 4);
  // Clearing the drawing area puts the picture back rather than white.
  platform::view_surface().fill_rect(0, 0, 50, 50, {255, 255, 255});
  ui::clear_drawing_area();
  EXPECT_LT(platform::view_surface().pixel(20, 20).r, 60);
}

TEST_F(Startup, AMissingWelcomePictureIsReportedOnceAndLeavesTheAreaWhite) {
  core::writable_state().shell.program_folder = qortest::temp_folder("missing") + "/";
  int boxes = 0;
  platform::set_message_box_hook([&](const platform::MessageBoxRequest& r) -> std::optional<int> {
    EXPECT_EQ(r.text, "Background file missing.");
    ++boxes;
    return platform::kIdOk;
  });
  core::writable_state().shell.drawing_width = 300;
  core::writable_state().shell.drawing_height = 200;
  ASSERT_TRUE(shell::model_window(shell::kCreateModelWindow));
  shell::paint_model_window();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(platform::view_surface().pixel(150, 100), (platform::Rgb{255, 255, 255}));
}

TEST_F(Startup, ADocumentNamedOnTheCommandLineRunsOneMainLoopFirst) {
  std::string seen;
  shell::hooks().run_submenu = [&](int item, std::string& name) {
    if (item == shell::kItemModels) seen = name;
    return 0;
  };
  platform::open_document_through_frame("/models/car.tri");
  ui::batch_load_playback(run_choosing({shell::kItemModels, shell::kItemExit}), 0);
  EXPECT_TRUE(shell::run_document_loop());
  EXPECT_EQ(seen, "/models/car.tri");
  EXPECT_EQ(core::writable_state().shell.document_mode, 1);
  EXPECT_FALSE(platform::model_window_exists());
  // The next start finds no document: the normal main loop follows.
  EXPECT_TRUE(platform::document().path.empty());
  EXPECT_FALSE(shell::run_document_loop());
}

TEST_F(Startup, ADocumentOpenedWhileTheMainLoopRunsOnlyGetsANotice) {
  ASSERT_TRUE(shell::model_window(shell::kCreateModelWindow));
  std::string text;
  platform::set_message_box_hook([&](const platform::MessageBoxRequest& r) -> std::optional<int> {
    text = r.text;
    return platform::kIdOk;
  });
  platform::open_document_through_frame("/models/other.tri");
  shell::paint_view();
  EXPECT_EQ(text, "Use QOR function to open files");
  EXPECT_FALSE(platform::document().opened);
  text.clear();
  shell::paint_view();
  EXPECT_EQ(text, "");
}

TEST_F(Startup, RepaintsDrawTheCurrentMenuAgain) {
  platform::Surface& s = platform::view_surface();
  platform::Rgb grey, square;
  // Inside a submenu the main menu is still the menu kept for repaints.
  shell::hooks().run_submenu = [&](int, std::string&) {
    int strip = core::writable_state().shell.drawing_width;
    s.fill_rect(strip, 0, platform::kMenuStripWidth, s.height(), {255, 255, 255});
    shell::paint_view();
    const auto& a = core::writable_state().ui.item_anchors;
    grey = s.pixel(strip + 60, s.height() - 20);
    square = s.pixel(a[0] + 1, a[2] + 1);  // beside the white dot of the chosen item
    return 0;
  };
  ui::batch_load_playback(run_choosing({shell::kItemModels, shell::kItemExit}), 0);
  std::string name;
  ASSERT_EQ(shell::main_loop(name, 1), shell::kMainLoopExit);
  EXPECT_EQ(grey, ui::colour_of(ui::kGrey));
  EXPECT_EQ(square, ui::colour_of(ui::kRed));
}

}  // namespace
