/*
 * Shows records as pages of a square grid and turns a click into a record index. run_record_picker
 * redraws the page on each pass, then wait_picker_click maps the click using the same cell sizes
 * and offsets, so the two must change together.
 */
#include "ui/picker_grid.h"

#include <algorithm>
#include <cmath>

#include "core/state.h"
#include "platform/surface.h"
#include "ui/overlay.h"
#include "platform/messages.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"

namespace ui {

PickerAnswer wait_picker_click(int width, int n, int cw, int ch) {
  int pt[2] = {0, 0};
  const int r = pointer_wait(platform::MsgTarget::kView, pt, kWaitClick);
  if (r == kRedraw || r == kAbort) {
    // pointer_wait returns at once while a redraw request stands, so without this the picker would
    // loop without waiting.
    clear_redraw_request();
    return {r == kAbort ? PickerClick::kCancel : PickerClick::kNothing};
  }
  if (core::state().ui.button_code == kRightButton) return {PickerClick::kCancel};
  const bool top_row = pt[1] >= 9 && pt[1] <= 16;
  if (top_row && pt[0] > width - 100 && pt[0] < width - 64) return {PickerClick::kNextPage};
  if (top_row && pt[0] > width - 62 && pt[0] < width - 26) return {PickerClick::kCancel};
  if (pt[0] < 8 || pt[1] < 33 || cw <= 0 || ch <= 0) return {};
  // With 200 x 150 cells and n = 3, a click at (450,200) gives column 2, row 1, cell 5.
  const int col = (pt[0] - 8) / cw, row = (pt[1] - 33) / ch;
  if (col >= n || row >= n) return {};
  return {PickerClick::kCell, row * n + col};
}

int run_record_picker(const std::string& title, int count,
                      const std::function<void(int index, const PickerCell& cell)>& draw_cell) {
  if (count <= 0) return -1;
  // Ten records give n = 4; seventeen stay at 4 and need a second page.
  const int n = std::clamp(int(std::ceil(std::sqrt(double(count)))), 2, 4);
  const int per_page = n * n;
  const int pages = (count + per_page - 1) / per_page;
  int page = 0;
  platform::Surface& s = platform::view_surface();
  for (;;) {
    // Read again on every pass, so a resized window gets a fresh layout.
    const int W = drawing_width(), H = drawing_height();
    const int cw = W / n, ch = (H - 25) / n;
    fill_rect(Dc::kView, 0, 0, W, H, kWhite);
    s.text(20, 5, title, platform::kTextNormal, colour_of(kBlack));
    s.text(W - 100, 5, "Next Quit", platform::kTextNormal, colour_of(kBlue));
    for (int c = 0; c < per_page && page * per_page + c < count; ++c) {
      const int x0 = 8 + (c % n) * cw, y0 = 33 + (c / n) * ch;
      outline_rect(Dc::kView, {x0, y0, x0 + cw - 4, y0 + ch - 4});
      draw_cell(page * per_page + c, PickerCell{x0, y0, cw, ch, n});
    }
    platform::update_view();
    const PickerAnswer a = wait_picker_click(W, n, cw, ch);
    if (a.what == PickerClick::kCancel) return -1;
    if (a.what == PickerClick::kNextPage) page = (page + 1) % pages;
    if (a.what != PickerClick::kCell) continue;
    const int index = page * per_page + a.cell;
    // An empty cell on the last page is ignored and the page is drawn again.
    if (index < count) return index;
  }
}

}  // namespace ui
