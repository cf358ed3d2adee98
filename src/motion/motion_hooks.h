// Work of other subsystems that the motions call, filled in by the application's wiring.
#pragma once

#include <array>
#include <string>

#include "base/hook.h"

namespace motion {

struct MotionHooks {
  // Clears the Stop Motion / Skip request that a playback loop has taken.
  base::Hook<void()> clear_stop_request{"motion.clear_stop_request"};
  // Textures: turns every texture's clip data by the frame rotation (row-major
  // 3x3) after copying it aside, and puts the copies back after the frame.
  base::Hook<void(const std::array<double, 9>& m)> rotate_clip_data{"motion.rotate_clip_data"};
  base::Hook<void()> restore_clip_data{"motion.restore_clip_data"};
  // The interactive zoom of the view navigation (drags and arrow keys until a
  // right click); the depth polygons are re-projected afterwards.
  base::Hook<void()> zoom_with_pointer{"motion.zoom_with_pointer"};
  // Movies: the Movie Motion menu (create, edit, delete movies) and the Play
  // Motions menu (open a movie file, show a movie, play frame images), reached
  // from the Animations menu. Each returns its last item; both get the main
  // loop's model name buffer, which they clear when they close the open model.
  base::Hook<int(std::string& name)> movie_motion_menu{"motion.movie_motion_menu"};
  base::Hook<int(std::string& name)> play_motions_menu{"motion.play_motions_menu"};
};

// The motions' hooks.
MotionHooks& hooks();

}  // namespace motion
