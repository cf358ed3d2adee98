// The frame schedule: each item's frame and path parameter per movie frame,
// looping items, the movie's length and the sound timeline.
#include <gtest/gtest.h>

#include "movie/schedule.h"

namespace {

constexpr double kOff = -1;  // the item is not on screen

TEST(Schedule, ItemParameterPerFrame) {
  const movie::ItemTiming items[] = {{10, 1, false}, {3, 5, false}, {4, 1, true}};
  // x per item for j = 0..12.
  const double want[3][13] = {
      {0, 1 / 9., 2 / 9., 3 / 9., 4 / 9., 5 / 9., 6 / 9., 7 / 9., 8 / 9., 1, kOff, kOff, kOff},
      {kOff, kOff, kOff, kOff, 0, 0.5, 1, kOff, kOff, kOff, kOff, kOff, kOff},
      {0, 0.25, 0.5, 0.75, 0, 0.25, 0.5, 0.75, 0, 0.25, 0.5, 0.75, 0},
  };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= 12; ++j) {
      const movie::ItemFrame f = movie::item_frame(items[i], j);
      if (want[i][j] == kOff) {
        EXPECT_FALSE(f.shown) << "item " << i << " j " << j;
      } else {
        EXPECT_TRUE(f.shown) << "item " << i << " j " << j;
        EXPECT_NEAR(f.x, want[i][j], 1e-12) << "item " << i << " j " << j;
      }
    }
  EXPECT_EQ(movie::movie_frame_count(items), 10);
}

TEST(Schedule, EdgeItems) {
  struct Case { movie::ItemTiming item; int j; bool shown; int frame; double x; };
  const Case cases[] = {
      {{1, 3, false}, 2, true, 0, 0.0},     // one frame: x = 0
      {{1, 3, false}, 3, false, 0, 0.0},
      {{-4, 2, false}, 4, true, 3, 1.0},    // a continuing item counts |frame count|
      {{-4, 2, false}, 5, false, 0, 0.0},
      {{0, 1, false}, 0, false, 0, 0.0},    // no frames: never shown
      {{0, 1, true}, 3, false, 0, 0.0},
      {{4, 3, true}, 1, false, 0, 0.0},     // a looping item waits for its start
      {{4, 3, true}, 6, true, 0, 0.0},      // back at x = 0 at j = s - 1 + n
      {{4, 3, true}, 1002, true, 0, 0.0},
  };
  for (const Case& c : cases) {
    const movie::ItemFrame f = movie::item_frame(c.item, c.j);
    EXPECT_EQ(f.shown, c.shown) << c.item.frame_count << " " << c.item.start_frame << " j " << c.j;
    if (f.shown) {
      EXPECT_EQ(f.frame, c.frame) << c.j;
      EXPECT_DOUBLE_EQ(f.x, c.x) << c.j;
    }
  }
  const movie::ItemTiming looped[] = {{4, 3, true}, {-6, 2, false}};
  EXPECT_EQ(movie::movie_frame_count(looped), 7);
  EXPECT_EQ(movie::movie_frame_count({}), 0);
}

// Sounds compare the 0-based frame with their frames; the earlier of two
// overlapping sounds plays.
TEST(Schedule, SoundTimeline) {
  const movie::Sound sounds[] = {{"a.wav", 5, 8, true}, {"b.wav", 7, 12, false}, {"c.wav", 1, 1001, true}};
  const int want[] = {0, 3, 3, 3, 3, 1, 1, 1, 1, 2, 2, 2, 2, 3};
  for (int j = 0; j < 14; ++j) EXPECT_EQ(movie::sound_at(std::span(sounds).first(j == 0 ? 2 : 3), j), want[j]) << j;
  EXPECT_EQ(movie::sound_at({}, 3), 0);
}

}  // namespace
