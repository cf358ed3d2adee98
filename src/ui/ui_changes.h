// The interaction layer's entry points for the subsystems above it: every change
// of its requests and values that another subsystem needs is one named function
// here, so the interaction layer's state is written only by ui.
#pragma once

namespace store {
class RecordStore;
}

namespace ui {

// Requests that the running wait turns into its results.
void request_redraw(int code);
void clear_redraw_request();
// Raises a redraw request only when none is pending and no navigation runs.
void request_redraw_if_idle(int code);
void request_abort(int code);
void clear_abort_request();

// The navigation in progress (0 none) and how arrow keys are read (0 off).
void set_navigation_state(int state);
// Sets the operation code (above 10 the running operation takes over rotate,
// pan and zoom from the commands); the previous code is returned.
int set_operation_code(int code);
void set_arrow_key_mode(int mode);
// Column of the status text; the previous column is returned.
int set_status_column(int column);

// Model length of one drawing-area pixel at the current zoom.
void set_pixel_unit(float unit);
// Whether a model is open, and its record store (nullptr: none).
void note_model_open(bool open, store::RecordStore* model_store);
void note_background_shown(bool shown);
// The editing menus show their Backup button.
void enable_backup_option();
// A texture is active: its thumbnail goes under the menu.
void set_texture_active(bool active);

// The main loop's menu becomes the current one (no operation, no abort pending),
// and stops being it.
void enter_main_menu(int marker_index);
void leave_main_menu();
// No menu is stored any more: a repaint draws none.
void forget_current_menu();

}  // namespace ui
