// Textured frames drawn into a real model window: a picture lands where the
// texture coordinates put it, and the texture record written by the editor comes
// back the same way.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

#include "base/unset.h"
#include "core/state.h"
#include "image/image_file.h"
#include "render/passes.h"
#include "render/render_fixtures.h"
#include "render/render_hooks.h"
#include "render/scene_setup.h"
#include "texture/texture_images.h"
#include "store/record_store.h"
#include "texture/texture_record.h"
#include "texture/textures.h"

namespace {

namespace fs = std::filesystem;
using render_test::RenderTest;

class TexturedFrame : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    dir_ = fs::temp_directory_path() / ("qor_textured_frame_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    render::hooks().draw_texture_slots = &texture::draw_slots;
    render::hooks().texture_count = &texture::texture_count;
  }
  void TearDown() override {
    texture::delete_all_textures();
    render::hooks().draw_texture_slots = nullptr;
    render::hooks().texture_count = nullptr;
    core::writable_state().models = models::ModelsState{};
    RenderTest::TearDown();
    fs::remove_all(dir_);
  }

  // A picture whose left half is red and right half blue, written as a BMP file.
  std::string two_colour_picture() {
    image::Picture pic = image::make_picture(64, 32, image::kSystemResolution);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x)
        image::put_pixel(pic, x, y, x < 32 ? std::array<uint8_t, 3>{0, 0, 255} : std::array<uint8_t, 3>{255, 0, 0},
                         image::PixelOrder::kAsGiven);
    const std::string path = (dir_ / "two.bmp").string();
    EXPECT_EQ(image::write_bmp_file(path, pic), 0);
    return path;
  }

  // The cube as the open model, faces mapped u = (x + 1) / 2 along the view's x axis
  // on the front face (z = 1) and the same rule on the others by their own axes.
  void open_textured_cube() {
    models::ModelsState& m = core::writable_state().models;
    m.model = render_test::make_model(render_test::cube());
    m.model_loaded = true;
    std::vector<float>& a = m.model.model;
    for (size_t t = 0; t < 12; ++t) {
      float* tri = a.data() + 4 + 24 * t;
      for (int k = 0; k < 3; ++k) {
        tri[18 + 2 * k] = (tri[3 * k] + 1) / 2;
        tri[19 + 2 * k] = (tri[3 * k + 1] + 1) / 2;
      }
    }
    open(m.model);
    v().background_colour = {1, 1, 1};
    texture::TextureState& ts = core::writable_state().texture;
    ts.set.slot_list = {{"default.bmp", {}, {0.0f}}, {two_colour_picture(), {}, {0.0f}}};
    for (int t = 1; t <= 12; ++t) ts.set.slot_list[1].triangles.push_back(t);
    ts.gl.assign(2, texture::SlotGl{});
    ASSERT_EQ(texture::build_texture_image(0, "default.bmp"), 0);
    ASSERT_EQ(texture::build_texture_image(1, ts.set.slot_list[1].name), 0);
    ts.count = 2;
  }

  static platform::Rgb window_pixel(int x, int y) { return platform::view_surface().pixel(2 + x, 2 + y); }
  fs::path dir_;
};

TEST_F(TexturedFrame, TwoColourPictureLandsWhereTheCoordinatesPutIt) {
  ASSERT_NO_FATAL_FAILURE(open_textured_cube());
  // The untextured first frame sets up the scene and fits the scale.
  texture::set_texture_count(0);
  render::scene_redraw(v(), render::kRedrawColour);
  texture::set_texture_count(2);
  render::set_up_textured_state(v());
  ASSERT_EQ(render::draw_textured_frame(v(), -2), 0);
  // The front face fills the middle: its left half (x < 0, u < 0.5) red, its right half blue.
  const platform::Rgb left = window_pixel(70, 75), right = window_pixel(130, 75);
  EXPECT_GT(left.r, 150) << int(left.r) << " " << int(left.g) << " " << int(left.b);
  EXPECT_LT(left.b, 60);
  EXPECT_GT(right.b, 150) << int(right.r) << " " << int(right.g) << " " << int(right.b);
  EXPECT_LT(right.r, 60);
  EXPECT_EQ(window_pixel(2, 2), (platform::Rgb{255, 255, 255}));
  render_test::expect_matches_baseline(QOR_TEXTURE_BASELINES, "two_colour_cube");
}

TEST_F(TexturedFrame, SlotListsAreBuiltOnceAndAgainAfterAChange) {
  ASSERT_NO_FATAL_FAILURE(open_textured_cube());
  render::scene_redraw(v(), render::kRedrawColour);
  render::set_up_textured_state(v());
  render::draw_textured_frame(v(), -2);
  const uint32_t list = core::state().texture.gl[1].geometry_list;
  ASSERT_NE(list, 0u);
  render::draw_textured_frame(v(), -2);
  EXPECT_EQ(core::state().texture.gl[1].geometry_list, list);
  EXPECT_EQ(core::state().texture.gl[1].built_generation, core::state().texture.generation);
  // After a change of the texture coordinates the list is compiled again from the new values.
  texture::geometry_changed();
  render::draw_textured_frame(v(), -2);
  EXPECT_EQ(core::state().texture.gl[1].built_generation, core::state().texture.generation);
}

TEST_F(TexturedFrame, MovieSlotZeroIsRebuiltOnlyWhenItsNameOrColourChanges) {
  ASSERT_NO_FATAL_FAILURE(open_textured_cube());
  const uint32_t texture = core::state().texture.gl[0].texture;
  const uint32_t list = core::state().texture.gl[0].image_list;
  ASSERT_EQ(texture::switch_slot0_picture("default.bmp"), 0);
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(texture::switch_slot0_picture("default.bmp"), 0);
  // The same names are reused: nothing piles up frame after frame.
  EXPECT_EQ(core::state().texture.gl[0].texture, texture);
  EXPECT_EQ(core::state().texture.gl[0].image_list, list);
  EXPECT_EQ(core::state().texture.movie_slot0_name, "default.bmp");
}

TEST_F(TexturedFrame, MovieTableUploadsEachDistinctPictureOnce) {
  ASSERT_NO_FATAL_FAILURE(open_textured_cube());
  const std::string two = core::state().texture.set.slot_list[1].name;
  EXPECT_EQ(texture::prepare_movie_pictures({two, "default.bmp", two, two}), 2);
  EXPECT_EQ(texture::movie_picture_index(two), 0);
  EXPECT_EQ(texture::movie_picture_index("default.bmp"), 1);
  EXPECT_EQ(texture::movie_picture_index("other.bmp"), -1);
  texture::release_movie_pictures();
  EXPECT_TRUE(core::state().texture.movie_lists.empty());
  EXPECT_EQ(texture::movie_picture_index(two), -1);
}

TEST_F(TexturedFrame, TextureOnReadsTheRecordAndOffDropsEverySlot) {
  ASSERT_NO_FATAL_FAILURE(open_textured_cube());
  const std::string gea = (dir_ / "cube.gea").string();
  ASSERT_EQ(store::RecordStore::create_empty(gea), 0);
  auto st = std::make_shared<store::RecordStore>();
  ASSERT_EQ(st->open(gea), 0);
  core::writable_state().models.store = st;
  ASSERT_TRUE(texture::write_texture_record(*st, core::state().texture.set));
  texture::delete_all_textures();
  texture::set_texture_count(0);
  render::scene_redraw(v(), render::kRedrawColour);

  texture::texture_on();
  EXPECT_EQ(texture::texture_count(), 2);
  EXPECT_GT(window_pixel(70, 75).r, 150);
  texture::texture_off();
  EXPECT_EQ(texture::texture_count(), 0);
  // Untextured again: the model colour, not the picture's red.
  const platform::Rgb plain = window_pixel(70, 75);
  EXPECT_LT(std::abs(int(plain.r) - int(plain.g)), 60);
  core::writable_state().models.store.reset();
}

TEST_F(TexturedFrame, SavingWithOnlyTheDefaultSlotLeftDeletesTheRecord) {
  ASSERT_NO_FATAL_FAILURE(open_textured_cube());
  const std::string gea = (dir_ / "cube.gea").string();
  ASSERT_EQ(store::RecordStore::create_empty(gea), 0);
  auto st = std::make_shared<store::RecordStore>();
  ASSERT_EQ(st->open(gea), 0);
  core::writable_state().models.store = st;
  base::Result<int> saved = texture::save_texture_record(true);
  ASSERT_TRUE(saved);
  EXPECT_GT(*saved, 0);
  EXPECT_GT(st->find_record_of_kind(texture::kTextureRecordKind), 0);
  // The picture slot deleted: a save leaves no record, so a reload cannot bring the slot back.
  texture::delete_texture(1);
  saved = texture::save_texture_record(true);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, 0);
  EXPECT_EQ(st->find_record_of_kind(texture::kTextureRecordKind), 0);
  EXPECT_EQ(texture::load_textures(), 0);
  core::writable_state().models.store.reset();
}

TEST_F(TexturedFrame, ThumbnailRowsFollowThePictureHeight) {
  // 64 x 16: the top 8 rows red, the bottom 8 blue (rows are stored bottom-up).
  image::Picture pic = image::make_picture(64, 16, image::kSystemResolution);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x)
      image::put_pixel(pic, x, y, y >= 8 ? std::array<uint8_t, 3>{0, 0, 255} : std::array<uint8_t, 3>{255, 0, 0},
                       image::PixelOrder::kAsGiven);
  texture::draw_thumbnail(pic, 10, 10, 40);
  for (int i = 0; i < 32; ++i) {
    const platform::Rgb p = platform::view_surface().pixel(10 + 5, 10 + i);
    EXPECT_EQ(p, i < 16 ? (platform::Rgb{255, 0, 0}) : (platform::Rgb{0, 0, 255})) << "row " << i;
  }
  EXPECT_EQ(platform::view_surface().pixel(10 + 5, 10 + 32), (platform::Rgb{255, 255, 255}));
}

TEST(TexturePictures, OnlyWholeTwentyFourBitPicturesBecomeTextures) {
  image::Picture good = image::make_picture(4, 4, image::kSystemResolution);
  EXPECT_TRUE(texture::usable_texture_picture(good));
  image::Picture short_rows = good;
  short_rows.pixels.resize(10);
  EXPECT_FALSE(texture::usable_texture_picture(short_rows));
  image::Picture eight = good;
  eight.header.bit_count = 8;
  EXPECT_FALSE(texture::usable_texture_picture(eight));
  image::Picture packed = good;
  packed.header.compression = 1;
  EXPECT_FALSE(texture::usable_texture_picture(packed));
}

TEST(TexturePictures, ColourPictureIsBrightenedAndStoredBlueFirst) {
  const image::Picture pic = texture::colour_picture({1.0f, 0.5f, 0.0f});
  ASSERT_EQ(pic.header.width, 128);
  EXPECT_EQ(pic.header.x_pels_per_meter, image::kSystemResolution);
  EXPECT_EQ(pic.pixels[0], 50);   // blue: 50 + 0
  EXPECT_EQ(pic.pixels[1], 177);  // green: 50 + int(127.5)
  EXPECT_EQ(pic.pixels[2], 255);  // red: min(255, 50 + 255)
}

TEST(TexturePictures, ColourFileNamesChangeTheFileNamePartOnly) {
  const struct {
    std::string asked;
    std::string expected;
  } cases[] = {{"red ", "red.bmp"}, {"my.dir/red.x ", "my.dir/red.bmp"}, {"a.b.c", "a.bmp"}};
  for (const auto& c : cases) {
    base::Result<std::string> name = texture::colour_file_name(c.asked);
    ASSERT_TRUE(name) << c.asked;
    EXPECT_EQ(*name, c.expected);
  }
  EXPECT_FALSE(texture::colour_file_name(std::string(300, 'a')));
}

}  // namespace

namespace {

TEST_F(TexturedFrame, MovieItemsSwitchEverySlotToItsOwnTablePicture) {
  ASSERT_NO_FATAL_FAILURE(open_textured_cube());
  const std::string two = core::state().texture.set.slot_list[1].name;
  // A second picture, all green.
  image::Picture pic = image::make_picture(16, 16, image::kSystemResolution);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image::put_pixel(pic, x, y, {0, 255, 0}, image::PixelOrder::kAsGiven);
  const std::string green = (dir_ / "green.bmp").string();
  ASSERT_EQ(image::write_bmp_file(green, pic), 0);
  std::vector<int32_t> all;
  for (int t = 1; t <= 12; ++t) all.push_back(t);
  // Two movie items: the two-colour picture on every face, and the green one on every face.
  const std::vector<texture::Slot> item_a{{"default.bmp", {}, {0.0f}}, {two, all, {0.0f}}};
  const std::vector<texture::Slot> item_b{{"default.bmp", {}, {0.0f}}, {green, all, {0.0f}}};
  ASSERT_EQ(texture::prepare_movie_pictures({"default.bmp", two, green}), 3);
  const std::vector<uint32_t> table = core::state().texture.movie_lists;

  auto draw = [&](const std::vector<texture::Slot>& item) {
    EXPECT_EQ(texture::switch_movie_textures(item), 2);
    render::set_up_textured_state(v());
    EXPECT_EQ(render::draw_textured_frame(v(), -2), 0);
    return window_pixel(70, 75);
  };
  for (int round = 0; round < 2; ++round) {
    const platform::Rgb a = draw(item_a);
    EXPECT_GT(a.r, 150) << int(a.r) << " " << int(a.g) << " " << int(a.b);
    EXPECT_LT(a.g, 60);
    EXPECT_EQ(core::state().texture.gl[1].image_list, table[1]);
    const platform::Rgb b = draw(item_b);
    EXPECT_GT(b.g, 150) << int(b.r) << " " << int(b.g) << " " << int(b.b);
    EXPECT_LT(b.r, 60);
    EXPECT_EQ(core::state().texture.gl[1].image_list, table[2]);
  }
  // Switching never uploads again: the movie table is as prepared.
  EXPECT_EQ(core::state().texture.movie_lists, table);
  // A name the table does not hold leaves its slot out instead of showing another picture.
  const std::vector<texture::Slot> unknown{{"default.bmp", {}, {0.0f}}, {"none.bmp", all, {0.0f}}};
  EXPECT_EQ(texture::switch_movie_textures(unknown), -1);
  EXPECT_EQ(core::state().texture.gl[1].image_list, 0u);
  EXPECT_TRUE(glIsList(table[2]));
  // Releasing the table leaves no slot naming its pictures.
  texture::switch_movie_textures(item_b);
  texture::release_movie_pictures();
  EXPECT_EQ(core::state().texture.gl[1].image_list, 0u);
  EXPECT_FALSE(core::state().texture.gl[1].borrowed);
}

}  // namespace

namespace {

// The surface finish of an effects frame: the slots drawn in their material
// colours, the pictures blended over them at 85 %. The picture slot's material
// is green: its red and blue halves keep their colour and take a green tint,
// which the plain textured frame does not have.
TEST_F(TexturedFrame, SurfaceFinishBlendsThePicturesOverTheirMaterials) {
  ASSERT_NO_FATAL_FAILURE(open_textured_cube());
  texture::TextureState& ts = core::writable_state().texture;
  ts.set.materials.assign(2 * texture::kMaterialFloats, base::kUnset);
  const float green[] = {0, 1, 0, 1};
  std::copy(green, green + 4, ts.set.materials.begin() + texture::kMaterialFloats);
  render::hooks().draw_material_slots = &texture::draw_material_slots;
  render::hooks().materials_loaded = [] { return !core::state().texture.set.materials.empty(); };
  render::hooks().colour_textures_only = &texture::colour_textures_only;
  texture::set_texture_count(0);
  render::scene_redraw(v(), render::kRedrawColour);
  texture::set_texture_count(2);
  render::set_up_textured_state(v());
  ASSERT_EQ(render::draw_textured_frame(v(), -2), 0);
  const platform::Rgb plain = window_pixel(70, 75);

  v().effects_code = 10;
  render::surface_finish_pass(v(), 1);
  v().effects_code = 0;
  render::hooks().draw_material_slots = std::function<void(int)>();
  render::hooks().materials_loaded = std::function<bool()>();
  render::hooks().colour_textures_only = std::function<bool(int)>();
  const platform::Rgb left = window_pixel(70, 75), right = window_pixel(130, 75);
  EXPECT_LT(plain.g, 10);
  EXPECT_GT(left.g, plain.g + 15) << int(left.r) << " " << int(left.g) << " " << int(left.b);
  EXPECT_GT(left.r, 120);
  EXPECT_LT(left.b, 60);
  EXPECT_GT(right.g, 15);
  EXPECT_GT(right.b, 120);
  EXPECT_EQ(window_pixel(2, 2), (platform::Rgb{255, 255, 255}));
  render_test::expect_matches_baseline(QOR_TEXTURE_BASELINES, "surface_finish_cube");
}

// Colour textures only (every further picture named "..._c...") leave nothing to blend.
TEST_F(TexturedFrame, ColourTexturesAreTheOnlySlotsWithoutPicturesToBlend) {
  texture::TextureState& ts = core::writable_state().texture;
  ts.set.slot_list = {{"default.bmp", {}, {0.0f}}, {"wood_c12.bmp", {}, {0.0f}}, {"dir_x/red_c.bmp", {}, {0.0f}}};
  EXPECT_TRUE(texture::colour_textures_only(3));
  ts.set.slot_list[2].name = "red.bmp";
  EXPECT_FALSE(texture::colour_textures_only(3));
  EXPECT_TRUE(texture::colour_textures_only(2));
  ts.set.slot_list[1].name = "wood_c_x.bmp";
  ts.set.slot_list.resize(2);
  EXPECT_FALSE(texture::colour_textures_only(2));  // the last underscore counts
  ts.set.slot_list.clear();
}

}  // namespace
