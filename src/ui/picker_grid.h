// The click of a record picker page: a grid of n x n cells of cw x ch pixels
// from (8, 33) in the model window, with "Next" and "Quit" boxes at the top right.
#pragma once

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

}  // namespace ui
