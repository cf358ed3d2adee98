#include "ui/picker_grid.h"

#include "core/state.h"
#include "platform/messages.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"

namespace ui {

PickerAnswer wait_picker_click(int width, int n, int cw, int ch) {
  int pt[2] = {0, 0};
  const int r = pointer_wait(platform::MsgTarget::kView, pt, kWaitClick);
  if (r == kRedraw || r == kAbort) {
    clear_redraw_request();
    return {r == kAbort ? PickerClick::kCancel : PickerClick::kNothing};
  }
  if (core::state().ui.button_code == kRightButton) return {PickerClick::kCancel};
  const bool top_row = pt[1] >= 9 && pt[1] <= 16;
  if (top_row && pt[0] > width - 100 && pt[0] < width - 64) return {PickerClick::kNextPage};
  if (top_row && pt[0] > width - 62 && pt[0] < width - 26) return {PickerClick::kCancel};
  if (pt[0] < 8 || pt[1] < 33 || cw <= 0 || ch <= 0) return {};
  const int col = (pt[0] - 8) / cw, row = (pt[1] - 33) / ch;
  if (col >= n || row >= n) return {};
  return {PickerClick::kCell, row * n + col};
}

}  // namespace ui
