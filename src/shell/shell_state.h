// Start-up state of the application shell (fields of the global state record).
#pragma once

#include <optional>
#include <string>

#include "image/picture.h"
#include "platform/system.h"

namespace shell {

struct ShellState {
  std::string program_folder;  // folder of the shipped data files, with a trailing '/'
  int paint_counter = 0;
  int startup_stage = 0;       // 0 before the first paint, 1 after start-up reading, 2 in the main loop
  int document_mode = -1;      // -1 initially, 0 while a document's main loop runs, 1 after it
  int drawing_width = 0;       // view width less the menu strip, pixels
  int drawing_height = 0;
  int window_fit_request = 0;  // 0 none; 1 or 2: resize the frame on the next paint
  int frame_target[4] = {0, 0, 0, 0};  // left, top, right, bottom of the frame for the fit request
  int view_rect_left = -9999;  // -9999 marks the measured view rectangle stale
  int os_kind = 0;
  int welcome_sound_playing = 0;
  int welcome_failures = 1;    // message 40 for a missing welcome picture only while this is 1
  int welcome_dismissed = 0;   // the first menu choice puts the welcome picture away for good
  int early_movie_shown = 0;   // a movie of the early format is shown: frames get no extra height
  // Width and height of the picture the last frame fit had to make higher than
  // the picture needs ({0, 0}: none): that picture is shown letterboxed.
  platform::Point letterboxed_picture;

  // The picture in memory: the welcome picture (fitted to the model window,
  // red-green-blue rows bottom-up) until a background takes its place.
  std::optional<image::Picture> picture;
};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
ShellState& own_state();

}  // namespace shell
