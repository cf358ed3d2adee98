// The menus around the movie player: a showing with its Pause Movie menu, the
// Play Motions menu of the Animations menu (open a movie file, show one of its
// movies, play a numbered series of frame images) and the display settings a
// show starts from.
#pragma once

#include <string>
#include <vector>

#include "image/picture.h"
#include "movie/movie_file.h"

namespace movie {

// Messages of the Play Motions menu.
inline constexpr int kMessageOpenMvFirst = 54;
inline constexpr int kMessageCloseModel = 58;
inline constexpr int kMessageEarlyRelease = 129;
inline constexpr int kMessageFramesNotDisplayable = 131;
inline constexpr int kMessageMaxFrames = 136;

inline constexpr const char* kPlayMotionsTitle = "    Play Motions\n";
inline constexpr const char* kPlayMotionsItems = "1 Open MV File\n 2 Show Movie\n 3 Play Movie\\ Frames\n 4 Previous Menu\n";
inline constexpr const char* kPauseTitle = "   Pause Movie\n";
inline constexpr const char* kPauseItems =
    "1 Refresh Screen*\\ if the dispaly is\\ incorrect\n 2 Show Info*\\ By selecting an object\n 3 Display "
    "Object*\\ By selecting an object\n 4 Backward X-Frames\n 5 Forward X-Frames\n 6 Texture On/Off\n 7 Play "
    "Movie\n 8 Skip Movie\n";
inline constexpr const char* kPlayFramesTitle = "    Play Frames\n";
inline constexpr const char* kPlayFramesItems = "1 Display Frames\n 2 Frame Speed\n 3 Previous Menu\n";
inline constexpr const char* kPickerTitle = "Select a motion";

// Frame images Play Frames loads at most, and the misses in a row that end loading.
inline constexpr int kMaxFrameImages = 60;
inline constexpr int kMaxMissingFrames = 10;
// Frame Speed bounds, frames per second.
inline constexpr int kMinFramesPerSecond = 1, kMaxFramesPerSecond = 30;

// Where a showing's movie comes from.
struct ShowSource {
  std::string movie_file;      // the .mv file ("" for a movie made in memory)
  bool early_release = false;  // no side data: loops off, message 129 given by the caller
};

// Shows a movie: plays it from its first frame; a pause (or a texture request)
// opens the Pause Movie menu until the movie is played to its end or skipped.
// Everything the playback changed is put back afterwards. 0.
int show_movie(Movie& m, bool textured, const ShowSource& source = {});

// The Play Motions menu (Animations item 3); `name` is the main loop's model
// name buffer, emptied when the open model is closed. Returns its last item.
int play_motions_menu(std::string& name);

// The display settings a show starts from when no light is set: the model
// colour (0.1, 0.6, 0.2), light (0, 0, 1000), sky-blue background, spot light
// (1000, 0, 100), scale not computed, normal draw mode, no pan.
void apply_default_display_settings();

// The frame-image names Play Frames loads from a first name: its number (the
// three characters before the extension) counted up, three digits, while files
// exist (up to kMaxMissingFrames in a row may be missing), at most
// kMaxFrameImages names and never past 999. Empty when the name is not a
// bmp/jpg with three digits before its extension.
std::vector<std::string> frame_series(const std::string& first, bool (*exists)(const std::string&));

// Backward / Forward X-Frames: the frame `by` frames from `current` in
// `direction` (-1, 1), kept within the movie's frames 0 .. frames - 1; a
// negative or unreadable count moves nothing.
int step_frame(int current, double by, int direction, int frames);

// Frames per second for an asked Frame Speed, clamped to 1..30; the frame period in ms.
int frame_period_for_speed(double frames_per_second);

}  // namespace movie
