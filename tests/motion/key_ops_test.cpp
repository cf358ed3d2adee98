/*
 * Checks edits to a flat array of motion keys and the search for the curve parameter nearest a
 * view ray. Word 0 holds the index of the last word, so it grows by 3 with each key; from word 3
 * on, each key is a parameter, an angle and a scale, sorted by parameter.
 */
#include "motion/key_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "motion/curve.h"
#include "motion/placement.h"

namespace {

TEST(KeyOps, AKeyNearAnEndOverwritesItAndKeepsItsParameter) {
  std::vector<float> keys = motion::default_keys();
  // 0.03 is close enough to the end key at 0 to overwrite its angle and scale, while its parameter
  // stays 0. The result is the key's index.
  EXPECT_EQ(motion::add_key(keys, 0.03, 0.5, 2), 0);
  EXPECT_EQ(keys, (std::vector<float>{8, 1, 0, 0, 0.5f, 2, 1, 0, 1}));
  EXPECT_EQ(motion::add_key(keys, 0.5, 0.1f, 1.5f), 1);
  EXPECT_EQ(keys[0], 11);
  EXPECT_EQ(motion::add_key(keys, 0.52, 0.2f, 3), 1);  // the key at 0.5 moves to 0.52
  EXPECT_FLOAT_EQ(keys[6], 0.52f);
  EXPECT_EQ(motion::add_key(keys, 7, 0, 1), 2);  // clamped to 1: the end key
  EXPECT_EQ(keys[0], 11);
}

TEST(KeyOps, DeletingEveryKeyLeavesNoKeys) {
  std::vector<float> keys = motion::default_keys();
  // The higher index goes first, so index 0 still names the remaining key.
  ASSERT_TRUE(motion::delete_key(keys, 1));
  ASSERT_TRUE(motion::delete_key(keys, 0));
  EXPECT_FALSE(motion::delete_key(keys, 0));
  EXPECT_EQ(keys, (std::vector<float>{2, 1, 0}));
  EXPECT_EQ(motion::key_count(keys), 0);
  // With no keys left, interpolation falls back to angle 0 and scale 1.
  const motion::KeyValue k = motion::interpolate_keys(keys, 0.4);
  EXPECT_EQ(k.angle, 0);
  EXPECT_EQ(k.scale, 1);
}

TEST(KeyOps, ParameterEditsAreClampedAndResorted) {
  std::vector<float> keys = {11, 2, 0, 0, 0, 1, 0.5f, 1, 1, 1, 2, 1};
  // 1.7 is clamped to 1, and the moved key lands between the key at 0.5 and the old end key, which
  // also has parameter 1.
  ASSERT_TRUE(motion::set_key_value(keys, 0, 1, 1.7));  // the first key goes past the end
  EXPECT_EQ(keys, (std::vector<float>{11, 2, 0, 0.5f, 1, 1, 1, 0, 1, 1, 2, 1}));
  EXPECT_FALSE(motion::set_key_value(keys, 3, 2, 1));
  EXPECT_FALSE(motion::set_key_value(keys, 0, 4, 1));
}

// A click's view ray finds the curve point under it.
TEST(NearestParameter, FindsThePointUnderTheRay) {
  const std::vector<float> pts = {0, 0, 0, 10, 5, 0, 20, 0, 0, 30, -5, 0};
  std::vector<float> curve(motion::kCurveFloats);
  ASSERT_EQ(motion::fit_spline(pts, 4, curve), 4);
  for (double t : {0.0, 0.2, 0.45, 0.8, 1.0}) {
    motion::CurvePoint c;
    motion::evaluate(curve, t, c);
    // The curve lies in z = 0, so a ray straight down from z = 50 meets it at the sampled point.
    const double found = motion::nearest_parameter(curve, {c.p[0], c.p[1], 50}, {0, 0, -1});
    motion::CurvePoint f;
    motion::evaluate(curve, found, f);
    EXPECT_LT(std::hypot(f.p[0] - c.p[0], f.p[1] - c.p[1]), 0.05) << t;
  }
}

}  // namespace
