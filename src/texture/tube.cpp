// The general wrap's tube swept along a spline spine, the parameters of the
// nearest point of a wrap surface, and the coordinates of the general wrap.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/model_state.h"
#include "motion/curve.h"
#include "texture/wraps.h"

namespace texture {

namespace {

using motion::Vec;

Vec at(std::span<const float> a, size_t i) { return {a[i], a[i + 1], a[i + 2]}; }

// Turns v about the unit axis k by the angle whose cosine and sine are c and s (Rodrigues).
Vec turn(const Vec& v, const Vec& k, double c, double s) {
  const Vec kv = motion::cross(k, v);
  const double kd = motion::dot(k, v) * (1 - c);
  return {v[0] * c + kv[0] * s + k[0] * kd, v[1] * c + kv[1] * s + k[1] * kd, v[2] * c + kv[2] * s + k[2] * kd};
}

// Words of the tube record before the spine's curve data.
constexpr size_t kSpineAt = 28;
// The circle is placed on the spine a little after its start.
constexpr double kCircleAt = 0.001;
// Parameters this close to a border count as on it during the nearest-point iteration.
constexpr double kBorder = 0.0005;
constexpr double kMaxStepSq = 0.0025, kMaxStep = 0.05;

std::span<const float> spine_of(std::span<const float> rec) {
  if (rec.size() <= kSpineAt) return {};
  const float n = rec[27];
  if (!(n > 0) || size_t(n) > rec.size() - kSpineAt) return {};
  return rec.subspan(kSpineAt, size_t(n));
}

// The cross-section circle as a curve array (kind 2) from the record's words 11 .. 25.
std::array<float, motion::kCircleWords> circle_of(std::span<const float> rec) {
  std::array<float, motion::kCircleWords> c{};
  c[0] = float(motion::kCurveCircle);
  c[1] = 21;
  c[9] = rec[11];
  c[10] = rec[12];
  c[11] = rec[13];
  std::copy_n(rec.begin() + 14, 9, c.begin() + 12);
  std::copy_n(rec.begin() + 23, 3, c.begin() + 21);
  return c;
}

void store(std::array<float, 12>& out, size_t i, const Vec& v) {
  for (size_t k = 0; k < 3; ++k) out[i + k] = std::isfinite(v[k]) ? float(v[k]) : 0.0f;
}

bool evaluate_tube(std::span<const float> rec, double u, double v, std::array<float, 12>& out) {
  const std::span<const float> spine = spine_of(rec);
  if (spine.empty() || rec.size() < kSpineAt) return false;
  const std::array<float, motion::kCircleWords> circle = circle_of(rec);
  motion::CurvePoint c, s;
  if (!motion::evaluate(circle, v, c, 1) || !motion::evaluate(spine, u, s, 2)) return false;
  const Vec centre = at(rec, 23);
  Vec offset = motion::sub(c.p, centre), dv = c.d;
  Vec point = c.p;
  if (u >= 0.00001) {
    Vec t0 = at(rec, 8), tu = s.d;
    if (motion::normalise(t0) && motion::normalise(tu)) {
      // The circle is carried along the spine by the smallest turning that takes the
      // start tangent onto the tangent at u; the spine is planar (three centres), so
      // this is the turning about its binormal. A straight stretch is not turned.
      const Vec axis = motion::cross(t0, tu);
      const double sin2 = motion::dot(axis, axis), cosine = motion::dot(t0, tu);
      if (sin2 > 1e-10) {
        Vec k = axis;
        motion::normalise(k);
        const double sine = std::sqrt(sin2);
        offset = turn(offset, k, cosine, sine);
        dv = turn(dv, k, cosine, sine);
      } else if (cosine < 0) {
        // Turned right round: half a turn about the start's binormal.
        motion::CurvePoint s0;
        Vec k{};
        if (motion::evaluate(spine, kCircleAt, s0, 2)) k = motion::cross(s0.d, s0.dd);
        if (!motion::normalise(k)) {
          k = motion::cross(t0, std::fabs(t0[0]) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0});
          motion::normalise(k);
        }
        offset = turn(offset, k, -1, 0);
        dv = turn(dv, k, -1, 0);
      }
    }
    point = motion::add(s.p, offset);
  }
  store(out, 0, point);
  store(out, 3, s.d);
  store(out, 6, dv);
  store(out, 9, motion::cross(dv, s.d));
  return true;
}

Vec vec3(const float* p) { return {p[0], p[1], p[2]}; }

// The spine parameter of the point of the spine nearest p: the best of nine
// samples refined by Newton steps (at most 50, each within 0.2).
double spine_parameter(std::span<const float> spine, const Vec& p) {
  double best_t = 0, best = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= 8; ++i) {
    motion::CurvePoint c;
    if (!motion::evaluate(spine, i / 8.0, c, 1)) continue;
    const Vec d = motion::sub(c.p, p);
    if (motion::dot(d, d) < best) best = motion::dot(d, d), best_t = i / 8.0;
  }
  double t = best_t;
  for (int i = 0; i < 50; ++i) {
    motion::CurvePoint c;
    if (!motion::evaluate(spine, t, c, 2)) break;
    const Vec d = motion::sub(c.p, p);
    const double f = motion::dot(c.d, d), df = motion::dot(c.dd, d) + motion::dot(c.d, c.d);
    if (!(std::fabs(df) > 1e-20)) break;
    const double step = std::clamp(-f / df, -0.2, 0.2);
    t = std::clamp(t + step, 0.0, 1.0);
    if (std::fabs(step) < 0.0001) break;
  }
  return t;
}

}  // namespace

std::vector<float> tube_record(std::span<const float> spine, float radius) {
  const int words = motion::curve_words(spine);
  motion::CurvePoint s;
  if (words <= 0 || !(radius > 0) || !std::isfinite(radius) || !motion::evaluate(spine, kCircleAt, s, 1)) return {};
  Vec w = s.d;
  if (!motion::normalise(w)) return {};
  // The circle's plane: rows e1, e2, w (the unit tangent), e1 horizontal where it can be.
  Vec e1 = motion::cross({0, 0, 1}, w);
  if (!motion::normalise(e1)) e1 = {1, 0, 0};
  const Vec e2 = motion::cross(w, e1);
  std::vector<float> rec(kSpineAt + size_t(words), 0.0f);
  rec[0] = 12;
  rec[3] = float(motion::kCurveCircle);
  rec[4] = 21;
  for (size_t k = 0; k < 3; ++k) {
    rec[5 + k] = float(s.p[k]);
    rec[8 + k] = float(s.d[k]);
    rec[14 + k] = float(e1[k]);
    rec[17 + k] = float(e2[k]);
    rec[20 + k] = float(w[k]);
    rec[23 + k] = float(s.p[k]);
  }
  rec[11] = radius;
  rec[12] = 0;
  rec[13] = 6.28318f;
  rec[26] = float(motion::kCurveSpline);
  rec[27] = float(words);
  std::copy_n(spine.begin(), words, rec.begin() + kSpineAt);
  return rec;
}

bool evaluate_surface(int kind, std::span<const float> record, float u, float v, std::array<float, 12>& out) {
  u = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 0.0f;
  v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  if (kind == kSurfaceCylinder) {
    if (record.size() < size_t(kCylinderWords)) return false;
    out = evaluate_cylinder(record, u, v);
    return true;
  }
  if (kind == kSurfaceTube) return evaluate_tube(record, u, v, out);
  return false;
}

int nearest_parameters(int kind, std::span<const float> record, const float p[3], std::array<float, 2>& uv,
                       std::array<float, 12>& result, bool coarse) {
  if (kind == kSurfaceCylinder) {
    uv = cylinder_parameters(record, p);
    return evaluate_surface(kind, record, uv[0], uv[1], result) ? 0 : -1;
  }
  const Vec target = vec3(p);
  double u = std::clamp(double(uv[0]), 0.0, 1.0), v = std::clamp(double(uv[1]), 0.0, 1.0);
  if (!std::isfinite(u)) u = 0;
  if (!std::isfinite(v)) v = 0;
  if (kind == kSurfaceTube && !(u > 0.05 && v > 0.05)) {
    const std::span<const float> spine = spine_of(record);
    if (!spine.empty()) u = spine_parameter(spine, target);
  }
  auto eval = [&] { return evaluate_surface(kind, record, float(u), float(v), result); };
  if (!eval()) return -1;
  const double tolerance = coarse ? 1e-4 : 1e-9;
  double damping = 1, prev_u = 0, prev_v = 0;
  int failures = 0;
  for (int step = 0; step < 100; ++step) {
    const Vec s = vec3(&result[0]), a = vec3(&result[3]), b = vec3(&result[6]);
    Vec n = vec3(&result[9]);
    Vec r = motion::sub(target, s);
    if (motion::normalise(n)) r = motion::sub(r, motion::scale(n, motion::dot(r, n)));
    const double aa = motion::dot(a, a), bb = motion::dot(b, b), ab = motion::dot(a, b);
    const double det = aa * bb - ab * ab;
    if (!(std::fabs(det) >= 1e-9)) {
      if (++failures > 3) break;
      u = std::min(1.0, u + 0.0001);
      v = std::min(1.0, v + 0.0001);
      prev_u = prev_v = failures * 0.0001;
      if (!eval()) return -1;
      continue;
    }
    failures = 0;
    const double ra = motion::dot(r, a), rb = motion::dot(r, b);
    double du = (bb * ra - ab * rb) / det, dv = (aa * rb - ab * ra) / det;
    if (du * du + dv * dv > kMaxStepSq) {
      const double f = kMaxStep / std::sqrt(du * du + dv * dv);
      du *= f, dv *= f;
    }
    double tu = std::clamp(u + du, 0.0, 1.0), tv = std::clamp(v + dv, 0.0, 1.0);
    // On a border the step runs along it.
    if (std::fabs(tv) < kBorder || std::fabs(tv - 1) < kBorder) {
      tu = std::clamp(u + std::clamp(ra, -kMaxStep, kMaxStep), 0.0, 1.0);
    } else if (std::fabs(tu - 1) < kBorder || std::fabs(tu) < kBorder) {
      tv = std::clamp(v + std::clamp(rb, -kMaxStep, kMaxStep), 0.0, 1.0);
    }
    const double su = tu - u, sv = tv - v;
    if (step > 0 && su * prev_u + sv * prev_v < 0) damping *= 0.5;
    prev_u = su, prev_v = sv;
    u = std::clamp(u + damping * su, 0.0, 1.0);
    v = std::clamp(v + damping * sv, 0.0, 1.0);
    uv = {float(u), float(v)};
    if (!eval()) return -1;
    if (damping * damping * (su * su + sv * sv) < tolerance) return 0;
  }
  uv = {float(u), float(v)};
  return failures > 3 ? 0 : -1;
}

void tube_wrap_coordinates(const model::ModelState& m, std::span<const float> record,
                           std::span<const int32_t> selection, std::vector<float>& uv) {
  const size_t nt = m.model.size() < size_t(model::kHeaderFloats)
                        ? 0
                        : (m.model.size() - model::kHeaderFloats) / model::kTriangleFloats;
  uv.resize(nt * 6, 0.0f);
  // The starting grid: 20 x 20 surface points, rows by v, columns by u.
  constexpr int kGrid = 20;
  std::vector<std::array<float, 12>> grid(size_t(kGrid * kGrid));
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i)
      if (!evaluate_surface(kSurfaceTube, record, float(i) / 19, float(j) / 19, grid[size_t(j * kGrid + i)])) return;
  const size_t nv = m.vertex_stride > 0 ? m.vertices.size() / size_t(m.vertex_stride) : 0;
  std::vector<float> cache(nv * 2, kNoFrame);
  std::array<float, 2> current{0, 0};
  for (int32_t e : selection) {
    const int t = e < 0 ? -e : e;
    if (t < 1 || size_t(t) > nt) continue;
    const float* tri = m.model.data() + model::kHeaderFloats + size_t(t - 1) * model::kTriangleFloats;
    std::array<float, 3> around, along;
    for (int k = 0; k < 3; ++k) {
      const float* p = tri + 3 * k;
      const int vx = corner_vertex(m, t, k);
      std::array<float, 2> q;
      if (vx >= 0 && cache[2 * size_t(vx)] != kNoFrame) {
        q = {cache[2 * size_t(vx)], cache[2 * size_t(vx) + 1]};
        if (k == 0) current = q;
      } else {
        if (k == 0) {
          double best = std::numeric_limits<double>::infinity();
          for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
              const std::array<float, 12>& g = grid[size_t(j * kGrid + i)];
              const double dx = g[0] - p[0], dy = g[1] - p[1], dz = g[2] - p[2];
              const double d = dx * dx + dy * dy + dz * dz;
              if (d < best) best = d, current = {float(i) / 19, float(j) / 19};
            }
        }
        std::array<float, 12> at;
        q = current;
        nearest_parameters(kSurfaceTube, record, p, q, at, false);
        // A foot that is no perpendicular lies on the wrong side of the seam: try across it.
        const Vec w{at[0] - p[0], at[1] - p[1], at[2] - p[2]}, n{at[9], at[10], at[11]};
        const double wl = motion::length(w), nl = motion::length(n);
        if (wl > 0 && nl > 0 && std::fabs(motion::dot(w, n)) / (wl * nl) < 0.99 && (q[1] > 0.999f || q[1] < 0.001f)) {
          q[1] = q[1] > 0.999f ? 0.0f : 1.0f;
          nearest_parameters(kSurfaceTube, record, p, q, at, false);
        }
        for (float& x : q) x = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
        if (vx >= 0) cache[2 * size_t(vx)] = q[0], cache[2 * size_t(vx) + 1] = q[1];
        current = q;
      }
      around[size_t(k)] = q[1];
      along[size_t(k)] = q[0];
    }
    repair_wrap_seam(around);
    for (size_t k = 0; k < 3; ++k) {
      uv[6 * size_t(t - 1) + 2 * k] = around[k];
      uv[6 * size_t(t - 1) + 2 * k + 1] = along[k];
    }
  }
}

}  // namespace texture
