// Changes to a movie in memory: items deleted with their model handed on,
// frame counts keeping their sign, sounds moved, names compared.
#include <gtest/gtest.h>

#include <memory>

#include "movie/movie_edit.h"

namespace {

using movie::Item;
using movie::Movie;

// Three items: the first owns model A, the second continues it, the third owns model B.
Movie three_items() {
  Movie m;
  // Items are tied together by the pointer itself: the first two hold the same `a`, so a later
  // check can compare pointers rather than floats.
  auto a = std::make_shared<const std::vector<float>>(4, 1.0f);
  auto b = std::make_shared<const std::vector<float>>(4, 2.0f);
  Item i1, i2, i3;
  i1.model = a, i1.frame_count = 10, i1.model_name = "/m/a", i1.motion_name = "one";
  // The negative count marks an item that continues the model before it, and its model name stays
  // empty because the owning item carries the path.
  i2.model = a, i2.frame_count = -20, i2.motion_name = "two";
  i3.model = b, i3.frame_count = 30, i3.model_name = "/m/b", i3.motion_name = "three";
  m.items = {i1, i2, i3};
  return m;
}

TEST(MovieEdit, DeletingAnItemHandsItsModelToTheItemThatContinuesIt) {
  Movie m = three_items();
  // Taken before the delete, because the item it is read from is about to go.
  const auto a = m.items[0].model;
  ASSERT_TRUE(movie::delete_item(m, 0));
  ASSERT_EQ(m.items.size(), 2u);
  EXPECT_EQ(m.items[0].motion_name, "two");
  // -20 turns positive.
  EXPECT_EQ(m.items[0].frame_count, 20);  // owns the model now
  EXPECT_EQ(m.items[0].model, a);
  EXPECT_EQ(m.items[0].model_name, "/m/a");
  EXPECT_EQ(m.items[1].frame_count, 30);
}

TEST(MovieEdit, DeletingAContinuingItemLeavesTheOthers) {
  Movie m = three_items();
  ASSERT_TRUE(movie::delete_item(m, 1));
  ASSERT_EQ(m.items.size(), 2u);
  // The deleted item owned nothing, so neither neighbour's count changes sign or size.
  EXPECT_EQ(m.items[0].frame_count, 10);
  EXPECT_EQ(m.items[1].frame_count, 30);
  EXPECT_EQ(m.items[1].model_name, "/m/b");
  // Indexes count from 0, so with two items left 2 is already one past the end.
  EXPECT_FALSE(movie::delete_item(m, 2));
  EXPECT_FALSE(movie::delete_item(m, -1));
}

TEST(MovieEdit, FrameCountsKeepTheirSignAndZeroIsRefused) {
  Movie m = three_items();
  // Only the size is replaced: -20 set to 7 gives -7, and the item still continues its neighbour's
  // model.
  EXPECT_TRUE(movie::set_item_frames(m.items[1], 7));
  EXPECT_EQ(m.items[1].frame_count, -7);
  EXPECT_TRUE(movie::set_item_frames(m.items[0], 7));
  EXPECT_EQ(m.items[0].frame_count, 7);
  // Zero has no sign to tell an owner from a continuing item; the refusal leaves the 7 in place.
  EXPECT_FALSE(movie::set_item_frames(m.items[0], 0));
  EXPECT_EQ(m.items[0].frame_count, 7);
}

TEST(MovieEdit, SoundsMoveWithTheirLengthAndStopAtTheLimit) {
  Movie m;
  movie::Sound s{"a.wav", 1, 1001, true};
  // The start moves from 1 to 20, so the end shifts by the same 19, from 1001 to 1020.
  movie::move_sound(s, 20);
  EXPECT_EQ(s, (movie::Sound{"a.wav", 20, 1020, true}));
  // The same sound is added each time, so duplicates are accepted and only the limit refuses one.
  for (int i = 0; i < movie::kMaxSounds; ++i) ASSERT_TRUE(movie::add_sound(m, s));
  EXPECT_FALSE(movie::add_sound(m, s));
  EXPECT_EQ(m.sounds.size(), size_t(movie::kMaxSounds));
  EXPECT_TRUE(movie::delete_sound(m, 99));
  // The list has shrunk by one, so 99 is now past its end.
  EXPECT_FALSE(movie::delete_sound(m, 99));
}

TEST(MovieEdit, Names) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"dusk.bmp", "DUSK.jpg", true},          {"/p/dusk.bmp", "dusk.bmp", true},
      {"/p/dusk.bmp", "/q/dusk.bmp", false},   {"/p.v/dusk.bmp", "/p.v/Dusk.BMP", true},
      {"dusk.bmp", "dusky.bmp", false},        {"/p/dusk", "/p/dusk.bmp", true},
  };
  // Letter case and extension don't count, and folders must agree only when both names have one.
  for (const Case& c : cases) EXPECT_EQ(movie::same_background(c.a, c.b), c.same) << c.a << " " << c.b;
  // The cut is at the first dot after the last slash, so the folder's dot stays.
  EXPECT_EQ(movie::model_name_of("/a.b/car.v2.tri"), "/a.b/car");
  EXPECT_EQ(movie::model_name_of("car"), "car");
  EXPECT_EQ(movie::file_part("/a.b/car"), "car");
}

}  // namespace
