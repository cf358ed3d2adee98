/*
 * Drives the command handler and the menu calls with queued messages and replaced hooks, then
 * compares the shared program state, the recorded message boxes and the call counts with what each
 * command should leave behind. Input is posted before a menu is called, because the call does not
 * return until it has taken its input from the queue. Table-driven tests reset the fields and
 * hooks they check for each row, so one row's result cannot satisfy the next. The fixtures for
 * stored views and for the desktop opener also change state outside the test object, such as the
 * open record store and PATH, and undo it in TearDown.
 */
#include "commands/frame_commands.h"
#include "ui/message_catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "background/background.h"
#include "base/notify.h"
#include "commands/commands_fixture.h"
#include "model/model_record.h"
#include "platform/system.h"
#include "store/record_store.h"
#include "ui/menu.h"
#include "commands/commands_hooks.h"
#include "render/render_hooks.h"

namespace {

namespace fs = std::filesystem;
using commands_test::CommandsTest;
using commands_test::post_command;
namespace cmd = platform::cmd;

// The profile settings of this test program go to a folder of its own, set
// before anything reads them.
const bool kPrivateSettings = [] {
  // The process id keeps the settings of test programs that run at the same time apart.
  const fs::path dir = fs::temp_directory_path() / ("qor-commands-config-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The last argument 1 replaces a value inherited from the user's environment; with 0 the tests
  // could write into the real settings.
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  return true;
}();

// --- Leaving menus ---

// Nested menus as the program runs them: depth 0 is the main menu (which
// clears the abort request each time round), deeper levels leave on any
// negative result. Each level has entered its submenu before it waits itself,
// as if the user had chosen it. Records (depth, result) of every menu call.
class MenuNest {
 public:
  // The number of submenu levels below the main menu; with 0 only the main menu is called.
  explicit MenuNest(int deepest) : deepest_(deepest) {}

  // The submenus run to their end first, so the log lists the deepest level first and the main
  // menu, depth 0, last.
  void run_main() {
    if (deepest_ > 0) run_level(1);
    // An abort raised inside a submenu has done its work once level 1 has returned, so the main
    // menu begins its own wait without it.
    core::writable_state().ui.abort_request = 0;
    log_.push_back({0, ui::menu_call("     Main Menu\n", -2, "1 Models\n 2 Exit\n")});
  }

  std::vector<std::array<int, 2>> log_;

 private:
  // Recurses before it waits, so with a deepest level of 3 the waits come in the order 3, 2, 1.
  // Expects a depth from 1 up to the deepest level.
  void run_level(int depth) {
    if (depth < deepest_) run_level(depth + 1);
    for (;;) {
      const int r = ui::menu_call_abortable("      Submenu\n", 2, "1 Item\n 2 Previous Menu\n");
      log_.push_back({depth, r});
      // A redraw result is negative too but must not leave the level; like a chosen item it only
      // makes the level wait again. A test therefore has to queue enough requests to end every
      // level, or this loop goes on waiting.
      if (r < 0 && r != ui::kMenuRedraw) return;
    }
  }

  int deepest_;
};

using MenuCommandsTest = CommandsTest;

TEST_F(MenuCommandsTest, GoToMainMenuEndsEveryMenuUpToTheMainMenu) {
  post_command(cmd::kGoToMainMenu);
  // Spare requests so that a wrong nesting ends too; the main menu takes the first.
  for (int i = 0; i < 3; ++i) post_command(cmd::kGoToPreviousMenu);
  MenuNest nest(3);
  nest.run_main();
  // Level 3 takes the main menu request, levels 2 and 1 get -3 from the abort that is still set,
  // and the main menu takes one spare request. That uses two of the four queued messages and
  // leaves two.
  const std::vector<std::array<int, 2>> want{{3, -3}, {2, -3}, {1, -3}, {0, -3}};
  EXPECT_EQ(nest.log_, want);
  EXPECT_EQ(platform::pending_messages(), 2u) << "submenus 1 and 2 returned without waiting";
}

TEST_F(MenuCommandsTest, GoToPreviousMenuLeavesExactlyOneLevel) {
  for (int i = 0; i < 4; ++i) post_command(cmd::kGoToPreviousMenu);
  MenuNest nest(3);
  nest.run_main();
  // Every level waited again after its submenu ended, and used up one request.
  const std::vector<std::array<int, 2>> want{{3, -3}, {2, -3}, {1, -3}, {0, -3}};
  // The log equals that of the test for the main menu request; only the message count below tells
  // the two cases apart, with four waits using four requests here.
  EXPECT_EQ(nest.log_, want);
  EXPECT_EQ(platform::pending_messages(), 0u);
}

// Save Screen chosen from the pull-down while a menu waits runs its own menu
// inside that wait; when it is left the waiting menu has its strip back: its
// title and items are kept for repaints again, drawn again, and all its items
// can be chosen (here its third, which the two-item Save Screen menu lacks).
TEST_F(MenuCommandsTest, SaveScreenFromThePullDownGivesTheWaitingMenuItsStripBack) {
  // Left edge of the menu strip, just right of the model window; the clicks and the pixel check
  // below are measured from it.
  const int x0 = commands_test::kW - 4;
  auto click = [](int x, int y) {
    qortest::post_mouse(platform::MsgType::kLeftDown, x, y);
    qortest::post_mouse(platform::MsgType::kLeftUp, x, y);
  };
  int inner = 0;
  // Stands in for the real Save Screen menu and runs inside the outer wait. It writes to a local
  // variable by reference, so the hook must not be called after this test has ended.
  commands::hooks().save_screen_menu = [&] {
    inner = ui::menu_call("    Save Screen\n", -2, "1 Perspective\n 2 Previous Menu\n");
  };
  // The queue order decides which menu gets which click: the command opens the inner menu, the
  // next click ends it, and the one after that reaches the outer menu. Items lie 20 pixels apart,
  // so y 46, 66 and 86 hit items 1, 2 and 3.
  post_command(cmd::kSaveScreen);
  click(x0 + 30, 66);  // Save Screen's item 2
  click(x0 + 30, 86);  // the waiting menu's item 3
  click(x0 + 30, 46);  // item 1, taken only if item 3 could not be hit
  const int outer = ui::menu_call("    Waiting\n", 3, "1 One\n 2 Two\n 3 Three\n");
  commands::hooks().save_screen_menu = std::function<void()>();  // as the test program starts
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(outer, 3);
  EXPECT_EQ(ui().menu_title, "    Waiting\n");
  EXPECT_EQ(ui().menu_text, "1 One\n 2 Two\n 3 Three\n");
  EXPECT_EQ(ui().menu_count, 3);
  EXPECT_EQ(ui().menu_backup, 1);
  // Item 3's square is drawn again (red), under Save Screen's two items.
  EXPECT_EQ(platform::view_surface().pixel(x0 + 10, 88), (platform::Rgb{255, 0, 0}));
  // When item 3 was hit, the spare click on item 1 is still queued and would otherwise be input
  // for a later wait.
  platform::clear_messages();
}

// Both commands ask for a redraw along with the abort and differ only in the abort value; while a
// movie runs neither request is touched.
TEST_F(MenuCommandsTest, MenuRequestsSetTheAbortAndRedrawRequestsUnlessAMovieRuns) {
  struct Case {
    int command;
    bool movie;
    int abort;
    int redraw;
  } const cases[] = {
      {cmd::kGoToMainMenu, false, commands::kAbortToMainMenu, commands::kRedrawRequestCommand},
      {cmd::kGoToPreviousMenu, false, commands::kAbortOneMenu, commands::kRedrawRequestCommand},
      {cmd::kGoToMainMenu, true, 0, 0},
      {cmd::kGoToPreviousMenu, true, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each row, otherwise the movie rows, which expect 0, would see the requests of
    // the rows before them.
    ui().abort_request = ui().redraw_request = 0;
    commands::hooks().movie_running = [&c] { return c.movie; };
    commands::handle_command(c.command);
    EXPECT_EQ(ui().abort_request, c.abort) << c.command << (c.movie ? " during a movie" : "");
    EXPECT_EQ(ui().redraw_request, c.redraw) << c.command << (c.movie ? " during a movie" : "");
  }
}

// --- Movie player requests ---

TEST_F(CommandsTest, StopSkipAndPauseRaiseThePlayersRequestsWhenItAllowsThem) {
  struct Case {
    const char* name;
    int command;
    bool allowed;
    int stop, pause;
  } const cases[] = {
      {"stop", cmd::kStopMotion, true, commands::kStopMovie, 0},
      {"skip", cmd::kSkip, true, commands::kSkipMovie, 0},
      {"skip forbidden", cmd::kSkip, false, 0, 0},
      {"pause", cmd::kPause, true, 0, 1},
      {"pause forbidden", cmd::kPause, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cmds().stop_request = cmds().pause_request = 0;
    ui().redraw_request = 0;
    int cleared = 0;
    // One flag answers both questions, so a forbidden row forbids skipping and pausing alike, and
    // the command alone decides which answer matters.
    commands::hooks().skip_allowed = commands::hooks().pause_allowed = [&c] { return c.allowed; };
    commands::hooks().clear_movie_textures = [&cleared] { ++cleared; };
    commands::handle_command(c.command);
    EXPECT_EQ(cmds().stop_request, c.stop);
    EXPECT_EQ(cmds().pause_request, c.pause);
    // An accepted request always comes with a redraw request and exactly one clearing of the movie
    // textures; a forbidden one leaves all of them at 0.
    const bool raised = c.stop != 0 || c.pause != 0;
    EXPECT_EQ(ui().redraw_request, raised ? commands::kRedrawRequestCommand : 0);
    EXPECT_EQ(cleared, raised ? 1 : 0);
  }
}

// --- Textures ---

TEST_F(CommandsTest, TextureOnLoadsTheModelsTexturesOrSaysItHasNone) {
  struct Case {
    const char* name;
    bool has, loaded, movie;
    int operation;
    int loads;
    std::vector<int> messages;
    int request;  // texture request for the player
    int redraw;
  } const cases[] = {
      {"loads", true, false, false, 0, 1, {}, 0, 10},
      {"already loaded", true, true, false, 0, 0, {}, 0, 10},
      {"no textures", false, false, false, 0, 0, {commands::kMessageNoTextures}, 0, 10},
      {"during a movie", true, false, true, 0, 0, {}, commands::kTexturesOnRequest, 0},
      {"during operation 5", true, false, false, 5, 0, {}, 0, 0},
  };
  // Textures are loaded only when the model has some, they are not loaded yet, and neither a movie
  // nor operation 5 is in the way. During a movie the command leaves a request for the player
  // instead of loading; during operation 5 it does nothing at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    ui().redraw_request = 0;
    ui().operation_code = c.operation;
    cmds().texture_request = 0;
    view().shaded_mode = 0;
    int loads = 0;
    auto& h = commands::hooks();
    h.model_has_textures = [&c] { return c.has; };
    h.textures_loaded = [&c] { return c.loaded; };
    h.movie_running = [&c] { return c.movie; };
    h.load_textures = [&loads] { ++loads; };
    commands::handle_command(cmd::kTextureOn);
    EXPECT_EQ(loads, c.loads);
    std::vector<std::string> want;
    // The table holds catalogue codes while the fixture records the shown text, so the codes are
    // turned into text before the comparison.
    for (int m : c.messages) want.push_back(ui::message_text(m));
    EXPECT_EQ(boxes_, want);
    EXPECT_EQ(cmds().texture_request, c.request);
    EXPECT_EQ(ui().redraw_request, c.redraw);
    // Shaded mode goes on in the same rows that ask for a redraw, including the one where the
    // model has no textures and only the message appears.
    EXPECT_EQ(view().shaded_mode, c.redraw != 0 ? 1 : 0);
  }
}

TEST_F(CommandsTest, TextureOffAsksBeforeDroppingUnsavedTextures) {
  struct Case {
    const char* name;
    bool saved;
    int answer;
    int unloads;
    size_t boxes;
  } const cases[] = {
      {"all saved", true, platform::kIdOk, 1, 0},
      {"unsaved, OK", false, platform::kIdOk, 1, 1},
      {"unsaved, Cancel", false, platform::kIdCancel, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    // The reply the fixture gives to a message box; it has no effect in the first row, where no
    // box is shown.
    answer_ = c.answer;
    int unloads = 0;
    auto& h = commands::hooks();
    h.textures_loaded = [] { return true; };
    h.added_textures_saved = [&c] { return c.saved; };
    h.unload_textures = [&unloads] { ++unloads; };
    commands::handle_command(cmd::kTextureOff);
    EXPECT_EQ(unloads, c.unloads);
    // Stops the test on a wrong count, so that the first box is not read from an empty list.
    ASSERT_EQ(boxes_.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes_[0], ui::message_text(commands::kMessageTextureOffUnsaved));
    }
    EXPECT_EQ(ui().redraw_request, commands::kRedrawRequestCommand);
  }
}

// --- Switches ---

TEST_F(CommandsTest, GridAndEffectSwitches) {
  commands::handle_command(cmd::kGridOn);
  EXPECT_EQ(view().grid_on, 1);
  EXPECT_EQ(ui().redraw_request, 0) << "the grid asks for no redraw";
  commands::hooks().movie_running = [] { return true; };
  commands::handle_command(cmd::kGridOff);
  EXPECT_EQ(view().grid_on, 1) << "ignored while a movie runs";
  // An empty hook counts as no movie running, so the same command now takes effect.
  commands::hooks().movie_running = {};
  commands::handle_command(cmd::kGridOff);
  EXPECT_EQ(view().grid_on, 0);

  // Counts loads and projections across all the commands that follow; neither counter is reset, so
  // each expected value is a running total.
  int loads = 0, projections = 0;
  commands::hooks().load_depth_polygons = [&loads] { ++loads; };
  commands::hooks().reproject_depth_polygons = [&projections] { ++projections; };
  commands::handle_command(cmd::kShow3dEffects);
  EXPECT_EQ(cmds().effects_3d, 1);
  EXPECT_EQ(loads, 1) << "no depth polygons yet: loaded from the background's file";
  EXPECT_EQ(ui().redraw_request, commands::kRedrawRequestCommand);
  render::hooks().depth_polygons_exist = [] { return true; };
  // Creates the lists without putting a polygon in them: existing lists alone do not prevent a
  // load, as the count of 2 below shows.
  background::allocate_depth_polygons();
  commands::handle_command(cmd::kShow3dEffects);
  EXPECT_EQ(loads, 2) << "lists without a polygon are loaded too";
  // A float count above zero is what marks the lists as filled, so the next command finds polygons
  // and the load count stays at 2.
  core::writable_state().background.depth_polygons[background::kDepthListFloats] = 12;  // a polygon
  commands::handle_command(cmd::kShow3dEffects);
  EXPECT_EQ(loads, 2);
  commands::handle_command(cmd::kHide3dEffects);
  EXPECT_EQ(cmds().effects_3d, 0);
  commands::handle_command(cmd::kDisplayDepths);
  EXPECT_EQ(cmds().depth_display, 1);
  commands::handle_command(cmd::kHideDepths);
  EXPECT_EQ(cmds().depth_display, 0);
  // The total over the six effect and depth commands above, not the result of the last one.
  EXPECT_EQ(projections, 5);
}

// A picture in memory behind the model, named by its file.
void load_background_picture() {
  // Sets the state directly and reads no file, so the path need not exist.
  core::writable_state().background.file_name = "/pictures/beach.bmp";
  core::writable_state().view.background = render::BackgroundPicture{2, 2, false, std::vector<uint8_t>(16, 200)};
}

TEST_F(CommandsTest, CloseBackgroundIsRefusedDuringFileOperations) {
  load_background_picture();
  // While a file operation runs the command must leave the picture up, show one message and ask
  // for no redraw; the same command goes through once the hook is emptied.
  commands::hooks().file_operation_running = [] { return true; };
  commands::handle_command(cmd::kCloseBackground);
  EXPECT_TRUE(view().background.has_value());
  EXPECT_EQ(boxes_, std::vector<std::string>{ui::message_text(commands::kMessageFileFunctionsDisabled)});
  EXPECT_EQ(ui().redraw_request, 0);
  commands::hooks().file_operation_running = {};
  commands::handle_command(cmd::kCloseBackground);
  EXPECT_FALSE(view().background.has_value());
  // Closing forgets the file name as well, whereas switching the background off keeps it.
  EXPECT_EQ(core::writable_state().background.file_name, "");
  EXPECT_EQ(ui().redraw_request, commands::kRedrawRequestCommand);
}

TEST_F(CommandsTest, BackgroundOffKeepsTheNameAndTheWelcomePicture) {
  load_background_picture();
  commands::handle_command(cmd::kBackgroundOff);
  EXPECT_TRUE(view().background.has_value()) << "the welcome picture is still up";
  // Until this flag is set the picture counts as the welcome picture and the command leaves it
  // alone; the second, identical command then removes it.
  core::writable_state().shell.welcome_dismissed = 1;
  commands::handle_command(cmd::kBackgroundOff);
  EXPECT_FALSE(view().background.has_value());
  EXPECT_EQ(core::writable_state().background.file_name, "/pictures/beach.bmp");
  EXPECT_EQ(ui().redraw_request, commands::kRedrawRequestCommand);
}

TEST_F(CommandsTest, CopyShowsHowToCopyTheScreen) {
  commands::handle_command(cmd::kEditCopy);
  EXPECT_EQ(boxes_, std::vector<std::string>{ui::message_text(commands::kMessageCopy)});
}

// --- Restore View ---

class RestoreViewTest : public CommandsTest {
 protected:
  // Creates a store file without any record; tests that need a stored view add one through
  // open_store, and one test leaves the store unopened.
  void SetUp() override {
    CommandsTest::SetUp();
    gea_ = qortest::temp_folder("restore-view") + "/car.gea";
    ASSERT_EQ(store::RecordStore::create_empty(gea_), 0);
  }
  void TearDown() override {
    // The store hangs on the shared program state and would outlive the test, so it is closed and
    // released here. The pointer is null in the test that opens no store.
    if (auto& s = core::writable_state().models.store) s->close();
    core::writable_state().models.store.reset();
    CommandsTest::TearDown();
  }

  // Opens the store with a model record holding the view entry and, when
  // given, the pan offset entry.
  void open_store(const std::array<float, 12>& rotation, const std::vector<float>& pan) {
    // An assertion that fails in here only leaves this helper, and the store is published on the
    // last line, so the shared state never gets a store whose records were not written.
    auto s = std::make_shared<store::RecordStore>();
    ASSERT_EQ(s->open(gea_), 0);
    // The spans need an address to point at, so the keys are copied into locals and passed as
    // spans of length 1.
    const int32_t view_key = model::kViewKey, offset_key = model::kOffsetKey;
    // The new record must get exactly this number, because the pan entry is appended to it by that
    // number.
    ASSERT_EQ(s->add_record({}, std::span<const int32_t>(&view_key, 1), std::span<const float>(rotation)),
              model::kModelRecord);
    // An empty pan writes no entry at all, which is a different case from a stored offset of
    // zeros.
    if (!pan.empty()) {
      ASSERT_EQ(s->append_sub_record(model::kModelRecord, std::span<const int32_t>(&offset_key, 1),
                                     std::span<const float>(pan)),
                0);
    }
    core::writable_state().models.store = s;
  }

  std::string gea_;
};

// The first nine values are a quarter turn about z, row by row. All twelve are exactly
// representable as floats, so the tests can compare them for equality after the trip through the
// file.
constexpr std::array<float, 12> kStoredRotation{0, -1, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0.25f, 2};

TEST_F(RestoreViewTest, PutsBackTheStoredViewAndTheDefaultScale) {
  open_store(kStoredRotation, {4, 5, 6});
  // The default scale and the old pan differ from the expected end values, so a command that
  // changed nothing could not pass.
  core::writable_state().models.default_scale = 7.5f;
  view().pan = {1, 1, 1};
  commands::handle_command(cmd::kRestoreView);
  EXPECT_EQ(view().rotation, kStoredRotation);
  EXPECT_EQ(view().pan, (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(view().model_scale, 7.5f);
  // The saved view takes the restored rotation in slots 0 to 11 and the default scale in slot 15.
  // Slot 12 is 0, which is neither the old pan of 1 nor the stored 4.
  const auto& saved = cmds().saved_view;
  EXPECT_TRUE(std::equal(kStoredRotation.begin(), kStoredRotation.end(), saved.begin()));
  EXPECT_EQ(saved[12], 0.0f);
  EXPECT_EQ(saved[15], 7.5f);
}

TEST_F(RestoreViewTest, WithoutAStoredPanOffsetThePanIsCleared) {
  open_store(kStoredRotation, {});
  view().pan = {1, 2, 3};
  commands::handle_command(cmd::kRestoreView);
  EXPECT_EQ(view().rotation, kStoredRotation);
  EXPECT_EQ(view().pan, (std::array<float, 3>{0, 0, 0}));
}

TEST_F(RestoreViewTest, ShowsTheRestoredViewAtOnce) {
  open_store(kStoredRotation, {4, 5, 6});
  // Cleared after the store is opened, so that the request seen below can only come from the
  // command.
  ui().redraw_request = 0;
  commands::handle_command(cmd::kRestoreView);
  EXPECT_EQ(ui().redraw_request, commands::kRedrawRequestCommand) << "the waiting menu draws the view again";
}

TEST_F(RestoreViewTest, StoredValuesThatAreNoNumbersGiveTheDefaults) {
  std::array<float, 12> broken = kStoredRotation;
  // One infinite element is enough to reject the whole rotation: the result is the complete
  // default view, not the stored one with a single value replaced. The pan with a NaN in it
  // likewise becomes all zeros.
  broken[0] = std::numeric_limits<float>::infinity();
  open_store(broken, {std::numeric_limits<float>::quiet_NaN(), 0, 0});
  view().pan = {1, 1, 1};
  commands::handle_command(cmd::kRestoreView);
  EXPECT_EQ(view().rotation, model::default_view());
  EXPECT_EQ(view().pan, (std::array<float, 3>{0, 0, 0}));
}

TEST_F(RestoreViewTest, NothingChangesWhenTheRecordCannotBeRead) {
  view().pan = {1, 2, 3};
  commands::handle_command(cmd::kRestoreView);  // no store open
  EXPECT_EQ(view().pan, (std::array<float, 3>{1, 2, 3}));
  // The scale the fixture starts with; a failed read must not put the default scale in its place
  // either.
  EXPECT_EQ(view().model_scale, 2.0f);
}

TEST_F(CommandsTest, PartsStillToComeSayWhenChosen) {
  // Save Screen's menu belongs to a part of the program that is not there yet;
  // its hook's fallback speaks through the catalogue, as in the program.
  ui::install_message_catalogue();
  commands::handle_command(cmd::kSaveScreen);
  // Takes the handler out again, so that the catalogue does not answer messages in tests that run
  // later.
  base::set_message_handler({});
  EXPECT_EQ(boxes_, std::vector<std::string>{"This option will be supported in the future."});
}

// --- Help and the maker's site ---

// A folder with a stand-in desktop opener on PATH that records its arguments.
class OpenerTest : public CommandsTest {
 protected:
  // Puts a shell script in place of the real opener, so a test can see what would have been opened
  // without starting a browser.
  void SetUp() override {
    CommandsTest::SetUp();
    root_ = qortest::temp_folder("opener");
    fs::create_directories(root_ / "bin");
    {
      // The inner block closes the stream, so the script is completely written before it is made
      // executable and run.
      std::ofstream opener(root_ / "bin" / "xdg-open");
      // Writes each argument on a line of its own and appends, so a second call or an address
      // split into several arguments shows up as extra lines.
      opener << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" << record().string() << "\"; done\n";
    }
    fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    // The folder goes in front so that this script is found before an installed opener; the old
    // entries stay because the scripts still need ordinary tools.
    setenv("PATH", ((root_ / "bin").string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    CommandsTest::TearDown();
  }

  fs::path record() const { return root_ / "opened.txt"; }

  // The lines the opener wrote (it runs detached: up to ten seconds to appear).
  std::vector<std::string> opened() const {
    // The file's existence is the only sign that the detached script has run. If it never appears,
    // the result is an empty list and the caller's comparison fails instead of waiting forever.
    for (int i = 0; i < 1000 && !fs::exists(record()); ++i) platform::sleep_ms(10);
    // The file exists from the script's first write on, which may be before all lines are in it;
    // the short pause lets the script finish.
    platform::sleep_ms(50);
    std::ifstream in(record());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  fs::path root_;
  std::string old_path_;
};

TEST_F(OpenerTest, WebsiteOpensTheMakersPageAndRunsNothingFromTheCurrentFolder) {
  // A program named like the old shortcut in the current folder must not run.
  const fs::path cwd = fs::current_path();
  fs::create_directories(root_ / "work");
  {
    std::ofstream trap(root_ / "work" / "Qorweb");
    // Leaves a marker file when it is run, so its absence at the end shows that the program in the
    // current folder was not started.
    trap << "#!/bin/sh\ntouch \"" << (root_ / "ran").string() << "\"\n";
  }
  fs::permissions(root_ / "work" / "Qorweb", fs::perms::owner_all);
  fs::current_path(root_ / "work");
  platform::write_profile_string(commands::kWebSection, commands::kMakerSiteKey, "https://maker.example.net/qor/");
  commands::handle_command(cmd::kWebsite);
  // Must come before the folder and the setting are put back: it waits for the opener, which also
  // gives the marker time to appear.
  const std::vector<std::string> lines = opened();
  // The current folder belongs to the whole process, so it is restored before the checks and does
  // not depend on their outcome.
  fs::current_path(cwd);
  platform::write_profile_string(commands::kWebSection, commands::kMakerSiteKey, "");
  EXPECT_EQ(lines, std::vector<std::string>{"https://maker.example.net/qor/"});
  EXPECT_FALSE(fs::exists(root_ / "ran"));
  EXPECT_EQ(commands::maker_site(), commands::kDefaultMakerSite) << "an empty setting means the default";
}

TEST_F(OpenerTest, ContentsOpensOurHelpPageOnlyWhenItIsThere) {
  const fs::path folder = root_ / "program";
  fs::create_directories(folder);
  // The trailing slash is part of the value, because the folder name serves as a prefix for the
  // page's name.
  core::writable_state().shell.program_folder = folder.string() + "/";
  // Called directly because the return value matters here; the second half goes through the
  // command instead, once the page exists.
  EXPECT_FALSE(commands::open_help_contents());
  // Without the page the user is told what is missing, instead of nothing happening.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Missing file/document."), std::string::npos);
  EXPECT_NE(boxes_[0].find(commands::kHelpPage), std::string::npos);
  { std::ofstream page(folder / commands::kHelpPage); page << "<html></html>\n"; }
  commands::handle_command(cmd::kHelpContents);
  // The opener gets the full path as one argument, so the page is found whatever the current
  // folder is.
  EXPECT_EQ(opened(), std::vector<std::string>{(folder / commands::kHelpPage).string()});
}

}  // namespace
