// Movie work that lives above the movie files, filled in by the application's
// wiring: showing a movie (the player with its Pause Movie menu) and the
// special effects a publish show plays movies with.
#pragma once

#include "base/hook.h"
#include "movie/movie_file.h"

namespace movie {

// Background rotation steps, radians per frame; kNoRotation keeps the picture still.
inline constexpr float kNoRotation = -9999.0f;
inline constexpr float kFastRotation = 0.031415926f;        // 1.8 degrees
inline constexpr float kSlowRotation = 0.005235987666666666f;  // 0.3 degrees

// Special effects of the next showings.
struct PlayEffects {
  float background_step = kNoRotation;  // radians per frame
  int moving_background = 0;            // 0 off, n >= 1: the number of the current picture
  int motion_blur = 0;                  // 0 off, 1..3
  double minimum_seconds = -1.0;        // a completed showing lasts at least this; -1 none
  bool operator==(const PlayEffects&) const = default;
};

struct MovieHooks {
  // Shows a movie in the model window with its sounds: it plays from the first
  // frame and, after a pause, the Pause Movie menu runs until the movie is played
  // to its end or skipped. `textured`: items are drawn with their textures.
  // Returns 0 when the showing ended normally, -1 when it could not start.
  base::Hook<int(Movie& m, bool textured)> show_movie{"movie.show_movie"};
  // Sets the special effects of the showings that follow (plain playback: none).
  base::Hook<void(const PlayEffects& e)> set_play_effects{"movie.set_play_effects"};
};

// The movies' hooks.
MovieHooks& hooks();

}  // namespace movie
