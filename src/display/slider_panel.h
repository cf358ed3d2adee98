// The slider panel of the menu strip: three sliders that change the model
// colour (mode 1) or the light direction (mode 2) live while they are dragged,
// with Restore, Save and Previous Menu.
#pragma once

#include <array>
#include <string>

namespace display {

// Panel modes.
inline constexpr int kPanelColour = 1;
inline constexpr int kPanelLight = 2;

// How a panel ended.
inline constexpr int kPanelRestored = 1;
inline constexpr int kPanelSaved = 2;
inline constexpr int kPanelLeft = 3;  // Previous Menu (or an abort): the changes stay in effect

// Pointer events after which the panel ends by itself (mode 1 as Restore, mode 2 as Save).
inline constexpr int kPanelEventLimit = 5000;

// Label rows of the panel (y ranges of a release that chooses them).
inline constexpr int kRestoreTop = 245, kSaveTop = 257, kPreviousTop = 269, kLabelHeight = 10;

// Slider (0, 1, 2) whose column holds view x for a view W pixels wide, or -1.
int panel_column(int x, int view_width);

// The label chosen by a release at y: kPanelRestored, kPanelSaved, kPanelLeft, or 0.
int panel_label(int y);

// A slider value after one movement from previous_y to y (view pixels, y down):
// changed by the integer part of 2.2 x (previous_y - y), the other way for a
// reversed slider, clamped to 0..255.
int slider_after_move(int value, int previous_y, int y, bool reversed);

// The text beside a knob: three digits in mode 1; in mode 2 the light
// coordinate as a sign (" " or "-") and five digits.
std::string knob_label(int mode, int value, float model_size);

// Draws the panel with the view's current slider triple.
void draw_slider_panel(int mode);

// Runs the panel until Restore, Save, Previous Menu or the event limit; how it ended.
int slider_panel(int mode);

}  // namespace display
