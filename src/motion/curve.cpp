/*
 * Turns point lists into smooth curve arrays and reads positions and derivatives back out of such
 * arrays. Data typically runs from screen points through fit_path, which calls fit_spline and maps
 * the resulting control points into world space, to evaluate, which picks an evaluator by word 0.
 * The array is the sole link between fitting and evaluating, so the word offsets written by
 * fit_spline and make_circle must match those read by the evaluators. The view conversions share
 * one sign convention for depth, which project_onto_plane relies on when it solves for the depth
 * of a point. Nothing is kept between calls; results go into buffers the caller owns.
 */
#include "motion/curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace motion {

namespace {

// Squared distance below which the first and last point close a path.
constexpr double kClosedSq = 1e-24;
// Bounds the relaxation in fit_spline, which otherwise stops once the largest correction of a
// sweep is at most kConverged.
constexpr int kMaxSweeps = 100;
constexpr double kConverged = 1e-12;
// Parameter steps this close count as a zero-length segment.
constexpr double kZeroStep = 1e-6;

Vec at(std::span<const float> a, size_t i) { return {a[i], a[i + 1], a[i + 2]}; }

int kind_of(float word) { return int(std::lround(word)); }

// Finds the segment whose end parameter is the first one not below t, then blends four
// neighbouring control points with the uniform cubic B-spline weights. A t outside 0..1 is not
// clamped: it extrapolates the first or the last segment.
bool evaluate_spline(std::span<const float> c, double t, CurvePoint& out) {
  const int n = spline_points(c);
  if (n < 2) return false;
  // A negative word 1 says a parameter sub-range [a, b] follows the array.
  const float w1 = c[1];
  if (w1 < 0) {
    // When -w1 is the total word count less 3, base is that total and a, b are its last two words.
    // For n = 2 and w1 = -17, base is 20, so a and b sit at 18 and 19, right behind the 18 words
    // of the spline. A pair outside the array or outside 0..1 is ignored.
    const double base = 3.0 - double(w1);
    if (base - 2 >= 0 && base - 1 < double(c.size())) {
      const double a = c[size_t(base - 2)], b = c[size_t(base - 1)];
      if (a >= 0 && b <= 1) t = a + t * (b - a);
    }
  }
  const size_t params = 4, ctrl = size_t(n) + 4;
  int k = n - 1;
  for (int i = 1; i < n; ++i) {
    if (t <= c[params + size_t(i)]) {
      k = i;
      break;
    }
  }
  const double t0 = c[params + size_t(k - 1)], t1 = c[params + size_t(k)];
  // Repeated points give two equal parameters. Keeping f = 0 and step = 1 then yields the start of
  // the segment and avoids a division by zero here and in the first derivative.
  double f = 0, step = 1;
  if (std::fabs(t1 - t0) > kZeroStep) {
    f = (t - t0) / (t1 - t0);
    step = t1 - t0;
  }
  const double f2 = f * f, f3 = f2 * f;
  // The weights sum to 1 for every f. At f = 0 they are 1/6, 2/3, 1/6 and 0, which is the relation
  // fit_spline solves to make the curve pass through its points.
  const double b[4] = {(1 - f) * (1 - f) * (1 - f) / 6, f3 / 2 - f2 + 2.0 / 3, (-f3 + f2 + f) / 2 + 1.0 / 6, f3 / 6};
  const double db[4] = {f - f2 / 2 - 0.5, 1.5 * f2 - 2 * f, f * (1 - 1.5 * f) + 0.5, f2 / 2};
  const double ddb[4] = {1 - f, 3 * f - 2, 1 - 3 * f, f};
  out = {};
  for (int j = 0; j < 4; ++j) {
    // Segment k uses control points k-1 to k+2. The last segment, k = n-1, ends at control point
    // n+1, whose z is word 4n+9, the last word spline_points has checked for.
    const Vec p = at(c, ctrl + 3 * size_t(k - 1 + j));
    for (size_t i = 0; i < 3; ++i) {
      out.p[i] += b[j] * p[i];
      out.d[i] += db[j] * p[i] / step;
      out.dd[i] += ddb[j] * p[i];
    }
  }
  return true;
}

// Local vector turned into world orientation by the transpose of the stored 3x3 orientation.
Vec from_circle_plane(std::span<const float> c, const Vec& l) {
  Vec w{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) w[i] += double(c[12 + 3 * j + i]) * l[j];
  }
  return w;
}

// Works in the circle's own plane, then rotates and shifts by the centre. The angle is a0 + span *
// t, so each derivative gains a factor span. With angles 0 to pi and t = 0.5 the local point is
// (0, r, 0) and the local derivative (-pi r, 0, 0).
bool evaluate_circle(std::span<const float> c, double t, CurvePoint& out) {
  if (c.size() < size_t(kCircleWords)) return false;
  const double r = c[9], a0 = c[10], a1 = c[11], span = a1 - a0;
  const double a = a0 + span * t;
  const Vec p{r * std::cos(a), r * std::sin(a), 0};
  out.p = add(from_circle_plane(c, p), at(c, 21));
  out.d = from_circle_plane(c, {-span * r * std::sin(a), span * r * std::cos(a), 0});
  out.dd = from_circle_plane(c, scale(p, -span * span));
  return true;
}

bool evaluate_bezier(std::span<const float> c, double t, CurvePoint& out, int derivatives) {
  const size_t first = derivatives >= 10 ? 0 : 3;
  if (c.size() < first + 12) return false;
  Vec q[4];
  for (size_t k = 0; k < 4; ++k) q[k] = at(c, first + 3 * k);
  const double s = 1 - t;
  const double b3[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
  const double b2[3] = {s * s, 2 * s * t, t * t};
  out = {};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t k = 0; k < 4; ++k) out.p[i] += b3[k] * q[k][i];
    for (size_t k = 0; k < 3; ++k) out.d[i] += 3 * b2[k] * (q[k + 1][i] - q[k][i]);
    out.dd[i] = 6 * (s * (q[2][i] - 2 * q[1][i] + q[0][i]) + t * (q[3][i] - 2 * q[2][i] + q[1][i]));
  }
  return true;
}

}  // namespace

Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Vec& a) { return std::sqrt(dot(a, a)); }
bool normalise(Vec& a) {
  const double l = length(a);
  // The negated comparison also turns away a NaN length.
  if (!(l > 1e-12) || !std::isfinite(l)) return false;
  a = scale(a, 1 / l);
  return true;
}

// Accepts word 0 of 4 or -4, since a reversed spline has the same layout. The tests on n refuse
// NaN, fractions and values above kMaxPoints before the size is computed, so a nonzero result
// guarantees that 4n+10 words are present.
int spline_points(std::span<const float> c) {
  if (c.size() < 4 || std::fabs(c[0]) != float(kCurveSpline)) return 0;
  const float n = c[3];
  if (!(n >= 2) || n > float(kMaxPoints) || n != std::floor(n)) return 0;
  if (c.size() < size_t(4 * n + 10)) return 0;
  return int(n);
}

int curve_words(std::span<const float> c) {
  if (c.empty()) return 0;
  switch (std::abs(kind_of(c[0]))) {
    case kCurveCircle: return c.size() >= size_t(kCircleWords) ? kCircleWords : 0;
    case kCurveLine: return c.size() >= 9 ? 9 : 0;
    case kCurveSpline: {
      const int n = spline_points(c);
      if (n == 0) return 0;
      // For n = 3 this gives 22 words, or 24 with the projection mark. If the mark is set but the
      // two offset words do not fit in the span, the plain 22 are reported.
      const int words = 4 * n + (c[2] == kProjectedMark ? 12 : 10);
      return size_t(words) <= c.size() ? words : 4 * n + 10;
    }
    default: return 0;
  }
}

bool evaluate(std::span<const float> c, double t, CurvePoint& out, int derivatives) {
  if (c.empty()) return false;
  int kind = kind_of(c[0]);
  const bool backwards = kind < 0;
  if (backwards) {
    kind = -kind;
    // Running backwards evaluates at 1 - t, so the first derivative changes sign below. The second
    // derivative keeps its sign because the two reversals cancel.
    t = 1 - t;
  }
  bool ok = false;
  switch (kind) {
    case kCurveSpline: ok = evaluate_spline(c, t, out); break;
    case kCurveCircle: ok = evaluate_circle(c, t, out); break;
    case kCurveBezier: ok = evaluate_bezier(c, t, out, derivatives); break;
    case kCurveLine:
      if (c.size() < 9) return false;
      out.d = sub(at(c, 6), at(c, 3));
      out.p = add(at(c, 3), scale(out.d, t));
      out.dd = {};
      ok = true;
      break;
    default: return false;
  }
  if (ok && backwards) out.d = scale(out.d, -1);
  return ok;
}

// Solves for control points such that (P_(i-1) + 4 P_i + P_(i+1)) / 6 equals data point i, by
// repeated sweeps over the points. The input is copied before the curve is written.
int fit_spline(std::span<const float> points, int n, std::span<float> curve) {
  if (curve.empty()) return -1;
  if (n < 2 || n > kMaxPoints || points.size() < size_t(3 * n) || curve.size() < size_t(4 * n + 10)) {
    curve[0] = kNoCurve;
    return -1;
  }
  std::vector<Vec> d(static_cast<size_t>(n));
  for (size_t i = 0; i < size_t(n); ++i) d[i] = at(points, 3 * i);
  const bool closed = dot(sub(d[0], d[size_t(n - 1)]), sub(d[0], d[size_t(n - 1)])) < kClosedSq;

  // Chord-length parameters; a path of one spot gets even parameters instead of 0/0.
  std::vector<double> t(size_t(n), 0.0);
  double total = 0;
  for (size_t i = 1; i < size_t(n); ++i) {
    total += length(sub(d[i], d[i - 1]));
    t[i] = total;
  }
  // Chords of length 1 and 3 give the parameters 0, 0.25 and 1. Equal consecutive points get equal
  // parameters, which evaluate_spline handles as a zero-length segment.
  for (size_t i = 1; i < size_t(n); ++i) t[i] = total > 0 ? t[i] / total : double(i) / double(n - 1);
  t[size_t(n - 1)] = 1;

  // Control points P_0 .. P_(n+1); P_i starts at D_(i-1).
  std::vector<Vec> p(size_t(n) + 2);
  for (size_t i = 1; i <= size_t(n); ++i) p[i] = d[i - 1];
  // Sets the two outer control points, which have no data point of their own. On a closed path P_1
  // and P_n are the same spot, so their missing neighbours are P_(n-1) and P_2; on an open path
  // the end control point is doubled. They depend on the inner points, so they must be refreshed
  // after each sweep.
  auto ghosts = [&] {
    if (closed && n > 2) {
      p[0] = p[size_t(n - 1)];
      p[size_t(n + 1)] = p[2];
    } else {
      p[0] = p[1];
      p[size_t(n + 1)] = p[size_t(n)];
    }
  };
  ghosts();
  double largest = 1;
  for (int sweep = 0; sweep < kMaxSweeps && largest > kConverged; ++sweep) {
    largest = 0;
    for (size_t i = 1; i <= size_t(n); ++i) {
      for (size_t k = 0; k < 3; ++k) {
        // The correction is zero exactly when the interpolation relation holds. With data value 1,
        // P_i = 1 and both neighbours 0 it is 0.5, so P_i becomes 1.5 and (0 + 4 * 1.5 + 0) / 6 =
        // 1. P_(i-1) already holds its value from this sweep.
        const double c = (d[i - 1][k] - p[i][k]) + (d[i - 1][k] - (p[i - 1][k] + p[i + 1][k]) / 2) / 2;
        p[i][k] += c;
        largest = std::max(largest, std::fabs(c));
      }
    }
    ghosts();
  }

  curve[0] = float(kCurveSpline);
  // Word 1 counts the words after the first three. It must stay positive here, because
  // evaluate_spline reads a negative value as the sign of a sub-range.
  curve[1] = float(4 * n + 7);
  curve[2] = 0;
  curve[3] = float(n);
  for (size_t i = 0; i < size_t(n); ++i) curve[4 + i] = float(t[i]);
  for (size_t i = 0; i < size_t(n) + 2; ++i) {
    for (size_t k = 0; k < 3; ++k) curve[size_t(n) + 4 + 3 * i + k] = float(p[i][k]);
  }
  return kCurveSpline;
}

Vec view_direction(const ViewFrame& v) { return {v.rotation[2], v.rotation[5], v.rotation[8]}; }

// Undoes to_view for an orthonormal rotation, then takes off the pan, so to_view needs the pan
// added back to return to the same x and y. Positive depth moves against view_direction: with an
// identity rotation and no pan, (3, 4, 5) becomes (3, 4, -5).
Vec screen_to_world(const ViewFrame& v, const float s[3]) {
  const auto& r = v.rotation;
  const Vec e{s[0] - r[9], s[1] - r[10], 0 - r[11]};
  Vec w{};
  for (size_t i = 0; i < 3; ++i) w[i] = r[3 * i] * e[0] + r[3 * i + 1] * e[1] + r[3 * i + 2] * e[2] - v.pan[i];
  return sub(w, scale(view_direction(v), s[2]));
}

Vec to_view(const ViewFrame& v, const Vec& p) {
  const auto& r = v.rotation;
  Vec q{};
  for (size_t i = 0; i < 3; ++i) q[i] = r[i] * p[0] + r[3 + i] * p[1] + r[6 + i] * p[2] + r[9 + i];
  return q;
}

void screen_points_to_world(const ViewFrame& v, std::span<const float> screen, int floats,
                            std::span<float> world) {
  // The shortest of the three lengths decides, and an incomplete trailing triple is dropped.
  const size_t n = std::min({size_t(std::max(floats, 0)), screen.size(), world.size()}) / 3;
  for (size_t i = 0; i < n; ++i) {
    const Vec w = screen_to_world(v, &screen[3 * i]);
    for (size_t k = 0; k < 3; ++k) world[3 * i + k] = float(w[k]);
  }
}

int fit_path(const ViewFrame& v, std::span<const float> screen, int floats, std::span<float> curve, bool convert) {
  if (curve.empty()) return -1;
  const int n = std::min(std::max(floats, 0), int(screen.size())) / 3;
  // The plane projection mark and its two words after the old array survive the fit.
  const bool projected = curve.size() > 3 && curve[2] == kProjectedMark;
  // The offsets must be read before fit_spline overwrites the array. They stay 0 when the old
  // curve is not a valid spline with room for them.
  float offsets[2] = {0, 0};
  if (projected) {
    const int old = spline_points(curve);
    if (old > 0 && curve.size() >= size_t(4 * old + 12)) {
      offsets[0] = curve[size_t(4 * old + 10)];
      offsets[1] = curve[size_t(4 * old + 11)];
    }
  }
  const double unit = double(v.width) * double(v.pixel_unit);
  // Scales x and y so the drawing-area width becomes 1000 while depth stays as it is, which
  // changes how much depth counts in the chord lengths. A width of 800 at pixel unit 0.01 gives s
  // = 125, so x = 4 is fitted as 500.
  const double s = unit > 0 ? 1000.0 / unit : 1.0;
  std::vector<float> pts(size_t(3 * std::max(n, 0)));
  for (size_t i = 0; i < size_t(n); ++i) {
    pts[3 * i] = float(screen[3 * i] * s);
    pts[3 * i + 1] = float(screen[3 * i + 1] * s);
    pts[3 * i + 2] = screen[3 * i + 2];
  }
  if (fit_spline(pts, n, curve) < 0) return -1;
  for (size_t i = 0; i < size_t(n) + 2; ++i) {
    float* cp = &curve[size_t(n) + 4 + 3 * i];
    // The scaling has to come off before the conversion, which expects view-plane units.
    // Converting just the control points is enough: the map is affine and the spline weights sum
    // to 1, so the whole curve moves with them.
    cp[0] = float(cp[0] / s);
    cp[1] = float(cp[1] / s);
    if (convert) {
      const Vec w = screen_to_world(v, cp);
      for (size_t k = 0; k < 3; ++k) cp[k] = float(w[k]);
    }
  }
  // The offset words move with the point count: from 22 and 23 for 3 points to 30 and 31 for 5.
  // fit_spline has cleared word 2, so the mark is set again here.
  if (projected && curve.size() >= size_t(4 * n + 12)) {
    curve[2] = kProjectedMark;
    curve[size_t(4 * n + 10)] = offsets[0];
    curve[size_t(4 * n + 11)] = offsets[1];
  }
  return kCurveSpline;
}

std::array<float, 2> pixel_to_screen(const ViewFrame& v, int px, int py) {
  return {float((px - v.width / 2) * double(v.pixel_unit)), float((v.height / 2 - py) * double(v.pixel_unit))};
}

// Reverses pixel_to_screen and must halve width and height with the same integer division. In an
// 800 by 600 area with unit 0.5, pixel (500, 200) is (50, 50) and maps back to (500, 200). A pixel
// unit of 0 is treated as 1.
std::array<int, 2> screen_to_pixel(const ViewFrame& v, float x, float y) {
  const double u = v.pixel_unit != 0 ? v.pixel_unit : 1;
  return {v.width / 2 + int(std::lround(x / u)), v.height / 2 - int(std::lround(y / u))};
}

bool circle_orientation(const Vec& n, std::array<float, 9>& rows) {
  const double len = length(n);
  if (!(len >= 0.00001) || !std::isfinite(len)) return false;
  const Vec r2 = scale(n, 1 / len);
  Vec r0{1, 0, 0}, r1{0, 1, 0};
  const double h = n[0] * n[0] + n[1] * n[1];
  // Below a horizontal part of about 0.0001 of the length, the divisions by h become unreliable,
  // so the x and y axes serve as R0 and R1.
  if (std::sqrt(h) / (10 * len) >= 0.00001) {
    r0 = scale(Vec{n[1], -n[0], 0}, 1 / std::sqrt(h));
    r1 = {-n[0] * n[2] / h, -n[2] * n[1] / h, 1};
    if (!normalise(r1)) r1 = cross(r2, r0);
  }
  // Keeps the rows right-handed, so growing angles turn counter-clockwise about n. For n = (1, 0,
  // 0), R0 starts as (0, -1, 0), the triple product is -1 and R0 becomes (0, 1, 0).
  if (dot(r0, cross(r1, r2)) < 0) r0 = scale(r0, -1);
  const Vec r[3] = {r0, r1, r2};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) rows[3 * i + k] = float(r[i][k]);
  return true;
}

// A buffer shorter than 24 words is left untouched, without any report. Words beyond the 24 are
// not cleared.
void make_circle(std::span<float> c, double radius, double start, double end, const std::array<float, 9>& rows,
                 const Vec& centre, float circle_flag) {
  if (c.size() < size_t(kCircleWords)) return;
  std::fill(c.begin(), c.begin() + kCircleWords, 0.0f);
  c[0] = float(kCurveCircle);
  c[1] = float(kCircleWords - 3);
  c[8] = circle_flag;
  c[9] = radius > kMinRadius ? float(radius) : kMinRadius;
  c[10] = float(start);
  c[11] = float(end);
  std::copy(rows.begin(), rows.end(), c.begin() + 12);
  for (size_t k = 0; k < 3; ++k) c[21 + k] = float(centre[k]);
}

int circle_path_points(std::span<const float> circle, std::span<float> screen) {
  if (screen.size() < size_t(3 * kCirclePathPoints)) return 0;
  for (size_t k = 0; k < size_t(kCirclePathPoints); ++k) {
    CurvePoint p;
    if (!evaluate(circle, double(k) / (kCirclePathPoints - 1), p)) return 0;
    for (size_t i = 0; i < 3; ++i) screen[3 * k + i] = float(p.p[i]);
  }
  return 3 * kCirclePathPoints;
}

bool project_onto_plane(const ViewFrame& v, std::span<float> screen, int floats, const Vec& c, const Vec& n,
                        bool& out_of_range) {
  out_of_range = false;
  const Vec d = view_direction(v);
  Vec unit = n;
  if (!normalise(unit)) return false;
  const double facing = dot(d, unit);
  // A plane seen edge-on meets the view rays nowhere (or everywhere).
  if (std::fabs(facing) < 1e-6) return false;
  const int count = std::min(std::max(floats, 0), int(screen.size())) / 3;
  for (size_t i = 0; i < size_t(count); ++i) {
    float* s = &screen[3 * i];
    const float on_view_plane[3] = {s[0], s[1], 0};
    // world = o - depth d lies on the plane: (o - depth d - c) . n = 0.
    const double depth = dot(sub(screen_to_world(v, on_view_plane), c), unit) / facing;
    s[2] = float(depth);
    if (!(depth >= -100 && depth <= 100)) out_of_range = true;
  }
  return true;
}

bool plane_fit(std::span<const float> vs, int m, Vec& centroid, Vec& normal) {
  if (m < 3 || vs.size() < size_t(3 * m)) return false;
  centroid = {};
  for (size_t j = 0; j < size_t(m); ++j) centroid = add(centroid, at(vs, 3 * j));
  centroid = scale(centroid, 1.0 / m);
  const Vec first = at(vs, 0), last = at(vs, 3 * size_t(m - 1));
  // Four or five vertices whose first and last coincide are a closed triangle or quadrilateral.
  // Their normal comes from the first two edges, so the vertex order decides which way it points.
  const bool ring = (m == 4 || m == 5) && dot(sub(first, last), sub(first, last)) < 1e-8;
  if (m == 3 || ring) {
    normal = cross(sub(at(vs, 3), at(vs, 0)), sub(at(vs, 6), at(vs, 3)));
    return normalise(normal);
  }
  double sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
  for (size_t j = 0; j < size_t(m); ++j) {
    const Vec q = sub(at(vs, 3 * j), centroid);
    sxx += q[0] * q[0], syy += q[1] * q[1], szz += q[2] * q[2];
    sxy += q[0] * q[1], sxz += q[0] * q[2], syz += q[1] * q[2];
  }
  const double dz = sxx * syy - sxy * sxy, dy = sxx * szz - sxz * sxz, dx = syy * szz - syz * syz;
  // Collinear or coincident vertices leave every determinant (near) zero: no plane.
  const double scale_sq = std::max({sxx, syy, szz});
  // Determinants grow with the fourth power of the polygon's size, as does scale_sq squared, so
  // the limit is independent of scale.
  if (!(scale_sq > 0) || std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) <= 1e-12 * scale_sq * scale_sq)
    return false;
  // Fixes the normal's component with the largest determinant at 1 and solves for the other two,
  // which keeps the divisor as large as possible. That component is therefore positive whatever
  // the vertex order: points in the xy plane give (0, 0, 1).
  if (std::fabs(dz) >= std::fabs(dy) && std::fabs(dz) >= std::fabs(dx)) {
    normal = {(syz * sxy - sxz * syy) / dz, (sxy * sxz - sxx * syz) / dz, 1};
  } else if (std::fabs(dy) > std::fabs(dx)) {
    normal = {(syz * sxz - sxy * szz) / dy, 1, (sxy * sxz - sxx * syz) / dy};
  } else {
    normal = {1, (sxz * syz - sxy * szz) / dx, (sxy * syz - sxz * syy) / dx};
  }
  return normalise(normal);
}

}  // namespace motion
