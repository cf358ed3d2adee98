/*
 * Converts between window pixels and model points, finds the triangles a ray meets, and cuts the
 * model with a plane. Both searches first compare the ray or plane with a sphere around each
 * triangle and do the exact work only for those that pass. Triangle numbers count from 1
 * throughout, and the record address is formed from t - 1. The functions work on the view and
 * model handed to them and keep no state of their own.
 */
#include "geometry/pick.h"

#include <algorithm>
#include <cmath>

#include "base/pixels.h"

namespace geometry {

namespace {

Vec3 corner(const model::ModelState& m, int t, int k) {
  return model::load(m.model.data() + model::kHeaderFloats + size_t(t - 1) * model::kTriangleFloats + size_t(k) * 3);
}

// Centroid and squared radius of triangle t (from the centres array when it
// is up to date, else computed).
void sphere_of(const model::ModelState& m, int t, Vec3& c, float& r2) {
  // The centres array holds four floats per triangle: the centroid, then the squared radius. An
  // array too short for this triangle leads to the computation below.
  size_t i = size_t(t - 1) * 4;
  if (m.centres.size() >= i + 4) {
    c = model::load(m.centres.data() + i);
    r2 = m.centres[i + 3];
    return;
  }
  Vec3 a = corner(m, t, 0), b = corner(m, t, 1), d = corner(m, t, 2);
  c = (a + b + d) * (1.0f / 3.0f);
  // The largest of the three squared corner distances, so the sphere encloses the whole triangle.
  r2 = std::max({distance(a, c, 0), distance(b, c, 0), distance(d, c, 0)});
}

}  // namespace

int triangle_count(const model::ModelState& m) {
  if (m.model.size() < size_t(model::kHeaderFloats)) return 0;
  // Compared as a float first: a damaged count may not fit an int (or be NaN).
  const float nt = m.model[model::kNtIndex];
  // A NaN fails the comparison and gives 0. A header count of 12 with 10 records held gives 10.
  return nt >= 1.0f ? int(std::min(nt, float(model::record_count(m.model)))) : 0;
}

Mat3 view_rotation(const ViewParams& v) {
  Mat3 r;
  std::copy(v.rotation.begin(), v.rotation.begin() + 9, r.m.begin());
  return r;
}

Vec3 view_eye(const ViewParams& v) { return {v.rotation[9], v.rotation[10], v.rotation[11]}; }

Vec3 screen_to_model(const ViewParams& v, int px, int py) {
  // The offsets are subtracted, so the defaults -1 and -2 move a click at (100, 50) to (101, 52).
  // model_to_screen does not apply them in reverse.
  if (v.shaded) {
    px -= v.click_dx;
    py -= v.click_dy;
  }
  // Pixels are measured from the window centre, with y turned to point up. For a width of 400 and
  // a pixel unit of 0.5, column 300 gives x = 50.
  float x = float(px - v.width / 2) * v.pixel_unit;
  float y = float(v.height / 2 - py) * v.pixel_unit;
  return transform(view_rotation(v), view_eye(v), {x, y, 0}, 2) - v.pan;
}

ScreenPoint model_to_screen(const ViewParams& v, Vec3 p) {
  // The reverse of screen_to_model: the pan offset is added before the transform here and
  // subtracted after it there.
  Vec3 q = transform(view_rotation(v), view_eye(v), p + v.pan, 4);
  return {v.width / 2 + base::pixel_offset(q.x / v.pixel_unit), v.height / 2 - base::pixel_offset(q.y / v.pixel_unit)};
}

Ray pick_ray(const ViewParams& v, int px, int py) {
  return {screen_to_model(v, px, py), view_rotation(v).column(2)};
}

bool point_in_triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 p) {
  // A frame of the triangle's plane with x along a->b; the corners then run
  // counter-clockwise, so the inside lies to the left of every edge.
  Vec3 e1 = b - a, e2 = c - a;
  Vec3 n = cross(e1, e2);
  Vec3 ex = e1;
  if (!normalise_in_place(n) || !normalise_in_place(ex)) return false;
  Vec3 ey = cross(n, ex);
  auto flat = [&](Vec3 q) { return std::array<float, 2>{dot(q - a, ex), dot(q - a, ey)}; };
  const std::array<std::array<float, 2>, 3> pts = {flat(a), flat(b), flat(c)};
  const std::array<float, 2> h = flat(p);
  // Finds the boundary point nearest to p, then decides by the side of that edge on which p lies.
  // In the triangle (0,0), (4,0), (0,4), the point (1,1) is nearest to (1,0) on the first edge and
  // the cross product is 4, so it is inside; (1,-1) gives -4 and is outside.
  float best = 1e30f, best_cross = 0;
  bool best_inside_edge = false;
  for (int i = 0; i < 3; ++i) {
    auto s = pts[size_t(i)], e = pts[size_t((i + 1) % 3)];
    float dx = e[0] - s[0], dy = e[1] - s[1];
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((h[0] - s[0]) * dx + (h[1] - s[1]) * dy) / len2 : 0;
    // Must be taken before the clamp, which would hide that the foot fell beyond an end of the
    // edge.
    bool inside_edge = t > 0 && t < 1;
    t = std::clamp(t, 0.0f, 1.0f);
    float qx = s[0] + t * dx, qy = s[1] + t * dy;
    float d2 = (h[0] - qx) * (h[0] - qx) + (h[1] - qy) * (h[1] - qy);
    if (d2 < best) {
      best = d2;
      best_inside_edge = inside_edge;
      best_cross = dx * (h[1] - qy) - dy * (h[0] - qx);
    }
  }
  if (best < 1e-6f) return true;
  // From a point inside, the nearest boundary point is never a corner, so a nearest corner means
  // outside.
  return best_inside_edge && best_cross > 0;
}

std::vector<Hit> pick_triangles(const model::ModelState& m, const Ray& ray, int mode) {
  std::vector<Hit> hits;
  std::vector<float> depths;
  const int nt = triangle_count(m);
  const Vec3 w = ray.direction;
  const float ww = dot(w, w);
  for (int t = 1; t <= nt; ++t) {
    Vec3 c;
    float r2;
    sphere_of(m, t, c, r2);
    // The point of the ray's line nearest to the centroid. The line runs both ways from the
    // origin, so triangles on either side of the view plane can be hit.
    Vec3 foot = ray.origin + w * (ww > 0 ? dot(c - ray.origin, w) / ww : 0);
    if (!(distance(c, foot, 0) < r2)) continue;
    Vec3 p0 = corner(m, t, 0), p1 = corner(m, t, 1), p2 = corner(m, t, 2);
    Vec3 e1 = p1 - p0, e2 = p2 - p0;
    float l1 = dot(e1, e1), l2 = dot(e2, e2);
    if (l1 < 1e-20f || l2 < 1e-20f) continue;
    Vec3 n = cross(e1, e2);
    // The length tests above come first because they keep this quotient from dividing by zero.
    if (dot(n, n) / (l1 * l2) < 1e-10f || !normalise_in_place(n)) continue;
    Intersection x = line_plane(p0, n, ray.origin, w, true);
    if (!x.ok || !point_in_triangle(p0, p1, p2, x.point)) continue;
    if (mode == 3) {
      const float* rec = m.model.data() + model::kHeaderFloats + size_t(t - 1) * model::kTriangleFloats;
      if (!(dot(model::load(rec + model::kNormalOffset), w) > 0)) continue;
    }
    Hit hit{x.point, t};
    if (mode == 3 || mode == 4) {
      hits.push_back(hit);
      if (hits.size() >= kMaxHits) break;
      continue;
    }
    float depth = dot(w, x.point - ray.origin);
    if (mode == 2) {
      // Only the front-most matters: keep it while scanning every triangle, so
      // a crowded model cannot push it out of a full list.
      if (hits.empty() || depth > depths[0]) {
        hits.assign(1, hit);
        depths.assign(1, depth);
      }
      continue;
    }
    // Depths are kept in falling order, in step with hits. With {5, 2} stored, a depth of 3 goes
    // in at index 1; an equal depth goes after those already there.
    auto pos = std::find_if(depths.begin(), depths.end(), [&](float d) { return d < depth; });
    size_t at = size_t(pos - depths.begin());
    depths.insert(pos, depth);
    hits.insert(hits.begin() + long(at), hit);
    if (hits.size() >= kMaxHits) break;
  }
  return hits;
}

Section model_section(const model::ModelState& m, Vec3 pp, Vec3 n, bool keep_positive) {
  Section out;
  const int nt = triangle_count(m);
  for (int t = 1; t <= nt; ++t) {
    Vec3 c;
    float r2;
    sphere_of(m, t, c, r2);
    float delta = signed_sq_plane_distance(c, pp, n);
    // The whole sphere lies on the normal's side, so no corner needs testing. Both values are
    // squared distances, delta with a sign.
    if (delta > r2) {
      if (keep_positive) out.positive.push_back(t);
      continue;
    }
    if (!(delta > -r2)) continue;
    float d[3];
    int positive = 0;
    for (int k = 0; k < 3; ++k) {
      d[k] = signed_sq_plane_distance(corner(m, t, k), pp, n);
      positive += d[k] > 0;
    }
    if (positive < 1 || positive > 2) continue;
    CutTriangle cut{t, 0, 0};
    for (int e = 0; e < 3; ++e) {
      // Corners on the same side give a positive product and no crossing. Distances {4, -1, -9}
      // give -4, 9 and -36, so edge_a becomes 1 and edge_b becomes 3.
      if (d[e] * d[(e + 1) % 3] > 0) continue;
      (cut.edge_a ? cut.edge_b : cut.edge_a) = e + 1;
    }
    out.cut.push_back(cut);
  }
  return out;
}

SectionCentre section_centre(const model::ModelState& m, Vec3 pp, Vec3 n) {
  Section s = model_section(m, pp, n, false);
  std::vector<Vec3> points;
  auto add = [&](Vec3 p) {
    // Neighbouring triangles yield the same crossing on their shared edge. Each place is kept
    // once, within 0.001, so that it does not weigh double in the average.
    for (const Vec3& q : points)
      if (distance(p, q, 0) < 1e-6f) return;
    points.push_back(p);
  };
  std::vector<Vec3> ends;
  for (const CutTriangle& c : s.cut) {
    for (int edge : {c.edge_a, c.edge_b}) {
      if (!edge) continue;
      // Edge number e joins corners e - 1 and e mod 3, so edge 3 runs from corner 2 to corner 0.
      Vec3 a = corner(m, c.triangle, edge - 1), b = corner(m, c.triangle, edge % 3);
      Intersection x = line_plane(pp, n, a, b - a, true);
      if (x.ok) {
        add(x.point);
        ends.push_back(x.point);
      }
    }
  }
  SectionCentre out;
  if (points.empty()) return out;
  Vec3 sum;
  for (const Vec3& p : points) sum = sum + p;
  out.ok = true;
  out.centre = sum * (1.0f / float(points.size()));
  // Repeated ends do no harm here, as they cannot change a maximum.
  for (const Vec3& p : ends) out.radius = std::max(out.radius, distance(p, out.centre, 1));
  return out;
}

SavedView save_view(const ViewParams& v, float model_scale) {
  SavedView s{};
  std::copy(v.rotation.begin(), v.rotation.end(), s.begin());
  s[12] = v.pan.x;
  s[13] = v.pan.y;
  s[14] = v.pan.z;
  s[15] = model_scale;
  return s;
}

void restore_view(const SavedView& s, int mode, ViewParams& v, float& model_scale) {
  std::copy(s.begin(), s.begin() + 12, v.rotation.begin());
  // Mode 3 stops here and leaves the caller's pan offset and model scale untouched; other modes go
  // on to restore both.
  if (mode == 3) return;
  v.pan = {s[12], s[13], s[14]};
  model_scale = s[15];
}

}  // namespace geometry
