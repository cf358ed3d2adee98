#include "import/vrml_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace import {

namespace {

constexpr double kPi = std::numbers::pi;
// Caps with more points than this are fanned instead of cut into ears.
constexpr size_t kMaxEarCutPoints = 256;

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 scaled(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// p turned by angle about the unit axis k.
V3 turn(V3 p, V3 k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), d = dot(k, p);
  const V3 kxp = cross(k, p);
  return {p.x * c + kxp.x * s + k.x * d * (1 - c), p.y * c + kxp.y * s + k.y * d * (1 - c),
          p.z * c + kxp.z * s + k.z * d * (1 - c)};
}

int add_point(Mesh& m, double x, double y, double z, double u, double v) {
  m.points.insert(m.points.end(), {x, y, z});
  m.tex.insert(m.tex.end(), {u, v});
  return int(m.points.size() / 3) - 1;
}

void add_face(Mesh& m, std::initializer_list<int> ids) {
  for (int i : ids) m.faces.push_back(i);
  m.faces.push_back(-1);
}

// A disc of kRoundSlices points at height y, facing +y (up) or -y.
void disc(Mesh& m, double radius, double y, bool up) {
  const int first = int(m.points.size() / 3);
  for (int i = 0; i < kRoundSlices; ++i) {
    const double a = 2 * kPi * i / kRoundSlices;
    // Seen from above, x = sin a and z = cos a runs counter-clockwise.
    add_point(m, radius * std::sin(a), y, radius * std::cos(a), 0.5 + 0.5 * std::sin(a),
              0.5 - 0.5 * std::cos(a) * (up ? 1 : -1));
  }
  for (int i = 0; i < kRoundSlices; ++i)
    m.faces.push_back(first + (up ? i : kRoundSlices - 1 - i));
  m.faces.push_back(-1);
}

// Triangles covering the simple polygon ids (points (x, z) in xz) by cutting
// off ears, each wound as the polygon is; a fan for polygons too large to
// search (ear cutting takes quadratic time) or when no ear is found.
void cap_triangles(const std::vector<int>& ids, const std::vector<std::array<double, 2>>& xz, Mesh& m) {
  const size_t n = ids.size();
  double area2 = 0;
  for (size_t k = 0; k < n; ++k)
    area2 += xz[k][0] * xz[(k + 1) % n][1] - xz[(k + 1) % n][0] * xz[k][1];
  const double sign = area2 >= 0 ? 1.0 : -1.0;
  std::vector<size_t> left(n);
  for (size_t k = 0; k < n; ++k) left[k] = k;
  auto cross2 = [&](size_t a, size_t b, size_t c) {
    return (xz[b][0] - xz[a][0]) * (xz[c][1] - xz[a][1]) - (xz[b][1] - xz[a][1]) * (xz[c][0] - xz[a][0]);
  };
  if (n <= kMaxEarCutPoints) {
    while (left.size() > 3) {
      bool cut = false;
      for (size_t k = 0; k < left.size() && !cut; ++k) {
        const size_t a = left[(k + left.size() - 1) % left.size()], b = left[k], c = left[(k + 1) % left.size()];
        if (cross2(a, b, c) * sign <= 0) continue;  // reflex or flat corner
        bool inside = false;
        for (size_t q : left) {
          if (q == a || q == b || q == c) continue;
          if (cross2(a, b, q) * sign >= 0 && cross2(b, c, q) * sign >= 0 && cross2(c, a, q) * sign >= 0) {
            inside = true;
            break;
          }
        }
        if (inside) continue;
        add_face(m, {ids[a], ids[b], ids[c]});
        left.erase(left.begin() + long(k));
        cut = true;
      }
      if (!cut) break;
    }
  }
  for (size_t k = 1; k + 1 < left.size(); ++k) add_face(m, {ids[left[0]], ids[left[k]], ids[left[k + 1]]});
}

}  // namespace

void box_mesh(double sx, double sy, double sz, Mesh& m) {
  const double x = sx / 2, y = sy / 2, z = sz / 2;
  // Each side: its four corners counter-clockwise seen from outside, starting
  // at the corner that takes texture (0, 0).
  const double sides[6][4][3] = {
      {{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}},      // front (+z)
      {{x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}},  // back (-z)
      {{x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}},      // right (+x)
      {{-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}},  // left (-x)
      {{-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}},      // top (+y)
      {{-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}},  // bottom (-y)
  };
  const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& side : sides) {
    int ids[4];
    for (int c = 0; c < 4; ++c) ids[c] = add_point(m, side[c][0], side[c][1], side[c][2], uv[c][0], uv[c][1]);
    add_face(m, {ids[0], ids[1], ids[2], ids[3]});
  }
}

void sphere_mesh(double radius, Mesh& m) {
  // Rows of points from the north pole (row 0) to the south pole, each row
  // kRoundSlices + 1 points so the texture seam gets its own column.
  const int first = int(m.points.size() / 3);
  const int cols = kRoundSlices + 1;
  for (int r = 0; r <= kSphereStacks; ++r) {
    const double phi = kPi * r / kSphereStacks;
    for (int c = 0; c < cols; ++c) {
      const double theta = 2 * kPi * c / kRoundSlices;
      add_point(m, radius * std::sin(phi) * std::sin(theta), radius * std::cos(phi),
                radius * std::sin(phi) * std::cos(theta), double(c) / kRoundSlices,
                1.0 - double(r) / kSphereStacks);
    }
  }
  auto at = [&](int r, int c) { return first + r * cols + c; };
  for (int r = 0; r < kSphereStacks; ++r)
    for (int c = 0; c < kRoundSlices; ++c) {
      if (r == 0) add_face(m, {at(0, c), at(1, c), at(1, c + 1)});
      else if (r == kSphereStacks - 1) add_face(m, {at(r, c), at(r + 1, c), at(r, c + 1)});
      else add_face(m, {at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c + 1)});
    }
}

void cylinder_mesh(double radius, double height, bool bottom, bool side, bool top, Mesh& m) {
  const double h = height / 2;
  if (side) {
    const int first = int(m.points.size() / 3);
    for (int c = 0; c <= kRoundSlices; ++c) {
      const double a = 2 * kPi * c / kRoundSlices;
      add_point(m, radius * std::sin(a), -h, radius * std::cos(a), double(c) / kRoundSlices, 0);
      add_point(m, radius * std::sin(a), h, radius * std::cos(a), double(c) / kRoundSlices, 1);
    }
    for (int c = 0; c < kRoundSlices; ++c) {
      const int b0 = first + 2 * c, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
      add_face(m, {b0, b1, t1, t0});
    }
  }
  if (top) disc(m, radius, h, true);
  if (bottom) disc(m, radius, -h, false);
}

void cone_mesh(double bottom_radius, double height, bool bottom, bool side, Mesh& m) {
  const double h = height / 2;
  if (side) {
    for (int c = 0; c < kRoundSlices; ++c) {
      const double a0 = 2 * kPi * c / kRoundSlices, a1 = 2 * kPi * (c + 1) / kRoundSlices;
      const int p0 = add_point(m, bottom_radius * std::sin(a0), -h, bottom_radius * std::cos(a0),
                               double(c) / kRoundSlices, 0);
      const int p1 = add_point(m, bottom_radius * std::sin(a1), -h, bottom_radius * std::cos(a1),
                               double(c + 1) / kRoundSlices, 0);
      const int tip = add_point(m, 0, h, 0, (c + 0.5) / kRoundSlices, 1);
      add_face(m, {p0, p1, tip});
    }
  }
  if (bottom) disc(m, bottom_radius, -h, false);
}

void elevation_grid_mesh(int x_dim, int z_dim, double x_spacing, double z_spacing,
                         std::span<const double> heights, Mesh& m) {
  if (x_dim < 2 || z_dim < 2 || heights.size() < size_t(x_dim) * size_t(z_dim)) return;
  const int first = int(m.points.size() / 3);
  const size_t points = size_t(x_dim) * size_t(z_dim), quads = size_t(x_dim - 1) * size_t(z_dim - 1);
  m.points.reserve(m.points.size() + 3 * points);
  m.tex.reserve(m.tex.size() + 2 * points);
  m.faces.reserve(m.faces.size() + 5 * quads);
  for (int j = 0; j < z_dim; ++j)
    for (int i = 0; i < x_dim; ++i)
      add_point(m, i * x_spacing, heights[size_t(j) * size_t(x_dim) + size_t(i)], j * z_spacing,
                double(i) / (x_dim - 1), double(j) / (z_dim - 1));
  for (int j = 0; j + 1 < z_dim; ++j)
    for (int i = 0; i + 1 < x_dim; ++i) {
      const int a = first + j * x_dim + i;
      add_face(m, {a, a + x_dim, a + x_dim + 1, a + 1});
    }
}

void extrusion_mesh(std::span<const double> cross_section, std::span<const double> spine,
                    std::span<const double> scale, std::span<const double> orientation,
                    bool begin_cap, bool end_cap, Mesh& m) {
  const size_t nc = cross_section.size() / 2, ns = spine.size() / 3;
  if (nc < 2 || ns < 2) return;
  std::vector<V3> sp(ns);
  for (size_t i = 0; i < ns; ++i) sp[i] = {spine[3 * i], spine[3 * i + 1], spine[3 * i + 2]};
  const bool spine_closed = length(sp.front() - sp.back()) < 1e-9;
  const bool cs_closed = std::fabs(cross_section[0] - cross_section[2 * nc - 2]) < 1e-9 &&
                         std::fabs(cross_section[1] - cross_section[2 * nc - 1]) < 1e-9;

  // The spine-aligned frame of each spine point: y along the spine, z across
  // the bend (kept on one side), x completing a right-handed frame.
  std::vector<V3> ys(ns), zs(ns);
  for (size_t i = 0; i < ns; ++i) {
    V3 y;
    if (i == 0) y = spine_closed ? sp[1] - sp[ns - 2] : sp[1] - sp[0];
    else if (i == ns - 1) y = spine_closed ? sp[1] - sp[ns - 2] : sp[ns - 1] - sp[ns - 2];
    else y = sp[i + 1] - sp[i - 1];
    ys[i] = y;
    V3 z;
    if (i > 0 && i < ns - 1) z = cross(sp[i + 1] - sp[i], sp[i - 1] - sp[i]);
    else if (spine_closed && ns > 2) z = cross(sp[1] - sp[0], sp[ns - 2] - sp[0]);
    zs[i] = z;
  }
  // Points where the spine is straight take the z of a neighbour that has one.
  int last_z = -1;
  for (size_t i = 0; i < ns; ++i) {
    if (length(zs[i]) > 1e-12) {
      zs[i] = scaled(zs[i], 1 / length(zs[i]));
      if (last_z >= 0 && dot(zs[i], zs[size_t(last_z)]) < 0) zs[i] = scaled(zs[i], -1);
      last_z = int(i);
    }
  }
  for (size_t i = 0; i < ns; ++i) {
    if (length(zs[i]) > 1e-12) continue;
    const V3* near = nullptr;
    for (size_t k = i + 1; k < ns && !near; ++k) if (length(zs[k]) > 1e-12) near = &zs[k];
    for (size_t k = i; k-- > 0 && !near;) if (length(zs[k]) > 1e-12) near = &zs[k];
    zs[i] = near ? *near : V3{};
  }
  V3 first_y{};
  for (const V3& y : ys) if (length(y) > 1e-12) { first_y = y; break; }
  if (length(first_y) < 1e-12) return;  // every spine point at one place
  first_y = scaled(first_y, 1 / length(first_y));

  const size_t ring = nc;
  const int first = int(m.points.size() / 3);
  // Whether each ring is mirrored: a scale whose two factors differ in sign turns
  // the cross-section over, so its outline runs the other way round there.
  std::vector<char> mirrored(ns, 0);
  for (size_t i = 0; i < ns; ++i) {
    V3 y = length(ys[i]) > 1e-12 ? scaled(ys[i], 1 / length(ys[i])) : first_y;
    V3 z = zs[i], x;
    if (length(z) < 1e-12) {
      // A straight spine: the frame that turns +y onto the spine direction.
      const V3 up{0, 1, 0};
      const V3 axis = cross(up, y);
      const double s = length(axis), c = dot(up, y);
      V3 ex{1, 0, 0}, ez{0, 0, 1};
      if (s > 1e-12) {
        const double angle = std::atan2(s, c);
        ex = turn(ex, scaled(axis, 1 / s), angle);
        ez = turn(ez, scaled(axis, 1 / s), angle);
      } else if (c < 0) {
        ex = {-1, 0, 0};
        ez = {0, 0, 1};
        y = {0, -1, 0};
      }
      x = ex;
      z = ez;
    } else {
      x = cross(y, z);
      x = scaled(x, 1 / std::max(length(x), 1e-300));
      z = cross(x, y);
    }
    const size_t si = std::min(i, scale.size() / 2 - (scale.size() >= 2 ? 1 : 0));
    const double kx = scale.size() >= 2 ? scale[2 * si] : 1.0;
    const double kz = scale.size() >= 2 ? scale[2 * si + 1] : 1.0;
    mirrored[i] = (kx < 0) != (kz < 0) && kx != 0 && kz != 0;
    V3 oaxis{0, 0, 1};
    double oangle = 0;
    if (orientation.size() >= 4) {
      const size_t oi = std::min(i, orientation.size() / 4 - 1);
      const V3 a{orientation[4 * oi], orientation[4 * oi + 1], orientation[4 * oi + 2]};
      if (length(a) > 1e-12) {
        oaxis = scaled(a, 1 / length(a));
        oangle = orientation[4 * oi + 3];
      }
    }
    for (size_t j = 0; j < nc; ++j) {
      V3 local{cross_section[2 * j] * kx, 0, cross_section[2 * j + 1] * kz};
      if (oangle != 0) local = turn(local, oaxis, oangle);
      const V3 p{sp[i].x + x.x * local.x + y.x * local.y + z.x * local.z,
                 sp[i].y + x.y * local.x + y.y * local.y + z.y * local.z,
                 sp[i].z + x.z * local.x + y.z * local.y + z.z * local.z};
      add_point(m, p.x, p.y, p.z, double(j) / double(nc - 1), double(i) / double(ns - 1));
    }
  }
  // Twice the signed area of the cross-section in (x, z): positive when it
  // runs counter-clockwise there, which makes the side quads below face inward.
  double area2 = 0;
  for (size_t j = 0; j + 1 < nc; ++j)
    area2 += cross_section[2 * j] * cross_section[2 * j + 3] - cross_section[2 * j + 2] * cross_section[2 * j + 1];
  if (!cs_closed)
    area2 += cross_section[2 * nc - 2] * cross_section[1] - cross_section[0] * cross_section[2 * nc - 1];
  const bool flip = area2 > 0;
  // A ring that is mirrored turns its faces round; a band between a mirrored and
  // a plain ring takes the way of its first ring.
  auto flip_at = [&](size_t i) { return flip != bool(mirrored[i]); };
  auto id = [&](size_t i, size_t j) { return first + int(i * ring + j); };
  for (size_t i = 0; i + 1 < ns; ++i)
    for (size_t j = 0; j + 1 < nc; ++j) {
      if (flip_at(i)) add_face(m, {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      else add_face(m, {id(i, j), id(i, j + 1), id(i + 1, j + 1), id(i + 1, j)});
    }
  // Caps: the cross-section at each end (without its repeated closing point).
  const size_t cap_n = cs_closed ? nc - 1 : nc;
  if (cap_n >= 3 && !spine_closed) {
    auto cap = [&](size_t i, bool reverse) {
      std::vector<int> ids;
      std::vector<std::array<double, 2>> xz;
      for (size_t k = 0; k < cap_n; ++k) {
        const size_t j = reverse ? cap_n - 1 - k : k;
        ids.push_back(id(i, j));
        xz.push_back({cross_section[2 * j], cross_section[2 * j + 1]});
      }
      cap_triangles(ids, xz, m);
    };
    // A counter-clockwise (x, z) outline faces -y, the way out at the spine's start.
    if (begin_cap) cap(0, !flip_at(0));
    if (end_cap) cap(ns - 1, flip_at(ns - 1));
  }
}

}  // namespace import
