// Work of subsystems that come after the model's life cycle (editing,
// textures, display options, backgrounds, quality images), filled in by the
// application's wiring. A menu hook that is not built yet shows "This option
// will be supported in the future."
#pragma once

#include "base/hook.h"
#include "base/notify.h"

namespace models {

// The fallback of a menu whose subsystem is not built yet.
inline void future_menu() { base::message(base::kMessageFuture); }

struct ModelsHooks {
  // Models menu items 3, 5, 6, 7, 10, 11 and Import menu item 4; each returns when its menu ends.
  base::Hook<void()> edit_model{"models.edit_model", future_menu};
  base::Hook<void()> texturing{"models.texturing", future_menu};
  base::Hook<void()> transparent{"models.transparent", future_menu};
  base::Hook<void()> display_options{"models.display_options", future_menu};
  base::Hook<void()> open_background{"models.open_background", future_menu};
  base::Hook<void()> save_quality_image{"models.save_quality_image", future_menu};
  base::Hook<void()> import_background{"models.import_background", future_menu};
  // Resets what other subsystems keep per model (click offset, motion-blur copies,
  // current motion and path, depth polygon lists; the texture list unless
  // placeholder is set).
  base::Hook<void(bool placeholder)> reset_per_model{"models.reset_per_model"};
  // Reloads every texture record's picture and draws the scene with them.
  base::Hook<void()> reload_textures{"models.reload_textures"};
  // Number of texture slots in use, and hiding or restoring that count (placeholder loads).
  base::Hook<int()> texture_count{"models.texture_count", 0};
  base::Hook<void(int count)> set_texture_count{"models.set_texture_count"};
  // Deletes the texture display lists and releases the texture pictures (close).
  base::Hook<void()> release_textures{"models.release_textures"};
  // The model's vertices moved (an edit): the texture slots' lists are built again.
  base::Hook<void()> textured_geometry_changed{"models.textured_geometry_changed"};
  // Drops the depth polygon lists and the background picture with its pixels (close).
  base::Hook<void()> release_background{"models.release_background"};
  // Whether a background picture is loaded, and drawing it over the white view.
  base::Hook<bool()> background_loaded{"models.background_loaded", false};
  base::Hook<void()> draw_background{"models.draw_background"};
  // Saves and restores the display settings a placeholder load must not disturb.
  base::Hook<void()> save_display_settings{"models.save_display_settings"};
  base::Hook<void()> restore_display_settings{"models.restore_display_settings"};
};

// The model life cycle's hooks.
ModelsHooks& hooks();

}  // namespace models
