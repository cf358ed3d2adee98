/*
 * Stores values in the shared state record for callers outside ui. Nothing is redrawn or aborted
 * here: a request stays in its field until a running loop reads it, as the line editor does with
 * redraw_request. A second request overwrites the first, except through request_redraw_if_idle.
 */
#include "ui/ui_changes.h"

#include "core/state.h"

namespace ui {

void request_redraw(int code) { own_state().redraw_request = code; }
void clear_redraw_request() { own_state().redraw_request = 0; }

// With 3 pending, a call with 4 leaves 3; during navigation the request is dropped, not deferred.
void request_redraw_if_idle(int code) {
  UiState& u = own_state();
  if (u.navigation_state == 0 && u.redraw_request == 0) u.redraw_request = code;
}

void request_abort(int code) { own_state().abort_request = code; }
void clear_abort_request() { own_state().abort_request = 0; }
void set_navigation_state(int state) { own_state().navigation_state = state; }

int set_operation_code(int code) {
  const int old = own_state().operation_code;
  own_state().operation_code = code;
  return old;
}
void set_arrow_key_mode(int mode) { own_state().arrow_key_mode = mode; }

int set_status_column(int column) {
  const int old = own_state().status_column;
  own_state().status_column = column;
  return old;
}

void set_pixel_unit(float unit) { own_state().pixel_unit = unit; }

// Only the pointer is kept, so pass nullptr before the store is destroyed.
void note_model_open(bool open, store::RecordStore* model_store) {
  own_state().model_open = open ? 1 : 0;
  own_state().model_store = model_store;
}

void note_background_shown(bool shown) { own_state().background_shown = shown ? 1 : 0; }
void enable_backup_option() { own_state().backup_option = 1; }
void set_texture_active(bool active) { own_state().texture_active = active ? 1 : 0; }

void enter_main_menu(int marker_index) {
  UiState& u = own_state();
  u.abort_request = 0;
  u.operation_code = 0;
  u.main_menu_showing = 1;
  u.marker_index = marker_index;
}

void leave_main_menu() { own_state().main_menu_showing = 0; }
// Only the count is reset; stored texts and anchors remain.
void forget_current_menu() { own_state().menu_count = 0; }

}  // namespace ui
