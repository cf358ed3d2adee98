/*
 * Reads one movie from a file and plays it, in two separate steps. The reading step touches no
 * window and hands back either a movie with at least one item or nothing, with the reason on
 * stderr. The playing step takes ownership of that movie and does its work inside shell::run_work:
 * background first, then capture sound and progress, then the show itself, then teardown. The
 * work's return value is 0 or kExitMovie.
 */
#include "app/play_movie.h"

#include <cstdio>
#include <filesystem>

#include "background/background.h"
#include "core/state.h"
#include "movie/movie_hooks.h"
#include "movie/play_menus.h"
#include "movie/schedule.h"
#include "render/frame_capture.h"
#include "shell/shell.h"
#include "ui/pointer_wait.h"
#include "video/video_writer.h"

namespace app {

std::optional<movie::Movie> read_stored_movie(const shell::Options& o) {
  base::Result<movie::MovieFiles> files = movie::open_movie_files(o.movie);
  if (!files) {
    std::fprintf(stderr, "qor: cannot play the movie: %s\n", files.status().to_text().c_str());
    return std::nullopt;
  }
  // Entries count from 1: with two movies, entry 2 passes and entry 3 stops here. A recorded
  // problem with the movie list is reported in preference to the bare count.
  if (o.entry > files->count()) {
    if (!files->movies.problem.ok())
      std::fprintf(stderr, "qor: cannot play movie %d: %s\n", o.entry, files->movies.problem.to_text().c_str());
    else
      std::fprintf(stderr, "qor: cannot play movie %d of %s: the file holds %d movie%s\n", o.entry, o.movie.c_str(),
                   files->count(), files->count() == 1 ? "" : "s");
    return std::nullopt;
  }
  base::Result<movie::Movie> m = files->read(o.entry);
  if (!m) {
    std::fprintf(stderr, "qor: cannot play movie %d: %s\n", o.entry, m.status().to_text().c_str());
    return std::nullopt;
  }
  if (m->items.empty()) {
    std::fprintf(stderr, "qor: cannot play movie %d of %s: it holds no motions\n", o.entry, o.movie.c_str());
    return std::nullopt;
  }
  return std::move(*m);
}

void play_stored_movie(const shell::Options& o, movie::Movie m) {
  // The work holds references to o and to the parameter m, so it is valid only until this function
  // returns.
  shell::run_work(o, [&o, &m]() -> int {
    // As Play Motions does: a program that has not lit a model yet gets the default display settings.
    if (core::state().view.light[0] == render::kUnset) movie::apply_default_display_settings();
    // A --size drawing area stays as asked: the picture is fitted into it, the frame keeps its size.
    const std::string picture = movie::background_for(o.movie);
    const int mode = o.width > 0 ? background::kOpenWithoutFrameFit : background::kOpenForCaller;
    if (background::open_background(mode, background::kFitClientRect, picture) != background::kOpened) {
      std::fprintf(stderr, "qor: the movie plays without its background %s\n", picture.c_str());
    } else {
      // The window takes the picture's size before the first frame, as Open MV File lets it.
      ui::pump_until_fitted();
      ui::model_window_size_check();
    }

    const int frames = movie::movie_frame_count(movie::timings(m));
    // The sound track is needed only when the frames go into a video, and must be set before the
    // show starts.
    if (render::frame_capture_on() && render::is_video_name(o.frames)) {
      std::error_code ec;
      const std::string folder = std::filesystem::absolute(o.movie, ec).parent_path().string();
      video::set_capture_sound_track({m.sounds, folder}, core::state().motion.frame_period_ms);
    }
    if (o.progress) {
      render::set_frame_observer([frames](int k) {
        std::printf("frame %d of %d\n", k, frames);
        std::fflush(stdout);
      });
    }
    // One textured item is enough to set the flag for the whole movie.
    bool textured = false;
    for (const movie::Item& item : m.items) textured = textured || !item.textures.empty();
    const int shown = movie::hooks().show_movie(m, textured);
    // Teardown comes before both failure checks, so neither early return leaves the observer or
    // sound track set. A capture failure is reported ahead of a failed show.
    render::set_frame_observer({});
    const base::Status captured = render::stop_frame_capture();
    video::clear_capture_sound_track();
    if (!captured.ok()) {
      std::fprintf(stderr, "qor: the frames could not be saved: %s\n", captured.to_text().c_str());
      return shell::kExitMovie;
    }
    if (shown != 0) {
      std::fprintf(stderr, "qor: movie %d of %s could not be played\n", o.entry, o.movie.c_str());
      return shell::kExitMovie;
    }
    return 0;
  });
}

}  // namespace app
