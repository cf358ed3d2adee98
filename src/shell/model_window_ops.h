// Creating and destroying the model window over the drawing area, and its repaint.
#pragma once

namespace shell {

// Arguments of model_window(): create it, or destroy it.
inline constexpr int kCreateModelWindow = 1;
inline constexpr int kDestroyModelWindow = 2;

// Creates (kCreateModelWindow) the model window 2 pixels inside the drawing
// area and 4 pixels smaller each way, replacing one that exists, white, and
// paints it at once; or destroys it (kDestroyModelWindow). False when the
// window cannot be created.
bool model_window(int op);

// The model window's paint: repaints it, then asks the waiting menu or
// operation to redraw its overlay (unless a view navigation runs or a redraw
// is pending already).
void paint_model_window();

}  // namespace shell
