// The main loop's choices, played from batch runs in this process.
#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/state.h"
#include "platform/dialogs.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "shell/model_window_ops.h"
#include "shell/program_folder.h"
#include "shell/shell.h"
#include "shell/shell_hooks.h"
#include "shell/welcome.h"
#include "session_fixture.h"
#include "support/headless.h"
#include "ui/batch.h"
#include "ui/message_catalogue.h"

namespace {

namespace fs = std::filesystem;

using shell_test::run_choosing;

// Plays a list of main menu choices through the real loop and checks what it leaves behind. The
// loop reaches its submenus through shell::hooks(), so tests put lambdas there that note what they
// were called with, or look at the shared state while a submenu would be open. After the loop
// returns, the tests compare those notes, the name buffer and core::writable_state() with what the
// choices should have done.
class MainLoop : public shell_test::Session {
 protected:
  // The base set-up runs first, so the recording hook is the one in place when a test starts. A
  // test that assigns run_submenu itself replaces it, and submenus and names then stay empty.
  void SetUp() override {
    Session::SetUp();
    shell::hooks().run_submenu = [this](int item, std::string& name) {
      submenus.push_back(item);
      // Stores a copy: name refers to the loop's own buffer, which a later item may empty.
      names.push_back(name);
      return 0;
    };
  }
  // The choices are loaded before the loop starts, so it finds its input waiting. Every list
  // passed here ends with kItemExit, the choice that makes main_loop return kMainLoopExit. The
  // name goes in by reference, so the caller sees what the loop left in it.
  int play(std::initializer_list<int> items, std::string& name) {
    ui::batch_load_playback(run_choosing(items), 0);
    return shell::main_loop(name, 1);
  }
  std::vector<int> submenus;
  std::vector<std::string> names;
};

struct ItemCase {
  const char* name;
  int item;
  // Leaves out the extra Models run that the test adds after the item; an empty list means the
  // item opens no submenu.
  std::vector<int> submenus;  // submenus run
  bool name_kept;             // the name buffer keeps the model file after the item
};

class MainMenuItem : public MainLoop, public testing::WithParamInterface<ItemCase> {};

// Each item is followed by Models and then Exit. Reaching Models proves that the loop came back to
// the main menu, and gives even an item without a submenu one recorded name to check.
TEST_P(MainMenuItem, RunsItsSubmenuAndComesBack) {
  const ItemCase& c = GetParam();
  std::string name = "car.tri";
  // Models afterwards shows what the item left in the name buffer.
  EXPECT_EQ(play({c.item, shell::kItemModels, shell::kItemExit}, name), shell::kMainLoopExit);
  // For Demo the {9} of the table becomes {9, kItemModels}; for the separator only kItemModels is
  // expected.
  std::vector<int> expected = c.submenus;
  expected.push_back(shell::kItemModels);
  EXPECT_EQ(submenus, expected);
  ASSERT_FALSE(names.empty());
  // The last name belongs to the added Models run, so it shows the buffer after the item, not the
  // one the item itself received.
  EXPECT_EQ(names.back(), c.name_kept ? "car.tri" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Items, MainMenuItem,
    testing::Values(ItemCase{"Models", shell::kItemModels, {1}, true},
                    ItemCase{"Import", shell::kItemImport, {2}, true},
                    ItemCase{"Backgrounds", shell::kItemBackgrounds, {3}, true},
                    ItemCase{"Animations", shell::kItemAnimations, {4}, true},
                    ItemCase{"Publish", shell::kItemPublish, {5}, true},
                    // The demo leaves no model file behind.
                    ItemCase{"Demo", shell::kItemDemo, {9}, false},
                    // The separator and the Backup choice only show the main menu again.
                    ItemCase{"Separator", shell::kItemSeparator, {}, true},
                    ItemCase{"Backup", ui::kBatchBackupChoice, {}, true}),
    [](const testing::TestParamInfo<ItemCase>& i) { return std::string(i.param.name); });

TEST_F(MainLoop, AdvancedModulesShowsMessage98) {
  std::string name;
  testing::internal::CaptureStderr();
  // EXPECT rather than ASSERT: a failure here must still reach GetCapturedStderr, which ends the
  // capture.
  EXPECT_EQ(play({shell::kItemAdvanced, shell::kItemExit}, name), shell::kMainLoopExit);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("message 98:"), std::string::npos) << log;
}

TEST_F(MainLoop, TheFirstChoiceDismissesTheWelcomePictureAndStopsItsSound) {
  std::string name;
  // Stays empty if the submenu never runs, so a hook that was not called cannot pass for "no
  // picture".
  std::optional<bool> picture_during_submenu;
  shell::hooks().run_submenu = [&](int, std::string&) {
    picture_during_submenu = core::writable_state().shell.picture.has_value();
    return 0;
  };
  EXPECT_EQ(play({shell::kItemModels, shell::kItemExit}, name), shell::kMainLoopExit);
  const shell::ShellState& s = core::writable_state().shell;
  EXPECT_EQ(picture_during_submenu, std::optional<bool>(false));
  EXPECT_EQ(s.welcome_dismissed, 1);
  EXPECT_EQ(s.welcome_sound_playing, 0);
  EXPECT_EQ(core::writable_state().view.picture_shown, 0);
}

TEST_F(MainLoop, TheDismissedWelcomePictureLeavesTheScreenAtOnce) {
  std::string name;
  std::optional<platform::Rgb> centre;
  shell::hooks().run_submenu = [&](int, std::string&) {
    // Sampled inside the submenu, because the rest of the run may draw over the drawing area
    // before the test gets control back.
    const platform::Rect r = platform::model_window_rect();
    centre = platform::view_surface().pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return 0;
  };
  // Without the picture file a white centre would prove nothing, since there would have been no
  // picture to clear away.
  ASSERT_TRUE(fs::exists(shell::program_file(core::writable_state().shell.program_folder, shell::kWelcomePicture)));
  EXPECT_EQ(play({shell::kItemBackgrounds, shell::kItemExit}, name), shell::kMainLoopExit);
  // The submenu (a picture that is then refused, say) starts from an empty drawing area.
  EXPECT_EQ(centre, std::optional<platform::Rgb>(platform::Rgb{255, 255, 255}));
}

TEST_F(MainLoop, ANewModelWindowDoesNotShowWhatTheOldOneShowed) {
  ASSERT_TRUE(shell::model_window(shell::kCreateModelWindow));
  const platform::Rect r = platform::model_window_rect();
  // The closed model's last picture, and a click in the strip that skips the next repaint.
  platform::view_surface().fill_rect(r.left, r.top, r.width(), r.height(), {0, 0, 255});
  shell::model_window(shell::kDestroyModelWindow);
  // With this value left over, relying on an ordinary repaint would keep the blue on screen;
  // creating the window has to clear the area itself.
  core::writable_state().view.picture_shown = render::kShownSkipOnce;
  ASSERT_TRUE(shell::model_window(shell::kCreateModelWindow));
  // Two points near opposite corners, 5 pixels inside, so clearing just one part of the area
  // fails. The rectangle is the first window's, so the second is expected in the same place.
  EXPECT_EQ(platform::view_surface().pixel(r.left + 5, r.top + 5), (platform::Rgb{255, 255, 255}));
  EXPECT_EQ(platform::view_surface().pixel(r.right - 5, r.bottom - 5), (platform::Rgb{255, 255, 255}));
}

TEST_F(MainLoop, ANamedBackgroundKeepsItsPicture) {
  std::string name;
  std::optional<bool> picture_during_submenu;
  // A named background makes the picture the user's own: the first choice must neither drop it nor
  // count as dismissing the welcome picture.
  shell::hooks().background_named = [] { return true; };
  core::writable_state().shell.picture = image::make_picture(4, 4, image::kJpegResolution);
  shell::hooks().run_submenu = [&](int, std::string&) {
    picture_during_submenu = core::writable_state().shell.picture.has_value();
    return 0;
  };
  EXPECT_EQ(play({shell::kItemModels, shell::kItemExit}, name), shell::kMainLoopExit);
  EXPECT_EQ(picture_during_submenu, std::optional<bool>(true));
  EXPECT_EQ(core::writable_state().shell.welcome_dismissed, 0);
}

TEST_F(MainLoop, ExitWithAModelOpenReleasesItEvenWithAnEmptyName) {
  bool arrays = true;
  int closed = 0;
  // The three hooks stand in for an open model: it exists until free_model_arrays clears the flag,
  // and closed counts the closings, so a second close would show. The empty name must not be taken
  // to mean that no model is open.
  shell::hooks().model_arrays_exist = [&] { return arrays; };
  shell::hooks().free_model_arrays = [&] { arrays = false; };
  shell::hooks().close_model = [&] { ++closed; };
  std::string name;
  EXPECT_EQ(play({shell::kItemExit}, name), shell::kMainLoopExit);
  EXPECT_FALSE(arrays);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(name.empty());
  EXPECT_FALSE(platform::model_window_exists());
}

TEST_F(MainLoop, ExitWithoutAModelKeepsTheModelWindow) {
  std::string name;
  EXPECT_EQ(play({shell::kItemExit}, name), shell::kMainLoopExit);
  EXPECT_TRUE(platform::model_window_exists());
  EXPECT_FALSE(core::writable_state().shell.picture.has_value());
}

TEST_F(MainLoop, WorkspaceResetShowsTheWelcomePictureAgainInANewWindow) {
  int first_drawing = 0;
  shell::hooks().mark_first_drawing = [&] { ++first_drawing; };
  std::string name = "car.tri";
  // Starts from 0 so that the -1 checked below can only come from the reset.
  core::writable_state().view.picture_shown = 0;
  shell::workspace_reset(name);
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(platform::model_window_exists());
  EXPECT_EQ(core::writable_state().view.picture_shown, -1);
  EXPECT_EQ(first_drawing, 1);
}

// Waits for a file a started program writes (it runs on its own).
std::string wait_for_file(const fs::path& p) {
  // Up to 200 tries 50 ms apart, about 10 seconds. A file that does not exist yet reads as empty
  // text and is tried again; running out of tries returns an empty string, which fails the
  // caller's comparison.
  for (int i = 0; i < 200; ++i) {
    std::ifstream f(p);
    std::string text((std::istreambuf_iterator<char>(f)), {});
    // The script echoes "end" last, so text holding it is taken as complete rather than half
    // written.
    if (text.find("end") != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

TEST_F(MainLoop, LaunchersStartInTheProgramFolderWithoutArgumentsOrShell) {
  fs::path folder = qortest::temp_folder("launchers");
  for (const char* launcher : {"qormodel", "qorback", "qormovie"}) {
    fs::path script = folder / launcher;
    // Prints the working folder, the argument count and the end mark. The output name is relative,
    // so the file lands in the program folder only if the launcher was started there. The
    // temporary stream closes at the end of this statement, before the script is run; a script
    // still open for writing could not be executed.
    std::ofstream(script) << "#!/bin/sh\n{ pwd; echo \"$#\"; echo end; } > \"" << launcher << ".out\"\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  core::writable_state().shell.program_folder = folder.string() + "/";
  fs::path before = fs::current_path();
  std::string name;
  EXPECT_EQ(play({shell::kItemGetModels, shell::kItemGetBackgrounds, shell::kItemGetMovieKits, shell::kItemExit},
                 name),
            shell::kMainLoopExit);
  // The launchers get their folder without this process changing its own.
  EXPECT_EQ(fs::current_path(), before);
  for (const char* launcher : {"qormodel", "qorback", "qormovie"})
    EXPECT_EQ(wait_for_file(folder / (std::string(launcher) + ".out")), folder.string() + "\n0\nend\n") << launcher;
}

TEST_F(MainLoop, AMissingLauncherIsReportedNotIgnored) {
  const fs::path folder = qortest::temp_folder("no-launchers");
  core::writable_state().shell.program_folder = folder.string() + "/";
  std::vector<std::string> boxes;
  // Answers the box at once, so the test does not wait for a click, and keeps its text for the
  // checks below.
  platform::set_message_box_hook([&boxes](const platform::MessageBoxRequest& r) -> std::optional<int> {
    boxes.push_back(r.text);
    return platform::kIdOk;
  });
  // Found neither in the program folder nor beside the executable.
  EXPECT_FALSE(shell::start_launcher("qor-launcher-that-is-not-there"));
  // ASSERT, because the next lines index boxes[0].
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Missing file/document."), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("qor-launcher-that-is-not-there"), std::string::npos) << boxes[0];
}

TEST(MemoryProbe, SucceedsWhenMemoryIsThere) { EXPECT_TRUE(shell::memory_probe()); }

}  // namespace
