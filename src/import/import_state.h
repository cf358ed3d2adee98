// What the VRML importer leaves for the first open of the model it wrote: the
// textured and coloured blocks of triangles with their texture coordinates and
// materials. Data only.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace import {

// Import modes chosen in the Import menus.
inline constexpr int kModeStandard = 1;     // geometry, normals averaged
inline constexpr int kModeCreases = 2;      // geometry, creases kept
inline constexpr int kModeTexture = 3;      // with texture and colour, normals averaged
inline constexpr int kModeConnected = 4;    // as 3, vertices merged per shape, creases kept

// A material as the importer keeps it: colours 0..1, ambient intensity, shininess.
struct ImportMaterial {
  std::array<float, 3> diffuse{};
  std::array<float, 3> emissive{};
  std::array<float, 3> specular{};
  float ambient = 0.0f;
  float shininess = 0.0f;
};

// A shape with an image texture: its triangles (1-based, consecutive) and, per
// triangle, u, v of corners 0, 1, 2 (u = -9999 where the file gives none).
struct TextureBlock {
  std::string url;
  int first_triangle = 0;
  int triangle_count = 0;
  std::vector<float> uv;
  bool has_material = false;
  ImportMaterial material;
};

// A shape with a material and no texture.
struct ColourBlock {
  int first_triangle = 0;
  int triangle_count = 0;
  ImportMaterial material;
};

struct ImportState {
  int mode = kModeStandard;
  // Model file the blocks belong to; the texture pass runs for it once.
  std::string model_path;
  std::vector<TextureBlock> textures;
  std::vector<ColourBlock> colours;
  bool texture_pass_pending = false;
};

}  // namespace import
