/*
 * Edits and joins paths in place, held as flat arrays of three floats per point. Inserting takes
 * two calls: insertion_segment finds the segment under a click, and insert_point takes that index
 * and refuses the -1 that means none. The point_floats argument counts the floats in use, not the
 * points, and inserting or deleting keeps it in step with the array. Extending the ends first fits
 * a curve to obtain tangents, while connecting works on the points alone.
 */
#include "motion/path_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace motion {

namespace {

// How close to the border (pixel units) an end must lie to be extended.
constexpr double kBorderUnits = 8;
// A slope of 0.14 is about 8 degrees off the axis.
constexpr double kSnapSlope = 0.14;
// The limit applies to a signed cos squared: -0.8 is a cosine of about -0.894, so the click must
// see the segment's ends more than about 153 degrees apart.
constexpr double kInsertBelow = -0.8;

}  // namespace

int insertion_segment(std::span<const float> s, int points, float x, float y) {
  int best = -1;
  double best_value = kInsertBelow;
  for (int i = 0; i + 1 < points && size_t(3 * i + 5) < s.size(); ++i) {
    const double ax = s[size_t(3 * i)] - x, ay = s[size_t(3 * i + 1)] - y;
    const double bx = s[size_t(3 * i + 3)] - x, by = s[size_t(3 * i + 4)] - y;
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
    // A click exactly on a point has no angle to that point, and the division below would be by
    // zero.
    if (!(la > 0) || !(lb > 0)) continue;
    const double d = ax * bx + ay * by;
    // Squaring avoids a root but loses the sign, so it is put back. For ends (0, 0) and (10, 0), a
    // click at (5, 1) gives d = -24 and la = lb = 26, so -0.85 qualifies; at (5, 2) the value is
    // -0.52 and does not.
    const double value = (d < 0 ? -1 : 1) * d * d / (la * lb);
    if (value < best_value) best_value = value, best = i;
  }
  return best;
}

// `after` needs a point behind it, so nothing can be added past the last point, and the span needs
// three spare floats beyond those in use.
bool insert_point(std::span<float> s, int& point_floats, int after, float x, float y) {
  const int n = point_floats / 3;
  if (n >= kMaxPoints || after < 0 || after + 1 >= n || s.size() < size_t(point_floats + 3)) return false;
  const float depth = (s[size_t(3 * after + 2)] + s[size_t(3 * after + 5)]) / 2;
  // Source and destination overlap with the destination further on, so the copy runs from the
  // back; a forward copy would overwrite points before moving them.
  std::copy_backward(s.begin() + 3 * (after + 1), s.begin() + point_floats, s.begin() + point_floats + 3);
  float* p = &s[size_t(3 * (after + 1))];
  p[0] = x, p[1] = y, p[2] = depth;
  point_floats += 3;
  return true;
}

bool delete_point(std::span<float> s, int& point_floats, int i) {
  const int n = point_floats / 3;
  if (i < 0 || i >= n) return false;
  // The later points close the gap. Floats beyond the new point_floats keep their old values, so
  // only that count tells where the path ends.
  std::copy(s.begin() + 3 * (i + 1), s.begin() + point_floats, s.begin() + 3 * i);
  point_floats -= 3;
  return true;
}

void snap_two_point(float ox, float oy, float& x, float& y) {
  const double dx = double(ox) - x, dy = double(oy) - y;
  // By magnitude: the signed comparison snaps in some directions only.
  if (std::fabs(dx) > std::fabs(dy)) {
    if (std::fabs(dy / dx) < kSnapSlope) y = oy;
  } else if (std::fabs(dy) > 0 && std::fabs(dx / dy) < kSnapSlope) {
    // The test for dy above zero keeps two points at the same place from dividing by zero.
    x = ox;
  }
}

bool extend_ends(const ViewFrame& v, std::span<float> s, int point_floats, double distance) {
  const int n = point_floats / 3;
  if (n < 2) return false;
  std::vector<float> curve(size_t(kCurveFloats), kNoCurve);
  // Fitted once before either end moves, so both tangents belong to the original path.
  if (fit_path(v, s, point_floats, curve, false) < 0) return false;
  // The drawing area is centred on zero, so its borders lie half a size away: 800 pixels at a unit
  // of 0.5 give hw = 200 and a margin of 4.
  const double u = v.pixel_unit, hw = v.width * u / 2, hh = v.height * u / 2, near = kBorderUnits * u;
  auto at_border = [&](const float* p) {
    return std::fabs(p[0] - hw) < near || std::fabs(p[0] + hw) < near || std::fabs(p[1] - hh) < near ||
           std::fabs(p[1] + hh) < near;
  };
  bool moved = false;
  for (int end = 0; end < 2; ++end) {
    float* p = &s[size_t(end == 0 ? 0 : 3 * (n - 1))];
    if (!at_border(p)) continue;
    CurvePoint c;
    if (!evaluate(curve, end == 0 ? 0.0 : 1.0, c)) continue;
    Vec d = c.d;
    // With unit length, `distance` is the true length of the move; an end without a tangent stays
    // where it is.
    if (!normalise(d)) continue;
    const double step = end == 0 ? -distance : distance;  // backwards at the start
    for (size_t k = 0; k < 3; ++k) p[k] = float(p[k] + step * d[k]);
    moved = true;
  }
  return moved;
}

bool picture_stretched(int area_width, int area_height, int picture_width, int picture_height) {
  if (area_width <= 0 || area_height <= 0 || picture_width <= 0 || picture_height <= 0) return false;
  const double area = double(area_height) / area_width, picture = double(picture_height) / picture_width;
  // Compares the ratio of ratios: 400 x 320 against 800 x 600 gives 0.8 / 0.75 - 1 = 0.067, which
  // counts as stretched.
  return std::fabs(area / picture - 1) > 0.05;
}

int connect_ends(std::span<float> s, int point_floats, const float other_first[3], const float other_last[3]) {
  const int n = point_floats / 3;
  if (n < 2 || s.size() < size_t(3 * n)) return -1;
  float* ends[2] = {&s[0], &s[size_t(3 * (n - 1))]};
  const float* others[2] = {other_first, other_last};
  auto sq = [](const float* a, const float* b) {
    double d = 0;
    for (size_t k = 0; k < 3; ++k) d += (double(a[k]) - b[k]) * (double(a[k]) - b[k]);
    return d;
  };
  // Measured before the move below, which changes the distance between the two ends.
  const bool tiny = n == 2 && sq(ends[0], ends[1]) < 0.0002 * 0.0002;
  int best = 0;
  double best_d = sq(ends[0], others[0]);
  for (int pair = 1; pair < 4; ++pair) {
    // The pair number holds both choices: pair / 2 picks this path's end and pair % 2 the other
    // path's, so 2 means this last and other first.
    const double d = sq(ends[pair / 2], others[pair % 2]);
    if (d < best_d) best_d = d, best = pair;
  }
  float* moved = ends[best / 2];
  std::copy_n(others[best % 2], 3, moved);
  if (tiny) {
    float* other_end = ends[1 - best / 2];
    std::copy_n(moved, 3, other_end);
    // The small depth difference keeps the two points from coinciding.
    other_end[2] += 0.001f;
  }
  return best;
}

}  // namespace motion
