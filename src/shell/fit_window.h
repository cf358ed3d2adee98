// Fitting the main window to a picture (welcome picture, backgrounds, models, movies).
#pragma once

#include "platform/system.h"

namespace shell {

// Extra frame height for the menu bar, toolbar and status bar around the view, pixels.
inline constexpr int kFrameExtraHeight = 70;
// Drawing-area height of a frame that fills the screen: desktop height less this.
inline constexpr int kFullScreenHeightLoss = 108;

// What the fit looks at besides the picture.
struct FitInput {
  platform::Rect desktop;
  int drawing_width = 0;   // current drawing area, pixels
  int drawing_height = 0;
  int target_right = 0;    // the frame target from the previous fit
  int target_bottom = 0;
  bool early_movie = false;  // a movie of the early format is shown: no extra height
};

// The frame's right and bottom (left and top are 0) for a picture of
// width x height pixels. A second attempt with a slightly smaller usable area is
// made when the first gives the previous target again, so the window always
// changes size and is repainted. The bottom never exceeds the desktop height,
// and the drawing area is never lower than ui::kMinDrawingHeight: a very wide
// picture is then shown letterboxed inside it. A picture without pixels keeps
// the previous target.
platform::Point fit_target(int width, int height, const FitInput& in);

// Whether the frame for such a picture had to be made higher than the picture
// (shown with its proportions) needs: it is then letterboxed.
bool fit_letterboxes(int width, int height, const FitInput& in);

// Fits the main window to a width x height picture: sets the frame target from
// the current state, marks the view rectangle stale and, for kind 1 (client
// rectangle) or 2 (window rectangle), asks the next paint to resize the frame
// and posts that paint.
void fit_window_to_picture(int width, int height, int kind);

// Carries out a pending fit request: restores the frame to the target, measures
// the drawing area again and clears the request. False when none was pending.
bool apply_window_fit_request();

// Measures the view again: the drawing area becomes its width less the menu
// strip, and its height. True when that changed (the frame was resized,
// maximised, or lost or got back its toolbar or status bar).
bool follow_view_size();

// Resizes the frame so that the model window (made inside the drawing area, a
// margin each side) becomes width x height pixels, and measures the drawing area
// again. False when the frame could not take that size.
bool size_frame_for_model_window(int width, int height);

// Whether a picture of width x height is the one the last frame fit letterboxed.
bool letterboxed(int width, int height);

}  // namespace shell
