/*
 * Checks how the editing table turns a drawing area into columns and pages, how a click is mapped
 * to a box or cell, and how texts are shortened to fit a column. All of it works on plain values,
 * without a window.
 */
#include "ui/editing_table.h"

#include <gtest/gtest.h>

namespace {

ui::EditingTable three_columns(int rows) {
  ui::EditingTable t;
  t.title = "Orientation Editing Table";
  t.headers = {"Point Parameter (0 - 1)", "Rotation Angle", "Scale Factor"};
  for (int i = 0; i < rows; ++i) t.rows.push_back({std::to_string(i), "0", "1"});
  return t;
}

// A 790 x 500 drawing area: columns (790 - 190) / 3 = 200 wide from x = 30,
// rows of 20 pixels from y = 70, (500 - 80) / 20 = 21 rows a page.
TEST(EditingTable, ClicksMapToBoxesAndCells) {
  const ui::EditingTable t = three_columns(30);
  const ui::TableLayout l = ui::table_layout(t, 790, 500);
  EXPECT_EQ(l.column_width, 200);
  EXPECT_EQ(l.rows_per_page, 21);
  // A cell is coded as its row counted from 0 plus 1000 times its column counted from 1. For (231,
  // 95) the row is (95 - 70) / 20 = 1 and the column 2, giving 2001. On the second page, y = 255
  // means row 21 + 9 = 30, one past the last.
  struct Case {
    int first_row, x, y, want;
  } cases[] = {
      {0, 515, 15, ui::kTableUp},    {0, 555, 15, ui::kTableDown}, {0, 595, 15, ui::kTableDone},
      {0, 31, 71, 0 + 1000 * 1},     {0, 231, 95, 1 + 1000 * 2},   {0, 629, 489, 20 + 1000 * 3},
      {21, 100, 75, 21 + 1000 * 1},  {21, 100, 75 + 20 * 9, ui::kTableNothing},  // past the last record
      {0, 30, 80, ui::kTableNothing}, {0, 630, 80, ui::kTableNothing},  // the strip beside the cells
      {0, 100, 70, ui::kTableNothing},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::table_hit(t, 790, 500, c.first_row, c.x, c.y), c.want) << c.x << "," << c.y;
  ui::EditingTable info = t;
  info.boxes = false;
  EXPECT_EQ(ui::table_hit(info, 790, 500, 0, 595, 15), ui::kTableNothing);
}

TEST(EditingTable, CellTextsAreCutToTheColumn) {
  EXPECT_EQ(ui::cut_to_column("Point Parameter (0 - 1)", 200), "Point Parameter (0 - 1)");
  EXPECT_EQ(ui::cut_to_column("Point Parameter (0 - 1)", 80), "Point Par");
  EXPECT_EQ(ui::cut_to_column("x", 0), "");
}

}  // namespace
