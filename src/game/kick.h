// The arithmetic of the kick game, without a window: the ball area, the kick
// taken from a drag and the wind, the two path points a kick rewrites, the
// goal / short / high judgement by turn, the flight time of a miss, the wind
// drawn from a random number, and the texts and arrow written over the scene.
//
// Screen values are model window client pixels (y down). A drag upward gives a
// negative vertical kick u; the horizontal kick t is positive to the right.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "movie/movie_file.h"

namespace game {

// The ball area: a press must land on x 261..348 and y 301..434 (both inclusive).
inline constexpr int kBallLeft = 261, kBallRight = 348, kBallTop = 301, kBallBottom = 434;
// Horizontal kick limits; the vertical kick's floor, its clamps and zone bounds.
inline constexpr int kMaxSideKick = 200;
inline constexpr int kWeakestKick = -49;   // u at or above this becomes kWeakKick
inline constexpr int kWeakKick = -50;
inline constexpr int kStrongestKick = -125;  // u below this becomes kWildKick
inline constexpr int kWildKick = -132;
inline constexpr int kShortFrom = -75;   // u >= -75: too short
inline constexpr int kHighBelow = -130;  // u < -130: too high
// Goal-post picture offsets by turn (turn mod 3 = 1, 2, 0).
inline constexpr int kOffsetRight = 30, kOffsetLeft = 330, kOffsetMiddle = 170;
// Turns of one game at most.
inline constexpr int kMaxTurns = 50000;
// Path points a ball needs (the first three are rewritten by a kick).
inline constexpr int kBallPathPoints = 3;

// Whether a press at (x, y) lies on the ball.
bool on_ball(int x, int y);

// Horizontal kick: x2 - x1 + trunc(1.4 wind), clamped to -200..200.
int side_kick(int x1, int x2, int wind);

// Vertical kick: trunc((y2 - y1) x 1.1); 0 or more is no kick.
int lift_kick(int y1, int y2);

// The vertical kick as it is played: -49 and above become -50, below -125 become -132.
int clamp_lift(int u);

// How a kick ends.
struct Judgement {
  bool goal = false;
  bool too_short = false;  // u >= -75
  bool too_high = false;   // u < -130
};

// Judges a played kick (u already clamped) in turn `turn`: the goal needs
// neither short nor high and t within the turn's zone: turn mod 3 = 0:
// -23 <= t <= 26; 1: 19 <= t < 70; 2: -70 <= t < -22.
Judgement judge(int t, int u, int turn);

// The goal-post picture offset of a turn: 30 when turn mod 3 is 1, 330 when 2, 170 when 0.
int goal_offset(int turn);

// Rewrites the second and third of the path's view-space points (3 doubles
// each, at least three points) from the first: (x0 + 0.08 t - 0.04 w,
// y0 - 0.1 u, z0 + 0.2 u) and (x0 + 0.1 t, y0 - 0.081 u, z0 + 0.4 u).
void rewrite_points(std::span<double> points, int t, int u, int wind);

// The ball's frame count after a miss that was too short or too high: g = -u / 76;
// the count times 1 / g when g exceeds 1, else times g, truncated; never below
// one frame, its sign kept.
int missed_frame_count(int count, int u);

// The ball path's points in the item's view: the curve evaluated at each of its
// stored parameters, the item's pan offset (record words 12..14) added, turned
// by the item's view rotation (record words 0..8). 3 doubles per point; empty
// when the item follows no kind-4 path.
std::vector<double> ball_view_points(const movie::Item& ball);

// Kicks the ball: its view points with the second and third rewritten
// (rewrite_points), turned back into model space less the pan offset, and the
// path fitted through them again. False (curve unchanged) when it is no ball path.
bool kick_ball_path(movie::Item& ball, int t, int u, int wind);

// Whether a movie can be played as the game: its first item follows a kind-4
// path of at least three points.
bool ball_path_usable(const movie::Movie& m);

// --- Wind and score ---

// The signed wind speed of random number f: f mod 30 moved to a multiple of 5
// (a remainder mod 5 above 2 goes up), negative (west) when f is odd.
int wind_speed(uint32_t f);

// The 11 characters written under "Wind Speed": the speed in three columns,
// " Miles ", then W, E, or a space when the speed is 0.
std::string wind_text(uint32_t f);

// The score line: goals, " / ", turns, with the number format of batch records.
std::string score_text(double goals, double turns);

struct Segment {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Segment&) const = default;
};

// The wind arrow for a drawing area `width` wide at height 70: the shaft (80
// pixels from W - 30 leftward for a west wind, from W - 110 rightward for an
// east wind) and the head's two strokes, 8 pixels back and 4 to each side.
// Nothing for no wind.
std::vector<Segment> wind_arrow(int speed, int width);

// The random number of a kick: a linear congruential draw from the seed.
uint32_t wind_number(uint32_t seed);

// Text positions (model window pixels, top of the character cell).
inline constexpr int kWindTitleRight = 130, kWindTextRight = 120, kTextTop = 20, kTextSecondTop = 40;
inline constexpr int kScoreLeft = 30;
inline constexpr int kArrowY = 70;

}  // namespace game
