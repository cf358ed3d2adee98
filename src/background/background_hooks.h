// Work of the 3D effects and of the shell that the backgrounds call, filled in
// by the application's wiring.
#pragma once

#include <string>

#include "base/hook.h"
#include "base/notify.h"
#include "render/view_state.h"

namespace background {

struct BackgroundHooks {
  // Fits the main frame to a width x height picture with the given request
  // kind; the resize that follows fits and draws the picture.
  base::Hook<void(int width, int height, int kind)> fit_window{"background.fit_window"};
  // Shows one picture in the model window (each step of a fade). Not wired: the
  // drawing passes draw it at the window's lower-left corner.
  base::Hook<void(const render::BackgroundPicture& picture)> show_picture{"background.show_picture"};
  // The depth polygon file beside a background picture: load (0, or -1 when
  // there is none), save (0 or -1), refit after a resize, and the editor menu.
  base::Hook<int(const std::string& background_file)> load_depth_polygons{"background.load_depth_polygons", -1};
  base::Hook<int(const std::string& background_file)> save_depth_polygons{"background.save_depth_polygons", -1};
  base::Hook<void()> refit_depth_polygons{"background.refit_depth_polygons"};
  base::Hook<void(const std::string& background_file)> effects_menu{
      "background.effects_menu", [](const std::string&) { base::message(base::kMessageFuture); }};
};

// The backgrounds' hooks.
BackgroundHooks& hooks();

}  // namespace background
