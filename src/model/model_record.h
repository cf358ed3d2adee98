// The model record of a model store (record 2, kind 1): entry 1 holds the
// global model, entries 2-10 the model's settings.
#pragma once

#include <array>
#include <cstdint>

#include "model/model_state.h"

namespace store {
class RecordStore;
}

namespace model {

inline constexpr int kModelRecord = 2;
inline constexpr int16_t kModelRecordKind = 1;

// Entry keys of the model record and their lengths in floats.
inline constexpr int32_t kGeometryKey = 1;     // 4 + 24 NT
inline constexpr int32_t kViewKey = 2;         // 12
inline constexpr int32_t kColourKey = 3;       // 3
inline constexpr int32_t kLightKey = 4;        // 3
inline constexpr int32_t kBackgroundKey = 5;   // 3
inline constexpr int32_t kTravelKey = 6;       // 16
inline constexpr int32_t kScaleKey = 7;        // 1
inline constexpr int32_t kSpotKey = 8;         // 3
inline constexpr int32_t kAmbientKey = 9;      // 1
inline constexpr int32_t kOffsetKey = 10;      // 3

// The default view rotation: built from view direction (1, 1, 1) and up
// (-0.4, -0.4, 0.81) as the matrix with columns u, v, w written row by row,
// followed by a zero eye vector.
std::array<float, 12> default_view();

// Sets every setting to the value used when its entry is missing; the ambient-light
// flag is left as it is.
void apply_default_settings(ModelSettings& settings);

// Reads entries 2-10 of the model record into settings; a missing or short entry,
// or one holding a value that is not a finite number, gives its default; a
// missing ambient flag leaves the current value.
void load_settings(store::RecordStore& store, ModelSettings& settings);

}  // namespace model
