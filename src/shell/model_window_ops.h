// Creating and destroying the model window over the drawing area, and its repaint.
#pragma once

namespace shell {

// What model_window() does: create the model window, or destroy it.
enum class ModelWindowOp { kCreate, kDestroy };
inline constexpr ModelWindowOp kCreateModelWindow = ModelWindowOp::kCreate;
inline constexpr ModelWindowOp kDestroyModelWindow = ModelWindowOp::kDestroy;

// Creates (kCreateModelWindow) the model window 2 pixels inside the drawing
// area and 4 pixels smaller each way, replacing one that exists, white, and
// paints it at once; or destroys it (kDestroyModelWindow). False when the
// window cannot be created.
bool model_window(ModelWindowOp op);

// The model window's paint: repaints it, then asks the waiting menu or
// operation to redraw its overlay (unless a view navigation runs or a redraw
// is pending already).
void paint_model_window();

}  // namespace shell
