// Cutting a triangle record to the region of a polygon texture: one or two
// planes (the texture covers their positive sides) or a polygon loop whose edges
// each give a plane. Pieces are 24-float triangle records (positions, normals,
// texture coordinates interpolated linearly at the cuts).
#pragma once

#include <array>
#include <span>
#include <vector>

namespace texture {

// Most pieces one clipped triangle gives (the 1924-byte output: a count and 480 floats).
inline constexpr int kMaxClipPieces = 20;
inline constexpr int kClipKindPlane = 1;
inline constexpr int kClipKindTwoPlanes = 2;
inline constexpr int kClipKindPolygon = 3;

// The pieces of the 24-float triangle tri inside the clip region, appended to out
// as 24-float records; returns the number of floats appended (0, 24, 48 for the
// plane kinds, at most 480 for a polygon). Without usable clip data the triangle
// comes back whole. Plane kinds: the first plane that leaves one or two corners on
// its positive side cuts; a triangle no plane cuts gives nothing.
int clip_triangle(std::span<const float> clip, const float* tri, std::vector<float>& out);

// Moves clip data with its model: every point p (plane points, the loop centre and
// vertices) becomes r p + t, every direction d (plane normals, the reference
// direction) r d; r is a 3 x 3 rotation row by row. Data whose sizes do not fit is left alone.
void transform_clip(std::span<float> clip, const std::array<float, 9>& r, const std::array<float, 3>& t);

}  // namespace texture
