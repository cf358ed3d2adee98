// Geometry the VRML importer generates for nodes that carry no face list: the
// primitives (Box, Sphere, Cylinder, Cone), Extrusion and ElevationGrid, as
// polygons in the same form an IndexedFaceSet gives (points, and faces ended by
// -1), every face wound counter-clockwise seen from outside.
//
// Tessellation: Sphere 16 slices x 8 stacks (224 triangles), Cylinder 16 sides
// (32 side + 14 per cap), Cone 16 sides (16 side + 14 base), Box 12 triangles,
// so 290 spheres or 1000 cylinders still fit in a 65,535-triangle model.
#pragma once

#include <span>
#include <vector>

namespace import {

inline constexpr int kRoundSlices = 16;
inline constexpr int kSphereStacks = 8;

// Points (x, y, z), faces as index lists ended by -1, and u, v per point.
struct Mesh {
  std::vector<double> points;
  std::vector<double> faces;
  std::vector<double> tex;
};

// A box centred on the origin with the given edge lengths (4 points per side).
void box_mesh(double sx, double sy, double sz, Mesh& m);
// A sphere of the radius about the origin.
void sphere_mesh(double radius, Mesh& m);
// A cylinder along y from -h/2 to h/2, with the parts that are switched on.
void cylinder_mesh(double radius, double height, bool bottom, bool side, bool top, Mesh& m);
// A cone with its base at y = -h/2 and its tip at h/2.
void cone_mesh(double bottom_radius, double height, bool bottom, bool side, Mesh& m);
// A height field in the x-z plane: x_dim x z_dim heights, row by row along x;
// faces up (+y). Gives nothing when fewer than 2 x 2 heights are given.
void elevation_grid_mesh(int x_dim, int z_dim, double x_spacing, double z_spacing,
                         std::span<const double> heights, Mesh& m);
// A cross-section (x, z pairs) swept along a spine (x, y, z triples), scaled
// (x, z pairs, the last repeating) and turned (axis-angle quadruples, the last
// repeating) at each spine point; caps close the ends when asked. Sides face
// away from the cross-section's inside whatever its direction.
void extrusion_mesh(std::span<const double> cross_section, std::span<const double> spine,
                    std::span<const double> scale, std::span<const double> orientation,
                    bool begin_cap, bool end_cap, Mesh& m);

}  // namespace import
