/*
 * Checks how drags, arrow keys and pointer events change the rotation held in a ViewState. The
 * first tests call the rotation functions on a local state and compare the result with matrices or
 * directions worked out here, so they need no window. The later ones run on RenderTest's model
 * window: one group feeds the rotation loop from a scripted event source, the other posts mouse
 * messages and reads the pointer events made from them.
 */
#include "render/rotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/passes.h"
#include "render/render_fixtures.h"

namespace {

using render::PointerEvent;
using render::PointerKind;
using render_test::RenderTest;

// Three rows of the 3 x 3 matrix, then three elements that stay 0. The loop test compares a turned
// view with it.
constexpr std::array<float, 12> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// Takes the dot product of each pair of columns, where column a is elements a, 3 + a and 6 + a. A
// column with itself must give 1 and two different columns 0.
void expect_orthonormal(const std::array<float, 12>& r) {
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      const float dot = r[size_t(a)] * r[size_t(b)] + r[size_t(3 + a)] * r[size_t(3 + b)] +
                        r[size_t(6 + a)] * r[size_t(6 + b)];
      EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-5) << a << "," << b;
    }
  }
}

// For dx = 10, u is (-0.4, 0, 0) and 0.05 u is -0.02. For dx = 500 the clamp gives -0.04 x 70 x
// 0.05 = -0.14.
TEST(RotateByMovement, FreeDragTiltsTheViewingDirection) {
  // u = (-0.04 dx, 0.04 dy, 0); the viewing direction gains 0.05 R u.
  struct Case {
    int dx, dy;
    float zx, zy;  // expected x and y of the third column before normalising (z is 1)
  } const cases[] = {
      {10, 0, -0.02f, 0},
      {0, 10, 0, 0.02f},
      {500, 0, -0.14f, 0},  // clamped to 70 pixels
      {-500, -500, 0.14f, -0.14f},
  };
  for (const Case& c : cases) {
    render::ViewState v;
    render::rotate_by_movement(v, c.dx, c.dy);
    // The expected direction (zx, zy, 1) is longer than 1, while the stored third column has unit
    // length, so each component is divided by this length.
    const float len = std::sqrt(c.zx * c.zx + c.zy * c.zy + 1);
    EXPECT_NEAR(v.rotation[2], c.zx / len, 1e-6) << c.dx << "," << c.dy;
    EXPECT_NEAR(v.rotation[5], c.zy / len, 1e-6) << c.dx << "," << c.dy;
    EXPECT_NEAR(v.rotation[8], 1 / len, 1e-6) << c.dx << "," << c.dy;
    expect_orthonormal(v.rotation);
  }
}

// The rotation about a world axis by angle, row by row.
std::array<float, 9> axis_matrix(int axis, float a) {
  // A positive angle follows the right-hand rule: about z it turns x towards y. Every axis value
  // other than x and y falls through to the z matrix.
  const float c = std::cos(a), s = std::sin(a);
  if (axis == render::kAxisX) return {1, 0, 0, 0, c, -s, 0, s, c};
  if (axis == render::kAxisY) return {c, 0, s, 0, 1, 0, -s, 0, c};
  return {c, -s, 0, s, c, 0, 0, 0, 1};
}

// With a locked axis a drag turns by 0.02 radians per pixel of dy, so 10 gives 0.2 and the clamped
// -70 gives -1.4. A key press turns by 0.01, with a sign that depends on both key and axis.
TEST(RotateAboutAxis, DragsAndKeysTurnAboutTheLockedAxis) {
  struct Case {
    int axis;
    bool key;
    int value;  // dy, or the key code
    float angle;
  } const cases[] = {
      {render::kAxisX, false, 10, 0.2f},
      {render::kAxisY, false, -100, -1.4f},  // dy clamped to -70
      {render::kAxisZ, false, 5, 0.1f},
      {render::kAxisX, true, render::kKeyLeft, 0.01f},
      {render::kAxisX, true, render::kKeyDown, 0.01f},
      {render::kAxisY, true, render::kKeyUp, -0.01f},
      {render::kAxisY, true, render::kKeyRight, -0.01f},
      {render::kAxisZ, true, render::kKeyLeft, -0.01f},  // reversed about z
      {render::kAxisZ, true, render::kKeyUp, 0.01f},
  };
  for (const Case& c : cases) {
    render::ViewState v;
    v.axis_lock = c.axis;
    if (c.key) render::rotate_by_key(v, c.value);
    else render::rotate_by_movement(v, 0, c.value);
    const auto want = axis_matrix(c.axis, c.angle);
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_NEAR(v.rotation[i], want[i], 1e-5) << "axis " << c.axis << " value " << c.value << " at " << i;
    }
  }
}

// The expected values are not normalised. Dividing 0.01 by the length sqrt(1.0001) changes it by
// only about 5e-7, far below the tolerance of 1e-4.
TEST(RotateByKey, FreeArrowKeysTiltByFixedSteps) {
  struct Case {
    int key;
    float zx, zy;
  } const cases[] = {{render::kKeyLeft, 0.01f, 0},
                     {render::kKeyRight, -0.01f, 0},
                     {render::kKeyUp, 0, -0.01f},
                     {render::kKeyDown, 0, 0.01f}};
  for (const Case& c : cases) {
    render::ViewState v;
    render::rotate_by_key(v, c.key);
    EXPECT_NEAR(v.rotation[2], c.zx, 1e-4) << c.key;
    EXPECT_NEAR(v.rotation[5], c.zy, 1e-4) << c.key;
  }
}

// The drag adds 5 x 0.02 = 0.1 and the key 0.01, together 0.11. The left key counts positive here,
// although it turns backwards under the z lock, even though the given axis also points along z.
TEST(RotateAboutAxis, GivenAxisAddsEveryStepToTheTurnedTotal) {
  render::ViewState v;
  v.axis_lock = render::kAxisGiven;
  v.axis_direction = {0, 0, 2};  // not unit length
  render::rotate_by_movement(v, 0, 5);
  render::rotate_by_key(v, render::kKeyLeft);
  EXPECT_NEAR(v.turned_angle, 0.11f, 1e-6);
  const auto want = axis_matrix(render::kAxisZ, 0.11f);
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(v.rotation[i], want[i], 1e-5) << i;

  v.axis_direction = {0, 0, 0};  // no axis: nothing turns
  // Compared exactly: a division by the zero length would leave NaN, which equals nothing, and
  // even a rounding change would show.
  const auto before = v.rotation;
  render::rotate_by_movement(v, 0, 5);
  EXPECT_EQ(v.rotation, before);
}

// Rounding errors would add up over 2000 turns if the matrix were not kept orthonormal. The range
// of 90 goes past the 70 pixel clamp, and the fixed seed repeats the same steps on every run with
// the same library.
TEST(RotateByMovement, ManyRandomStepsKeepTheRotationOrthonormal) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> d(-90, 90), axis(0, 3);
  render::ViewState v;
  for (int i = 0; i < 2000; ++i) {
    v.axis_lock = axis(rng);
    render::rotate_by_movement(v, d(rng), d(rng));
  }
  expect_orthonormal(v.rotation);
}

class RotateLoopTest : public RenderTest {};

TEST_F(RotateLoopTest, FirstEventOnlyPlacesThePointerAndEndStopsTheLoop) {
  model::ModelState m = render_test::make_model(render_test::cube());
  open(m);
  render::scene_redraw(v(), render::kRedrawColour);  // the model is on the screen before a rotation
  // Wipes what the first redraw left, so that the pixel check at the end can only pass through
  // drawing done by the loop.
  platform::view_surface().fill_rect(0, 0, kWidth, kHeight, {255, 255, 255});
  std::vector<PointerEvent> events = {{PointerKind::kMove, 50, 50, 0},
                                      {PointerKind::kMove, 60, 50, 0},
                                      {PointerKind::kEnd, 0, 0, 0},
                                      {PointerKind::kMove, 200, 50, 0}};
  size_t next = 0;
  const int handled = render::rotate_with_pointer(v(), [&] { return events[next++]; });
  // The two moves count as handled. The end event is fetched but not counted, so next stops at 3
  // and the fourth event is never asked for.
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(next, 3u);
  render::ViewState want;
  render::rotate_by_movement(want, 10, 0);
  for (size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(v().rotation[i], want.rotation[i]);
  // Each step was drawn: the cube is on the screen.
  EXPECT_NE(platform::view_surface().pixel(102, 77), platform::view_surface().pixel(4, 4));
}

TEST_F(RotateLoopTest, StopsAfter5000Events) {
  model::ModelState m = render_test::make_model(render_test::strip(2));
  open(m);
  v().draw_mode = 0;  // frames are neither cleared nor shown: only the loop is measured
  int asked = 0;
  // This source never sends an end event, so only the loop's own limit can stop it. Equal counts
  // show that no further event is fetched once the limit is reached.
  const int handled = render::rotate_with_pointer(v(), [&] {
    ++asked;
    return PointerEvent{PointerKind::kArrowKey, 0, 0, render::kKeyLeft};
  });
  EXPECT_EQ(handled, render::kMaxRotationEvents);
  EXPECT_EQ(asked, render::kMaxRotationEvents);
  EXPECT_NE(v().rotation, kIdentity);
}

}  // namespace

namespace {

class PointerSourceTest : public RenderTest {};

TEST_F(PointerSourceTest, DragGivesMovesAndARightClickInPlaceEnds) {
  // The fixture sets only the view's window sizes, so the shell's drawing size is filled in before
  // the source is made.
  core::writable_state().shell.drawing_width = kWidth;
  core::writable_state().shell.drawing_height = kHeight;
  qortest::post_mouse(platform::MsgType::kLeftDown, 52, 52);
  qortest::post_mouse(platform::MsgType::kMouseMove, 62, 57);
  qortest::post_mouse(platform::MsgType::kMouseMove, 1, 57);  // outside the margins: a new drag
  qortest::post_mouse(platform::MsgType::kLeftDown, 52, 52);
  qortest::post_mouse(platform::MsgType::kMouseMove, 72, 52);
  qortest::post_mouse(platform::MsgType::kRightDown, 80, 80);
  qortest::post_mouse(platform::MsgType::kRightUp, 80, 80);
  // The messages are already queued when the source is first called. Button presses and the move
  // to x = 1 yield no event of their own, so the second call goes straight to the move at 72.
  const render::PointerSource next = render::pointer_wait_source();
  PointerEvent e = next();
  EXPECT_EQ(e.kind, PointerKind::kMove);
  EXPECT_EQ(e.x, 60);  // model window pixels: the window lies 2 pixels inside the view
  EXPECT_EQ(e.y, 55);
  e = next();
  EXPECT_EQ(e.kind, PointerKind::kMove);
  EXPECT_EQ(e.x, 70);
  EXPECT_EQ(next().kind, PointerKind::kEnd);
}

}  // namespace
