#include "render/passes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "render/render_fixtures.h"
#include "render/scene_setup.h"
#include "render/window_size.h"
#include "render/render_hooks.h"

namespace {

using render_test::RenderTest;

constexpr platform::Rgb kWhite{255, 255, 255};

class PassesTest : public RenderTest {
 protected:
  // The cube seen from a corner, lit from the viewer, over a sky-blue clear colour.
  void open_cube() {
    cube_ = render_test::make_model(render_test::cube());
    open(cube_);
    std::array<float, 9> r{1, 0, 1, 0, 1, 0.6f, 0, 0, 0.3f};  // viewing direction (1, 0.6, 0.3)
    ASSERT_TRUE(render::orthonormalise(r));
    std::copy(r.begin(), r.end(), v().rotation.begin());
    v().background_colour = {0.17f, 0.66f, 1.0f};
  }

  // The model window's pixel at (x, y) from its top-left corner.
  static platform::Rgb window_pixel(int x, int y) { return platform::view_surface().pixel(2 + x, 2 + y); }

  model::ModelState cube_;
};

TEST_F(PassesTest, ShadedCubeMatchesBaseline) {
  open_cube();
  render::scene_redraw(v(), render::kRedrawColour);
  EXPECT_EQ(v().frame_counter, 2);
  EXPECT_FLOAT_EQ(v().model_scale, 450);
  // The cube covers the middle; the clear colour shows at the corners.
  EXPECT_NE(window_pixel(100, 75), window_pixel(2, 2));
  EXPECT_EQ(window_pixel(2, 2), (platform::Rgb{43, 168, 255}));
  render_test::expect_matches_baseline(QOR_RENDER_BASELINES, "shaded_cube");
}

TEST_F(PassesTest, GridOverlayMatchesBaseline) {
  open_cube();
  v().ambient_light = 1;  // the faces turned from the light show their shape too
  v().grid_on = 1;
  render::scene_redraw(v(), render::kRedrawColour);
  // Lines every 15 pixels, every fifth black, the rest green; nothing outside the model window.
  EXPECT_EQ(window_pixel(3, 15), (platform::Rgb{0, 255, 0}));
  EXPECT_EQ(window_pixel(3, 75), (platform::Rgb{0, 0, 0}));
  EXPECT_EQ(window_pixel(75, 3), (platform::Rgb{0, 0, 0}));
  EXPECT_EQ(platform::view_surface().pixel(kWidth - 1, 2 + 15), kWhite);
  render_test::expect_matches_baseline(QOR_RENDER_BASELINES, "shaded_cube_grid");
}

TEST_F(PassesTest, PerspectiveCubeMatchesBaseline) {
  open_cube();
  v().ambient_light = 1;
  v().perspective = 1008;
  render::scene_redraw(v(), render::kRedrawColour);
  render_test::expect_matches_baseline(QOR_RENDER_BASELINES, "distorted_cube");
  render::restore_perspective(v(), true);
  EXPECT_EQ(cube_.model, render_test::make_model(render_test::cube()).model);
}

// A picture of the model window's size whose every pixel says where it is.
render::BackgroundPicture gradient(int w, int h, bool bgr) {
  render::BackgroundPicture pic;
  pic.width = w;
  pic.height = h;
  pic.bgr = bgr;
  const size_t stride = (size_t(3) * size_t(w) + 3) & ~size_t(3);
  pic.pixels.assign(stride * size_t(h), 0);
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = pic.pixels.data() + size_t(row) * stride + size_t(x) * 3;
      p[0] = uint8_t(x);        // blue (or red in RGB order)
      p[1] = uint8_t(row);      // green: the row from the bottom
      p[2] = uint8_t(200 - x / 2);
    }
  }
  return pic;
}

TEST_F(PassesTest, ModelWithoutTrianglesOverAPictureShowsOnlyThePicture) {
  for (const bool bgr : {true, false}) {
    SCOPED_TRACE(bgr ? "BGR" : "RGB");
    model::ModelState empty = render_test::make_model({});
    open(empty);
    v().background_colour = {1, 0, 0};
    v().background = gradient(kWidth - 4, kHeight - 4, bgr);
    render::scene_redraw(v(), render::kRedrawColour);
    int wrong = 0;
    for (int y = 0; y < kHeight - 4; ++y) {
      for (int x = 0; x < kWidth - 4; ++x) {
        const int row = kHeight - 5 - y;  // bottom-up rows
        const uint8_t first = uint8_t(x), third = uint8_t(200 - x / 2);
        const platform::Rgb want = bgr ? platform::Rgb{third, uint8_t(row), first}
                                       : platform::Rgb{first, uint8_t(row), third};
        if (window_pixel(x, y) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(v().frame_counter, 1) << "no model frame is drawn";
  }
}

TEST_F(PassesTest, PictureBehindTheModelIsClearedFromDepth) {
  open_cube();
  v().background = gradient(kWidth - 4, kHeight - 4, true);
  render::scene_redraw(v(), render::kRedrawColour);
  // Corners show the picture, the middle the cube in front of it.
  EXPECT_EQ(window_pixel(0, kHeight - 5), (platform::Rgb{200, 0, 0}));
  EXPECT_NE(window_pixel(100, 75).g, uint8_t(kHeight - 5 - 75));
}

TEST_F(PassesTest, DrawModeOneDrawsWithoutShowingAndTwoShowsWithoutClearing) {
  open_cube();
  v().background_colour = {1, 0, 0};
  v().draw_mode = 1;
  render::scene_redraw(v(), render::kRedrawColour);
  EXPECT_EQ(window_pixel(2, 2), kWhite) << "draw mode 1 must not show the frame";

  v().background_colour = {0, 1, 0};
  v().draw_mode = 2;
  v().model_scale = 100;  // a smaller cube drawn over the first frame
  render::scene_redraw(v(), render::kRedrawPlain);
  EXPECT_EQ(window_pixel(2, 2), (platform::Rgb{255, 0, 0})) << "draw mode 2 keeps the previous frame";
  EXPECT_NE(window_pixel(100, 75), (platform::Rgb{255, 0, 0}));
}

TEST_F(PassesTest, RepaintFollowsThePictureShownStateAndTheRepaintKind) {
  open_cube();
  std::string calls;
  render::hooks().draw_outlines = [&] { calls += "o"; };
  render::hooks().redraw_menu = [&] { calls += "m"; };
  render::hooks().after_repaint = [&] { calls += "a"; };
  // Asked once by every untextured frame, before the model is drawn.
  render::hooks().depth_polygons_exist = [&] {
    calls += "s";
    return false;
  };
  struct Case {
    int shown, kind, shaded, navigation;
    const char* calls;  // o outlines, m menu, a afterwards, s scene frame
    int shown_after;
  } const cases[] = {
      {-2, 0, 1, 0, "", 5},  // skipped once: back to the remembered state
      {-5, 0, 1, 0, "", -4},
      {0, 0, 1, 0, "msa", 0},
      {-1, 0, 1, 0, "ma", -1},
      {1, render::kRepaintOutlines, 1, 0, "oma", 1},
      {1, render::kRepaintScene, 0, 0, "sa", 1},
      {1, render::kRepaintFrame, 0, 0, "sma", 1},
      {1, render::kRepaintOutlinesNoMenu, 1, 0, "oa", 1},
      {1, render::kRepaintFromMode, 1, 1, "sa", 1},   // shaded, navigating: scene only
      {1, render::kRepaintFromMode, 1, 0, "sma", 1},  // shaded: full frame and menu
      {1, render::kRepaintFromMode, 0, 1, "oa", 1},   // polygons, navigating: outlines only
      {1, render::kRepaintFromMode, 0, 0, "oma", 1},
  };
  for (const Case& c : cases) {
    calls.clear();
    v().picture_shown = c.shown;
    v().remembered_picture_shown = 5;
    v().repaint_kind = c.kind;
    v().shaded_mode = c.shaded;
    core::writable_state().ui.navigation_state = c.navigation;
    render::repaint_model_window(v());
    EXPECT_EQ(calls, c.calls) << "state " << c.shown << " kind " << c.kind;
    EXPECT_EQ(v().picture_shown, c.shown_after) << "state " << c.shown << " kind " << c.kind;
    if (c.shown >= 1) {
      EXPECT_EQ(v().repaint_kind, render::kRepaintFromMode);
    }
  }
}

TEST_F(PassesTest, NegativeDrawModeRepaintsNothing) {
  open_cube();
  bool menu = false;
  render::hooks().redraw_menu = [&] { menu = true; };
  v().picture_shown = render::kShownIdle;
  v().draw_mode = -1;
  render::repaint_model_window(v());
  EXPECT_FALSE(menu);
  EXPECT_EQ(window_pixel(50, 50), kWhite);
}

TEST_F(PassesTest, IdleRepaintWithoutModelShowsBackgroundOrWhite) {
  v().picture_shown = render::kShownIdle;
  platform::view_surface().fill_rect(0, 0, kWidth, kHeight, {9, 9, 9});
  render::repaint_model_window(v());
  EXPECT_EQ(window_pixel(10, 10), kWhite);
  v().background = gradient(kWidth - 4, kHeight - 4, true);
  render::repaint_model_window(v());
  EXPECT_EQ(window_pixel(10, kHeight - 5), (platform::Rgb{195, 0, 10}));
}

TEST_F(PassesTest, WindowSizeChangeRecreatesTheWindowAndRebuildsTheScene) {
  open_cube();
  render::scene_redraw(v(), render::kRedrawColour);
  int menus = 0;
  render::hooks().redraw_menu = [&] { ++menus; };
  EXPECT_FALSE(render::apply_window_size(v(), kWidth, kHeight));
  EXPECT_EQ(menus, 0);

  platform::view_surface().resize(300 + 130, 200);
  v().draw_mode = 1;
  ASSERT_TRUE(render::apply_window_size(v(), 300, 200));
  EXPECT_EQ(platform::model_window_rect(), (platform::Rect{2, 2, 298, 198}));
  EXPECT_EQ(platform::gl_width(), 296);
  EXPECT_EQ(v().draw_mode, render::kDrawModeNormal);
  EXPECT_EQ(v().frame_counter, 3) << "two light redraws after the first frame mark";
  EXPECT_EQ(v().viewport, (std::array<int, 2>{300, 200}));
  EXPECT_FALSE(v().chunk_lists.empty());
  EXPECT_EQ(v().projected_area, (std::array<float, 4>{-150, -100, 300, 200}));
  EXPECT_EQ(menus, 1);
  // The rebuilt scene was shown: the cube is in the middle of the new window.
  EXPECT_NE(window_pixel(150, 100), window_pixel(2, 2));
}

// A 40 x 30 picture: red left half, grey right half, inside a blue one-pixel frame.
render::BackgroundPicture halves() {
  render::BackgroundPicture pic;
  pic.width = 40;
  pic.height = 30;
  pic.pixels.assign(120 * 30, 0);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = pic.pixels.data() + size_t(y) * 120 + size_t(x) * 3;
      const bool edge = x == 0 || y == 0 || x == 39 || y == 29;
      p[0] = edge ? 255 : x < 20 ? 0 : 128;  // blue-green-red
      p[1] = edge ? 0 : x < 20 ? 0 : 128;
      p[2] = edge ? 0 : x < 20 ? 255 : 128;
    }
  }
  return pic;
}

uint8_t red_at(const render::BackgroundPicture& pic, int x, int y) {
  return pic.pixels[size_t(y) * 120 + size_t(x) * 3 + 2];
}

TEST(RotatePicture, UnturnedPictureIsShrunkSoItsEdgesDoNotShow) {
  const render::BackgroundPicture out = render::rotate_picture(halves(), 0);
  ASSERT_EQ(out.pixels.size(), size_t(120 * 30));
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      ASSERT_NE(out.pixels[size_t(y) * 120 + size_t(x) * 3], 255) << x << "," << y;
    }
  }
  // Shrunk by k = 0.99 x 30 / 50 about the centre: the halves stay on their sides.
  EXPECT_EQ(red_at(out, 5, 15), 255);
  EXPECT_EQ(red_at(out, 35, 15), 128);
}

TEST(RotatePicture, HalfTurnSwapsTheSides) {
  const render::BackgroundPicture out = render::rotate_picture(halves(), 3.14159265f);
  EXPECT_EQ(red_at(out, 5, 15), 128);
  EXPECT_EQ(red_at(out, 35, 15), 255);
}

TEST(RotatePicture, DamagedPictureGivesBlackInsteadOfReadingPastItsPixels) {
  render::BackgroundPicture pic = halves();
  pic.pixels.resize(100);
  const render::BackgroundPicture out = render::rotate_picture(pic, 1);
  EXPECT_EQ(out.pixels, std::vector<uint8_t>(100, 0));
}

TEST(SliderToLight, DeadZoneAroundTheMiddleAndTruncation) {
  EXPECT_EQ(render::slider_to_light(129, 10), 0);
  EXPECT_EQ(render::slider_to_light(125, 10), 0);
  EXPECT_EQ(render::slider_to_light(130, 10), 3);
  EXPECT_EQ(render::slider_to_light(130, 7), 2);    // 2.1 truncated
  EXPECT_EQ(render::slider_to_light(0, 7), -88);    // -88.9 truncated toward zero
}

}  // namespace

// --- Surface finish ---

// The surface finish draws two layers with the frame's matrices: the material
// layer, then the pictures blended over it at 85 %. Here each layer paints the
// cube in one flat colour, so the mix can be read off the pixels.
class SurfaceFinishTest : public PassesTest {
 protected:
  void SetUp() override {
    PassesTest::SetUp();
    open_cube();
    v().background_colour = {0, 1, 0};
    auto& h = render::hooks();
    h.texture_count = [] { return 2; };
    h.materials_loaded = [this] { return materials_; };
    h.colour_textures_only = [this](int) { return colour_only_; };
    h.draw_material_slots = [this](int n) {
      material_slots_ = n;
      flat_cube(1, 0, 0);
    };
    h.draw_texture_slots = [this](int n) {
      texture_slots_ = n;
      flat_cube(0, 0, 1);
    };
  }
  void TearDown() override {
    auto& h = render::hooks();
    h.texture_count = std::function<int()>();
    h.materials_loaded = std::function<bool()>();
    h.colour_textures_only = std::function<bool(int)>();
    h.draw_material_slots = std::function<void(int)>();
    h.draw_texture_slots = std::function<void(int)>();
    PassesTest::TearDown();
  }
  // The cube unlit in one colour (as the slots would, with their own colour).
  void flat_cube(float r, float g, float b) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(r, g, b);
    glBegin(GL_TRIANGLES);
    for (size_t at = 4; at + 24 <= cube_.model.size(); at += 24)
      for (size_t k = 0; k < 3; ++k) glVertex3fv(&cube_.model[at + 3 * k]);
    glEnd();
    glPopAttrib();
  }
  static void expect_rgb_near(platform::Rgb got, platform::Rgb want) {
    EXPECT_NEAR(got.r, want.r, 3);
    EXPECT_NEAR(got.g, want.g, 3);
    EXPECT_NEAR(got.b, want.b, 3);
  }

  bool materials_ = true, colour_only_ = false;
  int material_slots_ = 0, texture_slots_ = 0;
};

TEST_F(SurfaceFinishTest, PicturesAreBlendedAtEightyFivePercentOverTheMaterials) {
  v().effects_code = 10;
  render::surface_finish_pass(v(), 1);
  EXPECT_EQ(material_slots_, 2);
  EXPECT_EQ(texture_slots_, 2);
  // 0.85 blue over 0.15 red where the cube is; the cleared background elsewhere.
  expect_rgb_near(window_pixel(100, 75), {38, 0, 217});
  expect_rgb_near(window_pixel(2, 2), {0, 255, 0});
  EXPECT_EQ(v().draw_mode, render::kDrawModeNormal);
  EXPECT_EQ(v().effects_code, 10);
}

TEST_F(SurfaceFinishTest, ColourTexturesOnlyShowTheMaterialLayerAlone) {
  colour_only_ = true;
  v().effects_code = 10;
  render::surface_finish_pass(v(), 1);
  EXPECT_EQ(texture_slots_, 0);
  expect_rgb_near(window_pixel(100, 75), {255, 0, 0});
}

TEST_F(SurfaceFinishTest, WithoutMaterialsNothingIsDrawn) {
  materials_ = false;
  v().effects_code = 10;
  render::surface_finish_pass(v(), 1);
  EXPECT_EQ(material_slots_ + texture_slots_, 0);
  EXPECT_EQ(window_pixel(100, 75), kWhite);
}
