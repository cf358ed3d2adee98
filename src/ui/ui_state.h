// Shared requests and states of the interaction layer (fields of the global state record).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace store {
class RecordStore;
}

namespace ui {

// Operation code of a publish display: the model window keeps its size and its
// repaints always draw the menu and the scene.
inline constexpr int kOperationPublish = 4;

struct UiState {
  // --- Requests raised by commands and window events, turned into wait results ---
  int redraw_request = 0;  // 0 none; 3, 4 or 10 pending
  int abort_request = 0;   // 0 none; 1 back to the main menu; 2 back one menu
  int operation_code = 0;  // the operation in progress (0 in the main menu)
  int navigation_state = 0;  // 0 none; 1 rotating, 2 panning, 3 zooming, 4 drawing mode
  int operation_navigating = 0;  // 1 while a navigation handed to the running operation runs

  // --- Pointer wait ---
  int button_code = 0;        // 0 none, 1 left, 2 right (3 after a key in the line editor)
  int arrow_key_mode = 0;     // 0 off; above 0 on; after an arrow key its code 37..40
  int hit_window = 0;         // 1 during a menu call: a left click counts only on the view
  int keep_repaint = 0;       // 1: a press in the menu strip keeps the next model window repaint
  int right_press[2] = {0, 0};  // view pixels of the last right press of a drag wait
  int corner_click = 0;       // a click near the view's top-left corner during an animation
  int clip_rect[4] = {-9999, 0, 0, 0};  // overlay line clip: left, top, right, bottom; left -9999 = none

  // --- Current menu (what a repaint draws again) ---
  int menu_count = 0;        // items of the current menu; -1 a title-only panel; 0 nothing stored
  int menu_backup = 0;       // the current menu has a Backup button
  std::string menu_text;     // at most 600 characters
  std::string menu_title;    // at most 179 characters
  std::string entry_prompt;  // the open value entry box's prompt (at most 100 characters)
  std::string entry_default;  // and its default text; both empty once a new menu is shown
  // Item anchors: [0] x of the item squares, [1] 130, then top and bottom y of item i at [2i], [2i+1].
  std::vector<int> item_anchors = std::vector<int>(2, 0);
  std::array<int, 4> backup_rect{};  // left, top, right, bottom of the Backup button
  int frame_bottom = 0;              // bottom y of the menu drawn last
  int selected_item = 0;             // item chosen last (0 none): a white dot on redraw
  std::array<int, 4> green_items{};  // items whose square is green (1 .. 1073741823)
  int marker_index = 7;              // item (from 0) whose square position is remembered
  int marker_pos[2] = {0, 0};
  int skip_background = 0;   // the next menu drawing leaves the strip as it is
  int main_menu_showing = 0;  // the main loop's menu is the current one
  int caller_redraws = 0;    // the running operation redraws itself: menu calls return -10
  int menus_hidden = 0;      // an editing mode hides the menus; menus are stored, not drawn
  platform::Rgb text_colour{};  // text colour of the view's drawing context

  // --- Value entry ---
  int value_entry_open = 0;  // 1 while the line editor waits for keys
  int backup_option = 0;     // the editing menus show their Backup button (the shell turns it on)

  // --- Overlay drawing ---
  int overlay_pen = 2;     // 1 magenta, 2 green, 3 light grey; above 2 draws plainly, else masks
  int status_column = 0;   // column of status text kind 12 (8 pixels each)
  int aspect_warning_armed = 1;  // message 74 may be shown (armed again when the window changes)

  // Values the overlays read that belong to no other subsystem yet. The view
  // itself (rotation, pan, scale, draw and display modes, picture-shown state)
  // is the render subsystem's.
  int model_open = 0;         // a model is open
  int background_shown = 0;   // a background picture is shown
  int texture_active = 0;     // a texture is active (its thumbnail goes under the menu)
  float pixel_unit = 0.05f;   // model length of one drawing-area pixel
  int projection_size[2] = {0, 0};  // drawing area W0, H0 at the last window change (0: current)
  store::RecordStore* model_store = nullptr;  // the open model's record store (motion names)

};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
UiState& own_state();

}  // namespace ui
