// The Backgrounds menu of the main menu with its background workspace, and the
// picture file commands beside it: Copy Image and Import Background.
#pragma once

#include <string>

#include "base/notify.h"

namespace background {

inline constexpr const char* kBackgroundsTitle = "    Backgrounds\n";
inline constexpr int kBackgroundsCount = 6;
inline constexpr const char* kBackgroundsItems =
    "1 Open\n 2 Close\n 3 3D Effects\n 4 Copy Image\n 5 Save\n 6 Previous Menu\n";

// Backgrounds menu items.
inline constexpr int kItemOpen = 1, kItemClose = 2, kItemEffects = 3, kItemCopyImage = 4, kItemSave = 5,
                     kItemBack = 6;

// Messages of the menu: no polygons, no background file name, saved, the
// option is not there yet, open a background first, image copied, replace an
// existing file, the open model (movie) will be closed.
inline constexpr int kMessageNoPolygons = 3;
inline constexpr int kMessageNoBackgroundName = 5;
using base::kMessageDataSaved;
inline constexpr int kMessageFileOpenFailed = base::kMessageOpenFailed;
inline constexpr int kMessageOpenBackgroundFirst = 34;
inline constexpr int kMessageImageCopied = 48;
inline constexpr int kMessageModelWillClose = 62;
inline constexpr int kMessageReplaceFile = 70;

// Pixel unit of the background workspace, model units per pixel.
inline constexpr float kWorkspacePixelUnit = 0.05f;
// How long Copy Image shows the source picture before asking for the destination, milliseconds.
inline constexpr int kCopyShowMs = 2000;

// Results of the file commands.
inline constexpr int kFileDone = 0;
inline constexpr int kFileNotDone = -1;

// Main menu item 3: closes an open model (message 62), enters the background
// workspace and runs the Backgrounds menu until "Previous Menu" or a quit;
// leaving closes the background. name_buffer is the main loop's name buffer
// (the open model's path). Returns the last menu result.
int backgrounds_menu(std::string& name_buffer);

// Enters the background workspace: identity view rotation, pixel unit 0.05,
// the path overlay on, repaints showing the picture only.
void enter_workspace();

// Leaves it: the view rotation and pixel unit come back, the background is closed.
void leave_workspace();

// The name Copy Image writes to: the destination with the source's extension
// (taken from the source's file-name part) in place of its own.
std::string copy_destination(const std::string& source, const std::string& destination);

// Copy Image: shows a chosen picture as the background, then copies its file
// byte for byte to a chosen name carrying the source's extension (message 70
// before replacing an existing file, message 48 when copied). kFileDone or kFileNotDone.
int copy_image();

// Import menu "Import Background": shows a chosen picture as the background and
// stores it as a 24-bit BMP under a chosen name (".bmp" put in place of another
// extension, message 56). kFileDone or kFileNotDone.
int import_background();

// Backgrounds menu "Save": writes the depth polygons beside the picture
// (message 6), message 5 without a file name, message 3 without polygons.
int save_background();

}  // namespace background
