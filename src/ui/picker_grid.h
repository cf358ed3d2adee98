// The click of a record picker page: a grid of n x n cells of cw x ch pixels
// from (8, 33) in the model window, with "Next" and "Quit" boxes at the top right.
#pragma once

#include <functional>
#include <string>

namespace ui {

// What a click on a picker page asked for.
enum class PickerClick { kCancel, kNextPage, kCell, kNothing };

struct PickerAnswer {
  PickerClick what = PickerClick::kNothing;
  int cell = 0;  // kCell: the cell on the page, row * n + col
};

// Waits for one click on a picker page drawn in a window `width` wide and maps
// it: a right click, an abort or Quit cancels; a redraw request or a click
// outside every cell is kNothing (the caller draws the page again).
PickerAnswer wait_picker_click(int width, int n, int cw, int ch);

// One cell of a picker page: its top-left corner, its size and the grid's n.
struct PickerCell {
  int x0 = 0, y0 = 0, cw = 0, ch = 0, n = 0;
};

// Runs a record picker over `count` records: pages of n x n cells (n from 2 to
// 4, from the count) under `title`, with "Next" turning the page; each cell is
// outlined and then drawn by `draw_cell(index, cell)`. Returns the chosen
// record's index (0-based), or -1 when the user cancels.
int run_record_picker(const std::string& title, int count,
                      const std::function<void(int index, const PickerCell& cell)>& draw_cell);

}  // namespace ui
