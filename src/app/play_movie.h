// qor --play MOVIE.mv --entry N: one stored movie played once in the model
// window (with --frames: captured, a .mp4/.webm name with the movie's sounds as
// the sound track), then the program ends.
#pragma once

#include <optional>
#include <string>

#include "movie/movie_file.h"
#include "shell/options.h"

namespace app {

// The movie the options name, or nothing after the reason was written to
// standard error ("qor: cannot play ...").
std::optional<movie::Movie> read_stored_movie(const shell::Options& options);

// Plays the movie read from the options' movie file: its background opened, the
// capture's sound track set, the player run; ends the program (0, or
// shell::kExitMovie with the reason on standard error). Needs the subsystems installed.
[[noreturn]] void play_stored_movie(const shell::Options& options, movie::Movie m);

}  // namespace app
