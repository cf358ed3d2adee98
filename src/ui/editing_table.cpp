/*
 * Paints a table of text cells, turns clicks on it into cell numbers, and runs the loop in which
 * the user pages and picks. Painting and hit-testing both take column width and page size from
 * table_layout, so those rules must change there and not in one of them alone. pick_editing_table
 * draws first, then waits for clicks until it has a cell or an end. The caller owns first_row,
 * which carries the scroll place from one call to the next.
 */
#include "ui/editing_table.h"

#include <algorithm>

#include "core/state.h"
#include "platform/surface.h"
#include "ui/menu.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"

namespace ui {

namespace {

constexpr int kLeft = 30, kHeaderTop = 40, kRowsTop = 70, kRowHeight = 20, kCharWidth = 8;
constexpr int kBoxWidth = 40, kBoxHeight = 20, kBoxesFromRight = 280, kBoxTop = 10;
constexpr const char* kBoxNames[3] = {"Up", "Down", "Done"};

}  // namespace

TableLayout table_layout(const EditingTable& table, int width, int height) {
  TableLayout l;
  l.columns = int(table.headers.size());
  // The 190 pixels are the 30 left of the first column and 160 kept free on the right. Three
  // columns in a width of 1000 get 810 / 3 = 270 each.
  l.column_width = l.columns > 0 ? std::max(0, width - 190) / l.columns : 0;
  // At least one row, so that Up and Down still move in a very low view.
  l.rows_per_page = std::max(1, (height - 80) / kRowHeight);
  return l;
}

int table_hit(const EditingTable& table, int width, int height, int first_row, int x, int y) {
  const TableLayout l = table_layout(table, width, height);
  if (table.boxes && y >= kBoxTop && y < kBoxTop + kBoxHeight) {
    const int left = width - kBoxesFromRight;
    for (int b = 0; b < 3; ++b) {
      // Boxes are drawn 2 pixels narrower than their 40-pixel step; a click in the gap counts for
      // the box to its left.
      if (x >= left + b * kBoxWidth && x < left + (b + 1) * kBoxWidth) return b == 0 ? kTableUp : b == 1 ? kTableDown : kTableDone;
    }
  }
  if (x <= kLeft || x >= width - 160 || y <= kRowsTop || l.column_width <= 0) return kTableNothing;
  const int row = first_row + (y - kRowsTop) / kRowHeight;
  const int column = (x - kLeft) / l.column_width + 1;
  // Whole-number division can leave a strip right of the last column: with width 1001 and three
  // columns, x = 840 works out as column 4.
  if ((y - kRowsTop) / kRowHeight >= l.rows_per_page || row >= int(table.rows.size()) || column > l.columns)
    return kTableNothing;
  // With 270-pixel columns and first_row 20, a click at (310, 115) is row 20 + 45 / 20 = 22 and
  // column 280 / 270 + 1 = 2, giving 2022.
  return row + 1000 * column;
}

std::string cut_to_column(std::string_view text, int column_width) {
  // One character fewer than the width holds, which leaves room for the 4-pixel inset: 270 pixels
  // give 32 characters, and widths under 16 give none.
  const size_t fit = size_t(std::max(0, column_width / kCharWidth - 1));
  return std::string(text.substr(0, std::min(text.size(), fit)));
}

void draw_editing_table(const EditingTable& table, int first_row) {
  const int w = drawing_width(), h = drawing_height();
  const TableLayout l = table_layout(table, w, h);
  platform::Surface& s = platform::view_surface();
  const platform::Rgb black = colour_of(kBlack);
  // Clearing the whole area also removes the highlight of an earlier pick.
  fill_rect(Dc::kView, 0, 0, w, h, kWhite);
  if (table.boxes) {
    s.text(kLeft, kBoxTop, table.title, platform::kTextNormal, black);
    for (int b = 0; b < 3; ++b) {
      const int left = w - kBoxesFromRight + b * kBoxWidth;
      outline_rect(Dc::kView, {left, kBoxTop, left + kBoxWidth - 2, kBoxTop + kBoxHeight - 2});
      s.text(left + 4, kBoxTop + 3, kBoxNames[b], platform::kTextNormal, black);
    }
  } else {
    const int x = std::max(0, (w - 130 - 7 * int(table.title.size())) / 2);
    s.text(x, kBoxTop, table.title, platform::kTextNormal, black);
  }
  for (int c = 0; c < l.columns; ++c) {
    const int left = kLeft + c * l.column_width;
    outline_rect(Dc::kView, {left, kHeaderTop, left + l.column_width - 2, kRowsTop - 2});
    s.text(left + 4, kHeaderTop + 8, cut_to_column(table.headers[size_t(c)], l.column_width), platform::kTextNormal,
           black);
  }
  for (int r = 0; r < l.rows_per_page && first_row + r < int(table.rows.size()); ++r) {
    const int y = kRowsTop + r * kRowHeight;
    char number[16];
    std::snprintf(number, sizeof number, "%3d", first_row + r + 1);
    s.text(7, y + 4, number, platform::kTextNormal, black);
    const std::vector<std::string>& row = table.rows[size_t(first_row + r)];
    // A record with fewer cells than there are headers leaves the rest of its row blank; surplus
    // cells are not drawn.
    for (int c = 0; c < l.columns && c < int(row.size()); ++c) {
      const int left = kLeft + c * l.column_width;
      outline_rect(Dc::kView, {left, y, left + l.column_width - 2, y + kRowHeight - 2});
      s.text(left + 4, y + 4, cut_to_column(row[size_t(c)], l.column_width), platform::kTextNormal, black);
    }
    const size_t at = size_t(first_row + r);
    if (table.swatch_column >= 1 && table.swatch_column <= l.columns && at < table.swatches.size()) {
      const std::array<uint8_t, 3>& c = table.swatches[at];
      const int left = kLeft + (table.swatch_column - 1) * l.column_width;
      // Painted after the cell text, so it lies over it.
      s.fill_rect(left + 3, y + 3, std::max(0, l.column_width - 8), kRowHeight - 8, {c[0], c[1], c[2]});
    }
  }
  platform::update_view();
}

int pick_editing_table(const EditingTable& table, std::string_view prompt, int& first_row) {
  const int w = drawing_width(), h = drawing_height();
  const TableLayout l = table_layout(table, w, h);
  // The upper bound is held at 0 for an empty table, since std::clamp needs a low bound no greater
  // than the high one.
  first_row = std::clamp(first_row, 0, std::max(0, int(table.rows.size()) - 1));
  draw_editing_table(table, first_row);
  draw_menu(prompt, kTitleOnly, "");
  for (;;) {
    int pt[2] = {0, 0};
    const int r = pointer_wait(platform::MsgTarget::kView, pt, kWaitClick);
    if (r == kAbort) return -1;
    if (r == kRedraw) {
      clear_redraw_request();
      draw_editing_table(table, first_row);
      draw_menu(prompt, kTitleOnly, "");
      continue;
    }
    // Tested before the position, so a right click ends the pick even on the Up or Down box.
    if (core::state().ui.button_code == kRightButton) return -1;
    const int hit = table_hit(table, w, h, first_row, pt[0], pt[1]);
    if (hit == kTableDone) return -1;
    if (hit == kTableUp || hit == kTableDown) {
      first_row += hit == kTableUp ? -l.rows_per_page : l.rows_per_page;
      // With 45 rows in pages of 20, Down goes 0, 20, 40, 44, and Up from there goes to 24.
      first_row = std::clamp(first_row, 0, std::max(0, int(table.rows.size()) - 1));
      draw_editing_table(table, first_row);
      continue;
    }
    if (hit < 0) continue;
    // The highlight needs the row within the page: 2022 with first_row 20 is row 2, column 2,
    // filled from (302, 112).
    const int row = hit % 1000 - first_row, column = hit / 1000;
    fill_rect(Dc::kView, kLeft + (column - 1) * l.column_width + 2, kRowsTop + row * kRowHeight + 2,
              l.column_width - 6, kRowHeight - 6, -1);
    platform::update_view();
    return hit;
  }
}

}  // namespace ui
