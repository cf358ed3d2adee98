// Small float 3-vector helpers for the model code (corner positions and normals
// are float triples inside the triangle records).
#pragma once

#include <cmath>

namespace model {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Component-wise sum.
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// Component-wise difference.
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Scaled vector.
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Dot product.
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Cross product a x b.
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Unit vector along a; a vector shorter than 1e-20 is returned unchanged.
inline Vec3 normalise(Vec3 a) {
  const float len = std::sqrt(dot(a, a));
  return len < 1e-20f ? a : a * (1.0f / len);
}
// Reads three consecutive floats.
inline Vec3 load(const float* p) { return {p[0], p[1], p[2]}; }
// Writes three consecutive floats.
inline void store(float* p, Vec3 v) { p[0] = v.x; p[1] = v.y; p[2] = v.z; }
// Unit normal of the triangle record rec: (p1 - p0) x (p2 - p0), normalised.
inline Vec3 face_normal(const float* rec) {
  const Vec3 p0 = load(rec), p1 = load(rec + 3), p2 = load(rec + 6);
  return normalise(cross(p1 - p0, p2 - p0));
}

}  // namespace model
