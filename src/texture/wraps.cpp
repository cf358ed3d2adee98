#include "texture/wraps.h"

#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

#include "model/model_state.h"

namespace texture {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// (a, b) shorter than this (squared) lies on the axis: a pole.
constexpr double kPoleLimit = 1e-8;
// |a| below this is taken as the y axis.
constexpr double kAxisLimit = 1e-9;

// The neighbour of triangle t across its local edge k (0..2), or 0.
int neighbour(const model::Connectivity& conn, int nt, int t, int k) {
  const size_t at = size_t(t - 1) * 3 + size_t(k);
  if (at >= conn.triangle_edges.size()) return 0;
  const int32_t e = conn.triangle_edges[at];
  if (e < 1 || e > conn.edge_count()) return 0;
  const int32_t a = conn.edges[size_t(e - 1) * 4 + 2], b = conn.edges[size_t(e - 1) * 4 + 3];
  const int32_t other = a == t ? b : a;
  return other >= 1 && other <= nt && other != t ? other : 0;
}

}  // namespace

SpherePoint sphere_point(const float corner[3], const std::array<float, 3>& centre) {
  const double dx = double(corner[0]) - centre[0], dy = double(corner[1]) - centre[1],
               dz = double(corner[2]) - centre[2];
  const double m = std::sqrt(dx * dx + dy * dy + dz * dz);
  SpherePoint p;
  if (!(m > 0) || !std::isfinite(m)) {
    p.pole = true;
    p.t = 0.5f;
    return p;
  }
  const double a = dx / m, b = dy / m;
  if (a * a + b * b > kPoleLimit) {
    double angle;
    if (std::fabs(a) < kAxisLimit) angle = b > 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
    else angle = std::atan2(b, a);
    if (angle < 0) angle += kTwoPi;
    p.s = float(angle / kTwoPi);
  } else {
    p.pole = true;
  }
  p.t = float(std::acos(std::fmax(-1.0, std::fmin(1.0, dz / m))) / std::numbers::pi);
  return p;
}

std::vector<float> spherical_wrap(std::span<const float> model, const std::array<float, 3>& centre) {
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
        const float h = s[k] <= kSeamGap ? s[k] : 1 - s[k];
        if (h > best_h) best_h = h, best = k;
      }
      for (size_t k = 0; k < 3; ++k) {
        if (k == best) continue;
        if (s[best] < kSeamGap && s[k] > kSeamGap) s[k] = 0;
        if (s[best] > kSeamGap && s[k] < kSeamGap) s[k] = 1;
      }
    }
    for (size_t k = 0; k < 3; ++k) {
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
  std::vector<bool> visited(cuts.size(), false);
  while (current < cuts.size()) {
    visited[current] = true;
    loop.push_back(cuts[current].triangle);
    size_t next = cuts.size();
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
