// View navigation from the pull-down menu and the toolbar: rotating, panning
// and zooming the model with pointer drags and the arrow keys, the drawing mode
// change (polygon or shaded) and Restore View. The navigation loops run inside
// the command handler and wait for input themselves (nested pointer waits);
// afterwards they leave a redraw request so the interrupted wait redraws its screen.
#pragma once

namespace commands {

// Results of a navigation command.
inline constexpr int kNavigated = 0;       // the navigation ran
inline constexpr int kHandedOver = 1;      // the running operation navigates itself
inline constexpr int kRefused = -1;        // refused during the current operation (message shown)
inline constexpr int kNoModelWindow = -2;  // nothing to navigate

// Navigation kinds, also the view navigation state and the redraw request they leave.
inline constexpr int kNavRotate = 1, kNavPan = 2, kNavZoom = 3;

// Drawing modes of the Polygon and Shaded commands.
inline constexpr int kModePolygon = 1, kModeShaded = 2;

// Zoom scale meaning "zoom interactively".
inline constexpr float kZoomInteractive = -1.0f;

// Most pointer events one navigation handles.
inline constexpr int kMaxNavigationEvents = 5000;

// Scale factors of one zoom step: an arrow key, and a pointer move.
inline constexpr float kZoomKeyIn = 1.01f, kZoomKeyOut = 0.99f;
inline constexpr float kZoomDragIn = 1.1f, kZoomDragOut = 0.9f;

// Rotates the view with the pointer under an axis lock (render::kAxisFree,
// kAxisX, kAxisY, kAxisZ); a fixed axis lock is cleared again afterwards
// unless the operation code is above 10.
int rotate_view(int axis_lock);

// Pans the view with the pointer or by one pixel unit per arrow key.
int pan_view();

// Runs a navigation (kNavRotate, kNavPan, kNavZoom) that was handed to the
// running operation, as the command would without one (the operation's pointer
// wait calls it once, then the operation redraws its screen).
int navigate_for_operation(int kind);

// Zooms the view with the pointer (x1.1 / x0.9 per move) or the arrow keys
// (x1.01 / x0.99); a scale other than kZoomInteractive is set instead.
int zoom_view(float scale = kZoomInteractive);

// Switches between polygon outlines (kModePolygon) and shaded drawing (kModeShaded).
void change_drawing_mode(int mode);

// Puts back the view stored in the model record (rotation and pan offset) and
// the scale of the last open; nothing when the record cannot be read.
void restore_view();

// Copies the current view into the saved view of the commands state.
void save_view();

}  // namespace commands
