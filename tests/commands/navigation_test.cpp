#include "commands/navigation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands_fixture.h"
#include "model/model_state.h"
#include "render/passes.h"
#include "render/rotate.h"
#include "ui/pointer_wait.h"
#include "ui/ui_hooks.h"
#include "commands/commands_hooks.h"
#include "render/render_hooks.h"

namespace {

using commands_test::CommandsTest;
using commands_test::kH;
using commands_test::kW;
using commands_test::post;
using commands_test::post_arrow;
using commands_test::post_command;
using commands_test::post_right_click;
using platform::MsgType;
namespace cmd = platform::cmd;

using Rotation = std::array<float, 12>;
constexpr Rotation kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
// A quarter turn about z, row by row: screen x is model y, screen y is model -x.
constexpr Rotation kQuarterZ{0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0};

// Scripted input: a left drag through the given view points (the first only
// marks where the drag starts).
void post_drag(const std::vector<std::array<int, 2>>& points) {
  post(MsgType::kLeftDown, points[0][0], points[0][1]);
  for (const auto& p : points) post(MsgType::kMouseMove, p[0], p[1]);
}

using PanNavigationTest = CommandsTest;

TEST_F(PanNavigationTest, DragsAndArrowKeysMoveThePanOffsetThroughTheViewRotation) {
  // Pixel unit 0.5: a drag of (dx, dy) pixels moves (0.5 dx, -0.5 dy) on the
  // screen, an arrow key 0.5; the screen move is turned by R into model units.
  struct Case {
    const char* name;
    Rotation rotation;
    std::function<void()> input;
    std::array<float, 3> pan;
  } const cases[] = {
      {"drag", kIdentity, [] { post_drag({{100, 100}, {110, 94}}); }, {5, 3, 0}},
      {"drag under a quarter turn", kQuarterZ, [] { post_drag({{100, 100}, {110, 94}}); }, {-3, 5, 0}},
      {"arrow keys", kIdentity,
       [] {
         post_arrow(platform::kVkRight);
         post_arrow(platform::kVkUp);
         post_arrow(platform::kVkUp);
         post_arrow(platform::kVkLeft);
         post_arrow(platform::kVkLeft);
         post_arrow(platform::kVkDown);
       },
       {-0.5f, 0.5f, 0}},
      {"left release starts a new drag", kIdentity,
       [] {
         post_drag({{100, 100}, {100, 100}});
         post(MsgType::kLeftUp, 100, 100);
         post_drag({{200, 200}, {204, 200}});
       },
       {2, 0, 0}},
      {"leaving the margins starts a new drag", kIdentity,
       [] {
         post_drag({{100, 100}, {5, 100}});
         post_drag({{150, 150}, {150, 160}});
       },
       {0, -5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view().rotation = c.rotation;
    view().pan = {};
    ui().status_column = 3;
    c.input();
    post_right_click();
    EXPECT_EQ(commands::pan_view(), commands::kNavigated);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(view().pan[i], c.pan[i], 1e-5) << i;
    EXPECT_EQ(platform::pending_messages(), 0u);
    EXPECT_EQ(ui().redraw_request, commands::kNavPan);
    EXPECT_EQ(ui().navigation_state, 0);
    EXPECT_EQ(ui().arrow_key_mode, 0);
    EXPECT_EQ(ui().status_column, 3);
    EXPECT_EQ(cmds().saved_view[12], 0.0f) << "the view is saved before the pan";
    ui().redraw_request = 0;  // what the interrupted wait uses up
  }
}

// A square from -1 to 1 in x and y facing the viewer: two triangles with
// their normals, no texture coordinates.
model::ModelState square_model() {
  model::ModelState m;
  m.model = {0, 0, 2, 1};
  const float corners[2][9] = {{-1, -1, 0, 1, -1, 0, 1, 1, 0}, {-1, -1, 0, 1, 1, 0, -1, 1, 0}};
  for (const auto& t : corners) {
    m.model.insert(m.model.end(), t, t + 9);
    for (int k = 0; k < 3; ++k) m.model.insert(m.model.end(), {0.0f, 0.0f, 1.0f});
    m.model.insert(m.model.end(), 6, 0.0f);
  }
  m.size = 2.0f;
  return m;
}

// Mean column of the non-black pixels of the model window's row y (-1 when none).
double lit_column(int y) {
  const platform::Rect r = platform::model_window_rect();
  long sum = 0, count = 0;
  for (int x = r.left; x < r.right; ++x) {
    const platform::Rgb c = platform::view_surface().pixel(x, y);
    if (c.r + c.g + c.b > 30) {
      sum += x;
      ++count;
    }
  }
  return count ? double(sum) / double(count) : -1.0;
}

TEST_F(PanNavigationTest, TheSceneIsDrawnAgainWithThePannedModel) {
  model::ModelState m = square_model();
  view().model = &m;
  view().light = {0, 0, 1000};
  view().model_scale = -1;  // fitted when the lists are built: 450 view units per model unit
  view().frame_counter = 1;
  render::scene_redraw(view(), render::kRedrawColour);
  const int row = kH / 2;
  const double before = lit_column(row);
  ASSERT_GT(before, 0);
  // Two keys right move the model by one model unit (pixel unit 0.5): 450 of
  // the 2000 view units across the 396-pixel model window, about 89 pixels.
  post_arrow(platform::kVkRight);
  post_arrow(platform::kVkRight);
  post_right_click();
  EXPECT_EQ(commands::pan_view(), commands::kNavigated);
  EXPECT_NEAR(lit_column(row) - before, 450.0 / 2000.0 * (kW - 4), 2.0);
}

TEST_F(PanNavigationTest, RedrawAndAbortRequestsEndThePanAndAreUsedUp) {
  for (int cmd_id : {cmd::kPolygon, cmd::kGoToPreviousMenu}) {
    ui().redraw_request = 0;  // what the interrupted wait uses up
    post_arrow(platform::kVkRight);
    post_command(cmd_id);  // raises a request while the pan waits
    post_arrow(platform::kVkRight);
    EXPECT_EQ(commands::pan_view(), commands::kNavigated);
    EXPECT_EQ(ui().abort_request, 0);
    EXPECT_EQ(ui().redraw_request, commands::kNavPan);
    // Polygon also queues the model window's repaint in the new mode.
    EXPECT_EQ(platform::pending_messages(), cmd_id == cmd::kPolygon ? 3u : 2u) << "the pan ended on the request";
    platform::clear_messages();
  }
  EXPECT_NEAR(view().pan[0], 1.0f, 1e-6);
}

TEST_F(PanNavigationTest, NeedsAnOpenModel) {
  ui().model_open = 0;
  post_arrow(platform::kVkRight);
  EXPECT_EQ(commands::pan_view(), commands::kNavigated);
  EXPECT_EQ(view().pan[0], 0.0f);
  EXPECT_EQ(platform::pending_messages(), 2u);
}

using ZoomNavigationTest = CommandsTest;

TEST_F(ZoomNavigationTest, EachArrowKeyReleaseScalesByOnePercent) {
  struct Case {
    std::vector<int> keys;
    double factor;
  } const cases[] = {
      {{platform::kVkLeft}, 0.99},
      {{platform::kVkDown}, 0.99},
      {{platform::kVkUp}, 1.01},
      {{platform::kVkRight}, 1.01},
      {{platform::kVkUp, platform::kVkUp, platform::kVkUp}, 1.01 * 1.01 * 1.01},
      {{platform::kVkLeft, platform::kVkRight}, 0.99 * 1.01},
  };
  for (const Case& c : cases) {
    view().model_scale = 2.0f;
    ui().redraw_request = 0;
    for (int k : c.keys) post_arrow(k);
    // A key press alone does nothing: only releases count.
    post(MsgType::kKeyDown, 0, 0, platform::kVkUp);
    post_right_click();
    EXPECT_EQ(commands::zoom_view(), commands::kNavigated);
    EXPECT_NEAR(view().model_scale, 2.0 * c.factor, 1e-5) << c.keys.size() << " keys, first " << c.keys[0];
    EXPECT_EQ(ui().redraw_request, commands::kNavZoom);
    EXPECT_EQ(platform::pending_messages(), 0u);
  }
}

TEST_F(ZoomNavigationTest, DragsZoomInUpOrLevelAndOutDown) {
  post_drag({{100, 100}, {100, 90}, {120, 90}, {120, 95}});
  post_right_click();
  EXPECT_EQ(commands::zoom_view(), commands::kNavigated);
  EXPECT_NEAR(view().model_scale, 2.0 * 1.1 * 1.1 * 0.9, 1e-5);
}

TEST_F(ZoomNavigationTest, AGivenScaleIsSetWithoutWaiting) {
  EXPECT_EQ(commands::zoom_view(5.5f), commands::kNavigated);
  EXPECT_EQ(view().model_scale, 5.5f);
  EXPECT_EQ(cmds().saved_view[15], 2.0f);
  EXPECT_EQ(ui().redraw_request, commands::kNavZoom);
}

using RotateNavigationTest = CommandsTest;

TEST_F(RotateNavigationTest, DragsAndArrowKeysTurnTheView) {
  struct Case {
    const char* name;
    int command;
    int axis;
  } const cases[] = {
      {"general", cmd::kRotateGeneral, render::kAxisFree},
      {"x axis", cmd::kRotateX, render::kAxisX},
      {"y axis", cmd::kRotateY, render::kAxisY},
      {"z axis", cmd::kRotateZ, render::kAxisZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view().rotation = kIdentity;
    ui().redraw_request = 0;
    // The drag turns by its movements after the first point; a left release
    // starts over, and the arrow key after it turns once more.
    post_drag({{100, 100}, {120, 90}, {130, 95}});
    post(MsgType::kLeftUp, 130, 95);
    post_arrow(platform::kVkUp);
    post_right_click();
    commands::handle_command(c.command);

    render::ViewState want;
    want.axis_lock = c.axis;
    render::rotate_by_movement(want, 20, -10);
    render::rotate_by_movement(want, 10, 5);
    render::rotate_by_key(want, render::kKeyUp);
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(view().rotation[i], want.rotation[i], 1e-5) << i;
    EXPECT_NE(view().rotation, kIdentity);
    EXPECT_EQ(view().axis_lock, render::kAxisFree) << "the axis lock is cleared afterwards";
    EXPECT_EQ(ui().redraw_request, commands::kNavRotate);
    EXPECT_EQ(platform::pending_messages(), 0u);
  }
}

using NavigationRulesTest = CommandsTest;

TEST_F(NavigationRulesTest, OperationsRefuseOrTakeOverTheNavigation) {
  constexpr int kNone = 0;
  struct Case {
    const char* name;
    std::function<int()> command;
    int operation;
    int result;
    int message;     // catalogue code shown, or kNone
    int navigation;  // navigation state afterwards
  } const cases[] = {
      {"rotate during 2", [] { return commands::rotate_view(render::kAxisFree); }, 2, commands::kRefused, 49, 0},
      {"rotate during 11", [] { return commands::rotate_view(render::kAxisFree); }, 11, commands::kRefused, 49, 0},
      {"rotate during 12", [] { return commands::rotate_view(render::kAxisFree); }, 12, commands::kHandedOver, kNone,
       commands::kNavRotate},
      {"pan during 3", commands::pan_view, 3, commands::kRefused, 49, 0},
      {"pan during 12", commands::pan_view, 12, commands::kRefused, 49, 0},
      {"pan during 13", commands::pan_view, 13, commands::kHandedOver, kNone, commands::kNavPan},
      {"zoom during -1", [] { return commands::zoom_view(); }, -1, commands::kRefused, 52, 0},
      {"zoom during 4", [] { return commands::zoom_view(); }, 4, commands::kRefused, 49, 0},
      {"zoom during 13", [] { return commands::zoom_view(); }, 13, commands::kRefused, 49, 0},
      {"zoom during 14", [] { return commands::zoom_view(); }, 14, commands::kHandedOver, kNone, commands::kNavZoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    ui().operation_code = c.operation;
    ui().navigation_state = 0;
    ui().redraw_request = 0;
    // Input that a wrongly started navigation would consume (and end on).
    post_arrow(platform::kVkRight);
    post_right_click();
    EXPECT_EQ(c.command(), c.result);
    const std::vector<std::string> want =
        c.message == kNone ? std::vector<std::string>{} : std::vector<std::string>{ui::message_text(c.message)};
    EXPECT_EQ(boxes_, want);
    EXPECT_EQ(ui().navigation_state, c.navigation);
    EXPECT_EQ(ui().redraw_request, 0);
    EXPECT_EQ(platform::pending_messages(), 4u);
    EXPECT_EQ(view().model_scale, 2.0f);
    EXPECT_EQ(view().rotation, kIdentity);
    platform::clear_messages();
  }
}

TEST_F(NavigationRulesTest, ZoomDuringALateOperationHandsTheNavigationToItsWait) {
  ui().operation_code = 14;
  post_command(cmd::kZoom);
  post_arrow(platform::kVkUp);
  int p[2] = {123, 45};
  // The command only hands the zoom over: without the operation's wait taking
  // it, nothing is zoomed and the arrow key is left for the operation.
  auto& take = ui::hooks().navigate_for_operation;
  const auto saved = take;
  int handed = 0;
  take = [&handed](int kind) { handed = kind; };
  EXPECT_EQ(ui::pointer_wait(platform::MsgTarget::kView, p, ui::kWaitClick), ui::kRedraw);
  EXPECT_EQ(handed, commands::kNavZoom);
  EXPECT_EQ(p[0], 123);
  EXPECT_EQ(p[1], 45);
  EXPECT_EQ(view().model_scale, 2.0f);
  EXPECT_EQ(platform::pending_messages(), 2u) << "the arrow key is left for the operation";
  EXPECT_TRUE(boxes_.empty());
  // The wait hands it on once and clears the state: the next wait does not return at once.
  EXPECT_EQ(ui().navigation_state, 0);
  EXPECT_EQ(ui().redraw_request, 0);
  take = saved;
}

// As wired in the program: the operation's wait runs the zoom itself (the arrow
// key zooms in one step, a right click ends it), then returns -2 with the point
// untouched and nothing pending, and the operation's next wait reads input again.
TEST_F(NavigationRulesTest, AHandedOverZoomRunsInTheOperationsWaitOnce) {
  auto& take = ui::hooks().navigate_for_operation;
  const auto saved = take;
  take = [](int kind) { commands::navigate_for_operation(kind); };
  ui().operation_code = 16;
  post_command(cmd::kZoom);
  post_arrow(platform::kVkUp);
  post_right_click();
  post(MsgType::kLeftUp, 60, 70);
  int p[2] = {123, 45};
  EXPECT_EQ(ui::pointer_wait(platform::MsgTarget::kView, p, ui::kWaitClick), ui::kRedraw);
  EXPECT_EQ(p[0], 123);
  EXPECT_FLOAT_EQ(view().model_scale, 2.0f * commands::kZoomKeyIn);
  EXPECT_EQ(ui().navigation_state, 0);
  EXPECT_EQ(ui().redraw_request, 0);
  EXPECT_EQ(ui::pointer_wait(platform::MsgTarget::kView, p, ui::kWaitClick), ui::kWaitDone);
  EXPECT_EQ(p[0], 60);
  EXPECT_EQ(p[1], 70);
  EXPECT_TRUE(boxes_.empty());
  take = saved;
}

TEST_F(NavigationRulesTest, NothingHappensWithoutAModelWindow) {
  platform::destroy_model_window();
  EXPECT_EQ(commands::pan_view(), commands::kNoModelWindow);
  EXPECT_EQ(commands::zoom_view(), commands::kNoModelWindow);
  EXPECT_EQ(commands::rotate_view(render::kAxisFree), commands::kNoModelWindow);
  EXPECT_EQ(ui().navigation_state, 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(NavigationRulesTest, DepthPolygonsAreHiddenDuringTheNavigationAndProjectedAgain) {
  std::vector<std::string> calls;
  auto& h = commands::hooks();
  h.hide_depth_polygons = [&](bool hidden) { calls.push_back(hidden ? "hide" : "show"); };
  h.reproject_depth_polygons = [&] { calls.push_back("reproject"); };
  h.reproject_path = [&] { calls.push_back("path"); };
  render::hooks().depth_polygons_exist = [] { return true; };
  cmds().effects_3d = 1;
  post_arrow(platform::kVkUp);
  post_right_click();
  EXPECT_EQ(commands::zoom_view(), commands::kNavigated);
  EXPECT_EQ(cmds().effects_3d, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"hide", "show", "reproject", "reproject", "path"}));
}

using DrawingModeTest = CommandsTest;

TEST_F(DrawingModeTest, PolygonAndShadedSetTheDisplayModeAndTheRepaintKind) {
  struct Case {
    int command;
    int menus_hidden;
    int shaded;
    int repaint;
  } const cases[] = {
      {cmd::kPolygon, 0, 0, render::kRepaintOutlines},
      {cmd::kPolygon, 1, 0, render::kRepaintOutlinesNoMenu},
      {cmd::kShaded, 0, 1, render::kRepaintFrame},
      {cmd::kShaded, 1, 1, render::kRepaintScene},
  };
  for (const Case& c : cases) {
    view().shaded_mode = 1 - c.shaded;
    view().repaint_kind = render::kRepaintFromMode;
    view().picture_shown = render::kShownIdle;
    ui().redraw_request = 0;
    ui().menus_hidden = c.menus_hidden;
    commands::handle_command(c.command);
    EXPECT_EQ(view().shaded_mode, c.shaded);
    EXPECT_EQ(view().repaint_kind, c.repaint);
    EXPECT_EQ(ui().redraw_request, 4);
    EXPECT_EQ(view().picture_shown, 1);
  }
}

TEST_F(DrawingModeTest, LateOperationsKeepTheMode) {
  ui().operation_code = 4;
  commands::handle_command(cmd::kShaded);
  EXPECT_EQ(view().shaded_mode, 0);
  EXPECT_EQ(ui().redraw_request, 0);
  ui().operation_code = 3;
  commands::handle_command(cmd::kShaded);
  EXPECT_EQ(view().shaded_mode, 1);
}

}  // namespace
