// Show Motion of a textured model in a model window: the textured slots turn
// with the frame (their compiled triangle lists and their clip data), and every
// exit puts the clip data back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "image/image_file.h"
#include "motion/motion_hooks.h"
#include "motion/motion_menus.h"
#include "motion/motion_state.h"
#include "render/render_fixtures.h"
#include "render/passes.h"
#include "render/render_hooks.h"
#include "render/scene_setup.h"
#include "texture/frame_clip.h"
#include "texture/texture_images.h"
#include "texture/texture_state.h"
#include "texture/textures.h"
#include "ui/ui_changes.h"

namespace {

namespace fs = std::filesystem;

// A box 3 long (x), 0.6 high and deep, picture coordinates along x and y.
std::vector<render_test::Triangle> long_box() {
  std::vector<render_test::Triangle> tris = render_test::cube();
  for (render_test::Triangle& t : tris) {
    for (size_t k = 0; k < 3; ++k) {
      t[3 * k] *= 1.5f;
      t[3 * k + 1] *= 0.3f;
      t[3 * k + 2] *= 0.3f;
    }
  }
  return tris;
}

class TexturedMotionTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    dir_ = fs::temp_directory_path() / ("qor_textured_motion_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    core::writable_state().shell.drawing_width = kWidth;
    core::writable_state().shell.drawing_height = kHeight;
    render::hooks().draw_texture_slots = &texture::draw_slots;
    render::hooks().texture_count = &texture::texture_count;
    motion::hooks().clear_stop_request = [] { core::writable_state().commands.stop_request = 0; };
    motion::hooks().rotate_clip_data = &texture::turn_clip_data;
    motion::hooks().restore_clip_data = &texture::restore_clip_data;

    models::ModelsState& m = core::writable_state().models;
    m.model = render_test::make_model(long_box());
    m.model_loaded = true;
    std::vector<float>& a = m.model.model;
    for (size_t t = 0; t < 12; ++t) {
      float* tri = a.data() + 4 + 24 * t;
      for (int k = 0; k < 3; ++k) {
        tri[18 + 2 * k] = (tri[3 * k] + 1.5f) / 3;
        tri[19 + 2 * k] = (tri[3 * k + 1] + 0.3f) / 0.6f;
      }
    }
    open(m.model);
    v().background_colour = {1, 1, 1};
    v().slider = {40, 40, 160};  // a dark model colour, plain against the white
    // The first (untextured) frame fits the scale.
    render::scene_redraw(v(), render::kRedrawColour);
    ASSERT_GT(v().model_scale, 0);
    // The model units of one pixel at that scale (as the program computes it).
    ui::set_pixel_unit(float(0.01229 / (v().model_scale * 0.0036231885) / (kWidth * 0.0016891892)));

    // A path that sets off to the right and ends going up: the model turns a quarter.
    motion::MotionState& ms = core::writable_state().motion;
    ms.screen = std::vector<float>(motion::kStatePointFloats, 0);
    const float pts[] = {-1.2f, -0.9f, 0, -0.2f, -0.85f, 0, 0.45f, -0.5f, 0, 0.6f, 0.2f, 0};
    std::copy(std::begin(pts), std::end(pts), ms.screen.begin());
    ms.point_floats = 12;
    ms.frame_period_ms = 1;
    ms.frame_count = 12;
    ASSERT_EQ(motion::refit_working_path(), 4);
    motion::move_to_path_start();
  }
  void TearDown() override {
    texture::delete_all_textures();
    render::hooks().draw_texture_slots = nullptr;
    render::hooks().texture_count = nullptr;
    motion::hooks().rotate_clip_data = nullptr;
    motion::hooks().restore_clip_data = nullptr;
    core::writable_state().models = models::ModelsState{};
    RenderTest::TearDown();
    fs::remove_all(dir_);
  }

  // Slot 1 with a red picture holds every triangle: whole (clip empty) or cut by clip.
  void texture_box(const std::vector<float>& clip) {
    image::Picture pic = image::make_picture(16, 16, image::kSystemResolution);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) image::put_pixel(pic, x, y, {0, 0, 255}, image::PixelOrder::kAsGiven);
    const std::string path = (dir_ / "red.bmp").string();
    ASSERT_EQ(image::write_bmp_file(path, pic), 0);
    texture::TextureState& ts = core::writable_state().texture;
    ts.set.slot_list = {{"default.bmp", {}, {0.0f}}, {path, {}, clip}};
    const bool cut = clip.size() > 1;
    for (int t = 1; t <= 12; ++t) ts.set.slot_list[1].triangles.push_back(cut ? -t : t);
    ts.gl.assign(2, texture::SlotGl{});
    ASSERT_EQ(texture::build_texture_image(0, "default.bmp"), 0);
    ASSERT_EQ(texture::build_texture_image(1, path), 0);
    ts.count = 2;
    render::set_up_textured_state(v());
  }

  // Pixels of the model window that are not the white background.
  static std::vector<bool> mask() {
    std::vector<bool> out;
    for (int y = 0; y < kHeight - 4; ++y)
      for (int x = 0; x < kWidth - 4; ++x) {
        const platform::Rgb p = platform::view_surface().pixel(2 + x, 2 + y);
        out.push_back(p.r < 245 || p.g < 245 || p.b < 245);
      }
    return out;
  }
  static size_t count(const std::vector<bool>& m) { return size_t(std::count(m.begin(), m.end(), true)); }
  static size_t both(const std::vector<bool>& a, const std::vector<bool>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] && b[i] ? 1 : 0;
    return n;
  }
  // The last frame of the motion as Show Motion draws it (the picture stays on the surface).
  std::vector<bool> last_frame(const char* name) {
    EXPECT_EQ(motion::show_motion(core::state().motion.frame_count - 1), 1);
    platform::update_view();
    if (const char* keep = std::getenv("QOR_KEEP_FRAMES"))
      platform::view_surface().save_png(std::string(keep) + "/" + name + ".png");
    return mask();
  }

  fs::path dir_;
};

// The textured model turns with the path as the untextured one does: the slot
// lists are compiled again from the turned triangles, not kept from the start.
TEST_F(TexturedMotionTest, TexturedSlotsTurnWithTheFrame) {
  const std::vector<bool> plain = last_frame("plain");
  ASSERT_GT(count(plain), 200u);
  ASSERT_NO_FATAL_FAILURE(texture_box({0.0f}));
  // The textured model as the user sees it before Show Motion: its slot lists are compiled.
  render::scene_redraw(v(), render::kRedrawColour);
  ASSERT_NE(core::state().texture.gl[1].geometry_list, 0u);
  const std::vector<bool> textured = last_frame("textured");
  const size_t common = both(plain, textured);
  EXPECT_GT(double(common), 0.9 * double(count(plain))) << count(plain) << " " << count(textured);
  EXPECT_GT(double(common), 0.9 * double(count(textured)));
}

// A clipped slot keeps the part of the model its clip plane cut when the model
// turns (the plane turns with it), and the clip data is back byte for byte after.
TEST_F(TexturedMotionTest, ClipDataTurnsWithTheFrameAndComesBack) {
  const std::vector<bool> plain = last_frame("plain");
  // The end of the box beyond x = 0.75 (a quarter of its length).
  const std::vector<float> clip{7, 1, 0.75f, 0, 0, 1, 0, 0};
  ASSERT_NO_FATAL_FAILURE(texture_box(clip));
  const std::vector<bool> cut = last_frame("clipped");
  const double share = double(count(cut)) / double(count(plain));
  EXPECT_GT(share, 0.12) << count(cut) << " of " << count(plain);
  EXPECT_LT(share, 0.4);
  EXPECT_GT(double(both(plain, cut)), 0.9 * double(count(cut)));
  EXPECT_EQ(core::state().texture.set.slot_list[1].clip, clip);
  EXPECT_FALSE(core::state().texture.clip_turned);
}

// Turning twice without a restore turns from the original data, never twice over.
TEST_F(TexturedMotionTest, ATurnWithoutRestoreStartsFromTheOriginal) {
  const std::vector<float> clip{7, 1, 0.75f, 0, 0, 1, 0, 0};
  ASSERT_NO_FATAL_FAILURE(texture_box(clip));
  const uint64_t generation = core::state().texture.generation;
  const std::array<double, 9> quarter{0, -1, 0, 1, 0, 0, 0, 0, 1};
  texture::turn_clip_data(quarter);
  texture::turn_clip_data(quarter);
  const std::vector<float> once{7, 1, 0, 0.75f, 0, 0, 1, 0};
  EXPECT_EQ(core::state().texture.set.slot_list[1].clip, once);
  EXPECT_GT(core::state().texture.generation, generation);
  texture::restore_clip_data();
  EXPECT_EQ(core::state().texture.set.slot_list[1].clip, clip);
}

}  // namespace
