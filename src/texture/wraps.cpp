/*
 * Turns triangle corner positions into texture coordinates, six floats per triangle, by spherical,
 * cylindrical or flat projection, and selects triangles by connectivity, by plane or by a drawn
 * loop. Triangles are numbered from 1, and a selection entry -t names triangle t as only partly
 * covered. A cylinder record or a flat frame is built first and then handed to the function that
 * maps with it. The loop functions share one LoopArea: loop_frame gives the frame, grow_loop_area
 * fills the marks and coordinates, classify_loop_corners completes them for added triangles, and
 * trim_loop_area reads them last. Input that gives no result comes back as an empty vector, -1 or
 * a frame marked kNoFrame.
 */
#include "texture/wraps.h"

#include "texture/clip.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

#include "model/model_state.h"
#include "model/vec3.h"

namespace texture {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// (a, b) shorter than this (squared) lies on the axis: a pole.
constexpr double kPoleLimit = 1e-8;
// |a| below this is taken as the y axis.
constexpr double kAxisLimit = 1e-9;

// The neighbour of triangle t across its local edge k (0..2), or 0.
int neighbour(const model::Connectivity& conn, int nt, int t, int k) {
  // Three edge numbers are stored per triangle, so t = 5, k = 2 reads entry 14. An edge has four
  // words, the last two being the triangles on either side. Triangle and edge numbers start at 1,
  // which leaves 0 free to mean none.
  const size_t at = size_t(t - 1) * 3 + size_t(k);
  if (at >= conn.triangle_edges.size()) return 0;
  const int32_t e = conn.triangle_edges[at];
  if (e < 1 || e > conn.edge_count()) return 0;
  const int32_t a = conn.edges[size_t(e - 1) * 4 + 2], b = conn.edges[size_t(e - 1) * 4 + 3];
  const int32_t other = a == t ? b : a;
  // The range check lets callers index arrays of nt + 1 entries with the result unchecked. An edge
  // that names t on both sides counts as having no neighbour.
  return other >= 1 && other <= nt && other != t ? other : 0;
}

}  // namespace

SpherePoint sphere_point(const float corner[3], const std::array<float, 3>& centre) {
  const double dx = double(corner[0]) - centre[0], dy = double(corner[1]) - centre[1],
               dz = double(corner[2]) - centre[2];
  const double m = std::sqrt(dx * dx + dy * dy + dz * dz);
  SpherePoint p;
  // Written as !(m > 0) so that a NaN length lands here too, before the division by m.
  if (!(m > 0) || !std::isfinite(m)) {
    p.pole = true;
    p.t = 0.5f;
    return p;
  }
  const double a = dx / m, b = dy / m;
  // a * a + b * b is the squared sine of the angle from the z axis, so the limit of 1e-8 means a
  // sine of 1e-4, about 0.006 degrees.
  if (a * a + b * b > kPoleLimit) {
    double angle;
    if (std::fabs(a) < kAxisLimit) angle = b > 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
    else angle = std::atan2(b, a);
    // atan2 gives -pi..pi. For a = b = -0.707 the angle is -3 pi / 4, which becomes 5 pi / 4 and s
    // = 0.625.
    if (angle < 0) angle += kTwoPi;
    p.s = float(angle / kTwoPi);
  } else {
    p.pole = true;
  }
  // Rounding can push dz / m just past 1, where acos returns NaN, hence the clamp. The +z pole
  // gives 0, the equator 0.5 and the -z pole 1.
  p.t = float(std::acos(std::fmax(-1.0, std::fmin(1.0, dz / m))) / std::numbers::pi);
  return p;
}

std::vector<float> spherical_wrap(std::span<const float> model, const std::array<float, 3>& centre) {
  // The sizes are unsigned: without this test an array shorter than the header would wrap round to
  // a huge triangle count.
  const size_t nt = model.size() < size_t(model::kHeaderFloats)
                        ? 0
                        : (model.size() - model::kHeaderFloats) / model::kTriangleFloats;
  std::vector<float> uv(nt * 6, 0.0f);
  for (size_t t = 0; t < nt; ++t) {
    const float* tri = model.data() + model::kHeaderFloats + t * model::kTriangleFloats;
    std::array<SpherePoint, 3> p;
    for (size_t k = 0; k < 3; ++k) p[k] = sphere_point(tri + 3 * k, centre);
    // A pole takes the s of the next corner of its triangle (the one after that when the next is a pole too).
    std::array<float, 3> s;
    for (size_t k = 0; k < 3; ++k) {
      s[k] = 0;
      for (size_t j = 0; j < 3; ++j) {
        // j = 0 is the corner itself, so a corner off the axis keeps its own s. With three poles
        // nothing is found and s stays 0.
        const SpherePoint& q = p[(k + j) % 3];
        if (!q.pole) {
          s[k] = q.s;
          break;
        }
      }
    }
    bool seam = false;
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = i + 1; j < 3; ++j) seam = seam || std::fabs(s[i] - s[j]) >= kSeamGap;
    if (seam) {
      size_t best = 0;
      float best_h = -1;
      for (size_t k = 0; k < 3; ++k) {
        // h is the distance from the nearer end of 0..1, so the largest h marks the corner nearest
        // the middle. For s = 0.8, 0.95, 0.1 the values are 0.2, 0.05, 0.1: corner 0 decides, and
        // the 0.1 of corner 2 becomes 1.
        const float h = s[k] <= kSeamGap ? s[k] : 1 - s[k];
        if (h > best_h) best_h = h, best = k;
      }
      for (size_t k = 0; k < 3; ++k) {
        if (k == best) continue;
        // Corners on the other side snap to the border on the deciding corner's side. Adding or
        // taking off a whole turn instead would carry them out of 0..1.
        if (s[best] < kSeamGap && s[k] > kSeamGap) s[k] = 0;
        if (s[best] > kSeamGap && s[k] < kSeamGap) s[k] = 1;
      }
    }
    for (size_t k = 0; k < 3; ++k) {
      // 1 - s reverses the direction, so u falls as the angle about z grows. It comes after the
      // seam step, whose limits are meant for s.
      uv[6 * t + 2 * k] = 1 - s[k];
      uv[6 * t + 2 * k + 1] = std::isfinite(p[k].t) ? p[k].t : 0.5f;
    }
  }
  return uv;
}

std::vector<int> connected_triangles(const model::Connectivity& conn, int nt, int start) {
  std::vector<int> out;
  if (start < 1 || start > nt) return out;
  std::vector<bool> seen(size_t(nt) + 1, false);
  std::deque<int> queue{start};
  seen[size_t(start)] = true;
  while (!queue.empty()) {
    const int t = queue.front();
    queue.pop_front();
    out.push_back(t);
    for (int k = 0; k < 3; ++k) {
      const int n = neighbour(conn, nt, t, k);
      if (n == 0 || seen[size_t(n)]) continue;
      // Marked when queued, not when taken out. Otherwise a triangle reached from two neighbours
      // would be queued twice and appear twice in the result.
      seen[size_t(n)] = true;
      queue.push_back(n);
    }
  }
  return out;
}

std::vector<int> section_loop(std::span<const CutTriangle> cuts, const model::Connectivity& conn,
                              std::span<const float> centres, const std::array<float, 3>& point) {
  std::vector<int> loop;
  if (cuts.empty()) return loop;
  const int nt = int(centres.size() / 4);
  // cuts.size() stands for no cut. If no entry has a usable triangle number and centre, the walk
  // below never starts and the loop comes back empty.
  size_t current = cuts.size();
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < cuts.size(); ++i) {
    const int t = cuts[i].triangle;
    if (t < 1 || t > nt) continue;
    const float* c = centres.data() + 4 * size_t(t - 1);
    const double dx = c[0] - point[0], dy = c[1] - point[1], dz = c[2] - point[2];
    const double d = dx * dx + dy * dy + dz * dz;
    if (d < best) best = d, current = i;
  }
  // Visits are recorded per entry of cuts, not per triangle. Each step marks one more entry, so
  // the walk ends even on a closed section.
  std::vector<bool> visited(cuts.size(), false);
  while (current < cuts.size()) {
    visited[current] = true;
    loop.push_back(cuts[current].triangle);
    size_t next = cuts.size();
    // edge_a is tried first and edge_b only when edge_a leads to no unvisited cut. The triangle
    // just left is already visited, so the walk moves on whichever of the two edges it came in by.
    for (int edge : {cuts[current].edge_a, cuts[current].edge_b}) {
      if (edge < 1 || edge > 3) continue;
      const int n = neighbour(conn, nt, cuts[current].triangle, edge - 1);
      for (size_t i = 0; n != 0 && i < cuts.size() && next == cuts.size(); ++i)
        if (!visited[i] && cuts[i].triangle == n) next = i;
      if (next != cuts.size()) break;
    }
    current = next;
  }
  return loop;
}

}  // namespace texture

namespace texture {

namespace {

using model::Vec3;

// The vertex cache of one wrap: u, v per model-file vertex, u = kUncached until computed.
constexpr float kUncached = -9999.0f;

Vec3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

// Rotation (columns u, v, w) whose third column is the unit normal n, u horizontal
// where possible, right-handed; false for a normal of no length.
bool frame_from_normal(Vec3 n, std::array<float, 9>& r) {
  const float len = std::sqrt(model::dot(n, n));
  // Written so that a NaN length fails as well. n need not be a unit vector; w is scaled here.
  if (!(len >= 1e-5f) || !std::isfinite(len)) return false;
  const Vec3 w = n * (1.0f / len);
  const float h = std::sqrt(n.x * n.x + n.y * n.y);
  Vec3 u{1, 0, 0}, v{0, 1, 0};
  // Compares the horizontal part with the length, so the test does not depend on scale. Nearly
  // along z, n.y / h and n.x / h would be unstable, and the x and y axes are used as they are.
  if (h >= 1e-4f * len) {
    // This is n x z scaled to unit length, hence perpendicular to n and without a z part.
    u = {n.y / h, -n.x / h, 0};
    v = model::normalise(model::cross(w, u));
  }
  // Takes effect when n points nearly along -z: x cross y is +z there, against w, so u is turned
  // round to keep the frame right-handed.
  if (model::dot(model::cross(u, v), w) < 0) u = u * -1.0f;
  r = {u.x, v.x, w.x, u.y, v.y, w.y, u.z, v.z, w.z};
  return true;
}

// Rotation with w = direction, u = up x w, v = w x u as columns; false when up lies along w.
bool frame_from_direction(Vec3 direction, Vec3 up, std::array<float, 9>& r) {
  const float wl = std::sqrt(model::dot(direction, direction));
  if (!(wl > 1e-20f)) return false;
  const Vec3 w = direction * (1.0f / wl);
  // up need not be perpendicular to the direction: v ends up as the part of up across w, at unit
  // length. For w = +z and up = +y this gives u = +x and v = +y.
  Vec3 u = model::cross(up, w);
  const float ul = std::sqrt(model::dot(u, u));
  if (!(ul > 1e-20f)) return false;
  u = u * (1.0f / ul);
  const Vec3 v = model::cross(w, u);
  r = {u.x, v.x, w.x, u.y, v.y, w.y, u.z, v.z, w.z};
  return true;
}

// The matrices are stored row by row, so column c sits at c, 3 + c and 6 + c. A dot product with a
// column takes a model vector into the frame.
Vec3 column(std::span<const float> r, int c) { return {r[size_t(c)], r[size_t(3 + c)], r[size_t(6 + c)]}; }

size_t triangles_of(std::span<const float> model) {
  return model.size() < size_t(model::kHeaderFloats) ? 0
                                                     : (model.size() - model::kHeaderFloats) / model::kTriangleFloats;
}

const float* record_of(std::span<const float> model, int t) {
  // No check is made here: t must already lie in 1..triangles_of(model), as the callers ensure
  // before the call.
  return model.data() + model::kHeaderFloats + size_t(t - 1) * model::kTriangleFloats;
}

// Model vertices the index array may name.
size_t vertex_count(const model::ModelState& m) {
  return m.vertex_stride > 0 ? m.vertices.size() / size_t(m.vertex_stride) : 0;
}

}  // namespace

void repair_wrap_seam(std::array<float, 3>& x) {
  bool seam = false;
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j) seam = seam || std::fabs(x[i] - x[j]) >= 0.5f;
  if (!seam) return;
  std::array<float, 3> h;
  // For 0.9, 0.2, 0.05 the values of h are about 0.1, 0.2, 0.05. Corner 1 decides, being below
  // 0.5, so 0.9 becomes 0 and 0.05 stays.
  for (size_t k = 0; k < 3; ++k) h[k] = x[k] <= 0.5f ? x[k] : 1 - x[k];
  // The corner nearest the middle decides. Corners tied with it on the same side
  // of 0.5 agree with it (two corners of one column of a tessellated surface);
  // a tie across 0.5 leaves the triangle as it is.
  size_t best = 0;
  for (size_t k = 1; k < 3; ++k)
    if (h[k] > h[best]) best = k;
  // Example: 0.75, 0.25, 0 has h = 0.25, 0.25, 0 with the tied corners on opposite sides, so
  // nothing is changed.
  for (size_t k = 0; k < 3; ++k)
    if (k != best && h[k] == h[best] && (x[k] < 0.5f) != (x[best] < 0.5f)) return;
  for (size_t k = 0; k < 3; ++k) {
    if (k == best) continue;
    // Both comparisons are strict: a deciding corner at exactly 0.5 belongs to neither side and
    // moves nothing.
    if (x[best] < 0.5f && x[k] > 0.5f) x[k] = 0;
    else if (x[best] > 0.5f && x[k] < 0.5f) x[k] = 1;
  }
}

int corner_vertex(const model::ModelState& m, int t, int k) {
  if (t < 1 || k < 0 || k > 2) return -1;
  const size_t at = size_t(t - 1) * 3 + size_t(k);
  if (at >= m.indices.size()) return -1;
  // Indices count from index_base, while the result counts from 0 and can index per-vertex arrays
  // directly. For a corner given as -1 the mapping functions skip their cache and compute from the
  // position in the triangle record.
  const int v = int(m.indices[at]) - m.index_base;
  return v >= 0 && size_t(v) < vertex_count(m) ? v : -1;
}

std::vector<float> cylinder_record(const std::array<float, 3>& a, const std::array<float, 3>& b, float radius) {
  const Vec3 A = vec(a), d0 = vec(b) - A;
  const float len = std::sqrt(model::dot(d0, d0));
  std::array<float, 9> r;
  // d0 goes in unscaled because frame_from_normal scales it itself. Its limit is the stricter one,
  // so an axis shorter than 1e-5 already gives the empty record.
  if (!(len > 1e-6f) || !std::isfinite(len) || !frame_from_normal(d0, r)) return {};
  const Vec3 d = d0 * (1.0f / len);
  std::vector<float> rec(kCylinderWords, 0.0f);
  rec[0] = 25;
  rec[1] = 24;
  model::store(&rec[3], A);
  model::store(&rec[6], d);
  // Equal radii make a true cylinder; evaluate_cylinder and cylinder_parameters also take two
  // different ones. A radius that is not finite is stored as 0 to keep NaN out of the record.
  rec[9] = rec[10] = std::isfinite(radius) ? radius : 0.0f;
  rec[11] = len;
  rec[12] = 0;
  std::copy(r.begin(), r.end(), rec.begin() + 13);
  // T = R^T (-A): the local origin seen from the frame.
  for (int i = 0; i < 3; ++i) rec[size_t(22 + i)] = -model::dot(column(r, i), A);
  rec[25] = 0;
  rec[26] = 6.283185f;
  return rec;
}

std::array<float, 12> evaluate_cylinder(std::span<const float> rec, float u, float v) {
  std::array<float, 12> out{};
  if (rec.size() < size_t(kCylinderWords)) return out;
  u = std::clamp(u, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  const double r9 = rec[9], r10 = rec[10], len = rec[11], z0 = rec[12], t0 = rec[25], t1 = rec[26];
  // Word 10 is the radius at v = 0 and word 9 the one at v = 1. With r10 = 2 and r9 = 1, v = 0.5
  // gives rho = 1.5.
  const double rho = r10 + (r9 - r10) * v, span = t1 - t0, th = t0 + span * u;
  const double c = std::cos(th), s = std::sin(th);
  const Vec3 p{float(rho * c), float(rho * s), float(z0 + v * (len - z0))};
  // The factor span comes from the chain rule: the angle advances by span when u goes from 0 to 1.
  const Vec3 du{float(-span * rho * s), float(span * rho * c), 0};
  const Vec3 dv{float((r9 - r10) * c), float((r9 - r10) * s), float(len - z0)};
  const std::span<const float> r = rec.subspan(13, 9);
  const auto turn = [&](Vec3 q) {
    return column(r, 0) * q.x + column(r, 1) * q.y + column(r, 2) * q.z;
  };
  // Only the point is moved by A. Derivatives and normal are directions and are just turned.
  const Vec3 pm = turn(p) + vec({rec[3], rec[4], rec[5]});
  model::store(&out[0], pm);
  model::store(&out[3], turn(du));
  model::store(&out[6], turn(dv));
  // A rotation keeps cross products, so the normal can be formed in the local frame and turned
  // afterwards. It is not scaled to unit length: on a plain cylinder it is span * radius * length
  // long.
  model::store(&out[9], turn(model::cross(du, dv)));
  return out;
}

std::array<float, 2> cylinder_parameters(std::span<const float> rec, const float p[3]) {
  if (rec.size() < size_t(kCylinderWords)) return {0, 0};
  const std::span<const float> r = rec.subspan(13, 9);
  const Vec3 rel = model::load(p) - vec({rec[3], rec[4], rec[5]});
  const double qx = model::dot(column(r, 0), rel), qy = model::dot(column(r, 1), rel),
               qz = model::dot(column(r, 2), rel);
  const double len = rec[11], z0 = rec[12];
  double v = len - z0 != 0 ? (qz - z0) / (len - z0) : 0;
  const double r9 = rec[9], r10 = rec[10];
  if (r9 != r10 && len - z0 != 0) {
    const double beta = std::atan((r9 - r10) / (len - z0));
    // With unequal radii the nearest point is not at the same height, so v moves along the slope
    // to the foot of the perpendicular. With r10 = 0, r9 = 1 and length 1, a point at height 0.2
    // and distance 0.6 from the axis starts at v = 0.2 and gains (0.6 - 0.2) * 0.5, giving 0.4.
    v += (std::sqrt(qx * qx + qy * qy) - (r10 + v * (r9 - r10))) * std::sin(beta) * std::cos(beta) / (len - z0);
  }
  v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
  double phi;
  if (std::fabs(qx) < kAxisLimit) phi = qy >= 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
  else phi = std::atan2(qy, qx);
  if (phi < 0) phi += kTwoPi;
  double t0 = rec[25];
  const double t1 = rec[26];
  // A start beyond the end means that the range runs through angle 0. From 5 to 1 the start
  // becomes about -1.283 and the span 2.283.
  if (t0 > t1) t0 -= kTwoPi;
  const double span = t1 - t0;
  double f = std::fmod(phi - t0, kTwoPi);
  // fmod keeps the sign of its first argument, so a negative remainder is lifted by one turn to
  // measure f forwards from t0.
  if (f < 0) f += kTwoPi;
  double u;
  if (span > 0 && f <= span) u = f / span;
  else u = f <= (span + kTwoPi) / 2 ? 1 : 0;
  return {float(std::clamp(u, 0.0, 1.0)), float(v)};
}

void cylinder_wrap_coordinates(const model::ModelState& m, std::span<const float> record,
                               std::span<const int32_t> selection, std::vector<float>& uv) {
  const size_t nt = triangles_of(m.model);
  // resize keeps what uv already holds, so triangles outside the selection keep their pairs from
  // an earlier mapping when the size is unchanged.
  uv.resize(nt * 6, 0.0f);
  std::vector<float> cache(vertex_count(m) * 2, kUncached);
  for (int32_t e : selection) {
    const int t = e < 0 ? -e : e;
    if (t < 1 || size_t(t) > nt) continue;
    const float* tri = record_of(m.model, t);
    std::array<float, 3> u, v;
    for (int k = 0; k < 3; ++k) {
      const int vx = corner_vertex(m, t, k);
      std::array<float, 2> q;
      // u is clamped to 0..1, so a computed value cannot be mistaken for the marker. Testing u is
      // enough because both values are stored together.
      if (vx >= 0 && cache[2 * size_t(vx)] != kUncached) {
        q = {cache[2 * size_t(vx)], cache[2 * size_t(vx) + 1]};
      } else {
        q = cylinder_parameters(record, tri + 3 * k);
        if (vx >= 0) cache[2 * size_t(vx)] = q[0], cache[2 * size_t(vx) + 1] = q[1];
      }
      u[size_t(k)] = q[0];
      v[size_t(k)] = q[1];
    }
    // Works on the triangle's own copy, after the cache is filled. A vertex moved to 0 or 1 here
    // still gives its unrepaired u to the triangles on the other side of the seam.
    repair_wrap_seam(u);
    for (size_t k = 0; k < 3; ++k) {
      uv[6 * size_t(t - 1) + 2 * k] = u[k];
      uv[6 * size_t(t - 1) + 2 * k + 1] = v[k];
    }
  }
}

RangeSelection range_selection(std::span<const float> model, int choice, const std::array<float, 3>& a,
                               const std::array<float, 3>& b, const std::array<float, 3>& axis) {
  RangeSelection out;
  const Vec3 n1 = vec(axis), n2 = vec(axis) * -1.0f, p1 = vec(a), p2 = vec(b);
  const size_t nt = triangles_of(model);
  const auto inside = [&](const float* tri, Vec3 pp, Vec3 n) {
    int c = 0;
    // A corner exactly on the plane has a product of 0 and does not count as inside.
    for (int k = 0; k < 3; ++k) c += model::dot(model::load(tri + 3 * k) - pp, n) > 0 ? 1 : 0;
    return c;
  };
  for (int t = 1; t <= int(nt); ++t) {
    const float* tri = record_of(model, t);
    const int i1 = inside(tri, p1, n1), i2 = inside(tri, p2, n2);
    int in = 0;  // 0 out, 1 whole, 2 clipped
    // For choice 4 the second plane matters only when all three corners pass the first. A triangle
    // that straddles the first plane is listed as -t whatever i2 is.
    if (choice == 2) in = i1 == 3 ? 1 : i1 > 0 ? 2 : 0;
    else if (choice == 3) in = i2 == 3 ? 1 : i2 > 0 ? 2 : 0;
    else if (choice == 4) in = i1 == 3 ? (i2 == 3 ? 1 : i2 > 0 ? 2 : 0) : i1 > 0 ? 2 : 0;
    if (in == 1) out.triangles.push_back(t);
    else if (in == 2) out.triangles.push_back(-t);
  }
  std::vector<float>& c = out.clip;
  if (choice == 2 || choice == 3) {
    const Vec3 p = choice == 2 ? p1 : p2, n = choice == 2 ? n1 : n2;
    // Word 0 is the index of the last word: 7 for the eight words of one plane, 13 for the
    // fourteen of two. For other choices clip keeps its single 0 and no triangle is listed.
    c = {7, float(kClipKindPlane), p.x, p.y, p.z, n.x, n.y, n.z};
  } else if (choice == 4) {
    c = {13, float(kClipKindTwoPlanes), p1.x, p1.y, p1.z, n1.x, n1.y, n1.z, p2.x, p2.y, p2.z, n2.x, n2.y, n2.z};
  }
  return out;
}

FlatFrame flat_frame(std::span<const float> model, std::span<const int32_t> selection,
                     const std::array<float, 3>& centre) {
  FlatFrame f{};
  // Word 0 of a real frame is an entry of a rotation and lies within -1..1, so the marker cannot
  // be mistaken for one.
  f[0] = kNoFrame;
  const size_t nt = triangles_of(model);
  Vec3 n{};
  int used = 0;
  for (int32_t e : selection) {
    const int t = e < 0 ? -e : e;
    if (t < 1 || size_t(t) > nt) continue;
    ++used;
    const float* tri = record_of(model, t);
    const Vec3 p0 = model::load(tri), e1 = model::load(tri + 3) - p0, e2 = model::load(tri + 6) - p0;
    // Triangles with a zero-length side at corner 0 have no usable normal and are left out of the
    // sum, though used has already counted them.
    if (model::dot(e1, e1) < 1e-20f || model::dot(e2, e2) < 1e-20f) continue;
    const Vec3 fn = model::cross(e1, e2);
    const float l = std::sqrt(model::dot(fn, fn));
    // Unit normals are added, so a small triangle weighs as much as a large one.
    if (l > 0 && std::isfinite(l)) n = n + fn * (1.0f / l);
  }
  if (used > 1) n = model::normalise(n);
  // Also true for NaN, so a sum without a direction returns f with its marker still set.
  if (!(model::dot(n, n) > 1e-12f)) return f;
  Vec3 up{0, 1, 0};
  // Near the y axis +y would be almost parallel to n and give no stable right direction. The two
  // signs keep right at +x for both n = +y and n = -y.
  if (std::fabs(n.y) > 0.95f) up = n.y > 0 ? Vec3{0, 0, -1} : Vec3{0, 0, 1};
  std::array<float, 9> r;
  if (!frame_from_direction(n, up, r)) return f;
  std::copy(r.begin(), r.end(), f.begin());
  f[9] = centre[0], f[10] = centre[1], f[11] = centre[2];
  return f;
}

FlatFrame turned_frame(const FlatFrame& frame, const std::array<float, 3>& up) {
  if (frame[0] == kNoFrame) return frame;
  const std::span<const float> r(frame.data(), 9);
  std::array<float, 9> turned;
  if (!frame_from_direction(column(r, 2), vec(up), turned)) return frame;
  // Starting from a copy keeps the centre in words 9..11; only the rotation is replaced.
  FlatFrame out = frame;
  // frame_from_direction puts up x w first: the wanted up is then the frame's second axis.
  std::copy(turned.begin(), turned.end(), out.begin());
  return out;
}

void flat_mapping(const model::ModelState& m, std::span<const int32_t> selection, const FlatFrame& frame,
                  std::vector<float>& uv) {
  const size_t nt = triangles_of(m.model);
  uv.resize(nt * 6, 0.0f);
  if (frame[0] == kNoFrame) return;
  const std::span<const float> r(frame.data(), 9);
  // The centre in words 9..11 is not subtracted: an offset shifts all corners alike and drops out
  // when the rectangle's minimum is taken off.
  const Vec3 right = column(r, 0), up = column(r, 1);
  // (x, y) of every corner in the frame, shared through the model-file vertex.
  std::vector<float> cache(vertex_count(m) * 2, kUncached);
  std::vector<std::array<float, 6>> xy;
  std::vector<int> listed;
  float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
  for (int32_t e : selection) {
    const int t = e < 0 ? -e : e;
    if (t < 1 || size_t(t) > nt) continue;
    const float* tri = record_of(m.model, t);
    std::array<float, 6> c;
    for (int k = 0; k < 3; ++k) {
      const int vx = corner_vertex(m, t, k);
      if (vx >= 0 && cache[2 * size_t(vx)] != kUncached) {
        c[size_t(2 * k)] = cache[2 * size_t(vx)];
        c[size_t(2 * k + 1)] = cache[2 * size_t(vx) + 1];
        // The vertex already went into the bounding rectangle when it was first computed, so its
        // limits need no second update.
        continue;
      }
      const Vec3 p = model::load(tri + 3 * k);
      const float x = model::dot(right, p), y = model::dot(up, p);
      c[size_t(2 * k)] = x, c[size_t(2 * k + 1)] = y;
      if (vx >= 0) cache[2 * size_t(vx)] = x, cache[2 * size_t(vx) + 1] = y;
      xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    xy.push_back(c);
    listed.push_back(t);
  }
  // The scaling needs the full extent, so it waits until all listed corners are projected. Each
  // axis is scaled on its own: with x from 2 to 6, x = 3 gives u = 0.25 whatever the height is.
  const float dx = xmax - xmin, dy = ymax - ymin;
  for (size_t i = 0; i < listed.size(); ++i)
    for (size_t k = 0; k < 3; ++k) {
      const float x = xy[i][2 * k], y = xy[i][2 * k + 1];
      const float u = dx > 0 && std::isfinite(dx) ? (x - xmin) / dx : 0.0f;
      const float v = dy > 0 && std::isfinite(dy) ? (y - ymin) / dy : 0.0f;
      uv[6 * size_t(listed[i] - 1) + 2 * k] = std::isfinite(u) ? u : 0.0f;
      uv[6 * size_t(listed[i] - 1) + 2 * k + 1] = std::isfinite(v) ? v : 0.0f;
    }
}


bool point_in_loop(std::span<const float> polygon, float x, float y) {
  const size_t n = polygon.size() / 2;
  if (n < 3) return false;
  const auto px = [&](size_t i) { return double(polygon[2 * (i % n)]); };
  const auto py = [&](size_t i) { return double(polygon[2 * (i % n) + 1]); };
  // A closed loop repeats its first point; an open one is closed here.
  const size_t segments = px(n - 1) == px(0) && py(n - 1) == py(0) ? n - 1 : n;
  // The border is settled first, by the distance to the nearest point of each segment, because
  // counting crossings is unreliable for a point lying on an edge.
  for (size_t i = 0; i < segments; ++i) {
    const double ax = px(i), ay = py(i), bx = px(i + 1), by = py(i + 1);
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double f = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
    f = std::clamp(f, 0.0, 1.0);
    const double ex = ax + f * dx - x, ey = ay + f * dy - y;
    if (ex * ex + ey * ey < 5e-7) return true;
  }
  int crossings = 0;
  for (size_t i = 0; i < segments; ++i) {
    const double ax = px(i), ay = py(i), bx = px(i + 1), by = py(i + 1);
    double da = ay - y, db = by - y;
    if (std::fabs(da) < 0.0001) da = 0;
    if (std::fabs(db) < 0.0001) db = 0;
    // An end level with the point counts as not above it. Where the loop passes upwards through a
    // vertex on the line, only the upper segment is counted, so the vertex adds one crossing, not
    // two.
    if ((da > 0) == (db > 0) || by == ay) continue;
    const double xc = ax + (y - ay) * (bx - ax) / (by - ay);
    // Only crossings to the right count. For a square from 0 to 2, the point (1, 1) has one and is
    // inside, while (-1, 1) has two and is outside.
    if (xc > x) ++crossings;
  }
  return crossings % 2 == 1;
}

std::vector<float> loop_clip_data(std::span<const float> loop, const std::array<float, 3>& centre,
                                  const std::array<float, 3>& towards_viewer) {
  // Points past the limit are dropped. Sizes follow from n: four stored points make 21 words, and
  // word 0 is 20.
  const size_t n = std::min(loop.size() / 3, size_t(kMaxLoopStored));
  std::vector<float> clip(9 + 3 * n);
  clip[0] = float(8 + 3 * n);
  clip[1] = float(kClipKindPolygon);
  std::copy(centre.begin(), centre.end(), clip.begin() + 2);
  std::copy(towards_viewer.begin(), towards_viewer.end(), clip.begin() + 5);
  clip[8] = float(n);
  std::copy_n(loop.begin(), 3 * n, clip.begin() + 9);
  return clip;
}

FlatFrame loop_frame(std::span<const float> loop, const std::array<float, 3>& centre,
                     const std::array<float, 3>& towards_viewer) {
  FlatFrame f{};
  f[0] = kNoFrame;
  if (loop.size() < 3) return f;
  const Vec3 first = model::load(loop.data());
  std::array<float, 9> r;
  // The direction from centre to first point serves as up, so that point appears straight above
  // the centre in the frame. There is no frame when the two coincide or lie in line with the view.
  if (!frame_from_direction(vec(towards_viewer), first - vec(centre), r)) return f;
  std::copy(r.begin(), r.end(), f.begin());
  f[9] = first.x, f[10] = first.y, f[11] = first.z;
  return f;
}

namespace {

// Inside (1) or outside (255) mark of corner p seen in the loop's frame, with its (x, y).
uint8_t classify(Vec3 p, Vec3 right, Vec3 up, std::span<const float> polygon, float& x, float& y) {
  // Depth along the view is dropped, so a point far behind the loop can be inside too.
  // grow_loop_area limits this by moving across shared edges only.
  x = model::dot(right, p);
  y = model::dot(up, p);
  return point_in_loop(polygon, x, y) ? 1 : 255;
}

// The loop's points seen in the frame: (x, y) pairs.
std::vector<float> loop_polygon(std::span<const float> loop, Vec3 right, Vec3 up) {
  std::vector<float> polygon;
  for (size_t i = 0; i + 2 < loop.size(); i += 3) {
    const Vec3 p = model::load(loop.data() + i);
    polygon.push_back(model::dot(right, p));
    polygon.push_back(model::dot(up, p));
  }
  return polygon;
}

}  // namespace

LoopArea grow_loop_area(const model::ModelState& m, const model::Connectivity& conn, int centre_triangle,
                        std::span<const float> loop, const FlatFrame& frame) {
  LoopArea area;
  const size_t nt = triangles_of(m.model), nv = vertex_count(m);
  // Sized before the early return, so that even an empty area has one mark and one (x, y) pair per
  // model vertex.
  area.marks.assign(nv, 0);
  area.xy.assign(nv * 2, 0.0f);
  if (frame[0] == kNoFrame || centre_triangle < 1 || size_t(centre_triangle) > nt) return area;
  const std::span<const float> r(frame.data(), 9);
  // Loop and corners are projected with the same two directions and no origin, so their
  // coordinates can be compared directly.
  const Vec3 right = column(r, 0), up = column(r, 1);
  const std::vector<float> polygon = loop_polygon(loop, right, up);
  std::vector<bool> examined(nt + 1, false), edge_used(size_t(conn.edge_count()) + 1, false);
  std::vector<int> stack{centre_triangle};
  while (!stack.empty()) {
    const int t = stack.back();
    stack.pop_back();
    // A triangle can be pushed from several neighbours before it is taken off the stack; this
    // keeps it from being listed twice.
    if (examined[size_t(t)]) continue;
    examined[size_t(t)] = true;
    const float* tri = record_of(m.model, t);
    const Vec3 centroid = (model::load(tri) + model::load(tri + 3) + model::load(tri + 6)) * (1.0f / 3.0f);
    float x, y;
    // The centroid lets in a triangle larger than the loop, whose corners all lie outside. Its x
    // and y are not kept.
    bool accepted = classify(centroid, right, up, polygon, x, y) == 1;
    for (int k = 0; k < 3; ++k) {
      const int vx = corner_vertex(m, t, k);
      uint8_t mark;
      if (vx >= 0 && area.marks[size_t(vx)] != 0) {
        mark = area.marks[size_t(vx)];
      } else {
        // Corners of a triangle that is then rejected are marked as well, and so count in the
        // rectangle that trim_loop_area takes over all marked vertices.
        mark = classify(model::load(tri + 3 * k), right, up, polygon, x, y);
        if (vx >= 0) {
          area.marks[size_t(vx)] = mark;
          area.xy[2 * size_t(vx)] = x, area.xy[2 * size_t(vx) + 1] = y;
        }
      }
      accepted = accepted || mark == 1;
    }
    // A rejected triangle passes nothing on, which stops the growth at the loop.
    if (!accepted) continue;
    area.triangles.push_back(t);
    for (int k = 0; k < 3; ++k) {
      const size_t at = size_t(t - 1) * 3 + size_t(k);
      const int32_t e = at < conn.triangle_edges.size() ? conn.triangle_edges[at] : 0;
      if (e < 1 || e > conn.edge_count() || edge_used[size_t(e)]) continue;
      edge_used[size_t(e)] = true;
      const int n = neighbour(conn, int(nt), t, k);
      if (n != 0 && !examined[size_t(n)]) stack.push_back(n);
    }
  }
  return area;
}

void classify_loop_corners(const model::ModelState& m, LoopArea& area, std::span<const float> loop,
                           const FlatFrame& frame) {
  if (frame[0] == kNoFrame) return;
  const size_t nt = triangles_of(m.model);
  const std::span<const float> r(frame.data(), 9);
  const Vec3 right = column(r, 0), up = column(r, 1);
  const std::vector<float> polygon = loop_polygon(loop, right, up);
  for (int32_t e : area.triangles) {
    const int t = e < 0 ? -e : e;
    if (t < 1 || size_t(t) > nt) continue;
    const float* tri = record_of(m.model, t);
    for (int k = 0; k < 3; ++k) {
      const int vx = corner_vertex(m, t, k);
      // Vertices marked by the growth keep their mark, so calling this again changes nothing. It
      // must get the same loop and frame, or old and new coordinates would not match.
      if (vx < 0 || size_t(vx) >= area.marks.size() || area.marks[size_t(vx)] != 0) continue;
      float x, y;
      area.marks[size_t(vx)] = classify(model::load(tri + 3 * k), right, up, polygon, x, y);
      area.xy[2 * size_t(vx)] = x, area.xy[2 * size_t(vx) + 1] = y;
    }
  }
}

void trim_loop_area(const model::ModelState& m, LoopArea& area, std::vector<float>& uv) {
  const size_t nt = triangles_of(m.model);
  uv.resize(nt * 6, 0.0f);
  float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
  for (size_t v = 0; v < area.marks.size(); ++v) {
    // Unmarked vertices still hold (0, 0) from the allocation and would distort the rectangle.
    if (area.marks[v] == 0) continue;
    const float x = area.xy[2 * v], y = area.xy[2 * v + 1];
    xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
  }
  const float dx = xmax - xmin, dy = ymax - ymin;
  for (int32_t& e : area.triangles) {
    const int t = e < 0 ? -e : e;
    if (t < 1 || size_t(t) > nt) continue;
    int inside = 0;
    for (int k = 0; k < 3; ++k) {
      const int vx = corner_vertex(m, t, k);
      float u = 0, v = 0;
      // marks is indexed without a size check, so area must have been grown on this same model. A
      // corner never classified gets the pair (0, 0) and does not count as inside, which is why
      // classify_loop_corners has to run before this for added triangles.
      if (vx >= 0 && area.marks[size_t(vx)] != 0) {
        inside += area.marks[size_t(vx)] == 1 ? 1 : 0;
        const float x = area.xy[2 * size_t(vx)], y = area.xy[2 * size_t(vx) + 1];
        u = dx > 0 && std::isfinite(dx) ? (x - xmin) / dx : 0.0f;
        v = dy > 0 && std::isfinite(dy) ? (y - ymin) / dy : 0.0f;
      }
      uv[6 * size_t(t - 1) + 2 * size_t(k)] = std::isfinite(u) ? u : 0.0f;
      uv[6 * size_t(t - 1) + 2 * size_t(k) + 1] = std::isfinite(v) ? v : 0.0f;
    }
    // Entries are only ever turned negative: one that is already -t stays so even with three
    // inside corners.
    if (inside < 3) e = -t;
  }
}

}  // namespace texture
