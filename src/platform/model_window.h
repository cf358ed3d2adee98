// The model window: the rectangle of the view where the 3D scene is shown. Its
// pixels come from an offscreen GL framebuffer of the same size; swapping copies
// the finished frame into the view surface.
#pragma once

#include "platform/system.h"

namespace platform {

// Creates the model window (and its GL context and framebuffer) at (x, y) of
// the view with size w x h, and makes its context current.
bool create_model_window(int x, int y, int w, int h);

// Releases the context and destroys the window.
void destroy_model_window();

// Whether the model window exists.
bool model_window_exists();

// The model window's rectangle in view client coordinates.
Rect model_window_rect();

// Moves the model window within the view without changing its size.
void move_model_window(int x, int y);

// Makes the model window's GL context current.
bool make_model_current();

// Shows the frame drawn so far: copies the back buffer into the view surface.
void swap_model_window();

}  // namespace platform
