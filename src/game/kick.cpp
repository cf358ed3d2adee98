#include "game/kick.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "base/number_text.h"
#include "motion/curve.h"

namespace game {

namespace {

// Wind speeds are multiples of 5 below 30 miles.
constexpr uint32_t kWindRange = 30, kWindStep = 5;
// Side push of a wind mile; lift of one pixel of drag.
constexpr double kWindPush = 1.4, kLiftPerPixel = 1.1;
// The lift that gives a miss its normal flight time.
constexpr double kNormalLift = 76.0;
// Arrow shaft, head stroke length back along the shaft, and half width.
constexpr int kArrowLength = 80, kWestStart = 30, kEastStart = 110, kHeadBack = 8, kHeadSide = 4;

}  // namespace

bool on_ball(int x, int y) { return x >= kBallLeft && x <= kBallRight && y >= kBallTop && y <= kBallBottom; }

int side_kick(int x1, int x2, int wind) {
  const long t = long(x2) - long(x1) + long(std::trunc(kWindPush * wind));
  return int(std::clamp(t, long(-kMaxSideKick), long(kMaxSideKick)));
}

int lift_kick(int y1, int y2) {
  const double u = std::trunc((double(y2) - double(y1)) * kLiftPerPixel);
  // Window pixels keep the difference far inside an int.
  return int(std::clamp(u, -1e6, 1e6));
}

int clamp_lift(int u) {
  if (u >= kWeakestKick) return kWeakKick;
  if (u < kStrongestKick) return kWildKick;
  return u;
}

Judgement judge(int t, int u, int turn) {
  Judgement j;
  j.too_short = u >= kShortFrom;
  j.too_high = u < kHighBelow;
  bool in_zone = false;
  switch (turn % 3) {
    case 0: in_zone = t >= -23 && t <= 26; break;
    case 1: in_zone = t >= 19 && t < 70; break;
    default: in_zone = t >= -70 && t < -22; break;
  }
  j.goal = in_zone && !j.too_short && !j.too_high;
  return j;
}

int goal_offset(int turn) {
  switch (turn % 3) {
    case 1: return kOffsetRight;
    case 2: return kOffsetLeft;
    default: return kOffsetMiddle;
  }
}

void rewrite_points(std::span<double> p, int t, int u, int wind) {
  if (p.size() < size_t(3 * kBallPathPoints)) return;
  const double x0 = p[0], y0 = p[1], z0 = p[2];
  p[3] = x0 + 0.08 * t - 0.04 * wind;
  p[4] = y0 - 0.1 * u;
  p[5] = z0 + 0.2 * u;
  p[6] = x0 + 0.1 * t;
  p[7] = y0 - 0.081 * u;
  p[8] = z0 + 0.4 * u;
}

int missed_frame_count(int count, int u) {
  const double g = -double(u) / kNormalLift;
  if (!(g > 0)) return count;
  const double factor = g > 1 ? 1 / g : g;
  const double scaled = std::trunc(std::abs(double(count)) * factor);
  // A flight of no frames would leave the ball unplayable.
  const int n = int(std::clamp(scaled, 1.0, 1e9));
  return count < 0 ? -n : n;
}

bool ball_path_usable(const movie::Movie& m) {
  if (m.items.empty()) return false;
  const std::vector<float>& c = m.items[0].curve;
  // A path run backwards (kind -4) is no ball path: its points would be refitted the wrong way round.
  return !c.empty() && c[0] == float(motion::kCurveSpline) && motion::spline_points(c) >= kBallPathPoints;
}

std::vector<double> ball_view_points(const movie::Item& ball) {
  const std::vector<float>& c = ball.curve;
  if (c.empty() || c[0] != float(motion::kCurveSpline)) return {};
  const int n = motion::spline_points(c);
  if (n < 2) return {};
  const auto& r = ball.record;
  std::vector<double> out;
  out.reserve(size_t(3 * n));
  for (int i = 0; i < n; ++i) {
    motion::CurvePoint cp;
    if (!motion::evaluate(c, double(c[size_t(4 + i)]), cp)) return {};
    const motion::Vec p{cp.p[0] + r[12], cp.p[1] + r[13], cp.p[2] + r[14]};
    for (size_t k = 0; k < 3; ++k) out.push_back(r[k] * p[0] + r[3 + k] * p[1] + r[6 + k] * p[2]);
  }
  return out;
}

bool kick_ball_path(movie::Item& ball, int t, int u, int wind) {
  std::vector<double> v = ball_view_points(ball);
  const int n = int(v.size() / 3);
  if (n < kBallPathPoints) return false;
  rewrite_points(v, t, u, wind);
  const auto& r = ball.record;
  std::vector<float> world(v.size());
  for (size_t i = 0; i < size_t(n); ++i) {
    const double* q = &v[3 * i];
    for (size_t k = 0; k < 3; ++k)
      world[3 * i + k] = float(r[3 * k] * q[0] + r[3 * k + 1] * q[1] + r[3 * k + 2] * q[2] - r[12 + k]);
  }
  // Same point count: the curve keeps its length (and a projected path its two offset words).
  std::vector<float> fitted = ball.curve;
  const float mark = fitted[2];
  if (motion::fit_spline(world, n, fitted) < 0) return false;
  fitted[2] = mark;
  ball.curve = std::move(fitted);
  return true;
}

int wind_speed(uint32_t f) {
  const uint32_t r = f % kWindRange, m = r % kWindStep;
  const int s = int(m > 2 ? r - m + kWindStep : r - m);
  return f % 2 == 1 ? -s : s;
}

std::string wind_text(uint32_t f) {
  const int s = wind_speed(f);
  const char side = s == 0 ? ' ' : s < 0 ? 'W' : 'E';
  // Speeds are 0..30: two digits at most, right-aligned in three columns.
  std::string digits = std::to_string(std::abs(s));
  return std::string(3 - std::min<size_t>(digits.size(), 3), ' ') + digits + " Miles " + side;
}

std::string score_text(double goals, double turns) {
  return base::number_digits(goals) + " / " + base::number_digits(turns);
}

std::vector<Segment> wind_arrow(int speed, int width) {
  if (speed == 0) return {};
  const int y = kArrowY;
  if (speed < 0) {
    const int from = width - kWestStart, tip = from - kArrowLength;
    return {{from, y, tip, y}, {tip, y, tip + kHeadBack, y - kHeadSide}, {tip, y, tip + kHeadBack, y + kHeadSide}};
  }
  const int from = width - kEastStart, tip = from + kArrowLength;
  return {{from, y, tip, y}, {tip, y, tip - kHeadBack, y - kHeadSide}, {tip, y, tip - kHeadBack, y + kHeadSide}};
}

uint32_t wind_number(uint32_t seed) {
  std::minstd_rand gen(seed);
  return uint32_t(gen());
}

}  // namespace game
