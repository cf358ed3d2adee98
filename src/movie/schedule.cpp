/*
 * Pure arithmetic on item timings and sound ranges: timings builds the records that item_frame and
 * movie_frame_count work on, and nothing is kept between calls.
 */
#include "movie/schedule.h"

#include <algorithm>
#include <cstdlib>

namespace movie {

ItemFrame item_frame(const ItemTiming& item, int j) {
  const long n = std::labs(long(item.frame_count));
  const long k = long(j) - long(item.start_frame) + 1;  // the item's own frame before looping
  ItemFrame f;
  // With start frame 5 and 10 frames, k reaches 0 at j = 4 and 9 at j = 13; at j = 14 only a
  // looping item stays. Rejecting n = 0 also protects the divisions below.
  if (n == 0 || k < 0 || (!item.loops && k >= n)) return f;
  f.shown = true;
  if (item.loops) {
    f.frame = int(k % n);
    f.x = double(f.frame) / double(n);
  } else {
    f.frame = int(k);
    f.x = n == 1 ? 0.0 : double(k) / double(n - 1);
  }
  return f;
}

int movie_frame_count(std::span<const ItemTiming> items) {
  long frames = 0;
  for (const ItemTiming& t : items) frames = std::max(frames, std::labs(long(t.frame_count)) + long(t.start_frame) - 1);
  // Clamped while still long, so the narrowing to int cannot overflow.
  return int(std::clamp(frames, 0L, long(kMaxFrames)));
}

int sound_at(std::span<const Sound> sounds, int j) {
  for (size_t i = 0; i < sounds.size(); ++i)
    if (sounds[i].start <= j && j <= sounds[i].end) return int(i) + 1;
  return 0;
}

std::vector<ItemTiming> timings(const Movie& m, std::span<const bool> loops) {
  std::vector<ItemTiming> t;
  for (size_t i = 0; i < m.items.size(); ++i)
    t.push_back({m.items[i].frame_count, m.items[i].start_frame, i < loops.size() && loops[i]});
  return t;
}

}  // namespace movie
