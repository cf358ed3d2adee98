/*
 * Drives ui::pointer_wait by queuing messages or raising requests before the call, then checks its
 * result code, the point it writes and the button code in shared UI state. The wait blocks until
 * something ends its mode, so each test must supply an ending event, a pending request or a loaded
 * playback first. Hooks and a message dispatcher stand in for the rest of the program and raise
 * requests while the wait is running. The later tests cover the helpers around it: window shape
 * and size checks, the pixel unit, and the two message pumps.
 */
#include "ui/pointer_wait.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/notify.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "support/headless.h"
#include "ui/batch.h"
#include "view_fixture.h"
#include "ui/ui_hooks.h"

namespace {

using platform::Message;
using platform::MsgTarget;
using platform::MsgType;

// Drawing area 500 x 480: drag margins accept 10 <= x <= 480 and 10 <= y <= 470.
constexpr int kW = 500, kH = 480;

using PointerWaitTest = qortest::HeadlessViewTest<kW, kH>;

// The defaults let a row name just a type and a position; such a message goes to the view with no
// key.
struct Input {
  MsgType type;
  int x = 0, y = 0;
  int key = 0;
  MsgTarget target = MsgTarget::kView;
};

void post(const Input& in) {
  Message m;
  m.type = in.type;
  m.x = in.x;
  m.y = in.y;
  m.key = in.key;
  m.target = in.target;
  platform::post_message(m);
}

// One call of the wait. Besides real coordinates, want_x can be the marker 9999 or -9999, which
// mode 5 writes in place of x while y keeps the pointer's position.
struct WaitCase {
  const char* name;
  int mode;
  std::vector<Input> inputs;
  int want_result;
  int want_x, want_y;
  int want_button;
};

// Mode 1 ends on a button release, 2 on a move, 3 on a press, and 4 passes over moves until a
// release. Mode 5 follows a left drag: a move ends it only while the left button is held, and
// leaving the margins or releasing the button gives x = -9999. A right click in mode 5 gives 9999
// if the pointer hardly moved, by (1, 2) here, and -9999 after (3, 1). Modes -5 and -6 accept a
// move with no button held.
TEST_F(PointerWaitTest, ModesEndOnTheirOwnEvents) {
  using enum MsgType;
  const WaitCase cases[] = {
      {"1 left release", 1, {{kMouseMove, 5, 5}, {kLeftDown, 40, 50}, {kLeftUp, 41, 52}}, 0, 41, 52, 1},
      {"1 right release", 1, {{kRightDown, 40, 50}, {kRightUp, 42, 50}}, 0, 42, 50, 2},
      {"2 move", 2, {{kLeftDown, 1, 1}, {kMouseMove, 70, 80}}, 0, 70, 80, 0},
      {"3 left press", 3, {{kMouseMove, 1, 1}, {kLeftDown, 30, 31}}, 0, 30, 31, 1},
      {"3 right press", 3, {{kRightDown, 33, 34}}, 0, 33, 34, 2},
      {"4 moves then release", 4, {{kMouseMove, 10, 11}, {kMouseMove, 12, 13}, {kRightUp, 14, 15}}, 0, 14, 15, 2},
      {"5 right click in place", 5, {{kRightDown, 100, 100}, {kRightUp, 101, 102}}, 0, 9999, 102, 2},
      {"5 right drag of 4", 5, {{kRightDown, 100, 100}, {kRightUp, 103, 101}}, 0, -9999, 101, 2},
      {"5 move with left held", 5, {{kMouseMove, 300, 300}, {kLeftDown, 200, 200}, {kMouseMove, 210, 220}},
       0, 210, 220, 0},
      {"5 left release", 5, {{kLeftUp, 200, 200}}, 0, -9999, 200, 0},
      {"5 margin left", 5, {{kLeftDown, 50, 50}, {kMouseMove, 9, 100}}, 0, -9999, 100, 0},
      {"5 margin right inside", 5, {{kLeftDown, 50, 50}, {kMouseMove, 480, 100}}, 0, 480, 100, 0},
      {"5 margin right", 5, {{kLeftDown, 50, 50}, {kMouseMove, 481, 100}}, 0, -9999, 100, 0},
      {"5 margin top", 5, {{kLeftDown, 50, 50}, {kMouseMove, 100, 9}}, 0, -9999, 9, 0},
      {"5 margin bottom", 5, {{kLeftDown, 50, 50}, {kMouseMove, 100, 471}}, 0, -9999, 471, 0},
      {"-5 move without a button", -5, {{kMouseMove, 60, 70}}, 0, 60, 70, 0},
      {"6 left release", 6, {{kLeftDown, 60, 70}, {kLeftUp, 61, 71}}, 2, 61, 71, 0},
      {"-6 move", -6, {{kMouseMove, 60, 70}}, 0, 60, 70, 0},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A message left over from one case would otherwise answer the next.
    platform::clear_messages();
    for (const Input& in : c.inputs) post(in);
    int p[2] = {-1, -1};
    EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, c.mode), c.want_result);
    EXPECT_EQ(p[0], c.want_x);
    EXPECT_EQ(p[1], c.want_y);
    EXPECT_EQ(u().button_code, c.want_button);
  }
}

// No message is posted here: each request is pending on entry and ends the wait by itself. A
// redraw request overwrites the point with -9999, while an abort and a navigation during an
// operation leave it alone.
TEST_F(PointerWaitTest, PendingRequestsBecomeResultCodes) {
  int p[2] = {1, 2};
  u().redraw_request = 4;
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), ui::kRedraw);
  EXPECT_EQ(p[0], -9999);
  EXPECT_EQ(p[1], -9999);

  // An abort beats a pending redraw and clears it.
  u().abort_request = 2;
  p[0] = p[1] = 7;
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), ui::kAbort);
  EXPECT_EQ(u().redraw_request, 0);
  EXPECT_EQ(p[0], 7);

  // View navigation during an operation: redraw, point unchanged.
  u().abort_request = 0;
  u().operation_code = 11;
  u().navigation_state = 1;
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), ui::kRedraw);
  EXPECT_EQ(p[0], 7);
  // Handled once: the state is clear afterwards even with no navigation wired.
  EXPECT_EQ(u().navigation_state, 0);
}

// A navigation command during an operation above 10 only sets the navigation
// state. The wait runs that navigation once (its own waits read input as usual),
// returns kRedraw with nothing pending, and the next wait blocks for input again
// instead of returning at once without end.
TEST_F(PointerWaitTest, ANavigationHandedToTheOperationRunsOnceAndDoesNotSpin) {
  // The starting values differ from what is expected later, so a hook that never ran cannot pass.
  struct Seen {
    int kind = 0;
    int inner_result = -100;
    int inner_x = 0;
  } seen;
  // The replacement below captures a local by reference, so the old hooks must be back in place
  // before this function returns.
  auto saved = ui::hooks().navigate_for_operation;
  auto saved_size_check = ui::hooks().check_window_size;
  // Keeps the size check quiet; a true answer would raise a redraw request of its own.
  ui::hooks().check_window_size = [] { return false; };
  ui::hooks().navigate_for_operation = [&seen](int kind) {
    seen.kind = kind;
    int q[2] = {0, 0};
    // Mode -5 ends on a bare move, so this nested wait takes the queued move and leaves the left
    // release for the outer caller.
    seen.inner_result = ui::pointer_wait(MsgTarget::kModelWindow, q, -5);
    seen.inner_x = q[0];
    core::writable_state().ui.redraw_request = kind;  // what a navigation leaves behind
  };
  u().operation_code = 16;
  // Mimics a menu command: it only records navigation 2, which the wait then passes to the hook as
  // kind.
  platform::set_dispatcher([](const Message& m) {
    if (m.type == MsgType::kCommand) core::writable_state().ui.navigation_state = 2;
  });
  Message cmd;
  cmd.type = MsgType::kCommand;
  // The order of the three messages matters: the command starts the navigation, the move ends the
  // nested wait, and the release answers the second outer wait.
  platform::post_message(cmd);
  post({MsgType::kMouseMove, 60, 70, 0, MsgTarget::kModelWindow});
  post({MsgType::kLeftUp, 40, 41});
  int p[2] = {5, 6};
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), ui::kRedraw);
  EXPECT_EQ(seen.kind, 2);
  EXPECT_EQ(seen.inner_result, ui::kWaitDone);
  EXPECT_EQ(u().navigation_state, 0);
  EXPECT_EQ(u().redraw_request, 0);
  EXPECT_EQ(u().operation_navigating, 0);
  EXPECT_EQ(p[0], 5);
  // The click after the navigation is the next wait's answer.
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), ui::kWaitDone);
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[1], 41);
  EXPECT_EQ(seen.kind, 2);
  ui::hooks().navigate_for_operation = saved;
  ui::hooks().check_window_size = saved_size_check;
}

TEST_F(PointerWaitTest, RequestRaisedByADispatchedCommandEndsTheWait) {
  post_command_raising(u().redraw_request, 10);
  post({MsgType::kLeftUp, 5, 5});
  int p[2] = {0, 0};
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), ui::kRedraw);
  // The wait stops as soon as the command has raised the request, so the left release is still
  // queued.
  EXPECT_EQ(platform::pending_messages(), 1u);
}

TEST_F(PointerWaitTest, WindowChangeSetsRedrawRequestFour) {
  ui::hooks().check_window_size = [] { return true; };
  int p[2] = {0, 0};
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), ui::kRedraw);
  // The request is still set after the return, unlike the one left by a navigation handed to an
  // operation, which the wait clears.
  EXPECT_EQ(u().redraw_request, 4);
}

// Both clicks land on the model window while the wait is for the view. The left one at 20 is
// passed over and the right one at 30 ends the wait.
TEST_F(PointerWaitTest, HitWindowFlagRefusesLeftClicksOnOtherWindows) {
  u().hit_window = 1;
  post({MsgType::kLeftUp, 20, 20, 0, MsgTarget::kModelWindow});
  post({MsgType::kRightUp, 30, 30, 0, MsgTarget::kModelWindow});
  int p[2] = {0, 0};
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), 0);
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(u().button_code, 2);
}

TEST_F(PointerWaitTest, ArrowKeyReleaseEndsTheWaitInArrowKeyMode) {
  u().arrow_key_mode = 1;
  // Key 65 is not an arrow key, so its release must not end the wait.
  post({MsgType::kKeyUp, 0, 0, 65});
  post({MsgType::kKeyUp, 0, 0, platform::kVkUp});
  int p[2] = {5, 5};
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), 0);
  EXPECT_EQ(p[0], -1);
  // The field works in both directions: 1 switches the mode on, and the wait replaces it with the
  // code of the key released. The x of -1 tells the caller that no click took place.
  EXPECT_EQ(u().arrow_key_mode, platform::kVkUp);
  EXPECT_EQ(u().button_code, 0);
}

TEST_F(PointerWaitTest, PressInTheMenuStripSkipsOneModelWindowRepaint) {
  // The view is render's: the wait asks for the skip through its hook, wired as the program wires it.
  ui::hooks().skip_next_repaint = [] { core::writable_state().view.picture_shown = -2; };
  // With a drawing area 500 wide, x = 510 lies in the menu strip.
  post({MsgType::kLeftDown, kW + 10, 40});
  post({MsgType::kLeftUp, kW + 10, 40});
  int p[2] = {0, 0};
  ui::pointer_wait(MsgTarget::kView, p, 1);
  EXPECT_EQ(core::writable_state().view.picture_shown, -2);

  core::writable_state().view.picture_shown = 1;
  // With this flag set the same press must not call the hook, so the value 1 stays.
  u().keep_repaint = 1;
  post({MsgType::kLeftDown, kW + 10, 40});
  post({MsgType::kLeftUp, kW + 10, 40});
  ui::pointer_wait(MsgTarget::kView, p, 1);
  EXPECT_EQ(core::writable_state().view.picture_shown, 1);
}

// The message that ends the wait has to be dispatched as well, after the earlier ones and in the
// order they arrived.
TEST_F(PointerWaitTest, EveryMessageIsPassedOnOnce) {
  std::vector<MsgType> seen;
  platform::set_dispatcher([&seen](const Message& m) { seen.push_back(m.type); });
  post({MsgType::kMouseMove, 1, 1});
  post({MsgType::kLeftDown, 2, 2});
  post({MsgType::kLeftUp, 3, 3});
  int p[2] = {0, 0};
  ui::pointer_wait(MsgTarget::kView, p, 1);
  EXPECT_EQ(seen, (std::vector<MsgType>{MsgType::kMouseMove, MsgType::kLeftDown, MsgType::kLeftUp}));
}

TEST_F(PointerWaitTest, PlaybackReplaysPointsAndRecordingAppendsThem) {
  // A recorded point is x, y and button. The queue holds nothing for this wait, so its answer has
  // to come from the buffer.
  ui::batch_load_playback("< 12 34 2 >\r", 0);
  int p[2] = {0, 0};
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), 0);
  EXPECT_EQ(p[0], 12);
  EXPECT_EQ(p[1], 34);
  EXPECT_EQ(u().button_code, 2);

  // Ends the playback, which would otherwise answer the next wait too. The reset also affects the
  // drawing area, so it is set up again before recording.
  core::reset_state();
  set_drawing_area();
  core::writable_state().batch.mode = ui::kBatchRecordNew;
  core::writable_state().batch.buffer = "<";
  core::writable_state().batch.position = 1;
  post({MsgType::kLeftUp, 56, 78});
  EXPECT_EQ(ui::pointer_wait(MsgTarget::kView, p, 1), 0);
  // The point goes in behind the opening bracket, with button 1 for the left release and a
  // trailing space that separates it from the next entry.
  EXPECT_EQ(core::writable_state().batch.buffer, "< 56 78 1 ");
}

TEST(PointerHelpers, AspectAndWindowSizeTests) {
  qortest::ensure_application(false);
  core::reset_state();
  auto& shell = core::writable_state().shell;
  struct Case { int w, h, aspect; };
  // A width of exactly 10 times the height is still accepted; 1001 by 100 is just over and gives
  // -1.
  for (Case c : {Case{1000, 100, 1}, Case{1001, 100, -1}, Case{800, 600, 1}}) {
    shell.drawing_width = c.w;
    shell.drawing_height = c.h;
    EXPECT_EQ(ui::aspect_test(), c.aspect) << c.w;
  }
  // The view is 630 wide and the strip takes 130, which leaves 500. A stored width 4 pixels off
  // (496) is tolerated, 5 off (495) counts as a change.
  platform::view_surface().resize(630, 480);
  shell.drawing_width = 500;
  shell.drawing_height = 480;
  EXPECT_EQ(ui::window_size_changed(), 0);
  shell.drawing_width = 496;
  EXPECT_EQ(ui::window_size_changed(), 0);
  shell.drawing_width = 495;
  EXPECT_EQ(ui::window_size_changed(), 1);
}

TEST(PointerHelpers, SizeCheckSetsThePixelUnitAndWarnsOnceAboutAWideWindow) {
  qortest::ensure_application(false);
  core::reset_state();
  auto& shell = core::writable_state().shell;
  auto& ui_state = core::writable_state().ui;
  shell.drawing_width = 592;
  shell.drawing_height = 400;
  core::writable_state().view.model_scale = 2.0f;
  ui::model_window_size_check();
  // At a width of 592 the last factor is practically 1, so the unit comes to about 1.696. It
  // shrinks as the model scale or the window width grows.
  EXPECT_NEAR(ui_state.pixel_unit, 0.01229 / (2.0 * 0.0036231885) / (592 * 0.0016891892), 1e-7);

  // A scale not computed yet leaves the pixel unit alone.
  core::writable_state().view.model_scale = -1.0f;
  ui::model_window_size_check();
  EXPECT_GT(ui_state.pixel_unit, 0.0f);

  std::vector<int> shown;
  base::set_message_handler([&shown](int code, const std::string&) {
    shown.push_back(code);
    return 1;
  });
  // 4100 / 400 is 10.25, above the limit of 10. The check runs twice below, yet warning 74 may
  // appear once only.
  shell.drawing_width = 4100;
  core::writable_state().view.shaded_mode = 1;
  ui::model_window_size_check();
  ui::model_window_size_check();
  // The handler refers to the local list, so it is removed before that goes out of scope.
  base::set_message_handler({});
  EXPECT_EQ(shown, std::vector<int>{74});
}

TEST(PointerHelpers, PumpUntilFittedHandlesMessagesWhileAFitIsPending) {
  qortest::ensure_application(false);
  core::reset_state();
  platform::clear_messages();
  core::writable_state().shell.window_fit_request = 1;
  int handled = 0;
  platform::set_dispatcher([&handled](const Message&) {
    // The second message ends the fit, so the pump must return at that point and leave the third
    // one queued.
    if (++handled == 2) core::writable_state().shell.window_fit_request = 0;
  });
  for (int i = 0; i < 3; ++i) post({MsgType::kPaint});
  ui::pump_until_fitted();
  platform::set_dispatcher({});
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(platform::pending_messages(), 1u);
}

TEST(PointerHelpers, AnimationPumpStopsOnACornerClick) {
  qortest::ensure_application(false);
  core::reset_state();
  platform::clear_messages();
  platform::view_surface().resize(630, 480);
  const platform::Rect view = platform::view_window_rect();
  Message m;
  m.type = MsgType::kLeftUp;
  // An offset of (37, 19) from the view's top left still counts as the corner; 38 across, tried
  // below, does not.
  m.screen_x = view.left + 37;
  m.screen_y = view.top + 19;
  platform::post_message(m);
  post({MsgType::kMouseMove});
  ui::animation_pump();
  EXPECT_EQ(core::writable_state().ui.corner_click, 1);
  // The corner click stops the pump at once and the move stays queued. The second call finds no
  // corner click, so it empties the queue and sets the flag back to 0.
  EXPECT_EQ(platform::pending_messages(), 1u);

  m.screen_x = view.left + 38;
  platform::post_message(m);
  ui::animation_pump();
  EXPECT_EQ(core::writable_state().ui.corner_click, 0);
  EXPECT_EQ(platform::pending_messages(), 0u);
}

}  // namespace
