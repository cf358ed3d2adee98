// The view state every drawing reads (rotation, scale, pan, draw mode,
// perspective, window size, lights and colours), the model display lists, and
// what steers the model window's repaint. Data only: one field of the global
// state record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/unset.h"

namespace model {
struct ModelState;
}

namespace render {

class FrameSink;  // render/frame_capture.h


// The unset marker of the view's float fields (compared for exact equality).
using base::kUnset;

// Scene redraw kinds.
inline constexpr int kRedrawPlain = 0;   // redraw with the current lists
inline constexpr int kRedrawColour = 1;  // the model colour or geometry changed
inline constexpr int kRedrawLight = 2;   // the light changed

// Picture-shown states steering the model window's repaint.
inline constexpr int kShownWelcome = -1;  // start-up or workspace reset: welcome or background
inline constexpr int kShownIdle = 0;      // no operation runs
inline constexpr int kShownOperation = 1;  // an interactive operation runs: repaints follow the repaint kind
inline constexpr int kShownSkipOnce = -2;  // skip the next repaint; below -2 skips more
inline constexpr int kShownReviewing = -4;  // a publish file is reviewed: repaints leave the window alone

// Repaint kinds while an operation runs (picture-shown state 1 or more).
inline constexpr int kRepaintOutlines = 0;        // triangle outlines, then the menu
inline constexpr int kRepaintScene = 1;           // scene redraw of kind 1
inline constexpr int kRepaintFrame = 2;           // the full frame, then the menu
inline constexpr int kRepaintOutlinesNoMenu = 3;  // triangle outlines only
inline constexpr int kRepaintFromMode = -2;       // chosen from the display mode

// Draw mode bits: odd clears before a frame, 2 or more shows it afterwards.
inline constexpr int kDrawModeNormal = 3;

// Rotation axis locks of the pointer rotation.
inline constexpr int kAxisFree = 0, kAxisX = 1, kAxisY = 2, kAxisZ = 3, kAxisGiven = 4;

// The picture behind the model: rows bottom-up, each padded to 4 bytes, three
// bytes per pixel in blue-green-red (file) or red-green-blue order.
struct BackgroundPicture {
  int width = 0;
  int height = 0;
  bool bgr = true;
  std::vector<uint8_t> pixels;
};

struct ViewState {
  // The open model (nullptr: none). The drawing passes read it; perspective
  // distorts its triangle array in place from the undistorted copy below.
  model::ModelState* model = nullptr;

  // R row by row (elements 0-8), then the eye vector used by picking (9-11).
  std::array<float, 12> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  float model_scale = -1.0f;  // view units per model unit; 0 or less: not computed yet
  std::array<float, 3> pan{};  // model units, applied before the rotation
  float pan_divisor = 1.0f;
  // View-space translation of the last model-view matrix; when replay_flag is
  // 1 the next matrix takes x and y from replay instead (once).
  std::array<float, 3> saved_translation{};
  float replay_flag = kUnset;
  std::array<float, 3> replay{};

  int perspective = 0;  // 0 off, else strength 960..1013 (1000 neutral)
  std::vector<float> perspective_copy;  // the undistorted model array while perspective is on

  int draw_mode = kDrawModeNormal;
  int window_width = 0;   // drawing area W, pixels; the model window is W - 4
  int window_height = 0;  // drawing area H
  std::array<int, 2> viewport{};  // size given to the last projection
  int last_width = 0;     // size at the last window check
  int last_height = 0;
  // Drawing area at the last window change for projected overlays: -W/2, -H/2, W, H.
  std::array<float, 4> projected_area{};

  std::array<float, 3> light{kUnset, 0, 0};  // light 0, model units; x unset at start
  // The spot light (light 1). Giving its position arms spot_pending; the next
  // scene set-up switches light 1 on and disarms it, keeping the position.
  std::array<float, 3> spot{kUnset, 0, 0};
  bool spot_pending = false;
  int ambient_light = 0;  // 1: light 0 has an ambient part of 0.6 grey
  std::array<float, 3> background_colour{};
  std::array<float, 3> model_colour{0.831f, 0.894f, 0.815f};
  float specular = 0.3f;

  // Slider triple 0..255 (the model colour x 255 while no slider panel is
  // active), its copy kept by the panel, and the panel's mode (1 colour, 2 light).
  std::array<int, 3> slider{211, 227, 207};
  std::array<int, 3> slider_saved{211, 227, 207};
  int slider_mode = 0;

  // Display lists of the untextured model: chunks of at most 100 triangles and
  // the master list calling them; 0 = none.
  std::vector<uint32_t> chunk_lists;
  uint32_t master_list = 0;
  // xmin, ymin, zmin, xmax, ymax, zmax of the vertices inside +-1000.
  std::array<float, 6> bounds{};

  // 1 on the first frame after a model open or a window change (lists and
  // projection are rebuilt then); counts untextured frames.
  int frame_counter = 1;

  int shaded_mode = 0;  // display mode: 1 shaded, 0 polygon outlines
  int grid_on = 0;
  int picture_shown = kShownWelcome;
  int remembered_picture_shown = kShownIdle;  // what a skipped repaint restores
  int repaint_kind = kRepaintFromMode;
  bool background_only_operation = false;  // the running operation shows only the background

  std::optional<BackgroundPicture> background;
  int background_visible = 1;
  float background_rotation = kUnset;  // radians; set during playback
  int effects_code = 0;  // units digit shadow or mirror mode, tens digit surface finish

  // The pointer rotation: axis lock, the given axis (point and direction) and
  // the angle turned about it, in radians.
  int axis_lock = kAxisFree;
  std::array<float, 3> axis_point{};
  std::array<float, 3> axis_direction{0, 0, 1};
  float turned_angle = 0.0f;

  // Frame capture (render/frame_capture.h): -1 off, 0 on with nothing written,
  // n frames written; the frame name with its three digit positions; the video
  // a capture with a video name writes into.
  int frame_images = -1;
  std::string frame_name;
  std::shared_ptr<FrameSink> frame_sink;
};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
ViewState& own_state();

}  // namespace render
