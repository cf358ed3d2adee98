// Changes of an orientation key list (see motion/placement.h for its layout):
// the default list, adding a key with the 0.05 rule, deleting one, editing a
// key's parameter, angle or scale; word 0 always kept at 2 + 3 x keys.
#pragma once

#include <vector>

namespace motion {

// Keys closer than this in parameter are the same key.
inline constexpr double kSameKey = 0.05;

// The list of a new motion's keys: (0, 0, 1) and (1, 0, 1), axis type 1.
std::vector<float> default_keys();

// Makes keys a well-formed list: the default when it has none, word 0 true to the keys held.
void ensure_keys(std::vector<float>& keys);

// Adds a key at parameter t (clamped to 0..1): a key within kSameKey is
// overwritten (an end key at 0 or 1 keeps its parameter), else the key is
// inserted in parameter order. Returns the key's index.
int add_key(std::vector<float>& keys, double t, double angle, double scale);

// Removes key i; deleting the last key leaves a list with no keys (word 0 = 2).
bool delete_key(std::vector<float>& keys, int i);

// Sets column 1 (parameter, clamped to 0..1, the list re-sorted), 2 (angle in
// radians) or 3 (scale) of key i; false for an unknown key or column.
bool set_key_value(std::vector<float>& keys, int i, int column, double value);

}  // namespace motion
