// The movie player: plays a range of a movie's frames in the model window,
// every item's model placed on its path and drawn, the background sounds
// started and stopped per frame, the frames paced to the frame period by
// sleeping to each frame's deadline; the playback effects (turning or moving
// background, motion blur) and frame capture after each shown frame.
//
// Frames are counted from j = 0 (movie/schedule.h). The items of a frame are
// drawn one after another into the same picture: the first clears it (draw
// mode 1), the last shows it (draw mode 2), a lone item does both (mode 3).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/hook.h"
#include "movie/movie_file.h"
#include "movie/movie_hooks.h"
#include "movie/schedule.h"

namespace movie {

// "Model has no texture.", "Motion Blur is not designed for real-time animation...".
inline constexpr int kMessageNoTexture = 41;
inline constexpr int kMessageBlurNotRealTime = 155;
// Results of play_movie.
inline constexpr int kPlayedToEnd = 0, kPlayPaused = -1, kPlayTextureRequest = -2;
// Moving-background pictures stop at this number (two digits).
inline constexpr int kMaxMovingPictures = 99;
// Motion blur: passes per frame, the longest trail on screen in pixels, and
// the frames of an item one trail covers on its path.
inline constexpr int kBlurPasses = 10;
inline constexpr double kBlurMaxPixels = 100.0;
inline constexpr double kBlurTrailFrames = 4.0;

// What the player keeps between frames and showings.
struct PlayerState {
  bool running = false;     // play_movie is drawing frames
  bool menu_shown = false;  // the Pause Movie menu is shown (Stop, Skip, Pause ignored)
  int frame = -1;           // the frame index being played (j)
  int playing_sound = 0;    // 1-based sound number playing, 0 none
  PlayEffects effects;
  std::string moving_name;   // the moving background's name pattern (its extension chosen)
  std::string moving_shown;  // the moving-background picture last put in place
};

// The player's state, to read.
const PlayerState& player_state();
// Back to no effects, nothing playing (tests, a new show).
void reset_player();
// The Pause Movie menu is shown (the menu bar's Stop, Skip and Pause are ignored) or not.
void set_menu_shown(bool shown);

// Work outside the movies that the player calls, filled in by the wiring.
struct PlayerHooks {
  // Starts a sound file asynchronously (repeating when loop), replacing any playing one.
  base::Hook<bool(const std::string& file, bool loop)> play_sound{"movie.play_sound", false};
  base::Hook<void()> stop_sound{"movie.stop_sound"};
  // Starts a launcher of the program folder with an argument vector (no shell).
  base::Hook<bool(const std::string& launcher, const std::vector<std::string>& args)> start_launcher{
      "movie.start_launcher", false};
  // Closes the open model and resets the workspace (the main loop's name buffer emptied).
  base::Hook<void(std::string& name)> reset_workspace{"movie.reset_workspace"};
  // Clears the menu-bar requests the player took (Stop Motion / Skip, Pause, texture on/off).
  base::Hook<void()> clear_stop_request{"movie.clear_stop_request"};
  base::Hook<void()> clear_pause_request{"movie.clear_pause_request"};
  base::Hook<void()> clear_texture_request{"movie.clear_texture_request"};
};

PlayerHooks& player_hooks();

// The loop flag of every item: a closed path (the points at 0 and 1 within
// 1e-3 of each other, the point at 0.5 away from them); all false for an
// early-release movie.
std::vector<bool> loop_flags(const Movie& m, bool early_release);

// What a playing caller asks of play_movie.
struct PlayOptions {
  bool textured = false;       // items are drawn with their textures
  bool early_release = false;  // no loops (the movie has no side data)
  bool silent = false;         // no sounds (a paused frame drawn once)
  bool no_pacing = false;      // no sleeping between frames (a single frame drawn)
  std::string movie_file;      // where moved sound files are looked for
  // Measurements: called instead of drawing an item's frame (every GL call of
  // the frame is left out, the placement and everything before it stays).
  std::function<void(int draw_mode)> draw_instead;
};

// Keeps the program's model, view, depth polygons and texture count aside while
// movies play and puts them back when the outermost scope ends (a showing holds
// one around all its plays; play_movie holds its own).
class PlaybackScope {
 public:
  PlaybackScope();
  ~PlaybackScope();
  PlaybackScope(const PlaybackScope&) = delete;
  PlaybackScope& operator=(const PlaybackScope&) = delete;
};

// Plays frames [first, end) of the movie (first = -1: the whole movie).
// params receives per item the curve parameter of its last drawn frame (-1 not
// drawn). kPlayedToEnd; kPlayPaused with first set to the paused frame; or
// kPlayTextureRequest when a texture request arrived.
int play_movie(Movie& m, int& first, int end, std::vector<double>& params, const PlayOptions& options = {});

// Sets the playback effects of the showings that follow.
void set_play_effects(const PlayEffects& e);

// The moving-background picture name for picture number n (2..99) from a
// background name: the two characters before the extension replaced by n as
// two digits (below 10 only the last one changes); "" when the name has no
// extension or too short a file-name part.
std::string moving_background_name(const std::string& name, int n);

// Motion blur: the trail length (curve parameter) of an item of n frames, cut so
// that it spans at most 100 pixels when its ends lie `pixels` apart on screen.
double blur_trail(int frame_count, double pixels_of_full_trail);

// One accumulation pass of a motion-blurred frame: the curve parameter and its weight.
struct BlurPass {
  double t = 0;
  float weight = 0;
};

// The passes at parameter t with trail length `trail` and blur level 1..3:
// up to ten positions back along the path, none below 0; the current one
// weighted 0.3 / 0.5 / 0.8, the others sharing the rest; the weights of the
// passes actually drawn sum to 1.
std::vector<BlurPass> blur_passes(double t, double trail, int level);

// Starts the Show Info launcher for an item's model: the information page
// (folder of the movie file + model name + ".htm", else ".html") with spaces
// written as '?', cut to 255 characters, as qorexec's one argument. Message
// 101 when neither page exists or the launcher cannot start. True when started.
bool show_info_page(const std::string& movie_file, const std::string& model_name);

// The qorexec argument for a page path: spaces as '?', at most 255 characters.
std::string launcher_argument(const std::string& page);

}  // namespace movie
