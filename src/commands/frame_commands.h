// The pull-down menu and toolbar commands. They run from inside whatever loop
// is waiting (the pointer wait passes kCommand records on), so apart from the
// navigation loops they only change switches and raise requests (redraw,
// abort, stop, pause) that the waiting code turns into its results.
//
// The shell's dispatcher hands every kCommand record but Exit to
// handle_command; the frame's own commands (toolbar and status bar toggles)
// are passed on to platform::default_command from here.
#pragma once

#include <string>

namespace commands {

// Redraw request of the pull-down commands.
inline constexpr int kRedrawRequestCommand = 10;
// Abort requests of "Go To Main Menu" and "Go To Previous Menu".
inline constexpr int kAbortToMainMenu = 1, kAbortOneMenu = 2;

// "Answer OK then press Alt & Print Screen keys...", the Copy command's notice.
inline constexpr int kMessageCopy = 116;
// "Turn texture off without saving! ..." and "Can't turn texture on. ...".
inline constexpr int kMessageTextureOffUnsaved = 117;
inline constexpr int kMessageNoTextures = 154;
// "Open and close file functions are disabled during the current operations."
inline constexpr int kMessageFileFunctionsDisabled = 50;

// Operation codes from which the texture commands do nothing.
inline constexpr int kFirstTextureLockedOperation = 5;

// The help page in the program folder that "Contents" opens.
inline constexpr const char* kHelpPage = "qorhelp.htm";
// The profile setting naming the maker's web page, and its default.
inline constexpr const char* kWebSection = "Web";
inline constexpr const char* kMakerSiteKey = "MakerSite";
inline constexpr const char* kDefaultMakerSite = "https://qor.example.org/";

// Clears a pending Stop Motion or Skip request (a playback loop took it).
void clear_stop_request();
// Clears a pending Pause or texture on/off request (the movie player took it).
void clear_pause_request();
void clear_texture_request();

// Runs the command with the given id (platform::cmd); ids it does not know go
// to the frame's default behaviour.
void handle_command(int id);

// The depth display switch shows the depth texts for one model window repaint:
// that repaint turns it off again.
void depth_display_shown();

// "Contents": opens the help page of the program folder with the desktop's
// opener; when the page is not there or the opener cannot start, message 101
// names what is missing and the result is false.
bool open_help_contents();

// "ZUN 3D Website": opens the maker's web page (a profile setting) with the
// desktop's opener, never through a shell; message 101 when the opener cannot start.
bool open_maker_site();

// The maker's web page: the profile setting, else the default address.
std::string maker_site();

}  // namespace commands
