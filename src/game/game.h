// The kick game: a publish file built as a game, played movie by movie. In each
// turn the movie plays with the ball kicked last, the result is cheered or
// booed, the goal posts are painted into the background at the turn's place,
// the scene before the kick is shown with the wind and the score over it, and
// the player drags the ball from the ball area toward the goal. A right click
// quits.
#pragma once

#include <cstdint>
#include <string>

#include "image/picture.h"
#include "movie/movie_file.h"
#include "publish/publish_file.h"
#include "render/view_state.h"

namespace game {

// Data files of the game: the goal-post picture (in the folder of the
// background, else the program folder) and the sounds (the program folder).
inline constexpr const char* kGoalPicture = "goalposts2.jpg";
inline constexpr const char* kGoalSound = "Clapping.wav";
inline constexpr const char* kMissSound = "Error.wav";

// Results of a kick; play_game's answer when a movie cannot be played as the game.
inline constexpr int kKickGoal = 1, kKickMiss = 0, kKickQuit = -2;
inline constexpr int kNotPlayable = -1;

inline constexpr const char* kMessageTitle = "QOR Message";
inline constexpr const char* kInstructions =
    "To kick the ball, press the left button & move the mouse toward the goal post. Right click to quit.";
inline constexpr const char* kDisturbed = "During the game, window is not allowed to be disturbed";
inline constexpr const char* kTouchBall = "Touch the ball then kick";
// Text height of the wind and the score (bold), and the arrow's pen width.
inline constexpr int kTextHeight = 20;
inline constexpr int kArrowPen = 3;

// Turns and goals of the game in play, the last kick's result and wind, the score last written.
struct GameState {
  double turns = 0;
  double goals = 0;
  int last_result = kKickMiss;
  int wind = 0;
  std::string score;
};
const GameState& game_state();

// Resets the display between showings: the light back at (0, 0, 1000).
void reset_display();

// Replaces every pixel (x, y) of the background picture by pixel (x + offset, y)
// of the goal-post picture where that pixel exists (y counted from the top in
// both, each picture with its own row length); the others stay.
void paint_goal_posts(render::BackgroundPicture& background, const image::Picture& goal, int offset);

// Loads the goal-post picture and paints it into the background in memory at
// `offset`; message 40 (the background unchanged) when it cannot be read.
bool goal_posts(int offset);

// Writes the wind and the score over the model window for random number f; the signed wind speed.
int show_wind_and_score(uint32_t f, double goals, double turns);

// One kick in turn `turn` on the movie's first item: 1 goal, 0 miss, -2 quit.
int kick(movie::Movie& m, int turn);

// Plays one movie as the game until the player quits; the turns played.
int play_movie_game(movie::Movie& m, bool textured);

// Plays every movie of a publish file built as a game, each over its own
// background: the movies played, or kNotPlayable (nothing played) when a
// movie's first item follows no kind-4 path of at least three points.
int play_game(publish::PublishFile& f, const std::string& pub);

}  // namespace game
