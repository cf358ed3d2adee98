// A publish list entry as Insert Motion and Delete Motion show it: "Publish
// Motions" in bold at the top left, a frame round the drawing area and the
// movie's item table for information only (no Up/Down/Done boxes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/state.h"
#include "movie/movie_file.h"
#include "publish/publish_hooks.h"
#include "publish/publish_menu.h"
#include "render/view_state.h"
#include "ui/batch.h"
#include "support/small_movie.h"
#include "ui/view_fixture.h"

namespace {

namespace fs = std::filesystem;

using ListEntryTest = qortest::HeadlessViewTest<640, 480>;

bool dark(platform::Rgb c) { return c.r < 100 && c.g < 100 && c.b < 100; }

// Dark pixels in the rectangle [x0, x1) x [y0, y1).
int ink(int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += dark(platform::view_surface().pixel(x, y));
  return n;
}

TEST_F(ListEntryTest, ShowsTheHeadingAFrameAndTheMoviesItemTable) {
  const fs::path dir = fs::temp_directory_path() / ("qor_publish_entry_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string mv = (dir / "scene.mv").string();
  ASSERT_TRUE(movie::save_movie(mv, qortest::small_movie()));
  platform::view_surface().fill_rect(0, 0, 640, 480, {0, 0, 255});  // something to clear

  publish::show_list_entry({mv, 1}, 1, 3);
  EXPECT_GT(ink(20, 10, 140, 26), 40);           // "Publish Motions"
  for (int y : {100, 300, 470}) EXPECT_TRUE(dark(px(2, y))) << y;  // the frame's left side
  EXPECT_GT(ink(34, 44, 150, 66), 20);           // the "Model" header
  EXPECT_GT(ink(34, 74, 150, 88), 5);            // row 1: the item's model name
  EXPECT_EQ(ink(34, 94, 150, 108), 0);           // one item, one row
  // The table is for information: no Done box at the top right, and nothing of the old picture.
  EXPECT_EQ(ink(640 - 280 + 80, 10, 640 - 280 + 120, 30), 0);
  EXPECT_NE(px(320, 400), (platform::Rgb{0, 0, 255}));

  // An entry whose movie cannot be read is still shown, with the headers and no rows.
  publish::show_list_entry({(dir / "gone.mv").string(), 1}, 0, 1);
  EXPECT_GT(ink(34, 44, 150, 66), 20);
  EXPECT_EQ(ink(34, 74, 150, 88), 0);
  fs::remove_all(dir);
}

// Entering the Publish menu with a light set empties the workspace (the open
// model closed); without one the movies start from the default display settings.
TEST_F(ListEntryTest, EnteringEmptiesTheWorkspaceOrTakesTheDefaultDisplay) {
  for (const bool light : {true, false}) {
    SCOPED_TRACE(light);
    core::reset_state();
    set_drawing_area();
    if (light) core::writable_state().view.light = {5, 6, 7};
    int resets = 0;
    publish::hooks().reset_workspace = [&resets](std::string& name) {
      ++resets;
      name.clear();
    };
    ui::batch_load_playback(std::string("< 0 0 ") + char(publish::kItemLeave) + " >\r", 0);
    std::string name = "car.tri";
    EXPECT_EQ(publish::publish_menu(name), 0);
    EXPECT_EQ(resets, light ? 1 : 0);
    EXPECT_EQ(name, light ? "" : "car.tri");
    if (!light) {
      EXPECT_EQ(core::state().view.light, (std::array<float, 3>{0, 0, 1000}));
    }
  }
  publish::hooks() = publish::PublishHooks{};
  core::reset_state();
}

}  // namespace
