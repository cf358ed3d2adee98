// The pointer wait: the loop that handles window messages until the click, move
// or key the caller asked for arrives, and turns pending redraw and abort
// requests into result codes. Also the small message pumps of long operations,
// the model window size check and the busy notice.
#pragma once

#include "platform/messages.h"

namespace ui {

// Results of the pointer wait (and of the menu call, which passes them on).
inline constexpr int kWaitDone = 0;        // the event asked for arrived
inline constexpr int kWaitLeftRelease = 2;  // modes 6 and -6: the left button was released
inline constexpr int kRedraw = -2;         // the view must be redrawn
inline constexpr int kAbort = -3;          // an abort request is pending

// Redraw request of a window change (or a model window paint): the waiting
// menu, value entry or operation draws itself again.
inline constexpr int kRedrawWindowChange = 4;

// Raises the redraw request (unless one is pending already) that the next
// pointer wait or line editor turns into kRedraw.
void raise_redraw_request(int request);

// Point coordinate meaning "no point" (also outside the margins of a drag wait).
inline constexpr int kNoPoint = -9999;
// Button code the wait leaves in the state for the right button.
inline constexpr int kRightButton = 2;
// Point x of a right click without movement in the drag modes.
inline constexpr int kRightClickInPlace = 9999;

// Wait modes.
inline constexpr int kWaitClick = 1;     // a left or right button release
inline constexpr int kWaitMove = 2;      // a mouse move
inline constexpr int kWaitPress = 3;     // a left or right button press
inline constexpr int kWaitTrack = 4;     // a release; moves update the point meanwhile
inline constexpr int kWaitDrag = 5;      // moves with a button held, releases (-5: any move)
inline constexpr int kWaitDragLeft = 6;  // as 5 (-6 as -5), a left release gives kWaitLeftRelease

// Waits in `mode` for input on `window` (view or model window); point receives
// the position in that window's client pixels. Returns kWaitDone,
// kWaitLeftRelease, kRedraw or kAbort; the button code is left in the state.
int pointer_wait(platform::MsgTarget window, int point[2], int mode);

// Handles messages while a window-fit request is pending (at most 1,000,000 of them).
void pump_until_fitted();

// Handles up to 10 pending messages between animation frames; a click near the
// view's top-left corner raises the corner-click flag and stops the pumping.
void animation_pump();

// 1 when the view no longer matches the drawing area (more than 4 pixels either way), else 0.
int window_size_changed();

// Waits ms milliseconds without handling messages.
void delay(int ms);

// -1 when the drawing area is more than ten times as wide as high, else 1.
int aspect_test();

// Re-creates the model window when the drawing area changed size, warns once about
// an over-wide window in shaded mode, and recomputes the pixel unit.
void model_window_size_check();

// Kinds of the busy notice.
inline constexpr int kBusyImporting = 1, kBusyOpening = 2, kBusyReconstructing = 3;

// Clears the drawing area and writes "Importing Model", "Opening Model" or
// "Reconstruct Model" with "Please wait" in large letters.
void busy_notice(int kind);

}  // namespace ui
