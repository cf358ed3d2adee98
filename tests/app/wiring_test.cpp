#include "app/wiring.h"

#include <gtest/gtest.h>

#include <string>

#include "background/background_hooks.h"
#include "base/hook.h"
#include "commands/commands_hooks.h"
#include "display/display_hooks.h"
#include "models/models_hooks.h"
#include "render/render_hooks.h"
#include "ui/ui_hooks.h"

#include "core/state.h"
#include "model/model_state.h"
#include "platform/surface.h"
#include "render/view_state.h"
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
  core::writable_state().shell.drawing_width = 400;
  core::writable_state().shell.drawing_height = 300;

  // One triangle around the origin, seen from the front at 10 pixels per unit.
  model::ModelState m;
  m.model = {3, 0, 1, 1};
  const float corners[9] = {-5, -5, 0, 5, -5, 0, 0, 5, 0};
  m.model.insert(m.model.end(), corners, corners + 9);
  m.model.resize(model::kHeaderFloats + model::kTriangleFloats, 0.0f);
  core::writable_state().view.model = &m;
  core::writable_state().ui.pixel_unit = 0.1f;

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
  EXPECT_TRUE(shell::hooks().run_submenu.wired());
  EXPECT_TRUE(shell::hooks().handle_command.wired());
  core::writable_state().view.model = nullptr;
}

// After Model > Polygon a menu's redraw shows the outlines, over a cleared
// drawing area, where a shaded frame would otherwise cover them.
TEST(Wiring, AMenusRedrawAfterModelPolygonKeepsTheOutlinesOnTop) {
  qortest::ensure_application(false);
  core::reset_state();
  app::install_subsystems();
  platform::Surface& s = platform::view_surface();
  s.resize(530, 300);
  s.fill_rect(0, 0, 530, 300, {40, 40, 40});  // the shaded model as it was
  core::writable_state().shell.drawing_width = 400;
  core::writable_state().shell.drawing_height = 300;
  model::ModelState m;
  m.model = {3, 0, 1, 1};
  const float corners[9] = {-5, -5, 0, 5, -5, 0, 0, 5, 0};
  m.model.insert(m.model.end(), corners, corners + 9);
  m.model.resize(model::kHeaderFloats + model::kTriangleFloats, 0.0f);
  render::ViewState& v = core::writable_state().view;
  v.model = &m;
  core::writable_state().ui.pixel_unit = 0.1f;
  // Model > Polygon: polygon mode while an operation picture is shown.
  v.shaded_mode = 0;
  v.picture_shown = 1;
  ui::hooks().redraw_scene(render::kRedrawPlain);
  int magenta = 0, dark = 0;
  for (int y = 2; y < 298; ++y) {
    for (int x = 2; x < 396; ++x) {
      const platform::Rgb c = s.pixel(x, y);
      magenta += c.r > 200 && c.g < 60 && c.b > 200;
      dark += c == platform::Rgb{40, 40, 40};
    }
  }
  EXPECT_GT(magenta, 250);
  EXPECT_EQ(dark, 0) << "the drawing area is cleared under the outlines";
  v.model = nullptr;
}

// Every hook of every table is filled in by the one wiring place: with work,
// or marked as not built yet. None is left empty.
TEST(Wiring, EveryHookIsInstalled) {
  qortest::ensure_application(false);
  app::install_subsystems();
  // Touch every table so its hooks exist even if the wiring forgot one.
  shell::hooks();
  ui::hooks();
  render::hooks();
  models::hooks();
  background::hooks();
  commands::hooks();
  display::hooks();
  std::string empty;
  size_t wired = 0;
  for (const base::HookBase* h : base::all_hooks()) {
    if (!h->installed()) empty += std::string(h->name()) + " ";
    if (h->wired()) ++wired;
  }
  EXPECT_EQ(empty, "");
  EXPECT_GT(base::all_hooks().size(), 60u);
  EXPECT_GT(wired, 25u);
}

// A menu of a part that is not built yet answers with the "supported in the
// future" message instead of doing nothing.
TEST(Wiring, MenusNotBuiltYetSayTheyComeLater) {
  qortest::ensure_application(false);
  app::install_subsystems();
  std::vector<int> shown;
  base::set_message_handler([&shown](int code, const std::string&) {
    shown.push_back(code);
    return base::kAnswerOk;
  });
  std::string name;
  // Every main menu submenu is built now (the Demo menu's road is tests/demo):
  // an item without one still says it comes later.
  EXPECT_EQ(shell::hooks().run_submenu(8, name), 0);
  base::set_message_handler({});
  EXPECT_EQ(shown, (std::vector<int>{21}));
}

// A query of a part that is not built yet gives its fallback answer.
TEST(Wiring, QueriesNotBuiltYetGiveTheirFallback) {
  qortest::ensure_application(false);
  app::install_subsystems();
  EXPECT_EQ(render::hooks().texture_count(), 0);
  EXPECT_TRUE(commands::hooks().skip_allowed());
  EXPECT_FALSE(commands::hooks().movie_running());
  EXPECT_EQ(background::hooks().load_depth_polygons("x.bmp"), -1);
}

// A press in the menu strip skips the next model window repaint: the wired
// hook sets the view's picture-shown state.
TEST(Wiring, APressInTheStripSkipsOneRepaintThroughTheView) {
  qortest::ensure_application(false);
  app::install_subsystems();
  core::writable_state().view.picture_shown = 1;
  ui::hooks().skip_next_repaint();
  EXPECT_EQ(core::state().view.picture_shown, render::kShownSkipOnce);
}

}  // namespace
