// The value entry box: a boxed prompt at the bottom of the menu strip with a
// one-line field where the user types one to nine numbers or a name and
// presses Enter. Numbers are checked while typing and as a whole.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace store {
class RecordStore;
}

namespace ui {

// Characters the line editor accepts; further keys are ignored.
inline constexpr int kMaxEntryChars = 254;
// Characters of the prompt that are kept and drawn.
inline constexpr int kMaxPrompt = 100;

// Line editor modes.
inline constexpr int kEditNumbers = 1;
inline constexpr int kEditText = 2;

// Line editor results besides a length.
inline constexpr int kEditMouseEnded = -1;  // a mouse button release ended the editing
inline constexpr int kEditInterrupted = -2;  // a redraw request or window change interrupted it

// Numeric text test results besides a count.
inline constexpr int kMalformedNumber = -1;
inline constexpr int kBadCharacter = -2;

// Frame colour index meaning light grey (the frame's usual colour).
inline constexpr int kFrameLightGrey = -1;

struct EntryOptions {
  int frame_colour = kFrameLightGrey;  // colour index of the frame; 3 also makes the prompt red
  int input = 1;  // 0 display only; > 0 input (names must be unused); < 0 input of any name
};

// Opens the box with `prompt` and the first default_length characters of text as
// the default; reads `count` numbers (1..9) into values, or a name when count is
// negative, into text (with a trailing space). Returns 0 when numbers were read or
// the box is display-only, or a name's length including its trailing space. Does
// not return before a valid entry: redraw requests show the box again.
int value_entry(std::string_view prompt, std::string& text, int count, std::span<float> values,
                int default_length, EntryOptions options);

// The same for operations that hide the menus: a grey strip over the model
// window's right edge with the title and a Backup box, then the entry.
int value_entry_over_model(std::string_view title, std::string& text, int count, std::span<float> values,
                           int default_length);

// Edits text at (x, y): mode kEditNumbers or kEditText, the first |length|
// characters shown as the default (a negative length lets a mouse release end
// the editing). Returns the text's length with its one trailing space,
// kEditMouseEnded or kEditInterrupted.
int line_editor(std::string& text, int x, int y, int mode, int length);

// Counts the well-formed numbers of text (space separated); kMalformedNumber or kBadCharacter.
int numeric_text_test(std::string_view text);

// 1 when a motion of store is named name (ignoring letter case), else 0.
int name_used(std::string_view name, store::RecordStore* store);

// 1 when a motion of the open model's record store is named name, else 0.
int name_used(std::string_view name);

// Draws the open value entry box again with its red frame (view repaints).
void redraw_value_entry();

}  // namespace ui
