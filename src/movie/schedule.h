// The frame schedule of a movie: which frame of each item a movie frame shows,
// whether an item is on screen at all, and which background sound plays.
//
// Movie frames are counted from j = 0; an item's start frame s is 1-based, so
// the item appears at j = s - 1 and, with n = |frame count| frames, shows its
// frame k = j - s + 1 at path parameter x = k / (n - 1) (x = 0 when n = 1). A
// looping item (closed path) never leaves: k = (j - s + 1) mod n and x = k / n,
// so it is back at x = 0 at j = s - 1 + n without showing the same place twice.
#pragma once

#include <span>
#include <vector>

#include "movie/movie_file.h"

namespace movie {

// Frames a movie plays at most (frame numbers in files are kept below this).
inline constexpr int kMaxFrames = 10'000'000;

// What the schedule needs of an item.
struct ItemTiming {
  int frame_count = 1;  // may be negative (an item continuing the previous model)
  int start_frame = 1;
  bool loops = false;
};

// An item in one movie frame.
struct ItemFrame {
  bool shown = false;  // false: the item is not on screen in this frame
  int frame = 0;       // the item's own frame k, from 0
  double x = 0.0;      // path parameter 0..1 (0..(n-1)/n when looping)
};

// The item's frame in movie frame j.
ItemFrame item_frame(const ItemTiming& item, int j);

// Frames of the movie: the largest |frame count| + start frame - 1 (0 without items).
int movie_frame_count(std::span<const ItemTiming> items);

// The sound (1-based) that plays in movie frame j: the first in list order whose
// start frame <= j <= end frame; 0 when none covers j. Sounds compare j itself
// with their frames, so a sound with start frame 5 starts at j = 5.
int sound_at(std::span<const Sound> sounds, int j);

// The timings of a movie's items (loop flags as given, one per item; missing: false).
std::vector<ItemTiming> timings(const Movie& m, std::span<const bool> loops = {});

}  // namespace movie
