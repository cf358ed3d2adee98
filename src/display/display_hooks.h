// Work of the texture subsystem that the display options and the screen
// effects call, filled in by the application's wiring.
#pragma once

#include <array>
#include <string>

#include "base/hook.h"

namespace display {

// "No surface shininess defined.": what surface finish shows without materials.
inline constexpr int kMessageNoMaterials = 142;

struct DisplayHooks {
  // Writes the colour texture "default.bmp" (0..255 red, green, blue) into the
  // given folder (the open model's folder).
  base::Hook<void(const std::string& folder, std::array<int, 3> rgb)> write_colour_texture{
      "display.write_colour_texture"};
  // Rebuilds texture slot 0 from the name "default" (the colour texture) and redraws.
  base::Hook<void()> rebuild_default_slot{"display.rebuild_default_slot"};
  // Loads the material table of the model store (the first record of kind 6,
  // entry key 1002) when it is not loaded yet; the number of materials, 0 when none.
  base::Hook<int()> load_material_table{"display.load_material_table", 0};
  // Frees the material table.
  base::Hook<void()> release_material_table{"display.release_material_table"};
};

// The display options' hooks.
DisplayHooks& hooks();

}  // namespace display
