#include "app/wiring.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "model/model_state.h"
#include "platform/surface.h"
#include "shell/shell_hooks.h"
#include "support/headless.h"
#include "ui/overlay.h"

namespace {

TEST(Wiring, PolygonModeDrawsTheModelsTriangleOutlines) {
  qortest::ensure_application(false);
  core::reset_state();
  app::install_subsystems();
  platform::Surface& s = platform::view_surface();
  s.resize(530, 300);
  core::state().shell.drawing_width = 400;
  core::state().shell.drawing_height = 300;

  // One triangle around the origin, seen from the front at 10 pixels per unit.
  model::ModelState m;
  m.model = {3, 0, 1, 1};
  const float corners[9] = {-5, -5, 0, 5, -5, 0, 0, 5, 0};
  m.model.insert(m.model.end(), corners, corners + 9);
  m.model.resize(model::kHeaderFloats + model::kTriangleFloats, 0.0f);
  core::state().view.model = &m;
  core::state().ui.pixel_unit = 0.1f;

  ui::polygon_view();
  int magenta = 0, other = 0;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      platform::Rgb c = s.pixel(x, y);
      if (c == platform::Rgb{255, 255, 255}) continue;
      (c.r > 200 && c.g < 60 && c.b > 200 ? magenta : other)++;
    }
  }
  // Three edges of 100-odd pixels each, in the overlay pen's magenta.
  EXPECT_GT(magenta, 250);
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(shell::hooks().run_submenu);
  EXPECT_TRUE(shell::hooks().handle_command);
  core::state().view.model = nullptr;
}

}  // namespace
