// Editing tables: the full-view tables of rows and columns that the orientation
// keys, the movie items and the sounds are edited in. A title at (30, 10), the
// "Up", "Down" and "Done" boxes (40 x 20 each from x = width - 280, y = 10),
// column headers between y = 40 and 70 from x = 30, each column (width - 190) / c
// wide, then one 20-pixel row per record from y = 70 with its 1-based number at
// x = 7; cell texts are cut to the 8-pixel characters that fit. A table shown
// only for information has no boxes and its title centred.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct EditingTable {
  std::string title;
  std::vector<std::string> headers;            // one per column
  std::vector<std::vector<std::string>> rows;  // cell texts, one vector per record
  bool boxes = true;                           // false: shown for information only
  // Column (1-based; 0 none) whose cells are filled with a colour swatch each,
  // red, green, blue 0..255 per row.
  int swatch_column = 0;
  std::vector<std::array<uint8_t, 3>> swatches;
};

// Layout of a table in a drawing area of the given size.
struct TableLayout {
  int columns = 0;
  int column_width = 0;   // (width - 190) / columns
  int rows_per_page = 0;  // (height - 80) / 20
};
TableLayout table_layout(const EditingTable& table, int width, int height);

// What a click at view pixel (x, y) means: kTableDone (the Done box), kTableUp,
// kTableDown, kTableNothing, or the row index (0-based, from the first row of the
// table) + 1000 x the column number (1 .. c) of the cell under it.
inline constexpr int kTableDone = -1, kTableUp = -2, kTableDown = -3, kTableNothing = -4;
int table_hit(const EditingTable& table, int width, int height, int first_row, int x, int y);

// Cell text cut to the characters that fit a column (8 pixels each).
std::string cut_to_column(std::string_view text, int column_width);

// Draws the table over the drawing area from row first_row.
void draw_editing_table(const EditingTable& table, int first_row);

// Draws the table and reads clicks with `prompt` shown in the menu strip until
// a cell is picked (row + 1000 x column, the cell highlighted) or the user ends
// with Done or a right click (-1). Up and Down scroll one page; first_row keeps
// the page between calls.
int pick_editing_table(const EditingTable& table, std::string_view prompt, int& first_row);

}  // namespace ui
