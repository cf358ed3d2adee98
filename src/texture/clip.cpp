/*
 * Cuts one triangle record against stored clip data and moves that data when the model turns. A
 * record is unpacked into three corners of eight floats, so a cut interpolates position, normal
 * and texture coordinates alike, and the resulting pieces are packed back as records. Clip data
 * starts with the count of floats that follow, then the kind; both entry points check these
 * against the span before reading further. The sign of a corner's distance decides which side it
 * is on.
 */
#include "texture/clip.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/model_state.h"

namespace texture {

namespace {

// A corner: position, normal, texture coordinates.
using Vertex = std::array<float, 8>;
using Piece = std::array<Vertex, 3>;

// A point on the plane and its normal, which need not have unit length.
struct Plane {
  std::array<double, 3> p, n;
};

// A piece whose first corner lies farther than this from a plane it does not cross keeps its side.
constexpr double kOnPlane = 1e-12;

Piece piece_of(const float* tri) {
  Piece out;
  for (size_t k = 0; k < 3; ++k) {
    for (size_t a = 0; a < 3; ++a) {
      out[k][a] = tri[3 * k + a];
      out[k][3 + a] = tri[model::kNormalOffset + 3 * k + a];
    }
    out[k][6] = tri[model::kUvOffset + 2 * k];
    out[k][7] = tri[model::kUvOffset + 2 * k + 1];
  }
  return out;
}

void append(const Piece& piece, std::vector<float>& out) {
  const size_t at = out.size();
  out.resize(at + model::kTriangleFloats);
  // Taken after the resize, which may move the storage.
  float* tri = out.data() + at;
  for (size_t k = 0; k < 3; ++k) {
    for (size_t a = 0; a < 3; ++a) {
      tri[3 * k + a] = piece[k][a];
      tri[model::kNormalOffset + 3 * k + a] = piece[k][3 + a];
    }
    tri[model::kUvOffset + 2 * k] = piece[k][6];
    tri[model::kUvOffset + 2 * k + 1] = piece[k][7];
  }
}

// Signed and scaled by the length of n. Callers use the sign or a ratio of two distances, and the
// scale cancels in the ratio.
double distance(const Plane& pl, const Vertex& v) {
  return (v[0] - pl.p[0]) * pl.n[0] + (v[1] - pl.p[1]) * pl.n[1] + (v[2] - pl.p[2]) * pl.n[2];
}

// da and db must have opposite signs, which keeps the divisor from zero and f between 0 and 1.
// With da = 3 and db = -1, f is 0.75. Normals are interpolated but not normalised again.
Vertex crossing(const Vertex& a, const Vertex& b, double da, double db) {
  const double f = da / (da - db);
  Vertex out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = float(a[i] + f * (double(b[i]) - a[i]));
  return out;
}

// The part of piece on the positive side of the plane as 0, 1 or 2 pieces, corner order kept.
std::vector<Piece> cut(const Piece& piece, const Plane& pl) {
  std::array<double, 3> d;
  for (size_t k = 0; k < 3; ++k) d[k] = distance(pl, piece[k]);
  std::vector<Vertex> poly;
  for (size_t k = 0; k < 3; ++k) {
    const size_t j = (k + 1) % 3;
    if (d[k] >= 0) poly.push_back(piece[k]);
    // Both tests are strict, so a corner exactly on the plane enters once, as itself, and adds no
    // second point.
    if ((d[k] > 0 && d[j] < 0) || (d[k] < 0 && d[j] > 0)) poly.push_back(crossing(piece[k], piece[j], d[k], d[j]));
  }
  std::vector<Piece> out;
  // Fans the polygon from its first corner. Distances (1, -1, -1) leave three points and one
  // piece; (1, 1, -1) leave four points and two pieces; fewer than three points leave none.
  for (size_t k = 2; k < poly.size(); ++k) out.push_back({poly[0], poly[k - 1], poly[k]});
  return out;
}

int positives(const Piece& piece, const Plane& pl) {
  int n = 0;
  for (const Vertex& v : piece) n += distance(pl, v) > 0 ? 1 : 0;
  return n;
}

Plane plane_at(std::span<const float> c, size_t at) {
  Plane pl{{c[at], c[at + 1], c[at + 2]}, {c[at + 3], c[at + 4], c[at + 5]}};
  return pl;
}

int clip_by_planes(std::span<const float> clip, const float* tri, std::vector<float>& out) {
  const Piece piece = piece_of(tri);
  const size_t planes = clip[1] == kClipKindTwoPlanes ? 2 : 1;
  // The first plane with corners on both counts cuts and ends the search, so a second plane never
  // cuts the pieces of the first.
  for (size_t i = 0; i < planes; ++i) {
    const Plane pl = plane_at(clip, 2 + 6 * i);
    const int inside = positives(piece, pl);
    if (inside != 1 && inside != 2) continue;
    const std::vector<Piece> parts = cut(piece, pl);
    for (const Piece& p : parts) append(p, out);
    return int(parts.size()) * model::kTriangleFloats;
  }
  return 0;
}

using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

int clip_by_polygon(std::span<const float> clip, const float* tri, std::vector<float>& out) {
  const size_t n = size_t(clip[8]);
  std::vector<Vec> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = {clip[9 + 3 * k], clip[10 + 3 * k], clip[11 + 3 * k]};
  // Newell's normal of the loop: the loop runs counter-clockwise about it, so
  // normal x edge points into the loop whichever way the user went round.
  Vec normal{0, 0, 0};
  // The closing copy of the first point adds nothing, because its differences to that point are
  // zero.
  for (size_t k = 0; k < n; ++k) {
    const Vec& a = v[k];
    const Vec& b = v[(k + 1) % n];
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  // Points on one line enclose no area and give no inward direction. The negated test also stops a
  // NaN.
  if (!(dot(normal, normal) > 0)) return 0;
  std::vector<Piece> pieces{piece_of(tri)};
  // Runs over consecutive points without wrapping round, so the closing edge counts only if the
  // loop ends with a copy of its first point.
  for (size_t k = 0; k + 1 < n && !pieces.empty(); ++k) {
    const Vec e = sub(v[k + 1], v[k]);
    if (!(dot(e, e) > 0)) continue;
    const Plane pl{{(v[k][0] + v[k + 1][0]) / 2, (v[k][1] + v[k + 1][1]) / 2, (v[k][2] + v[k + 1][2]) / 2},
                   cross(normal, e)};
    std::vector<Piece> next;
    for (const Piece& p : pieces) {
      std::array<double, 3> d;
      int pos = 0, neg = 0;
      for (size_t c = 0; c < 3; ++c) {
        d[c] = distance(pl, p[c]);
        pos += d[c] > kOnPlane ? 1 : 0;
        neg += d[c] < -kOnPlane ? 1 : 0;
      }
      // No corner clearly outside keeps the piece whole, and none clearly inside drops it. Only a
      // piece with both is cut.
      if (neg == 0) next.push_back(p);
      else if (pos > 0)
        for (const Piece& q : cut(p, pl)) next.push_back(q);
      if (next.size() >= size_t(kMaxClipPieces)) break;
    }
    // A cut can add two pieces, so a list of 19 can reach 21 before the test above stops it.
    if (next.size() > size_t(kMaxClipPieces)) next.resize(size_t(kMaxClipPieces));
    pieces = std::move(next);
  }
  for (const Piece& p : pieces) append(p, out);
  return int(pieces.size()) * model::kTriangleFloats;
}

}  // namespace

void transform_clip(std::span<float> clip, const std::array<float, 9>& r, const std::array<float, 3>& t) {
  auto turn = [&](size_t at, bool point) {
    // Read before writing, as the result replaces the input in place.
    const float x = clip[at], y = clip[at + 1], z = clip[at + 2];
    for (size_t k = 0; k < 3; ++k)
      clip[at + k] = r[3 * k] * x + r[3 * k + 1] * y + r[3 * k + 2] * z + (point ? t[k] : 0.0f);
  };
  const size_t n = clip.empty() ? 0 : size_t(std::max(0.0f, clip[0]));
  if (n + 1 > clip.size() || n < 7) return;
  const float kind = clip[1];
  if (kind == kClipKindPlane || kind == kClipKindTwoPlanes) {
    // The kind and one plane take 7 floats, the kind and two planes 13.
    const size_t planes = kind == kClipKindTwoPlanes && n >= 13 ? 2 : 1;
    for (size_t i = 0; i < planes; ++i) {
      turn(2 + 6 * i, true);
      turn(5 + 6 * i, false);
    }
  } else if (kind == kClipKindPolygon && n >= 8 && clip[8] >= 0 && 8 + 3 * size_t(clip[8]) <= n) {
    turn(2, true);
    turn(5, false);
    for (size_t k = 0; k < size_t(clip[8]); ++k) turn(9 + 3 * k, true);
  }
}

int clip_triangle(std::span<const float> clip, const float* tri, std::vector<float>& out) {
  const size_t n = clip.empty() ? 0 : size_t(std::max(0.0f, clip[0]));
  const float kind = n >= 1 && clip.size() > 1 ? clip[1] : 0;
  if ((kind == kClipKindPlane && n >= 7 && clip.size() >= 8) ||
      (kind == kClipKindTwoPlanes && n >= 13 && clip.size() >= 14))
    return clip_by_planes(clip, tri, out);
  if (kind == kClipKindPolygon && n >= 8 && clip.size() >= 9 && clip[8] >= 2 &&
      size_t(clip[8]) * 3 + 9 <= clip.size())
    return clip_by_polygon(clip, tri, out);
  // Copies from tri while out may grow, so tri must not point into out.
  out.insert(out.end(), tri, tri + model::kTriangleFloats);
  return model::kTriangleFloats;
}

}  // namespace texture
