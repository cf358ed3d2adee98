// The working motion the motion editor holds while one motion is created or
// edited, the values that stay from motion to motion (frame count, frame
// period), the orientation being edited and whether Show Motion is playing.
// Data only: one field of the global state record.
#pragma once

#include <vector>

namespace motion {

// Point arrays and curve buffers (floats); see motion/curve.h for their layout.
inline constexpr int kStatePointFloats = 250;
inline constexpr int kStateCurveFloats = 344;
// Undo copy: world points in its first half, screen points in its second.
inline constexpr int kUndoFloats = 500;
inline constexpr float kUndoEmpty = -9999.0f;

struct MotionState {
  bool editing = false;  // the motion editor (or Model Circle, Model Rotation) runs
  int record = -1;       // record number in the model store; -1 until the first save
  int motion_kind = 3;   // 3 path or circular motion, 4 rotation motion
  std::vector<float> curve = std::vector<float>(kStateCurveFloats, -1.0f);  // word 0 = -1: no curve
  std::vector<float> world = std::vector<float>(kStatePointFloats, 0.0f);
  std::vector<float> screen = std::vector<float>(kStatePointFloats, 0.0f);
  int point_floats = 0;                    // floats in use of each point array, 3 per point
  std::vector<float> keys{-1.0f};          // orientation key list; word 0 = -1: no keys
  std::vector<float> undo = std::vector<float>(kUndoFloats, kUndoEmpty);
  int undo_point_floats = 0;               // the point count the undo copy was taken with
  int frame_count = 12;                    // stays from motion to motion
  int frame_period_ms = 90;                // milliseconds per frame of Show Motion and playback
  bool modified = false;                   // the frame count changed since the last save
  bool points_changed = false;             // the path changed since the last save
  bool aligned = false;                    // the travel direction was aligned in this Create Path
  int hidden_triangles = -1;               // triangle count while the model is hidden (-1: shown)

  // The orientation being edited: parameter of the selected key (-1 none), angle, scale, axis type.
  float current_t = -1.0f;
  float current_angle = 0.0f;
  float current_scale = 1.0f;
  int current_axis = 1;
  double last_t = 0.0;  // the curve parameter of the last arc-length lookup

  bool show_running = false;  // Show Motion is playing frames
};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
MotionState& own_state();

}  // namespace motion
