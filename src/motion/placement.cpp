/*
 * Works out how a model is turned, scaled and shifted when it stands at a given share of a path.
 * build_arc_table measures the curve, arc_lookup turns a share of its length into a curve
 * parameter, and path_frame gives the axes there; place compares those axes with the ones at the
 * path's start to get the rotation, scale and shift. The reference vector has to be computed
 * before place and stay the same along the path, or the frames would not be comparable. Other
 * functions rotate triangle data, find the path parameter nearest a ray and align two directions.
 */
#include "motion/placement.h"

#include <algorithm>
#include <cmath>

#include "model/model_state.h"

namespace motion {

namespace {

constexpr double kTilt = 0.0872664626;  // 5 degrees
// Growth of the unsquared depth factor per unit of view depth, used by depth_factor.
constexpr double kDepthSlope = 0.0099;
// kStep times kArcSteps has to come to 1 for the table to cover the whole curve, so the two change
// together.
constexpr double kStep = 0.01;
// Visual lengths below this (model units) count as none.
constexpr double kNoLength = 1e-9;
// Polygons a 250-float list can hold (a count word and three vertices each).
constexpr int kMaxPolygonIndex = 25;

// Multiplies by the transpose of the 3 x 3 rotation, and view_to_model_axes by the matrix itself,
// so each undoes the other while the rotation is orthonormal. No pan is added: these are for
// directions, or for points that already include it.
Vec model_to_view_axes(const ViewFrame& v, const Vec& a) {
  const auto& r = v.rotation;
  return {r[0] * a[0] + r[3] * a[1] + r[6] * a[2], r[1] * a[0] + r[4] * a[1] + r[7] * a[2],
          r[2] * a[0] + r[5] * a[1] + r[8] * a[2]};
}

Vec view_to_model_axes(const ViewFrame& v, const Vec& a) {
  const auto& r = v.rotation;
  return {r[0] * a[0] + r[1] * a[1] + r[2] * a[2], r[3] * a[0] + r[4] * a[1] + r[5] * a[2],
          r[6] * a[0] + r[7] * a[1] + r[8] * a[2]};
}

// The model direction that model_to_view_axes turns into (1, 0, 0): a column of the rotation, not
// a row.
Vec view_x_axis(const ViewFrame& v) { return {v.rotation[0], v.rotation[3], v.rotation[6]}; }
Vec view_y_axis(const ViewFrame& v) { return {v.rotation[1], v.rotation[4], v.rotation[7]}; }

// A direction stretched as the screen shows it: view x and y scaled by 0.01 x base scale.
Vec depth_corrected(const PlacementView& v, const Vec& a) {
  Vec q = model_to_view_axes(v.frame, a);
  // View depth is not scaled, so a base scale of 100 keeps the direction and 200 leans it towards
  // the screen plane.
  q[0] *= 0.01 * v.base_scale;
  q[1] *= 0.01 * v.base_scale;
  return view_to_model_axes(v.frame, q);
}

// Reference from the chord of a curve: (y1 - y0, -(x1 - x0), 0).
bool chord_reference(std::span<const float> curve, Vec& r) {
  CurvePoint a, b;
  if (!evaluate(curve, 0, a) || !evaluate(curve, 1, b)) return false;
  r = {b.p[1] - a.p[1], -(b.p[0] - a.p[0]), 0};
  // False when both ends share the same x and y, as the chord then has no direction across it.
  return normalise(r);
}

Vec mat_vec(const Mat& m, const Vec& a) {
  return {m[0] * a[0] + m[1] * a[1] + m[2] * a[2], m[3] * a[0] + m[4] * a[1] + m[5] * a[2],
          m[6] * a[0] + m[7] * a[1] + m[8] * a[2]};
}

// The transpose, which is the inverse as long as m is a pure rotation.
Vec mat_t_vec(const Mat& m, const Vec& a) {
  return {m[0] * a[0] + m[3] * a[1] + m[6] * a[2], m[1] * a[0] + m[4] * a[1] + m[7] * a[2],
          m[2] * a[0] + m[5] * a[1] + m[8] * a[2]};
}

// Adds the outer product a b^T to m.
void add_outer(Mat& m, const Vec& a, const Vec& b) {
  // Summed over three pairs of orthonormal axes, these products form the matrix that carries each
  // b onto its a.
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) m[3 * i + j] += a[i] * b[j];
  }
}

// Orthonormal basis rows from a primary direction and a secondary reference.
bool basis(const Vec& primary, const Vec& secondary, Vec out[3]) {
  // The primary keeps its direction exactly; the secondary only fixes the turn about it, and
  // out[1] ends up on the secondary's side.
  out[0] = primary;
  if (!normalise(out[0])) return false;
  out[2] = cross(out[0], secondary);
  if (!normalise(out[2])) {
    // The secondary lies along the primary: perturb it before normalising.
    const Vec alt = std::fabs(out[0][0]) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
    // The replacement axis is chosen away from the primary, so the small added part gives the
    // cross product a direction. This also covers a zero secondary.
    out[2] = cross(out[0], add(secondary, scale(alt, 1e-3)));
    if (!normalise(out[2])) return false;
  }
  out[1] = cross(out[2], out[0]);
  return true;
}

// Whether a point parameter of a spline lies strictly inside (a, b): the speed
// along the curve jumps there, so a step across it is measured in sub-steps.
bool knot_inside(std::span<const float> curve, double a, double b) {
  const int n = spline_points(curve);
  // The first and last parameters are left out, since the curve has no second piece to meet there.
  for (int i = 1; i + 1 < n; ++i) {
    const double t = curve[size_t(4 + i)];
    if (t > a && t < b) return true;
  }
  return false;
}

}  // namespace

double depth_factor(const ViewFrame& v, const Vec& p) {
  const Vec pan{v.pan[0], v.pan[1], v.pan[2]};
  // The pan's depth and the point's depth add up before squaring: a sum of 10 gives 1.099, and the
  // factor is about 1.208.
  const double base = 1 + kDepthSlope * (to_view(v, pan)[2] + to_view(v, p)[2]);
  const double f = base * base;
  // Tests the base rather than its square, because a negative base would square to a positive
  // factor that looks valid.
  if (!std::isfinite(f) || base < std::sqrt(kMinDepthFactor)) return kMinDepthFactor;
  return f;
}

// Gives the direction that path_frame crosses with the tangent. A curve with more than two points
// takes it from a plane fitted through samples; a straight one has no plane of its own and uses
// its chord, and the view's x axis is the last resort.
Vec reference_vector(std::span<const float> curve, const PlacementView& v) {
  Vec r{};
  bool found = false;
  const int kind = curve.empty() ? 0 : std::abs(int(std::lround(curve[0])));
  if (kind == kCurveLine || (kind == kCurveSpline && spline_points(curve) == 2)) {
    found = chord_reference(curve, r);
  } else {
    float samples[33];
    int m = 0;
    for (int i = 0; i <= 10; ++i) {
      CurvePoint c;
      if (!evaluate(curve, i * 0.1, c)) break;
      for (size_t k = 0; k < 3; ++k) samples[3 * m + int(k)] = float(c.p[k]);
      ++m;
    }
    Vec centre;
    // The fit is used only when all eleven samples could be evaluated; otherwise the chord takes
    // over.
    found = m == 11 && plane_fit(samples, m, centre, r);
    if (!found) found = chord_reference(curve, r);
  }
  if (!found) r = view_x_axis(v.frame);
  Vec q = model_to_view_axes(v.frame, r);
  // A direction and its opposite describe the same plane, so the one pointing up in the view is
  // taken and the model doesn't flip with the sign.
  if (q[1] < 0) q = scale(q, -1);
  q[0] *= 0.01 * v.base_scale;
  q[1] *= 0.01 * v.base_scale;
  if (!normalise(q)) q = {0, 0, 1};
  const double c = std::cos(kTilt), s = std::sin(kTilt);
  // Turns the vector about the view's x axis by the tilt: (0, 1, 0) becomes about (0, 0.996,
  // 0.087).
  q = {q[0], q[1] * c - q[2] * s, q[1] * s + q[2] * c};
  return view_to_model_axes(v.frame, q);
}

PathFrame path_frame(std::span<const float> curve, double t, const Vec& r, const PlacementView& v) {
  PathFrame f;
  CurvePoint c;
  if (!evaluate(curve, t, c)) c = {};
  f.p = c.p;
  // The tangent gets the same stretch as the reference vector, so the two can be crossed.
  f.t = depth_corrected(v, c.d);
  if (!normalise(f.t)) f.t = view_x_axis(v.frame);
  // S = T x R; when R lies along T the view's x axis, then its y axis, stands in.
  const Vec refs[3] = {r, view_x_axis(v.frame), view_y_axis(v.frame)};
  for (const Vec& ref : refs) {
    f.s = cross(f.t, ref);
    if (normalise(f.s)) break;
  }
  // S and T are perpendicular unit vectors, so U needs no normalising, and S = T x U holds, which
  // place relies on when it turns the frame.
  f.u = cross(f.s, f.t);
  return f;
}

// Fills s with the share of the length reached after each step and v with the speed there.
// arc_lookup must be given the same curve that the table was built from.
void build_arc_table(std::span<const float> curve, const ViewFrame& v, ArcTable& table) {
  table = {};
  CurvePoint prev;
  if (!evaluate(curve, 0, prev)) return;
  table.v[0] = length(prev.d);
  for (int k = 1; k <= kArcSteps; ++k) {
    const double t = k * kStep;
    CurvePoint c;
    evaluate(curve, t, c);
    table.v[size_t(k)] = length(c.d);
    const double vp = table.v[size_t(k - 1)];
    const double r = vp > 0 ? table.v[size_t(k)] / vp : 1;
    const double lens = length(prev.d) * length(c.d);
    const double cosine = lens > 0 ? dot(prev.d, c.d) / lens : 1;
    double seg = 0;
    // A single chord is close enough when speed and direction change little over the step.
    // Otherwise five chords of 0.002, together one step, follow the curve more closely.
    if (r >= 0.7 && r <= 1.5 && cosine >= 0.9 && !knot_inside(curve, t - kStep, t)) {
      seg = length(sub(c.p, prev.p));
    } else {
      CurvePoint a = prev;
      for (int j = 1; j <= 5; ++j) {
        CurvePoint b;
        evaluate(curve, t - kStep + 0.002 * j, b);
        seg += length(sub(b.p, a.p));
        a = b;
      }
    }
    // Dividing by the depth factor makes a stretch with a larger factor count as shorter, so equal
    // shares of s are not equal model distances.
    table.s[size_t(k)] = table.s[size_t(k - 1)] + seg / depth_factor(v, c.p);
    prev = c;
  }
  const double total = table.s[kArcSteps];
  // Rounding leaves a curve of one spot a few 1e-16 long: that is no length.
  table.flat = !(total > kNoLength) || !std::isfinite(total);
  if (!table.flat) {
    // After the division the last entry is 1, so arc_lookup finds a step for any clamped share.
    for (int k = 1; k <= kArcSteps; ++k) table.s[size_t(k)] /= total;
  }
}

// Example: with s = 0.48 after step 30 and 0.52 after step 31, x = 0.5 lies in step 31 at f = 0.5,
// and an even step gives t = 0.305. A flat table has no length to share out, so x itself is
// returned.
double arc_lookup(const ArcTable& table, std::span<const float> curve, double x) {
  x = std::clamp(x, 0.0, 1.0);
  if (table.flat) return x;
  int k = kArcSteps;
  for (int i = 1; i <= kArcSteps; ++i) {
    if (x <= table.s[size_t(i)]) {
      k = i;
      break;
    }
  }
  const double t0 = (k - 1) * kStep;
  const double ds = table.s[size_t(k)] - table.s[size_t(k - 1)];
  // A step of no length yields its start instead of a division by zero.
  const double f = ds > 0 ? std::clamp((x - table.s[size_t(k - 1)]) / ds, 0.0, 1.0) : 0.0;
  const double vp = table.v[size_t(k - 1)];
  const double r = vp > 0 ? table.v[size_t(k)] / vp : 1;
  if (r >= 0.7 && r <= 1.5 && !knot_inside(curve, t0, t0 + kStep)) return std::clamp(t0 + f * kStep, 0.0, 1.0);
  // The speed changes sharply inside this step: find where the chords reach the share.
  double q[11] = {0};
  CurvePoint a;
  evaluate(curve, t0, a);
  for (int j = 1; j <= 10; ++j) {
    CurvePoint b;
    evaluate(curve, t0 + 0.001 * j, b);
    q[j] = q[j - 1] + length(sub(b.p, a.p));
    a = b;
  }
  // Without any chord length the even spacing is used.
  if (!(q[10] > 0)) return std::clamp(t0 + f * kStep, 0.0, 1.0);
  for (double& qj : q) qj /= q[10];
  // The parameter at which the chords reach the share f of this step: the step's
  // ends stay its ends, so the pace has no jump where the table changes rule.
  int j = 1;
  while (j < 10 && q[j] < f) ++j;
  const double dq = q[j] - q[j - 1];
  const double within = dq > 0 ? std::clamp((f - q[j - 1]) / dq, 0.0, 1.0) : 0.0;
  // With f = 0.5, q[2] = 0.4 and q[3] = 0.6, j is 3 and `within` is 0.5, so the result is t0 +
  // 0.0025.
  return std::clamp(t0 + 0.001 * (j - 1 + within), 0.0, 1.0);
}

// Word 0 is 2 plus 3 per key, so 5 is the least that names one. The smaller of the claimed and
// held counts wins: word 0 = 8 claims 2 keys, but 6 floats hold only 1.
int key_count(std::span<const float> keys) {
  if (keys.size() < 3 || !(keys[0] >= 5)) return 0;
  const size_t said = size_t((keys[0] - 2) / 3);
  return int(std::min(said, (keys.size() - 3) / 3));
}

// Keys are triples of parameter, angle and scale and have to be in rising parameter order, since
// the search stops at the first one not before t. Outside the keys the nearest one's values hold.
// Between angle 0 at 0.2 and angle 1 at 0.6, t = 0.3 gives 0.25.
KeyValue interpolate_keys(std::span<const float> keys, double t) {
  const int n = key_count(keys);
  if (n == 0) return {};
  auto key = [&](int i) { return &keys[3 + 3 * size_t(i)]; };
  int i = 0;
  while (i < n && key(i)[0] < t) ++i;
  if (i == 0) return {key(0)[1], key(0)[2]};
  if (i == n) return {key(n - 1)[1], key(n - 1)[2]};
  const float* a = key(i - 1);
  const float* b = key(i);
  const double span = double(b[0]) - double(a[0]);
  const double c = span > 0 ? (t - a[0]) / span : 0;
  return {a[1] + c * (b[1] - a[1]), a[2] + c * (b[2] - a[2])};
}

Placement place(std::span<const float> curve, std::span<float> keys, const Vec& r, const PlacementView& v,
                double x, const ArcTable* table, bool depth_scaling, Orientation current) {
  Placement out;
  // Without a table, x is taken as the curve parameter itself, so the pace follows the curve's own
  // speed.
  out.t = table ? arc_lookup(*table, curve, x) : std::clamp(x, 0.0, 1.0);
  double angle = 0, key_scale = 1;
  int axis = current.axis;
  if (key_count(keys) > 0) {
    // The corrected axis is written back into the caller's key list, which is why that span is not
    // const.
    if (!(keys[1] >= 1 && keys[1] <= 3)) keys[1] = 1;
    axis = int(keys[1]);
    const KeyValue kv = interpolate_keys(keys, out.t);
    angle = kv.angle;
    key_scale = kv.scale;
  } else {
    angle = current.angle;
  }
  // The start frame never gets the extra angle, so an angle given at t = 0 already turns the
  // model.
  const PathFrame f0 = path_frame(curve, 0, r, v);
  PathFrame ft = path_frame(curve, out.t, r, v);
  if (angle != 0) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Each case turns one axis towards a second and rebuilds that second one by a cross product,
    // keeping the frame orthonormal: top holds U, side holds S and the default holds T.
    switch (axis) {
      case kAxisTop:
        ft.t = sub(scale(ft.t, c), scale(ft.s, s));
        ft.s = cross(ft.t, ft.u);
        break;
      case kAxisSide:
        ft.u = sub(scale(ft.u, c), scale(ft.t, s));
        ft.t = cross(ft.u, ft.s);
        break;
      default:
        ft.s = sub(scale(ft.s, c), scale(ft.u, s));
        ft.u = cross(ft.s, ft.t);
        break;
    }
  }
  // The sum carries the start frame's axes onto those at t; at t = 0 without an angle it is the
  // identity.
  out.m = {};
  add_outer(out.m, ft.t, f0.t);
  add_outer(out.m, ft.u, f0.u);
  add_outer(out.m, ft.s, f0.s);

  // Seen from the unrotated model, this is the offset from the point on the path back to its
  // start; multiplying its negative by m below gives ft.p minus the rotated start point.
  Vec o = sub(f0.p, mat_t_vec(out.m, ft.p));
  double f = 1;
  if (depth_scaling) {
    f = depth_factor(v.frame, ft.p);
    // A key's scale counts only together with depth scaling, and a zero or negative one is
    // ignored.
    if (key_scale != 1 && key_scale > 0) f *= key_scale;
    o = scale(o, 1 / f);
  }
  out.factor = f;
  out.pan_divisor = float(f);
  out.model_scale = float(v.base_scale * f);
  Vec g = mat_vec(out.m, scale(o, -1));
  // The 1 / f in the pan and in o cancels the f inside model_scale, so apart from rounding the
  // shift is base scale times (pan + path point - rotated start point).
  for (size_t i = 0; i < 3; ++i) g[i] = (v.frame.pan[i] / f + g[i]) * out.model_scale;
  Vec gv = model_to_view_axes(v.frame, g);
  // A path projected onto a depth polygon's plane: the model stays on that plane.
  if (const int n = spline_points(curve); n > 0 && curve[2] == kProjectedMark && curve.size() >= size_t(4 * n + 12)) {
    // The last two words of a projected curve, 4n + 12 words long, name the depth polygon and the
    // distance to keep from it.
    const float index = curve[size_t(4 * n + 10)], offset = curve[size_t(4 * n + 11)];
    if (index >= 0 && index < float(kMaxPolygonIndex) && std::isfinite(offset))
      plane_correction(v, int(index), offset, out.model_scale, gv);
  }
  out.replay = {float(gv[0]), float(gv[1])};
  const Vec pan{v.frame.pan[0], v.frame.pan[1], v.frame.pan[2]};
  out.saved_z = float(100 * to_view(v.frame, add(ft.p, pan))[2]);
  return out;
}

// The result points into `list` and is valid only as long as that data is. Index 0 of a list with
// one 9-float polygon gives floats 1 to 9; index 1 meets the end marker and gives an empty span.
std::span<const float> polygon_vertices(std::span<const float> list, int index) {
  size_t at = 0;
  for (int i = 0; at < list.size(); ++i) {
    const float count = list[at];
    // A count that is no whole number of vertices, or runs past the list, ends it.
    if (!(count > 0) || count > float(list.size()) || std::fmod(count, 3.0f) != 0) break;
    const size_t n = size_t(count);
    if (at + 1 + n > list.size()) break;
    if (i == index) return list.subspan(at + 1, n);
    at += n + 1;
  }
  return {};
}

bool plane_correction(const PlacementView& v, int polygon, double offset, double model_scale, Vec& g) {
  const std::span<const float> q = polygon_vertices(v.polygons, polygon);
  if (q.size() < 9) return false;
  Vec p[3];
  for (size_t i = 0; i < 3; ++i) {
    const Vec w{q[3 * i] + double(v.frame.pan[0]), q[3 * i + 1] + double(v.frame.pan[1]),
                q[3 * i + 2] + double(v.frame.pan[2])};
    // The corners get the same pan, axes and base scale as g, so the two can be compared.
    p[i] = scale(model_to_view_axes(v.frame, w), v.base_scale);
  }
  Vec n = cross(sub(p[1], p[0]), sub(p[2], p[1]));
  // Three corners on one line define no plane, and g is left as it was.
  if (!normalise(n)) return false;
  // The corner order decides which way the normal points; turning it upwards in the view gives the
  // offset's sign one meaning.
  if (n[1] < 0) n = scale(n, -1);
  const double onto = dot(sub(g, p[0]), n);
  // Takes out the present distance from the plane and puts the wanted one in. For a plane at y =
  // 2, g at y = 5, an offset of 0.5 and a scale of 2, this is 5 - 3 + 1 = 3.
  g = add(sub(g, scale(n, onto)), scale(n, offset * model_scale));
  return true;
}

void rotate_triangles(std::span<float> model, size_t triangles, const Mat& m) {
  // The sizes are unsigned, so a span shorter than the header would wrap to a huge count without
  // this test.
  const size_t have = model.size() < size_t(model::kHeaderFloats)
                          ? 0
                          : (model.size() - size_t(model::kHeaderFloats)) / size_t(model::kTriangleFloats);
  const size_t n = std::min(triangles, have);
  const float m0 = float(m[0]), m1 = float(m[1]), m2 = float(m[2]), m3 = float(m[3]), m4 = float(m[4]),
              m5 = float(m[5]), m6 = float(m[6]), m7 = float(m[7]), m8 = float(m[8]);
  float* rec = model.data() + model::kHeaderFloats;
  for (size_t t = 0; t < n; ++t, rec += model::kTriangleFloats) {
    if (rec[0] == model::kUnset) continue;  // a deleted triangle keeps its marker
    // Three corners, then three normals: six vectors in a row.
    for (float* q = rec; q < rec + 18; q += 3) {
      // All three parts are copied first, because each result needs the old values. Using one
      // matrix for corners and normals requires m to be a rotation without scale.
      const float x = q[0], y = q[1], z = q[2];
      q[0] = m0 * x + m1 * y + m2 * z;
      q[1] = m3 * x + m4 * y + m5 * z;
      q[2] = m6 * x + m7 * y + m8 * z;
    }
  }
}

// Scans the curve coarsely, then refines from the best sample, so the scan decides which stretch
// of a bending path is found. A zero direction or a curve that can't be evaluated gives 0.
double nearest_parameter(std::span<const float> curve, const Vec& ray_point, const Vec& ray_dir) {
  Vec d = ray_dir;
  if (!normalise(d)) return 0;
  auto ray_distance_sq = [&](const Vec& p) {
    const Vec q = sub(p, ray_point);
    // Removes the part along the ray whatever its sign, so the ray counts as an endless line in
    // both directions.
    const Vec off = sub(q, scale(d, dot(q, d)));
    return dot(off, off);
  };
  double t = 0, best = 1e300;
  // The samples stop at 38/39; the end at 1 is reached by refinement.
  for (int j = 0; j < 39; ++j) {
    CurvePoint c;
    if (!evaluate(curve, j / 39.0, c)) return 0;
    const double dist = ray_distance_sq(c.p);
    if (dist < best) best = dist, t = j / 39.0;
  }
  for (int round = 0; round < 3; ++round) {
    CurvePoint c;
    evaluate(curve, t, c);
    // The ray point nearest the present curve point stays fixed for one round of steps; it shifts
    // as t moves, so it is taken anew each round.
    const Vec target = add(ray_point, scale(d, dot(sub(c.p, ray_point), d)));
    for (int step = 0; step < 50; ++step) {
      evaluate(curve, t, c);
      const double dd = dot(c.d, c.d);
      if (!(dd > 1e-18)) break;  // the derivative vanishes: no direction to step in
      // Projects the remaining gap onto the derivative. On a straight curve of length 10, a gap of
      // 3 asks for 30 / 100 = 0.3 and is held to 0.2, so that one step can't leap to a distant
      // part of the path.
      const double h = std::clamp(dot(sub(target, c.p), c.d) / dd, -0.2, 0.2);
      const double next = std::clamp(t + h, 0.0, 1.0);
      const bool stop = std::fabs(h) < 1e-4 || next == 0.0 || next == 1.0;
      t = next;
      if (stop) break;
    }
  }
  return t;
}

// Builds a basis on each direction with the same secondary y, then the matrix that carries dm onto
// t0. Both bases have the same handedness, so p is a rotation and never a mirror image. On false,
// p keeps its old value.
bool alignment_rotation(const Vec& t0, const Vec& dm, const Vec& y, Mat& p) {
  Vec a[3], b[3];
  if (!basis(t0, y, a) || !basis(dm, y, b)) return false;
  p = {};
  for (int i = 0; i < 3; ++i) add_outer(p, a[i], b[i]);
  return true;
}

}  // namespace motion
