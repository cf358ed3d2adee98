// The movie player in a model window: the frames it draws and captures, the
// sounds it starts per frame, a pause and the resume at the next frame, what
// it leaves behind; the effects entry point, the motion-blur passes, Show Info's
// launcher argument, Play Frames' series and the Pause Movie steps.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/notify.h"
#include "commands/commands_state.h"
#include "core/state.h"
#include "image/image_file.h"
#include "motion/curve.h"
#include "motion/motion_hooks.h"
#include "motion/motion_menus.h"
#include "movie/movie_hooks.h"
#include "movie/play_menus.h"
#include "movie/player.h"
#include "platform/surface.h"
#include "render/frame_capture.h"
#include "render/render_fixtures.h"
#include "render/render_hooks.h"
#include "model/model_state.h"
#include "texture/clip.h"
#include "texture/textures.h"
#include "ui/ui_changes.h"

namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("qor_player_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

std::vector<uint8_t> bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A spline through two view-plane points (a straight path), as a movie stores it.
std::vector<float> line_curve(float x0, float y0, float x1, float y1) {
  const float pts[] = {x0, y0, 0, x1, y1, 0};
  std::vector<float> curve(motion::kCurveFloats, -1.0f);
  EXPECT_EQ(motion::fit_spline(pts, 2, curve), motion::kCurveSpline);
  curve.resize(size_t(motion::curve_words(curve)));
  return curve;
}

// An item on a straight path, seen from the front at scale 200 (the cube about 40 pixels).
movie::Item make_item(std::shared_ptr<const std::vector<float>> model, int frames, int start, const std::string& name) {
  movie::Item it;
  it.model = std::move(model);
  // The model's origin was moved to the path start: the pan offset is the start.
  it.curve = line_curve(-2, -1, 2, 1);
  it.record = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -2, -1, 0, 200, 0, 0.05f, 200, 150, 2, 0.5f, 0.5f, 0.5f};
  it.frame_count = frames;
  it.start_frame = start;
  it.model_name = name;
  return it;
}

class PlayerTest : public render_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    core::writable_state().shell.drawing_width = kWidth;
    core::writable_state().shell.drawing_height = kHeight;
    core::writable_state().motion.frame_period_ms = 1;
    v().light = {0, 0, 1000};
    v().background_colour = {0, 0, 1};
    movie::reset_player();
    dir_ = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    touch(dir_ / "rain.wav");
    touch(dir_ / "wind.wav");
    auto cube = std::make_shared<const std::vector<float>>(render_test::make_model(render_test::cube()).model);
    m_.name = "two cubes";
    m_.items.push_back(make_item(cube, 10, 1, "/m/car"));
    m_.items.push_back(make_item(cube, -3, 5, "/m/car"));
    // Overlapping sounds: the earlier in the list plays while both cover a frame.
    m_.sounds.push_back({(dir_ / "rain.wav").string(), 2, 6, true});
    m_.sounds.push_back({(dir_ / "wind.wav").string(), 4, 12, false});
    movie::PlayerHooks& h = movie::player_hooks();
    h.play_sound = [this](const std::string& file, bool loop) {
      started_.push_back({movie::player_state().frame, fs::path(file).filename().string() + (loop ? "+loop" : "")});
      if (pause_at_ == movie::player_state().frame) core::writable_state().commands.pause_request = 1;
      return true;
    };
    h.stop_sound = [this] { ++stops_; };
    h.clear_stop_request = [] { core::writable_state().commands.stop_request = 0; };
    h.clear_pause_request = [] { core::writable_state().commands.pause_request = 0; };
    h.clear_texture_request = [] { core::writable_state().commands.texture_request = 0; };
  }
  void TearDown() override {
    movie::player_hooks() = movie::PlayerHooks{};
    base::set_message_handler({});
    (void)render::stop_frame_capture();
    if (!std::getenv("QOR_KEEP")) fs::remove_all(dir_);
    RenderTest::TearDown();
  }

  fs::path dir_;
  movie::Movie m_;
  std::vector<std::pair<int, std::string>> started_;
  int stops_ = 0;
  int pause_at_ = -1;
};

// Ten frames drawn and captured as ten complete BMPs; the sounds start at their
// frames; everything the playback changed is back afterwards.
TEST_F(PlayerTest, PlaysEveryFrameWithItsSoundsAndCapturesEach) {
  const std::vector<float> model_before = core::state().models.model.model;
  const float scale_before = v().model_scale;
  render::start_frame_capture(render::frame_name_for((dir_ / "shot.bmp").string()));
  int first = -1;
  std::vector<double> params;
  EXPECT_EQ(movie::play_movie(m_, first, 0, params), movie::kPlayedToEnd);

  const std::vector<std::pair<int, std::string>> want = {{2, "rain.wav+loop"}, {7, "wind.wav"}};
  EXPECT_EQ(started_, want);
  EXPECT_EQ(stops_, 2);  // rain replaced by wind, wind at the end
  EXPECT_EQ(core::state().view.frame_images, 10);
  for (int n = 1; n <= 10; ++n) {
    const fs::path f = dir_ / render::frame_image_name("shot000.bmp", n);
    ASSERT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(fs::file_size(f), 54u + 200u * 3u * 150u) << f;  // 200 x 150, rows of 600 bytes
  }
  EXPECT_FALSE(fs::exists(dir_ / "shot011.bmp"));
  // Each frame shows the cubes over the blue background.
  for (int n : {1, 5, 10}) {
    const std::vector<uint8_t> f = bytes_of(dir_ / render::frame_image_name("shot000.bmp", n));
    size_t blue = 0, other = 0;
    for (size_t p = 54; p + 2 < f.size(); p += 3) (f[p] == 255 && f[p + 1] == 0 && f[p + 2] == 0 ? blue : other)++;
    EXPECT_GT(blue, 20000u) << n;
    EXPECT_GT(other, 500u) << n;
  }
  // The second item was last drawn at its end, the first at its end.
  ASSERT_EQ(params.size(), 2u);
  EXPECT_NEAR(params[0], 1.0, 1e-6);
  EXPECT_NEAR(params[1], 1.0, 1e-6);
  EXPECT_FALSE(movie::player_state().running);
  EXPECT_EQ(core::state().models.model.model, model_before);
  EXPECT_EQ(v().model_scale, scale_before);
  EXPECT_EQ(v().draw_mode, render::kDrawModeNormal);
  EXPECT_EQ(v().background_visible, 1);
  EXPECT_EQ(v().background_rotation, render::kUnset);
  EXPECT_EQ(v().pan_divisor, 1.0f);
}

// The cube's most common colour in a captured frame (the blue background left out).
std::array<uint8_t, 3> main_model_colour(const std::vector<uint8_t>& bmp) {
  std::map<std::array<uint8_t, 3>, int> counts;
  for (size_t p = 54; p + 2 < bmp.size(); p += 3) {
    const std::array<uint8_t, 3> rgb{bmp[p + 2], bmp[p + 1], bmp[p]};
    if (rgb != std::array<uint8_t, 3>{0, 0, 255}) ++counts[rgb];
  }
  std::array<uint8_t, 3> best{};
  int most = 0;
  for (const auto& [rgb, n] : counts)
    if (n > most) best = rgb, most = n;
  return best;
}

// Items are lit as the model window lights a model: light 0 on the viewer's side
// at the light position (its default when none is set yet), no spot light; the
// grey cube's faces are grey, never black, in every frame.
TEST_F(PlayerTest, ItemsAreLitFromTheViewersSide) {
  m_.items.resize(1);
  m_.items[0].frame_count = 3;
  struct Case {
    std::array<float, 3> light;
    bool defaults;  // the default display settings applied first (the spot light's position given)
  } cases[] = {{{render::kUnset, 0, 0}, false}, {{0, 0, 1000}, false}, {{render::kUnset, 0, 0}, true}};
  int n = 0;
  for (const Case& c : cases) {
    v().light = c.light;
    if (c.defaults) {
      movie::apply_default_display_settings();
      v().background_colour = {0, 0, 1};
    }
    v().frame_counter = 1;  // the first frame after a model open sets the scene up again
    const std::string pattern = render::frame_name_for((dir_ / ("lit" + std::to_string(n++) + ".bmp")).string());
    render::start_frame_capture(pattern);
    int first = -1;
    std::vector<double> params;
    ASSERT_EQ(movie::play_movie(m_, first, 0, params), movie::kPlayedToEnd);
    ASSERT_TRUE(render::stop_frame_capture().ok());
    for (int f = 1; f <= 3; ++f) {
      const fs::path file = render::frame_image_name(pattern, f);
      const std::array<uint8_t, 3> rgb = main_model_colour(bytes_of(file));
      for (uint8_t k : rgb) EXPECT_GE(k, 100) << file;  // the colour is 0.5 grey (127)
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  }
  EXPECT_EQ(v().light, (std::array<float, 3>{0, 0, 1000}));  // the settings' light stays; the unset one came back
}

// A pause at frame 4 ends playing with the paused frame; resuming at the next
// frame restarts the sound that covers it.
TEST_F(PlayerTest, PauseReturnsTheFrameAndResumeRestartsItsSound) {
  pause_at_ = 4;
  m_.sounds = {{(dir_ / "rain.wav").string(), 4, 9, true}};
  int first = -1;
  std::vector<double> params;
  ASSERT_EQ(movie::play_movie(m_, first, 10, params), movie::kPlayPaused);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(core::state().commands.pause_request, 0);
  EXPECT_EQ(stops_, 1);  // the sound stops with the pause
  pause_at_ = -1;
  first = 5;
  render::start_frame_capture(render::frame_name_for((dir_ / "rest.bmp").string()));
  ASSERT_EQ(movie::play_movie(m_, first, 10, params), movie::kPlayedToEnd);
  const std::vector<std::pair<int, std::string>> want = {{4, "rain.wav+loop"}, {5, "rain.wav+loop"}};
  EXPECT_EQ(started_, want);
  EXPECT_EQ(core::state().view.frame_images, 5);  // frames 5..9
}

// A texture request ends playing with -2; a model named "pause..." pauses at frame 0.
TEST_F(PlayerTest, TextureRequestAndPauseMarker) {
  m_.items[0].model_name = "/models/Pause_here";
  int first = -1;
  std::vector<double> params;
  EXPECT_EQ(movie::play_movie(m_, first, 10, params), movie::kPlayPaused);
  EXPECT_EQ(first, 0);
  m_.items[0].model_name = "/pause/car";  // the folder does not count
  first = 0;
  pause_at_ = 2;
  movie::player_hooks().play_sound = [](const std::string&, bool) {
    core::writable_state().commands.texture_request = commands::kTexturesOffRequest;
    return true;
  };
  EXPECT_EQ(movie::play_movie(m_, first, 10, params), movie::kPlayTextureRequest);
  EXPECT_EQ(first, 2);
}

// A frame that cannot be written stops capture with one message; playing goes on.
TEST_F(PlayerTest, AFrameThatCannotBeWrittenStopsCaptureOnce) {
  int messages = 0;
  base::set_message_handler([&](int, const std::string&) {
    ++messages;
    return base::kAnswerOk;
  });
  render::start_frame_capture(render::frame_name_for((dir_ / "missing" / "shot.bmp").string()));
  int first = -1;
  std::vector<double> params;
  EXPECT_EQ(movie::play_movie(m_, first, 10, params), movie::kPlayedToEnd);
  EXPECT_EQ(messages, 1);
  EXPECT_FALSE(render::frame_capture_on());
  EXPECT_EQ(started_.size(), 2u);
}

// The rotating background turns by its step per frame while playing, and stops after.
TEST_F(PlayerTest, RotatingBackgroundTurnsPerFrame) {
  std::vector<std::pair<int, float>> seen;
  movie::player_hooks().play_sound = [&](const std::string&, bool) {
    seen.push_back({movie::player_state().frame, core::state().view.background_rotation});
    return true;
  };
  movie::set_play_effects({movie::kSlowRotation, 0, 0, -1});
  int first = -1;
  std::vector<double> params;
  movie::play_movie(m_, first, 10, params);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FLOAT_EQ(seen[0].second, movie::kSlowRotation * 2);
  EXPECT_FLOAT_EQ(seen[1].second, movie::kSlowRotation * 7);
  EXPECT_EQ(v().background_rotation, render::kUnset);
}

// Textured items: each item's slots are switched in (slot 0 its own picture, the
// others the movie table's), and the slots are gone after playing.
TEST_F(PlayerTest, TexturedItemsSwitchTheirSlots) {
  for (const char* name : {"brick.bmp", "sky.bmp"}) {
    image::Picture pic = image::make_picture(16, 16, 2952);
    std::fill(pic.pixels.begin(), pic.pixels.end(), uint8_t(name[0]));
    ASSERT_EQ(image::write_bmp_file((dir_ / name).string(), pic), 0);
  }
  const std::string brick = (dir_ / "brick.bmp").string(), sky = (dir_ / "sky.bmp").string();
  m_.items[0].textures = {{"default.bmp", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0}}, {brick, {1, 2, 3}, {0}}};
  m_.items[1].textures = {{"default.bmp", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0}}, {sky, {4, 5}, {0}}};
  ASSERT_EQ(texture::prepare_movie_pictures({"default.bmp", brick, "default.bmp", sky}), 3);
  const std::vector<uint32_t> lists = core::state().texture.movie_lists;
  std::vector<std::pair<int, uint32_t>> drawn;  // (texture count, slot 1's picture list) per item drawn
  movie::PlayOptions o;
  o.textured = true;
  o.draw_instead = [&](int) {
    const texture::TextureState& t = core::state().texture;
    drawn.push_back({t.count, t.gl.size() > 1 ? t.gl[1].image_list : 0u});
  };
  int first = 4;
  std::vector<double> params;
  ASSERT_EQ(movie::play_movie(m_, first, 6, params, o), movie::kPlayedToEnd);
  const std::vector<std::pair<int, uint32_t>> want = {{2, lists[1]}, {2, lists[2]}, {2, lists[1]}, {2, lists[2]}};
  EXPECT_EQ(drawn, want);
  EXPECT_TRUE(core::state().texture.set.slot_list.empty());
  EXPECT_EQ(core::state().texture.count, 0);
  // The same frames drawn for real, each captured whole: both cubes textured
  // (slot 0 the grey model colour, brick 'b' and sky 's' on a few faces).
  render::hooks().draw_texture_slots = &texture::draw_slots;
  render::hooks().texture_count = &texture::texture_count;
  render::start_frame_capture(render::frame_name_for((dir_ / "tex.bmp").string()));
  first = 4;
  o.draw_instead = nullptr;
  ASSERT_EQ(movie::play_movie(m_, first, 6, params, o), movie::kPlayedToEnd);
  EXPECT_EQ(core::state().view.frame_images, 2);
  const std::vector<uint8_t> f = bytes_of(dir_ / "tex001.bmp");
  size_t blue = 0, other = 0;
  for (size_t p = 54; p + 2 < f.size(); p += 3) (f[p] == 255 && f[p + 1] == 0 && f[p + 2] == 0 ? blue : other)++;
  EXPECT_GT(blue, 20000u);
  EXPECT_GT(other, 1000u);
  render::hooks().draw_texture_slots = nullptr;
  render::hooks().texture_count = nullptr;
  EXPECT_EQ(core::state().texture.movie_lists, lists);  // the table outlives the slots
  texture::release_movie_pictures();
  EXPECT_TRUE(core::state().texture.movie_lists.empty());
}

// A textured item's clip data turns with its triangles while its frame is drawn
// (the plane's normal follows the faces that had the same normal) and is back
// afterwards; a path projected on a depth polygon keeps the model on the plane
// of the item's own polygon list.
TEST_F(PlayerTest, ClipDataTurnsPerFrameAndProjectedPathsMeetTheirPlane) {
  m_.items.resize(1);
  m_.items[0].frame_count = 4;
  const std::vector<float> plane = {7, texture::kClipKindPlane, 0, 0, 0, 1, 0, 0};
  m_.items[0].textures = {{"default.bmp", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0}}, {"default.bmp", {-1}, plane}};
  ASSERT_GE(texture::prepare_movie_pictures({"default.bmp", "default.bmp"}), 1);
  // The cube's first triangle whose normal is +x: the plane normal must follow it.
  const std::vector<float>& cube = *m_.items[0].model;
  size_t plus_x = 0;
  for (size_t t = 0; t < model::record_count(cube); ++t) {
    const float* n = cube.data() + model::kHeaderFloats + t * model::kTriangleFloats + model::kNormalOffset;
    if (n[0] > 0.99f) {
      plus_x = t;
      break;
    }
  }
  int drawn = 0;
  movie::PlayOptions o;
  o.textured = true;
  o.draw_instead = [&](int) {
    const texture::TextureState& t = core::state().texture;
    ASSERT_EQ(t.set.slot_list.size(), 2u);
    EXPECT_TRUE(t.clip_turned);
    const float* n = core::state().models.model.model.data() + model::kHeaderFloats +
                     plus_x * model::kTriangleFloats + model::kNormalOffset;
    const std::vector<float>& clip = t.set.slot_list[1].clip;
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(clip[5 + k], n[k], 1e-5) << drawn;
    ++drawn;
  };
  int first = -1;
  std::vector<double> params;
  ASSERT_EQ(movie::play_movie(m_, first, 0, params, o), movie::kPlayedToEnd);
  EXPECT_EQ(drawn, 4);
  EXPECT_FALSE(core::state().texture.clip_turned);
  texture::release_movie_pictures();

  // The same straight path marked as projected on polygon 1 (the floor y = -5).
  movie::Item& it = m_.items[0];
  it.textures.clear();
  const int n = motion::spline_points(it.curve);
  it.curve.resize(std::max(it.curve.size(), size_t(4 * n + 12)), 0.0f);
  it.curve[2] = motion::kProjectedMark;
  it.curve[size_t(4 * n + 10)] = 1;
  it.curve[size_t(4 * n + 11)] = 0;
  const std::vector<float> floor = {9, 0, 0, 0, 1, 0, 0, 0, 1, 0,  //
                                    12, 0, -5, 0, 4, -5, 0, 0, -5, 4, 0, -5, 0, -1};
  std::vector<float> heights;
  o = {};
  o.draw_instead = [&](int) { heights.push_back(v().replay[1]); };
  for (const bool with_polygons : {false, true}) {
    it.first_polygons = with_polygons ? floor : std::vector<float>{-1};
    heights.clear();
    first = -1;
    ASSERT_EQ(movie::play_movie(m_, first, 0, params, o), movie::kPlayedToEnd);
    ASSERT_EQ(heights.size(), 4u);
    // On the floor: (y of the floor + the pan offset's y) x the item's scale, in view units.
    const float on_floor = (-5 + it.record[13]) * it.record[movie::kRecordScale];
    for (float h : heights) {
      if (with_polygons) EXPECT_NEAR(h, on_floor, 1e-3);
      else EXPECT_GT(std::abs(h - on_floor), 100.0f);
    }
  }
}

// A one-frame movie is a still with the last item's path drawn over it in red;
// a longer movie shows no path.
TEST_F(PlayerTest, AOneFrameMovieShowsItsPath) {
  auto red_pixels = [] {
    platform::Surface& s = platform::view_surface();
    int red = 0;
    for (int y = 0; y < s.height(); ++y)
      if (const uint32_t* row = s.scanline(y))
        for (int x = 0; x < s.width(); ++x) red += (row[x] & 0xffffffu) == 0xff0000u;
    return red;
  };
  m_.items.resize(1);
  for (const int frames : {2, 1}) {
    m_.items[0].frame_count = frames;
    platform::view_surface().fill_rect(0, 0, platform::view_surface().width(), platform::view_surface().height(),
                                       {255, 255, 255});
    int first = -1;
    std::vector<double> params;
    ASSERT_EQ(movie::play_movie(m_, first, 0, params), movie::kPlayedToEnd);
    if (frames == 1) EXPECT_GT(red_pixels(), 50) << frames;
    else EXPECT_EQ(red_pixels(), 0) << frames;
  }
}

// Show Motion writes one frame image per shown frame, the whole window each.
TEST_F(PlayerTest, ShowMotionCapturesEveryFrame) {
  core::writable_state().models.model = render_test::make_model(render_test::cube());
  open(core::writable_state().models.model);
  v().model_scale = 20;
  ui::set_pixel_unit(0.5f);
  motion::MotionState& ms = core::writable_state().motion;
  const float pts[] = {-30, -20, 0, 0, 10, -20, 30, -10, 0};
  std::copy(std::begin(pts), std::end(pts), ms.screen.begin());
  ms.point_floats = 9;
  ms.frame_count = 7;
  ASSERT_EQ(motion::refit_working_path(), 4);
  motion::hooks().clear_stop_request = [] { core::writable_state().commands.stop_request = 0; };
  render::start_frame_capture(render::frame_name_for((dir_ / "walk.bmp").string()));
  EXPECT_EQ(motion::show_motion(-1), 7);
  EXPECT_EQ(core::state().view.frame_images, 7);
  EXPECT_TRUE(fs::exists(dir_ / "walk007.bmp"));
  EXPECT_FALSE(fs::exists(dir_ / "walk008.bmp"));
  EXPECT_EQ(fs::file_size(dir_ / "walk001.bmp"), 54u + 600u * 150u);
}

// The effects entry point: what each choice sets, message 155 when blur is chosen.
TEST(PlayEffects, EntryPointTable) {
  movie::reset_player();
  std::vector<int> codes;
  base::set_message_handler([&](int code, const std::string&) {
    codes.push_back(code);
    return base::kAnswerOk;
  });
  struct Case {
    movie::PlayEffects in, want;
  } cases[] = {
      {{movie::kFastRotation, 0, 0, -1}, {movie::kFastRotation, 0, 0, -1}},
      {{movie::kSlowRotation, 0, 0, -1}, {movie::kSlowRotation, 0, 0, -1}},
      {{movie::kNoRotation, 1, 0, -1}, {movie::kNoRotation, 1, 0, -1}},
      {{movie::kNoRotation, 150, 0, -1}, {movie::kNoRotation, 99, 0, -1}},
      {{movie::kNoRotation, 0, 2, -1}, {movie::kNoRotation, 0, 2, -1}},
      {{movie::kNoRotation, 0, 3, -1}, {movie::kNoRotation, 0, 3, -1}},  // still blurred: no second message
      {{movie::kNoRotation, 0, 7, 12.5}, {movie::kNoRotation, 0, 3, 12.5}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    movie::set_play_effects(c.in);
    EXPECT_EQ(movie::player_state().effects, c.want);
  }
  EXPECT_EQ(codes, std::vector<int>{movie::kMessageBlurNotRealTime});
  base::set_message_handler({});
}

TEST(PlayEffects, MovingBackgroundNames) {
  const std::pair<const char*, int> in[] = {{"/p/sky01.bmp", 2}, {"/p/sky01.jpg", 10}, {"/p/sky01.bmp", 99},
                                            {"/a.b/x9.bmp", 5}, {"/a.b/x.bmp", 2},   {"/p/sky01", 2}};
  const char* want[] = {"/p/sky02.bmp", "/p/sky10.jpg", "/p/sky99.bmp", "/a.b/x5.bmp", "", ""};
  for (size_t k = 0; k < std::size(in); ++k)
    EXPECT_EQ(movie::moving_background_name(in[k].first, in[k].second), want[k]) << in[k].first;
  EXPECT_EQ(movie::moving_background_name("/p/sky01.bmp", 100), "");
}

// Motion blur: the trail covers four frames of the item, at most 100 pixels;
// the weights of the passes drawn always sum to 1.
TEST(MotionBlur, TrailAndPasses) {
  EXPECT_DOUBLE_EQ(movie::blur_trail(40, 0), 0.1);
  EXPECT_DOUBLE_EQ(movie::blur_trail(-40, 50), 0.1);     // 50 pixels: no cut
  EXPECT_DOUBLE_EQ(movie::blur_trail(40, 400), 0.025);   // 400 pixels cut to 100
  EXPECT_DOUBLE_EQ(movie::blur_trail(0, 0), 4.0);        // no frames: one frame's worth
  struct Case {
    double t, trail;
    int level;
    size_t passes;
    float first;  // normalised weight of the current position
  } cases[] = {
      {0.0, 0.1, 1, 1, 1.0f},          // at the start: one pass of weight 1
      {0.5, 0.09, 1, 10, 0.3f},        // ten passes, 0.3 + 9 x 0.7/9
      {0.5, 0.09, 2, 10, 0.5f},
      {0.5, 0.09, 3, 10, 0.8f},
      {0.25, 1.125, 1, 3, 0.3f / (0.3f + 2 * 0.7f / 9)},  // three passes fit: renormalised
  };
  for (const Case& c : cases) {
    const std::vector<movie::BlurPass> p = movie::blur_passes(c.t, c.trail, c.level);
    ASSERT_EQ(p.size(), c.passes) << c.t << " " << c.level;
    float sum = 0;
    for (const movie::BlurPass& b : p) {
      sum += b.weight;
      EXPECT_GE(b.t, 0.0);
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_NEAR(p[0].weight, c.first, 1e-6f);
    EXPECT_DOUBLE_EQ(p[0].t, c.t);
    if (p.size() == 10) {
      EXPECT_NEAR(p[9].t, c.t - c.trail, 1e-12);
    }
  }
}

// Show Info: the launcher and its one argument (no shell), .html when .htm is
// missing, message 101 when neither exists or the path is too long.
TEST(ShowInfo, StartsTheLauncherWithOneArgument) {
  const fs::path dir = fresh_folder("info dir");
  std::vector<std::pair<std::string, std::vector<std::string>>> launches;
  movie::player_hooks().start_launcher = [&](const std::string& launcher, const std::vector<std::string>& args) {
    launches.push_back({launcher, args});
    return true;
  };
  std::vector<int> codes;
  base::set_message_handler([&](int code, const std::string&) {
    codes.push_back(code);
    return base::kAnswerOk;
  });
  const std::string mv = (dir / "street.mv").string();
  touch(dir / "red car.html");
  EXPECT_TRUE(movie::show_info_page(mv, "/models/red car"));
  touch(dir / "red car.htm");
  EXPECT_TRUE(movie::show_info_page(mv, "C:\\models\\red car"));
  EXPECT_FALSE(movie::show_info_page(mv, "/models/blue car"));
  ASSERT_EQ(launches.size(), 2u);
  std::string expect = (dir / "red car.html").string();
  std::replace(expect.begin(), expect.end(), ' ', '?');
  EXPECT_EQ(launches[0].first, "qorexec");
  EXPECT_EQ(launches[0].second, std::vector<std::string>{expect});
  EXPECT_EQ(launches[1].second, std::vector<std::string>{expect.substr(0, expect.size() - 1)});
  EXPECT_EQ(codes, std::vector<int>{base::kMessageMissingFile});
  EXPECT_EQ(movie::launcher_argument(std::string(300, 'a')).size(), 255u);
  movie::player_hooks() = movie::PlayerHooks{};
  base::set_message_handler({});
  fs::remove_all(dir);
}

TEST(PlayFrames, SeriesFromTheFirstName) {
  static std::vector<std::string> present;
  auto exists = [](const std::string& n) { return std::find(present.begin(), present.end(), n) != present.end(); };
  present = {"/f/walk003.bmp", "/f/walk004.bmp", "/f/walk010.bmp", "/f/walk025.bmp"};
  // Up to ten misses in a row are crossed: 10 is found, 25 is not reached.
  EXPECT_EQ(movie::frame_series("/f/walk003.bmp", exists),
            (std::vector<std::string>{"/f/walk003.bmp", "/f/walk004.bmp", "/f/walk010.bmp"}));
  EXPECT_TRUE(movie::frame_series("/f/walk003.png", exists).empty());  // not bmp/jpg
  EXPECT_TRUE(movie::frame_series("/f/walkA03.bmp", exists).empty());  // no three digits
  EXPECT_TRUE(movie::frame_series("/f1/23.bmp", exists).empty());      // digits across the folder
  present.clear();
  for (int n = 990; n <= 999; ++n) present.push_back("/f/a" + std::to_string(n) + ".JPG");
  EXPECT_EQ(movie::frame_series("/f/a990.JPG", exists).size(), 10u);  // stops at 999
  present.clear();
  for (int n = 0; n < 80; ++n) present.push_back(render::frame_image_name("/f/s000.bmp", n));
  EXPECT_EQ(movie::frame_series("/f/s000.bmp", exists).size(), size_t(movie::kMaxFrameImages));
}

TEST(PauseMenu, StepsAndSpeedsAreClamped) {
  struct Step {
    int current;
    double by;
    int direction, want;
  } steps[] = {{5, 3, -1, 2}, {5, 9, -1, 0}, {5, 3, 1, 8}, {5, 30, 1, 9}, {5, -4, 1, 5}, {5, 2.7, 1, 7}};
  for (const Step& s : steps) EXPECT_EQ(movie::step_frame(s.current, s.by, s.direction, 10), s.want);
  EXPECT_EQ(movie::frame_period_for_speed(0), 1000);
  EXPECT_EQ(movie::frame_period_for_speed(11), 90);
  EXPECT_EQ(movie::frame_period_for_speed(200), 33);
}

TEST(LoopFlags, ClosedPathsLoopUnlessEarlyRelease) {
  movie::Movie m;
  const float ring[] = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 0, 0, 0};
  std::vector<float> closed(motion::kCurveFloats, -1.0f);
  ASSERT_EQ(motion::fit_spline(ring, 5, closed), motion::kCurveSpline);
  movie::Item a, b;
  a.curve = closed;
  b.curve = line_curve(0, 0, 1, 1);
  m.items = {a, b};
  EXPECT_EQ(movie::loop_flags(m, false), (std::vector<bool>{true, false}));
  EXPECT_EQ(movie::loop_flags(m, true), (std::vector<bool>{false, false}));
}

}  // namespace
