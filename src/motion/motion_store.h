// Motion records in a model store: a kind-3 record with index fields (3, 0,
// motion kind, 1, 0, 0) and these entries, all 32-bit floats:
//   1 curve array (kind 2: 24 words; kind 4: 4n+10, or 4n+12 with the offset words)
//   2 motion view record (21 words): rotation and eye vector 0-11, pan 12-14,
//     model scale 15, frame count 16, pixel unit 17, model-window width and
//     height in pixels 18-19, model size 20
//   3, 4 depth polygon lists (world, screen) with their end marker, when present
//   5, 6 world and screen points, 3 per point
//   7 background file name, 8 motion name: text, a zero byte, spaces to a whole word
//   9 orientation key list (word 0 + 1 words; a single -1 for none)
// Written in that order when a motion is saved new; rotation motions carry 1, 2, 7, 8.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace store {
class RecordStore;
}

namespace motion {

// Motion kinds (index field at offset 8).
inline constexpr int16_t kPathMotion = 3, kRotationMotion = 4;
// Entry keys.
inline constexpr int32_t kKeyCurve = 1, kKeyView = 2, kKeyPolygonsWorld = 3, kKeyPolygonsScreen = 4,
                         kKeyWorldPoints = 5, kKeyScreenPoints = 6, kKeyBackground = 7, kKeyName = 8,
                         kKeyOrientation = 9;
inline constexpr int kViewWords = 21;
// Load and update modes.
inline constexpr int kModePolygons = 1, kModePath = 2, kModeAll = 3;
inline constexpr int kLoadPath = 1, kLoadPolygons = 2, kLoadAll = 3;

// The motion view record.
struct MotionView {
  std::array<float, 12> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::array<float, 3> pan{};
  float model_scale = 1;
  float frame_count = 12;
  float pixel_unit = 1;
  float width = 0;   // model window width in pixels when saved
  float height = 0;
  float model_size = 0;
  bool has_model_size = false;
};

// One motion as stored.
struct MotionData {
  int16_t kind = kPathMotion;
  std::vector<float> curve;          // the curve words as stored
  MotionView view;
  std::vector<float> polygons_world;   // entry 3 (empty: none)
  std::vector<float> polygons_screen;  // entry 4
  std::vector<float> world, screen;    // entries 5 and 6
  std::string background;              // entry 7 ("" none)
  std::string name;                    // entry 8 ("" none)
  std::vector<float> keys;             // entry 9 (empty: absent)
};

// The 21 words of a motion view record.
std::vector<float> view_words(const MotionView& v);
// A view record from stored words (20 or more; false when shorter).
bool view_from_words(std::span<const float> w, MotionView& v);

// Text as an entry: the bytes, a zero byte, spaces up to a multiple of 4 bytes.
std::vector<uint32_t> text_words(const std::string& text);
// Entry words back to text (up to the first zero byte).
std::string words_text(std::span<const uint32_t> words);

// Floats of a depth polygon list up to and including its end marker (0 when
// the list is empty or holds no whole polygon ended inside `list`).
int polygon_list_length(std::span<const float> list);

// Creates the record; its number, or a negative store code.
int save_new_motion(store::RecordStore& st, const MotionData& m);

// Replaces entries in update mode kModePath, kModePolygons or kModeAll (the name
// stays); 0 or a negative store code.
int update_motion(store::RecordStore& st, int record, const MotionData& m, int mode);

// Reads a motion in load mode kLoadPath, kLoadPolygons or kLoadAll. Entry
// lengths are checked: points are cut to whole points (at most 83), polygon
// lists at their end marker, key lists to the keys that are there; a curve that
// is not a whole curve is refused. The curve kind (kLoadPolygons: -1), or a
// negative store code / -1 when the record is no usable motion.
int read_motion(store::RecordStore& st, int record, int mode, MotionData& out);

// Rescales screen points (x, y, depth per point) saved in a model window of the
// view's width and height to one of width x height pixels; a saved or current
// size of 0 or less (or not a number) leaves that axis as it is.
void rescale_points(std::span<float> screen, const MotionView& saved, int width, int height);

// Live motion records (kind 3), in record-number order.
std::vector<int> list_motions(store::RecordStore& st);

// The motion kind field (offset 8) of a record, or a negative store code.
int motion_kind(store::RecordStore& st, int record);

// Text entry 7 or 8 of a record ("" when absent).
std::string motion_text(store::RecordStore& st, int record, int32_t key);

}  // namespace motion
