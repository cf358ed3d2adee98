// The numbered message catalogue: every message box of the program but the
// frame's own comes from this one table, looked up by its code.
#pragma once

#include <string>

#include "base/notify.h"
#include "platform/dialogs.h"

namespace ui {

// "File Compressed.": answered with its own code instead of the button.
inline constexpr int kMessageFileCompressed = 119;
// "This option will be supported in the future.": items whose part of the program is not there yet.
using base::kMessageFuture;
// "Missing file/document.": a help page, launcher or opener that cannot be found or started.
using base::kMessageMissingFile;

struct CatalogueEntry {
  int code;
  const char* title;
  platform::Buttons buttons;
  platform::Icon icon;
  const char* text;  // messages 79 and 98 get a closing sentence from the settings
};

// The entry for code, or nullptr when the catalogue has none.
const CatalogueEntry* find_message(int code);

// The full text of message code ("" when the catalogue has none).
std::string message_text(int code);

// Shows message code and returns the button pressed (1 OK, 2 Cancel, 6 Yes, 7 No);
// 119 for message 119; the code itself for a code the catalogue lacks; 1 without
// a box during batch playback (the text then goes to standard error).
int show_message(int code);

// The same, with a detail (a file name) shown on a line under the text.
int show_message(int code, const std::string& detail);

// Routes base::message to this catalogue and the reasons of base::report to the
// frame's status line.
void install_message_catalogue();

// The notice for a document opened through the frame while the main loop runs.
int show_open_files_notice();

}  // namespace ui
