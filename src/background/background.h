// The background picture behind the model: loading it (BMP preferred over a
// JPEG of the same name), fitting it to the drawing area, the fade used when
// pictures change, opening one for the menus, and the depth polygon lists
// that go with it.
#pragma once

#include <string>
#include <vector>

#include "base/notify.h"
#include "background/background_state.h"
#include "base/status.h"
#include "image/picture.h"

namespace background {

// Picture load modes, combined by adding: 100 suppresses drawing, 10 keeps the
// depth polygons; kLoadOnly reads the picture without fitting or drawing it.
inline constexpr int kLoadFitDraw = 0;
inline constexpr int kLoadKeepPolygons = 10;
inline constexpr int kLoadNoDraw = 100;
inline constexpr int kLoadOnly = -1;

// Results of load_picture.
inline constexpr int kLoaded = 0;
inline constexpr int kLoadFailed = -1;
// The picture was found but cannot be a background (under 24 bits); the user has been told.
inline constexpr int kLoadRefused = -2;

// Open modes: 1 interactive, 2..5 asked for by a caller, above 5 a caller's
// stored name loaded without fitting the frame to the picture.
inline constexpr int kOpenInteractive = 1;
inline constexpr int kOpenForCaller = 2;
inline constexpr int kOpenWithoutFrameFit = 6;

// Results of open_background.
inline constexpr int kOpened = 1;
inline constexpr int kNotOpened = 0;

// Window-fit request kinds passed to the frame fit: the client or the window rectangle.
inline constexpr int kFitClientRect = 1;
inline constexpr int kFitWindowRect = 2;

// Messages: "Close current background file?", "Background file missing.",
// "24-bits color depth or higher is required.".
inline constexpr int kMessageCloseBackground = 9;
using base::kMessageBackgroundMissing;
inline constexpr int kMessageNeedTrueColour = 42;

// Bits per pixel a background picture needs at least.
inline constexpr int kMinBitsPerPixel = 24;

// Fade directions: the old picture dims away, the new one brightens up.
enum class Fade { kOut, kIn };

// The divisors of a fade's dimmed steps, in the order they are shown: out
// 1.6, 2.56, 4.096, 6.5536 then 64; in 6.5536, 4.096, 2.56, 1.6.
std::vector<double> fade_divisors(Fade direction);

// Pixel bytes divided by divisor (integer part), same layout.
std::vector<uint8_t> dimmed(const std::vector<uint8_t>& pixels, double divisor);

// Loads `file_name` in one of the picture load modes: the name with extension
// bmp is located and read first, then with extension jpg (the user may be
// asked where it went). Pictures under 24 bits per pixel get message 42.
// kLoaded, or kLoadFailed / kLoadRefused with no picture open and the reason in *why
// when given.
int load_picture(const std::string& file_name, int mode, base::Status* why = nullptr);

// Opens a background: asks to close an open one (interactive mode, message 9),
// takes stored_name or asks for a picture (file kind 3), loads it and asks the
// frame to take the picture's proportions with fit_kind; modes above 5 load and
// fit at once. Message 40 when the picture cannot be read, with the reason in the
// status line and on standard error. kOpened or kNotOpened.
int open_background(int mode, int fit_kind, const std::string& stored_name = {});

// Models menu "Open Background": the interactive open; kOpened or kNotOpened.
int open_background_interactive();

// Reads the open picture from its file again and fits it to the drawing area
// (keeping its depth polygons), drawing it when draw is set; false when no
// background is named or it cannot be read.
bool fit_background(bool draw);

// The fade effect on the picture shown: dimmed steps, each drawn and then
// cleared; fading in ends with the picture undimmed, fading out with a clear window.
void fade_background(Fade direction);

// Whether a background picture is in memory.
bool background_loaded();

// Whether a background file is named (its picture survives the welcome picture's dismissal).
bool background_named();

// Draws the picture in memory (if any) into the model window and shows it.
void draw_background();

// Frees the picture and empties the depth polygons; the file name stays.
void free_background();

// Frees the picture, empties the depth polygons and forgets the file name.
void close_background();

// Frees the picture and the depth polygon lists themselves (a model is closed).
void release_background();

// Makes sure the depth polygon lists exist (both empty when they are new).
void allocate_depth_polygons();

// Ends both depth polygon lists at their start (no polygon); nothing when not allocated.
void empty_depth_polygons();

// Whether the depth polygon lists are allocated.
bool depth_polygon_lists_exist();

// Whether the screen list holds at least one polygon.
bool depth_polygons_present();

}  // namespace background
