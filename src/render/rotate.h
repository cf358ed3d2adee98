// Turning the view with the pointer: drags and arrow keys turn the view
// rotation freely, about a fixed axis or about a given axis, and every step is
// drawn at once.
#pragma once

#include <functional>

#include "render/view_state.h"

namespace render {

// Events the rotation consumes (in model window pixels).
enum class PointerKind {
  kMove,      // the pointer is at (x, y)
  kArrowKey,  // an arrow key: key 37 left, 38 up, 39 right, 40 down
  kEnd,       // a right click, a redraw or abort request, or no more input
};

struct PointerEvent {
  PointerKind kind = PointerKind::kEnd;
  int x = 0, y = 0;
  int key = 0;
};

// Where the rotation gets its next event (the pointer wait of the interaction layer).
using PointerSource = std::function<PointerEvent()>;

// Arrow key codes.
inline constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
// Most events one rotation handles.
inline constexpr int kMaxRotationEvents = 5000;
// Pointer movement per event is clamped to this many pixels each way.
inline constexpr int kMaxStep = 70;

// Turns the view rotation by one pointer movement (dx, dy pixels) under the
// view's axis lock; adds the angle to the turned total for the given axis.
void rotate_by_movement(ViewState& v, int dx, int dy);

// Turns the view rotation by one arrow key under the view's axis lock.
void rotate_by_key(ViewState& v, int key);

// Draws one rotation frame: the untextured model under Scale(s) R-transpose
// (no pan) or the textured frame, then the grid when it is on.
void draw_rotation_frame(ViewState& v);

// The events of the interaction layer's pointer wait on the model window: a
// drag wait (a fresh drag after the pointer left the margins), arrow keys while
// the caller has the arrow-key mode on, kEnd on a right click in place or a
// redraw or abort result.
PointerSource pointer_wait_source();

// Draws the scene, then turns the view with each event after the first until
// kEnd or 5000 events, redrawing after every step. Returns the events handled.
int rotate_with_pointer(ViewState& v, const PointerSource& next_event);

}  // namespace render
