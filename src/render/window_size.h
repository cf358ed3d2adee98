// Following the size of the drawing area: the model window's framebuffer is
// re-created at the new size and the scene rebuilt and drawn again.
#pragma once

#include "render/view_state.h"

namespace render {

// Margin between the drawing area's edges and the model window, pixels.
inline constexpr int kModelWindowMargin = 2;

// Re-creates the model window (a new context) 2 pixels inside the W x H drawing
// area, 4 pixels smaller each way; forgets the old context's lists and marks the
// next frame as the first. False when the window cannot be created.
bool recreate_model_window(ViewState& v);

// Follows a drawing area of width x height pixels: nothing when the size is
// unchanged, else clears the whole view, re-creates the model window and draws
// the model, the background or the welcome picture, then the menu. True when it changed.
bool apply_window_size(ViewState& v, int width, int height);

// Records a drawing area of width x height whose model window was just made
// by someone else (the shell at start-up), without making it again.
void note_window_size(ViewState& v, int width, int height);

// Measures the view (less the menu strip) and follows its size; called from
// the main loop and the pointer wait. True when the size changed.
bool check_window_size(ViewState& v);

}  // namespace render
