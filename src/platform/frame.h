// The main window as program code sees it: the frame with its pull-down menu,
// toolbar and status bar, and the view inside it (drawing area plus the
// 130-pixel menu strip). Commands chosen in the menu arrive as kCommand records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace platform {

// Command ids of the pull-down menu and toolbar.
namespace cmd {
inline constexpr int kFileNew = 57600, kFileOpen = 57601, kFileSave = 57603, kFilePrint = 57607,
                     kFilePrintPreview = 57609, kFilePrintSetup = 57606, kFileMru1 = 57616, kAppExit = 57665;
inline constexpr int kEditUndo = 57643, kEditCut = 57635, kEditCopy = 57634, kEditPaste = 57637;
inline constexpr int kViewToolbar = 59392, kViewStatusBar = 59393, kViewSaveFrames = 32830;
inline constexpr int kRotateGeneral = 32781, kRotateX = 32782, kRotateY = 32783, kRotateZ = 32784,
                     kPan = 32793, kZoom = 32794, kPolygon = 32795, kShaded = 32796, kTextureOn = 32797,
                     kTextureOff = 32798, kRestoreView = 32815;
inline constexpr int kBackgroundOn = 32799, kBackgroundOff = 32800, kShow3dEffects = 32801,
                     kHide3dEffects = 32802, kDisplayDepths = 32803, kHideDepths = 32804, kGridOn = 32820,
                     kGridOff = 32821, kSaveScreen = 32825;
inline constexpr int kSaveModel = 32805, kSaveBackground = 32816, kSaveMotion = 32806,
                     kOpenBackground = 32808, kCloseBackground = 32809;
inline constexpr int kGoToMainMenu = 32810, kGoToPreviousMenu = 32811, kHideCurrentMenu = 32812,
                     kShowCurrentMenu = 32813, kMoveCurrentMenu = 32814;
inline constexpr int kPause = 65535, kStopMotion = 32817, kSkip = 32823;
inline constexpr int kAbout = 57664, kHelpContents = 32818, kWebsite = 32819;
}  // namespace cmd

// Width of the menu strip on the right of the view.
inline constexpr int kMenuStripWidth = 130;

// The view's client rectangle (left and top 0).
Rect view_client_rect();

// The view's rectangle in desktop coordinates.
Rect view_window_rect();

// The frame's outer rectangle in desktop coordinates.
Rect frame_window_rect();

// Restores the frame to normal placement with the given outer rectangle.
void restore_frame(const Rect& r);

// Enables or disables a pull-down command (and its toolbar button).
void set_command_enabled(int id, bool enabled);

// Whether a command is enabled.
bool command_enabled(int id);

// Checks or unchecks a checkable pull-down command.
void set_command_checked(int id, bool checked);

// Runs the frame's own behaviour for a command nobody else handled (toolbar and
// status bar toggles, the about box); false when the frame has none for it.
bool default_command(int id);

// Shows the about box "About QOR".
void show_about_box();

// Writes a text into the status bar's message pane.
void set_status_text(const std::string& text);

// The text the status bar's message pane shows ("" without a frame).
std::string status_text();

// The document path set when a file was opened through the frame; the
// opened flag is raised each time one is.
struct DocumentState {
  std::string path;
  bool opened = false;
};
DocumentState& document();

// Loads a document through the frame (command line, recent-file list): only
// its path is recorded.
void open_document_through_frame(const std::string& path);

// Brings the frame to the front.
void raise_frame();

}  // namespace platform
