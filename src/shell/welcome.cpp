/*
 * Reads the welcome picture from the program folder, fits it to the model window and draws it with
 * OpenGL. The fitted copy stays in the shell state's picture slot, so a repaint at an unchanged
 * size needs no file access. Another window size means reading the file again, since only the
 * fitted pixels are kept.
 */
#include "shell/welcome.h"

#include <GL/gl.h>

#include "background/background.h"
#include "base/notify.h"
#include "core/state.h"
#include "image/image_file.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "shell/fit_window.h"
#include "shell/program_folder.h"
#include "shell/shell_hooks.h"

namespace shell {

// Gives the size stored in the file, not that of the fitted copy in memory, so the frame follows
// the picture's own proportions.
std::optional<platform::Point> welcome_picture_size(const std::string& program_folder) {
  auto pic = image::read_image_file(program_file(program_folder, kWelcomePicture));
  if (!pic || !image::has_pixels(*pic)) return std::nullopt;
  return platform::Point{pic->header.width, pic->header.height};
}

void size_frame_for_welcome() {
  if (auto size = welcome_picture_size(own_state().program_folder))
    fit_window_to_picture(size->x, size->y, background::kFitClientRect);
}

void show_welcome_picture_if_due() {
  const ShellState& s = own_state();
  if (core::state().view.picture_shown == render::kShownWelcome && !background_named() && !s.welcome_dismissed)
    show_welcome_picture();
}

void draw_picture_in_model_window(const image::Picture& pic) {
  if (!platform::make_model_current()) return;
  platform::Rect r = platform::model_window_rect();
  glViewport(0, 0, r.width(), r.height());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel with the origin at the lower left, so the raster position 0, 0 set
  // below, which these matrices transform, is the window's corner.
  glOrtho(0, r.width(), 0, r.height(), -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Rows are bottom-up and padded to 4 bytes, which is GL's own layout.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glRasterPos2i(0, 0);
  glDrawPixels(pic.header.width, pic.header.height, GL_RGB, GL_UNSIGNED_BYTE, pic.pixels.data());
  glFinish();
  platform::swap_model_window();
}

void show_welcome_picture() {
  ShellState& s = own_state();
  const platform::Rect r = platform::model_window_rect();
  // Both sides must match: an 800 x 600 copy is not reused in an 800 x 620 window.
  const bool fits = s.picture && s.picture->header.width == r.width() && s.picture->header.height == r.height();
  if (fits) {
    draw_picture_in_model_window(*s.picture);
    return;
  }
  // The sound belongs to the first showing; a model window of a new size only
  // has the picture read and fitted again.
  if (!s.picture) {
    platform::play_wav(program_file(s.program_folder, kWelcomeSound), false);
    s.welcome_sound_playing = 1;
  }
  auto pic = image::read_image_file(program_file(s.program_folder, kWelcomePicture));
  if (pic && image::has_pixels(*pic)) {
    const int w = pic->header.width, h = pic->header.height;
    const int fitted = letterboxed(w, h) ? image::fit_to_window_letterboxed(*pic, r.width(), r.height())
                                         : image::fit_to_window(*pic, r.width(), r.height());
    // A negative result means the fit failed, and the slot keeps its earlier picture.
    if (fitted >= 0) {
      s.picture = std::move(*pic);
      draw_picture_in_model_window(*s.picture);
      return;
    }
  }
  // After a failed read or fit the earlier copy is drawn at its old size; in a larger window the
  // rest stays white.
  if (s.picture) {
    draw_picture_in_model_window(*s.picture);
    return;
  }
  // The count starts at 1 and becomes 2 here, so later failures pass without a message.
  if (s.welcome_failures == 1) {
    base::message(kMessageBackgroundMissing);
    platform::view_surface().fill_rect(0, 0, s.drawing_width, s.drawing_height, {255, 255, 255});
    platform::update_view();
    ++s.welcome_failures;
  }
}

}  // namespace shell
