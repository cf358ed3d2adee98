// Shared requests and states of the interaction layer (fields of the global state record).
#pragma once

namespace ui {

struct UiState {
  int redraw_request = 0;  // 0 none; 3, 4 or 10 pending
  int abort_request = 0;   // 0 none; 1 back to the main menu; 2 back one menu
  int operation_code = 0;  // the operation in progress (0 in the main menu)
  int navigation_state = 0;
};

}  // namespace ui
