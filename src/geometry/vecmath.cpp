/*
 * Does vector geometry on plain values: distances, line and plane intersections, and the building
 * and applying of rotation matrices. Both basis builders prepare unit axes and pack them as
 * columns through from_columns, which transpose reuses by handing it rows. Small thresholds catch
 * degenerate input before a division by it.
 */
#include "geometry/vecmath.h"

#include <cmath>
#include <random>

namespace geometry {

Mat3 from_columns(Vec3 u, Vec3 v, Vec3 w) {
  return Mat3{{u.x, v.x, w.x, u.y, v.y, w.y, u.z, v.z, w.z}};
}

bool normalise_in_place(Vec3& a) {
  float len = std::sqrt(dot(a, a));
  // The negated comparison also refuses a NaN length, which a plain len <= 1e-20f would let
  // through.
  if (!(len > 1e-20f)) return false;
  a = a * (1.0f / len);
  return true;
}

float determinant(Vec3 a, Vec3 b, Vec3 c) { return dot(a, cross(b, c)); }

float distance(Vec3 a, Vec3 b, int mode) {
  Vec3 d = a - b;
  float sq = mode >= 2 ? d.x * d.x + d.y * d.y : dot(d, d);
  return (mode == 1 || mode == 3) ? std::sqrt(sq) : sq;
}

float signed_sq_plane_distance(Vec3 p, Vec3 pp, Vec3 n) {
  float s = dot(p - pp, n);
  return s * std::fabs(s);
}

namespace {
Vec3 mul(const Mat3& r, Vec3 p) { return {dot(r.row(0), p), dot(r.row(1), p), dot(r.row(2), p)}; }
Vec3 mul_transposed(const Mat3& r, Vec3 p) { return {dot(r.column(0), p), dot(r.column(1), p), dot(r.column(2), p)}; }
}  // namespace

Vec3 transform(const Mat3& r, Vec3 t, Vec3 p, int mode) {
  switch (mode) {
    case 1: return mul(r, p);
    case 2: return mul(r, p - t);
    case 3: return mul_transposed(r, p);
    default: return mul_transposed(r, p) + t;
  }
}

Mat3 transpose(const Mat3& r) { return from_columns(r.row(0), r.row(1), r.row(2)); }

LinePoint point_to_line(Vec3 line_point, Vec3 unit_dir, Vec3 p) {
  Vec3 q = line_point + unit_dir * dot(p - line_point, unit_dir);
  return {q, distance(p, q, 0)};
}

ClosestPoints closest_points(Vec3 l1, Vec3 d1, Vec3 l2, Vec3 d2) {
  // Both normal equations of |l1 + s.d1 - l2 - t.d2|^2 solved by Cramer's rule.
  Vec3 r = l2 - l1;
  float a1 = dot(d1, d1), b1 = -dot(d1, d2), c1 = dot(d1, r);
  float a2 = dot(d1, d2), b2 = -dot(d2, d2), c2 = dot(d2, r);
  // Equals -|d1 x d2|^2, so it nears zero as the lines become parallel. With l1 = 0, d1 = (1, 0,
  // 0), l2 = (2, 3, 4) and d2 = (0, 1, 0) it is -1, giving s = 2, t = -3 and the points (2, 0, 0)
  // and (2, 0, 4).
  float det = a1 * b2 - b1 * a2;
  ClosestPoints out;
  if (std::fabs(det) < 1e-10f) {
    out.p1 = l1;
    out.p2 = l2;
    return out;
  }
  out.ok = true;
  out.s = (c1 * b2 - b1 * c2) / det;
  out.t = (a1 * c2 - c1 * a2) / det;
  out.p1 = l1 + d1 * out.s;
  out.p2 = l2 + d2 * out.t;
  return out;
}

Intersection line_plane(Vec3 pp, Vec3 n, Vec3 l, Vec3 d, bool fail_parallel) {
  float dd = dot(d, d);
  if (dd < 1e-8f) return {true, l};
  float s = dot(pp - l, n);
  // Tested before parallelism, so a line lying in the plane succeeds with l even when
  // fail_parallel is set.
  if (std::fabs(s) < 1e-8f) return {true, l};
  float c = dot(n, d);
  // With n of unit length this is the squared cosine between n and d, so the threshold does not
  // depend on the length of d.
  if (c * c / dd >= 1e-8f) return {true, l + d * (s / c)};
  if (fail_parallel) return {false, {-9999.0f, 0, 0}};
  return {true, l + d * 1e20f};
}

bool basis_from_direction(Vec3 direction, Vec3 up, Mat3& out) {
  Vec3 w = direction, u = cross(up, w);
  if (!normalise_in_place(w)) return false;
  u = cross(up, w);
  if (!normalise_in_place(u)) return false;
  out = from_columns(u, cross(w, u), w);
  return true;
}

bool basis_from_normal(Vec3 n, bool transposed, Mat3& out) {
  float len = std::sqrt(dot(n, n));
  if (len < 1e-5f) return false;
  Vec3 w = n * (1.0f / len);
  float h = n.x * n.x + n.y * n.y;
  Vec3 u{1, 0, 0}, v{0, 1, 0};
  if (std::sqrt(h) >= 1e-5f * 10.0f * len) {
    float hl = std::sqrt(h);
    u = {n.y / hl, -n.x / hl, 0};
    v = {-n.x * n.z / h, -n.y * n.z / h, 1};
    normalise_in_place(v);
  }
  // For n = (1, 0, 0), u = (0, -1, 0) and v = (0, 0, 1) form a left-handed frame with w, so u
  // becomes (0, 1, 0).
  if (determinant(u, v, w) < 0) u = u * -1.0f;
  out = from_columns(u, v, w);
  if (transposed) out = transpose(out);
  return true;
}

std::vector<Vec3> random_unit_vectors(int n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(-1000, 1000);
  std::vector<Vec3> out;
  while (int(out.size()) < n) {
    Vec3 v{float(pick(gen)), float(pick(gen)), float(pick(gen))};
    // A draw of (0, 0, 0) has no direction, so the loop draws again.
    if (normalise_in_place(v)) out.push_back(v);
  }
  return out;
}

}  // namespace geometry
