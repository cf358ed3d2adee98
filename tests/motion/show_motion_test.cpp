// Show Motion in a model window: the frames it draws and the model it leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "commands/commands_state.h"
#include "core/state.h"
#include "motion/motion_hooks.h"
#include "motion/motion_menus.h"
#include "motion/motion_state.h"
#include "render/render_fixtures.h"
#include "ui/ui_changes.h"

namespace {

class ShowMotionTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    core::writable_state().shell.drawing_width = kWidth;
    core::writable_state().shell.drawing_height = kHeight;
    // Two triangles, the second deleted (its marker must survive).
    core::writable_state().models.model = render_test::make_model({{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 1, 0, 1, 1}});
    std::vector<float>& a = core::writable_state().models.model.model;
    a[4 + 24] = model::kUnset;
    open(core::writable_state().models.model);
    v().model_scale = 20;
    ui::set_pixel_unit(0.5f);
    motion::MotionState& m = core::writable_state().motion;
    m.screen = std::vector<float>(motion::kStatePointFloats, 0);
    const float pts[] = {-30, -20, 0, 0, 10, -20, 30, -10, 0};
    std::copy(std::begin(pts), std::end(pts), m.screen.begin());
    m.point_floats = 9;
    m.frame_period_ms = 1;
    m.frame_count = 12;
    ASSERT_EQ(motion::refit_working_path(), 4);
    motion::hooks().clear_stop_request = [] { core::writable_state().commands.stop_request = 0; };
  }

  static std::vector<uint8_t> bytes_of(const std::vector<float>& a) {
    std::vector<uint8_t> b(a.size() * 4);
    std::memcpy(b.data(), a.data(), b.size());
    return b;
  }
};

// Every exit (the end, a Stop request after the first frame, an abort) puts the
// triangle data back byte for byte and the scale and pan divisor as they were.
TEST_F(ShowMotionTest, EveryExitPutsTheModelBackExactly) {
  struct Exit {
    const char* name;
    int stop, abort;
    int frames;
  } exits[] = {{"end", 0, 0, 12}, {"stop", commands::kStopMovie, 0, 1}, {"skip", commands::kSkipMovie, 0, 1},
               {"abort", 0, 1, 1}};
  for (const Exit& e : exits) {
    SCOPED_TRACE(e.name);
    motion::move_to_path_start();
    const std::vector<uint8_t> before = bytes_of(core::state().models.model.model);
    const float scale = v().model_scale;
    core::writable_state().commands.stop_request = e.stop;
    core::writable_state().ui.abort_request = e.abort;
    EXPECT_EQ(motion::show_motion(-1), e.frames);
    EXPECT_EQ(bytes_of(core::state().models.model.model), before);
    EXPECT_EQ(v().model_scale, scale);
    EXPECT_EQ(v().pan_divisor, 1.0f);
    EXPECT_FALSE(motion::show_running());
    EXPECT_EQ(core::state().commands.stop_request, 0);
    core::writable_state().ui.abort_request = 0;
  }
}

// A frame count of 1 shows the start (x = 0), with no 0/0.
TEST_F(ShowMotionTest, OneFrameShowsTheStart) {
  core::writable_state().motion.frame_count = 1;
  EXPECT_EQ(motion::show_motion(-1), 1);
  EXPECT_NEAR(core::state().motion.last_t, 0.0, 1e-12);
}

}  // namespace
