// The numbered menus of the menu strip (the 130-pixel column at the right of
// the view): drawing a menu or a title-only panel, waiting for the user's
// choice, and drawing the current menu again after a repaint.
//
// Menu text: items numbered from 1, each ended by "\n"; the first is written
// "1 Text", the others " 2 Text" (the number is not drawn, the space after it is).
// A backslash breaks an item into lines; a line ending in "*" ends the item's
// label and the lines after it are a hint in small letters. Titles follow the
// same line rules and end with "\n"; lines after a "*" line are an instruction.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ui/pointer_wait.h"

namespace ui {

// Results of the menu call besides item numbers (1 .. n).
inline constexpr int kMenuBackup = -1;   // the Backup button
inline constexpr int kMenuAbort = kAbort;  // an abort request (-3)
inline constexpr int kMenuRedraw = -10;  // the view needs redrawing; the caller redraws itself

// Count of a title-only panel for draw_menu.
inline constexpr int kTitleOnly = -1;

// Limits of what is kept and drawn.
inline constexpr int kMaxMenuText = 600;     // characters of menu text kept for repaints
inline constexpr int kMaxTitle = 179;        // characters of the title kept
inline constexpr int kMaxTitleLine = 200;    // characters scanned per title line
inline constexpr int kMaxItemLine = 1000;    // characters scanned per item line
inline constexpr int kMaxItemLines = 100;    // lines per item
inline constexpr int kMaxGreenItem = 1073741823;

// Smallest drawing-area height a fitted frame gets, pixels: the longest menus
// (the Models menu reaches 366 with its Backup button) with the value entry box
// (57 pixels) under them, so every item can be reached whatever the picture.
inline constexpr int kMinDrawingHeight = 430;

// Draws a menu into the strip and keeps it for repaints. count n > 0: n items;
// n < 0: -n items with a Backup button; kTitleOnly: the title alone.
void draw_menu(std::string_view title, int count, std::string_view text);

// Shows a menu and waits for a choice. count c > 0: c items with a Backup button;
// c < 0: -c items without. Returns the item (1 .. |c|), kMenuBackup, kMenuAbort,
// or kMenuRedraw when the caller redraws itself.
int menu_call(std::string_view title, int count, std::string_view text);

// As menu_call, but returns kMenuAbort at once while an abort request is pending;
// a "back one menu" abort is used up by the menu it ends. The form submenus use.
// Afterwards, while no model is open, the drawing area is cleared to the picture
// in memory (or white).
int menu_call_abortable(std::string_view title, int count, std::string_view text);

// Draws the current menu again from what was kept, with its Backup button when it has one.
void redraw_current_menu();

// What the strip keeps of the menu that is waiting (its text, item places,
// Backup button, choice and the flags of its call), so that a menu opened from
// the pull-down inside that wait can hand the strip back when it is left.
struct KeptMenu {
  int count = 0, backup = 0;
  std::string text, title;
  std::vector<int> anchors;
  std::array<int, 4> backup_rect{};
  int frame_bottom = 0, selected_item = 0, hit_window = 0, main_menu_showing = 0;
};

// The waiting menu's state; the main menu's markers are left off until it is given back.
KeptMenu keep_menu();

// Gives the strip back to the kept menu and draws it again (unless nothing was kept).
void restore_menu(const KeptMenu& kept);

// The grey, black and blue squares over items 8 to 12 of the main menu.
void draw_main_menu_markers();

// Bottom y of the menu frame drawn last (under the Backup button when there is one).
int menu_frame_bottom();

}  // namespace ui
