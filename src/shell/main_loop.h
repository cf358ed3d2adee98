// The main loop: one run of the main menu, from the start of a session to
// "Exit QOR", and the model releases the menus use between runs.
#pragma once

#include <string>

#include "base/notify.h"

namespace shell {

// The main menu: title (centred by hand), count (12 items, no Backup button) and items.
inline constexpr const char* kMainMenuTitle = "     Main Menu\n";
inline constexpr int kMainMenuCount = -12;
inline constexpr const char* kMainMenuText =
    "1 Models\n 2 Import\n 3 Backgrounds\n 4 Animations\n 5 Publish\n 6 Advanced Modules\n 7 Exit QOR\n"
    " 8 -----\n 9 Demo\n 10 Get More Models\n 11 Get More Back-\\ grounds\n 12 Get Movie Kits\n";

// Main menu items.
inline constexpr int kItemModels = 1, kItemImport = 2, kItemBackgrounds = 3, kItemAnimations = 4,
                     kItemPublish = 5, kItemAdvanced = 6, kItemExit = 7, kItemSeparator = 8, kItemDemo = 9,
                     kItemGetModels = 10, kItemGetBackgrounds = 11, kItemGetMovieKits = 12;
// Index (from 0) of the item whose square anchors the main menu markers (item 8).
inline constexpr int kMainMarkerIndex = 7;

// The launchers of items 10 to 12, console programs in the program folder.
inline constexpr const char* kModelsLauncher = "qormodel";
inline constexpr const char* kBackgroundsLauncher = "qorback";
inline constexpr const char* kMovieKitsLauncher = "qormovie";

// "Advanced Modules" and "Virtual memory space is too low to run QOR...".
using base::kMessageAdvancedModules;
inline constexpr int kMessageLowMemory = 130;
// Bytes the start of a run makes sure it can allocate.
inline constexpr size_t kMemoryProbeBytes = 10'000'000;

// Results of the main loop: "Exit" was chosen, or the user declined to start
// after the low-memory warning.
inline constexpr int kMainLoopExit = 0;
inline constexpr int kMainLoopDeclined = -1;

// Arguments of release_model_memory.
inline constexpr int kKeepModelWindow = 0;
inline constexpr int kDestroyModelWindowToo = 1;

// OS kind: none of the old systems whose drivers need the model window re-created.
inline constexpr int kOsKindOther = -1;

// The start of a run: the memory probe (message 130 may decline), the run's
// buffers, the drawing area measured and, with creation > 0, the model window
// created. False when the user declined.
bool begin_run(int creation);

// Runs the main menu until "Exit QOR". name is the name buffer shared with the
// submenus (the open model file; empty when none); creation > 0 creates the
// model window at the start. kMainLoopExit, or kMainLoopDeclined.
int main_loop(std::string& name, int creation);

// Whether kMemoryProbeBytes can be allocated (false only on a real allocation failure).
bool memory_probe();

// The OS kind code of this system.
int os_kind();

// Starts a launcher of the program folder with no arguments, in the program
// folder, without a shell; the current folder stays. When it cannot start, the
// user is told which file is missing (message 101) and the result is false.
bool start_launcher(const std::string& program);

// Empties a non-empty name buffer and frees the model arrays (destroying the
// model window with kDestroyModelWindowToo); with an empty name frees the picture in memory.
void release_model_memory(std::string& name, int destroy);

// Closes the open model's files and frees its arrays and the picture in memory.
void close_model();

// Back to an empty workspace: releases and closes the model, re-creates the
// model window and lets the welcome picture or background be drawn again.
void workspace_reset(std::string& name);

}  // namespace shell
