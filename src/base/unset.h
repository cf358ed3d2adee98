// The unset / deleted marker shared by the model, the view and the background
// records: a float field holding exactly this value was never set (compared for
// exact equality, as the files store it).
#pragma once

namespace base {

// The common unset marker of float fields.
inline constexpr float kUnset = -9999.0f;

}  // namespace base
