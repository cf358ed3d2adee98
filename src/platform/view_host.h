// Internal link between the platform services and the Qt widgets that carry
// them; program code uses frame.h, surface.h and the other public headers.
#pragma once

#include "platform/system.h"

class QDialog;
class QWidget;

namespace platform {

// Shows a dialog over the frame and waits until it is finished; its result.
// While it is up the view, the menu bar and the toolbar take no input, but the
// frame is not blocked the way a modal dialog blocks it: a close request made
// meanwhile reaches the program's queue and is acted on once the dialog is gone.
int run_frame_dialog(QDialog& dialog);

// Repaints the view widget from the surface (later, from the event loop).
void view_host_update();
// The frame window, as parent for dialogs (may be null).
QWidget* view_host_frame_widget();
// Sets the cursor over the view.
void view_host_set_cursor(Cursor c);
// The pointer position in view client coordinates.
Point view_host_cursor_pos();

}  // namespace platform
