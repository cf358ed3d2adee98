/*
 * Checks the path from a model to the screen: the orthographic box, the fitted scale, the
 * model-view matrix, the perspective distortion of the vertices, and the display lists and lights.
 * The first tests are arithmetic on local states. Those on SceneSetupTest need a GL context and
 * mostly read results back from GL or the view. There set_up_scene_state must run before
 * compile_model_lists, because it resets the bounds to an inverted box that the compile step then
 * fills and derives a scale from.
 */
#include "render/scene_setup.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "render/render_fixtures.h"

namespace {

using render_test::RenderTest;

// A window size in pixels and the box expected for it.
struct OrthoCase {
  int w, h;
  render::OrthoBox box;
};

// An ordinary window keeps a half width of 1000 and takes its half height from the aspect: 1000 x
// 600 / 800 = 750. A wider one keeps a half height of 500 instead: 500 x 1100 / 100 = 5500.
TEST(OrthoBox, OrdinaryWindowsSpan2000UnitsAndWideOnes1000High) {
  const OrthoCase cases[] = {
      {1100, 100, {-5500, 5500, -500, 500}},  // more than ten times as wide as high
      {800, 600, {-1000, 1000, -750, 750}},
      {1000, 100, {-1000, 1000, -100, 100}},  // exactly ten times: still ordinary
      {300, 600, {-1000, 1000, -2000, 2000}},
  };
  for (const OrthoCase& c : cases) {
    const render::OrthoBox b = render::ortho_box(c.w, c.h);
    EXPECT_DOUBLE_EQ(b.left, c.box.left) << c.w << " x " << c.h;
    EXPECT_DOUBLE_EQ(b.right, c.box.right) << c.w << " x " << c.h;
    EXPECT_DOUBLE_EQ(b.bottom, c.box.bottom) << c.w << " x " << c.h;
    EXPECT_DOUBLE_EQ(b.top, c.box.top) << c.w << " x " << c.h;
  }
}

// The scale is 900 divided by the largest |max| + |min| of the three axes. This measures the reach
// on both sides of the origin, not the width: -3 to -1 counts as 4 and gives 225. In the last case
// an extent of 0.00001 would give 90 million, so 1 is used in its place.
TEST(FitScale, LargestExtentFitsInto900Units) {
  struct Case {
    std::array<float, 6> bounds;  // xmin, ymin, zmin, xmax, ymax, zmax
    float scale;
  } const cases[] = {
      {{-1, -1, -1, 1, 1, 1}, 450},          // a +-1 model
      {{0, -0.5f, 0, 2, 0.5f, 0.1f}, 450},   // |max| + |min| of x is 2
      {{-3, 0, 0, -1, 0, 0}, 225},           // both ends negative: 3 + 1
      {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 900},  // zero extent: E falls back to 1
      {{0, 0, 0, 0.00001f, 0, 0}, 900},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(render::fit_scale(c.bounds), c.scale);
}

// This is the inverted box that set_up_scene_state leaves, as it stays when no vertex is counted.
// Adding the two magnitudes in single precision would overflow to infinity and give a scale of 0,
// which the first check rules out.
TEST(FitScale, EmptyBoxGivesATinyFiniteScale) {
  const float s = render::fit_scale({FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX});
  EXPECT_GT(s, 0.0f);
  EXPECT_LT(s, 1e-30f);
}

TEST(Orthonormalise, BuildsARightHandedFrameFromTheViewingDirection) {
  // Columns: a skewed x, a tilted up vector and an unnormalised viewing direction (0, 0, 2).
  std::array<float, 9> r{3, 0.5f, 0, 1, 1, 0, 0, 0.2f, 2};
  // The viewing direction is normalised first, then the up vector loses its part along z: (0.5, 1,
  // 0.2) becomes (0.5, 1, 0). Being normal to both, the first column can only be (2, -1, 0) /
  // sqrt(5) or its opposite.
  ASSERT_TRUE(render::orthonormalise(r));
  EXPECT_NEAR(r[2], 0, 1e-6);
  EXPECT_NEAR(r[5], 0, 1e-6);
  EXPECT_NEAR(r[8], 1, 1e-6);
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      const float dot = r[size_t(a)] * r[size_t(b)] + r[size_t(3 + a)] * r[size_t(3 + b)] +
                        r[size_t(6 + a)] * r[size_t(6 + b)];
      EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-6) << a << "," << b;
    }
  }
  // The second column is the up vector (0.5, 1, 0.2) made normal to z: (1, 2, 0) / sqrt(5).
  EXPECT_NEAR(r[1], 1 / std::sqrt(5.0f), 1e-6);
  EXPECT_NEAR(r[4], 2 / std::sqrt(5.0f), 1e-6);
}

TEST(Orthonormalise, DegenerateMatrixIsLeftAlone) {
  // A viewing direction of length zero cannot be normalised. The call must report this and leave
  // all nine elements as they were, so that a caller still holds its old matrix.
  std::array<float, 9> zero_z{1, 0, 0, 0, 1, 0, 0, 0, 0};
  const auto before = zero_z;
  EXPECT_FALSE(render::orthonormalise(zero_z));
  EXPECT_EQ(zero_z, before);
  std::array<float, 9> up_along_z{1, 0, 0, 0, 0, 1, 0, 0, 1};  // second column parallel to the third
  EXPECT_FALSE(render::orthonormalise(up_along_z));
}

// A random rotation (row by row) from a random unit quaternion.
std::array<float, 12> random_rotation(std::mt19937& rng) {
  // Four normal draws divided by their length give a direction spread evenly over the unit sphere
  // in four dimensions, and so an even spread of rotations. The work is done in double and rounded
  // to float only at the end.
  std::normal_distribution<double> n;
  double q[4] = {n(rng), n(rng), n(rng), n(rng)};
  const double len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (double& c : q) c /= len;
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  return {float(1 - 2 * (y * y + z * z)), float(2 * (x * y - w * z)), float(2 * (x * z + w * y)),
          float(2 * (x * y + w * z)), float(1 - 2 * (x * x + z * z)), float(2 * (y * z - w * x)),
          float(2 * (x * z - w * y)), float(2 * (y * z + w * x)), float(1 - 2 * (x * x + y * y)),
          0, 0, 0};
}

TEST(ModelViewMatrix, MapsAPointToScaledRotatedPannedViewSpace) {
  // Translate(t) Scale(s) R-transpose with t = R-transpose (s p / d) is s R-transpose (x + p / d).
  std::mt19937 rng(7);
  // The fixed seed keeps a failure repeatable. The braces further down evaluate their draws from
  // left to right, so the order of the random numbers is settled too.
  std::uniform_real_distribution<float> u(-5, 5);
  for (int i = 0; i < 200; ++i) {
    render::ViewState v;
    v.rotation = random_rotation(rng);
    // Lies between 0.5 and 5.5, so the scale is never zero or negative.
    v.model_scale = 0.5f + std::fabs(u(rng));
    v.pan = {u(rng), u(rng), u(rng)};
    v.pan_divisor = i % 2 ? 1.0f : 4.0f;
    const std::array<float, 3> x{u(rng), u(rng), u(rng)};
    const auto m = render::model_view_matrix(v);
    const auto& r = v.rotation;
    for (int row = 0; row < 3; ++row) {
      // The matrix is in GL's column order: element 4 * column + row, with the translation in 12
      // to 14. The rotation is stored row by row, so reading r[3 * k + row] below applies its
      // transpose.
      const float got = m[size_t(row)] * x[0] + m[size_t(4 + row)] * x[1] + m[size_t(8 + row)] * x[2] +
                        m[size_t(12 + row)];
      float want = 0;
      for (int k = 0; k < 3; ++k) {
        want += r[size_t(3 * k + row)] * (x[size_t(k)] + v.pan[size_t(k)] / v.pan_divisor);
      }
      // The allowed error grows with the size of the value, and the added 1 keeps it usable when
      // the value is near zero.
      EXPECT_NEAR(got, v.model_scale * want, 1e-3f * (1 + std::fabs(v.model_scale * want)));
    }
    EXPECT_FLOAT_EQ(m[15], 1);
    // Building the matrix also stores its translation in the view, which a later replay relies on
    // for its depth.
    EXPECT_FLOAT_EQ(v.saved_translation[0], m[12]);
    EXPECT_FLOAT_EQ(v.saved_translation[2], m[14]);
  }
}

// With no rotation and a scale of 2, the pan (1, 2, 3) gives the translation (2, 4, 6), which is
// saved. The replay then supplies x and y only.
TEST(ModelViewMatrix, ReplayVectorIsUsedOnceAndKeepsTheSavedDepth) {
  render::ViewState v;
  v.model_scale = 2;
  v.pan = {1, 2, 3};
  render::model_view_matrix(v);
  EXPECT_EQ(v.saved_translation, (std::array<float, 3>{2, 4, 6}));

  v.pan = {10, 10, 10};
  // A set flag makes the next matrix ignore the pan: x and y come from replay, while its 99 is
  // dropped in favour of the saved 6. The call clears the flag and saves the replayed translation.
  v.replay_flag = 1.0f;
  v.replay = {-7, 8, 99};
  const auto replayed = render::model_view_matrix(v);
  EXPECT_FLOAT_EQ(replayed[12], -7);
  EXPECT_FLOAT_EQ(replayed[13], 8);
  EXPECT_FLOAT_EQ(replayed[14], 6);  // z stays the saved translation's
  EXPECT_EQ(v.replay_flag, render::kUnset);
  EXPECT_EQ(v.saved_translation, (std::array<float, 3>{-7, 8, 6}));

  // With the flag cleared the pan counts again: 2 x 10 = 20, in depth as well.
  const auto next = render::model_view_matrix(v);
  EXPECT_FLOAT_EQ(next[12], 20);
  EXPECT_FLOAT_EQ(next[14], 20);
}

// Each step above 1000 multiplies the factor by 0.8 and each step below by 1.25, its inverse. The
// value at 960 is about 7500, hence the wider tolerance there.
TEST(Perspective, FactorFollowsTheStrength) {
  EXPECT_DOUBLE_EQ(render::perspective_factor(1000), 1.0);
  EXPECT_NEAR(render::perspective_factor(1013), std::pow(0.8, 13), 1e-15);
  EXPECT_NEAR(render::perspective_factor(960), std::pow(1.25, 40), 1e-6);
  EXPECT_NEAR(render::perspective_factor(1001), 0.8, 1e-15);
}

// One vertex at p (the other two at the origin) seen with the identity rotation.
model::ModelState one_vertex_model(float x, float y, float z, float size) {
  // The moved vertex is the first corner, so it lands in elements 4 to 6, behind the four header
  // values. The edge from the origin to (0.5, 0, 0) lies on the x axis, so the face normal has x =
  // 0, which the normal check expects.
  return render_test::make_model({{x, y, z, 0, 0, 0, 0.5f, 0, 0}}, size);
}

TEST(Perspective, ScalesXAndYByEyeDistanceOverDepth) {
  struct Case {
    int strength;
    float size;
  } const cases[] = {{1000, 2}, {1013, 2}, {960, 2}, {1005, 50}};
  for (const Case& c : cases) {
    model::ModelState m = one_vertex_model(0.4f, -0.3f, 0.5f, c.size);
    render::ViewState v;
    v.model = &m;
    v.perspective = c.strength;
    render::apply_perspective(v);
    // The eye stands 8 model sizes away, times the factor. At strength 1000 and size 2 that is 16,
    // so a vertex at z = 0.5 grows by 16 / 15.5, or about 1.03, and x goes from 0.4 to about
    // 0.413. Depth is not changed.
    const double d = 8.0 * c.size * render::perspective_factor(c.strength);
    const double f = d / (d - 0.5);
    EXPECT_NEAR(m.model[4], 0.4 * f, 1e-5) << c.strength;
    EXPECT_NEAR(m.model[5], -0.3 * f, 1e-5) << c.strength;
    EXPECT_NEAR(m.model[6], 0.5, 1e-6) << c.strength;
    // Normals are left as they are.
    EXPECT_EQ(m.model[4 + model::kNormalOffset], 0.0f);
  }
}

TEST(Perspective, StartsFromTheUndistortedCopyEveryTimeAndRestores) {
  model::ModelState m = one_vertex_model(0.4f, -0.3f, 0.5f, 2);
  const std::vector<float> original = m.model;
  render::ViewState v;
  v.model = &m;
  v.perspective = 1010;
  render::apply_perspective(v);
  const std::vector<float> once = m.model;
  // Distorting the already distorted vertices would enlarge them twice, so the second call must
  // start from the copy that the first one kept.
  render::apply_perspective(v);
  EXPECT_EQ(m.model, once);  // no accumulation
  // False puts the vertices back but keeps the copy for the next distortion; true, used below,
  // also empties it.
  render::restore_perspective(v, false);
  EXPECT_EQ(m.model, original);
  EXPECT_FALSE(v.perspective_copy.empty());
  render::apply_perspective(v);
  render::restore_perspective(v, true);
  EXPECT_EQ(m.model, original);
  EXPECT_TRUE(v.perspective_copy.empty());
}

TEST(Perspective, StrongestSettingNeverFlipsOrExplodesNearTheEye) {
  // At 1013 the eye distance is 8 x 2 x 0.8^13 = 0.88 model units: a vertex
  // at z = 0.9 lies behind the eye and one at 0.88 on it.
  for (const float z : {0.85f, 0.8796f, 0.88f, 0.9f, 1.0f, 50.0f}) {
    // For z = 0.85 the plain quotient is 0.8796 / 0.0296, about 30, and for z = 0.9 it is about
    // -43, which would mirror the vertex. The result must stay positive and at most 20 times the
    // original; the extra 1e-4 allows for rounding.
    model::ModelState m = one_vertex_model(0.3f, 0.2f, z, 2);
    render::ViewState v;
    v.model = &m;
    v.perspective = 1013;
    render::apply_perspective(v);
    EXPECT_GT(m.model[4], 0.3f) << z;  // same side, magnified
    EXPECT_GT(m.model[5], 0.2f) << z;
    EXPECT_LE(m.model[4], 0.3f * 20.0f + 1e-4f) << z;
    EXPECT_TRUE(std::isfinite(m.model[4]) && std::isfinite(m.model[5])) << z;
  }
}

TEST(Perspective, DeletedTrianglesKeepTheirMark) {
  model::ModelState m = render_test::make_model({{0.1f, 0.1f, 0.1f, 0.2f, 0, 0, 0, 0.2f, 0}}, 2);
  // Elements 4 to 27 are the whole triangle: nine coordinates, nine normal components and six
  // further values. They must come back exactly, or a comparison with kUnset would no longer find
  // the mark.
  std::fill(m.model.begin() + 4, m.model.begin() + 28, model::kUnset);
  render::ViewState v;
  v.model = &m;
  // A quarter turn about z, so a marked vertex sent through the rotation would not go unnoticed
  // behind an identity matrix.
  v.rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0};
  v.perspective = 1010;
  render::apply_perspective(v);
  for (int i = 4; i < 28; ++i) EXPECT_EQ(m.model[size_t(i)], model::kUnset);
}

// --- With a GL context ---

class SceneSetupTest : public RenderTest {};

TEST_F(SceneSetupTest, ProjectionLoadsTheOrthographicBoxWithItsDepthRange) {
  render::set_projection(v(), 800, 600);
  EXPECT_EQ(v().viewport, (std::array<int, 2>{800, 600}));
  GLdouble p[16];
  glGetDoublev(GL_PROJECTION_MATRIX, p);
  // glOrtho(-1000, 1000, -750, 750, -40000, 20000).
  // GL keeps the matrix in single precision.
  EXPECT_NEAR(p[0], 2.0 / 2000, 1e-9);
  // The height is 1500 because 800 x 600 gives a half height of 750. Element 10 is -2 / (far -
  // near) and element 14 is -(far + near) / (far - near), here +1/3.
  EXPECT_NEAR(p[5], 2.0 / 1500, 1e-9);
  EXPECT_NEAR(p[10], -2.0 / 60000, 1e-11);
  EXPECT_NEAR(p[14], -(20000.0 - 40000.0) / 60000, 1e-7);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[2], 800);
  EXPECT_EQ(vp[3], 600);
}

// Counts the triangles a display list draws, through GL feedback.
int triangles_drawn(GLuint list) {
  std::vector<GLfloat> buffer(200000);
  // GL needs the buffer before feedback mode starts. A triangle takes 11 values (token, corner
  // count, three corners of x, y, z), so 250 of them use 2750.
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glCallList(list);
  // Leaving feedback mode returns the number of values written, or a negative number if the buffer
  // overflowed; the loop then does not run and the count is 0.
  const GLint n = glRenderMode(GL_RENDER);
  int triangles = 0;
  for (GLint i = 0; i < n;) {
    const GLint token = GLint(buffer[size_t(i)]);
    if (token == GL_POLYGON_TOKEN) {
      // Clipping can add corners, so the step to the next token uses the count from the buffer
      // rather than three.
      const GLint corners = GLint(buffer[size_t(i) + 1]);
      ++triangles;
      i += 2 + 3 * corners;
    } else if (token == GL_PASS_THROUGH_TOKEN || token == GL_POINT_TOKEN) {
      i += token == GL_PASS_THROUGH_TOKEN ? 2 : 4;
    } else {
      i += 7;  // line tokens: two 3D vertices
    }
  }
  return triangles;
}

TEST_F(SceneSetupTest, ModelIsCutIntoListsOfAtMost100Triangles) {
  model::ModelState m = render_test::make_model(render_test::strip(250));
  open(m);
  render::set_up_scene_state(v());
  // Feedback reports only what survives clipping and culling. Identity matrices keep the strip,
  // which spans -1 to 1, inside the clip volume, and culling is turned off so that facing cannot
  // lower the count.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_CULL_FACE);
  // 250 triangles are cut into 100, 100 and 50. The master list must draw all of them with one
  // call.
  EXPECT_EQ(render::compile_model_lists(v()), 3);
  ASSERT_EQ(v().chunk_lists.size(), 3u);
  EXPECT_EQ(triangles_drawn(v().chunk_lists[0]), 100);
  EXPECT_EQ(triangles_drawn(v().chunk_lists[1]), 100);
  EXPECT_EQ(triangles_drawn(v().chunk_lists[2]), 50);
  EXPECT_EQ(triangles_drawn(v().master_list), 250);
  // The strip spans -1..1 in x and y, 0 in z: extent 2, scale 450.
  EXPECT_FLOAT_EQ(v().model_scale, 450);
  EXPECT_EQ(v().bounds, (std::array<float, 6>{-1, -1, 0, 1, 1, 0}));

  render::delete_model_lists(v());
  EXPECT_TRUE(v().chunk_lists.empty());
  EXPECT_EQ(v().master_list, 0u);
}

TEST_F(SceneSetupTest, BoundsIgnoreVerticesOutsideThe1000Box) {
  // The corner at exactly 1000 and the one at z = -5000 are left out, while the other corners of
  // the same triangles still count. So x runs from -1 to 2, and 900 / 3 gives the scale.
  model::ModelState m = render_test::make_model(
      {{-1, -1, -1, 1, 1, 1, 1000, 0, 0}, {0, 0, 0, 0, 0, -5000, 2, 0, 0}});
  open(m);
  render::set_up_scene_state(v());
  render::compile_model_lists(v());
  EXPECT_EQ(v().bounds, (std::array<float, 6>{-1, -1, -1, 2, 1, 1}));
  EXPECT_FLOAT_EQ(v().model_scale, 300);  // x: 2 + 1
}

TEST_F(SceneSetupTest, ScaleIsComputedOnlyWhenNotSetAndStoredScaleWinsOnTheFirstBuild) {
  model::ModelState m = render_test::make_model(render_test::cube());
  open(m);
  // Replaces the -1 from open(), which stands for a scale still to be computed, so the colour
  // rebuild must keep the 7. Only the first build takes the model's stored scale over it.
  v().model_scale = 7;
  render::rebuild_model_lists(v(), render::kRebuildColour);
  EXPECT_FLOAT_EQ(v().model_scale, 7);
  m.settings.display_scale = 123;
  render::rebuild_model_lists(v(), render::kRebuildFirst);
  EXPECT_FLOAT_EQ(v().model_scale, 123);
  EXPECT_EQ(v().viewport, (std::array<int, 2>{kWidth, kHeight}));
  // A model without triangles gets no chunk lists, only the master list.
  model::ModelState empty = render_test::make_model({});
  v().model = &empty;
  render::rebuild_model_lists(v(), render::kRebuildLight);
  EXPECT_TRUE(v().chunk_lists.empty());
  EXPECT_NE(v().master_list, 0u);
}

TEST_F(SceneSetupTest, SpotLightIsSwitchedOnByOneSetUpAndItsPositionKept) {
  render::set_up_scene_state(v());
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  // Setting the light only records the position and marks it pending. The next set-up switches the
  // light on and clears the mark.
  render::set_spot_light(v(), {1000, 0, 100});
  render::set_up_scene_state(v());
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  EXPECT_EQ(v().spot, (std::array<float, 3>{1000, 0, 100}));  // saved with the display options
  EXPECT_FALSE(v().spot_pending);

  // Switched off by hand, the light shows whether a later set-up touches it. Setting the spot
  // again, even to the same position, marks it pending once more.
  glDisable(GL_LIGHT1);
  render::set_up_scene_state(v());
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1)) << "a second set-up must not re-enable it";
  render::set_spot_light(v(), v().spot);
  render::set_up_scene_state(v());
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
}

TEST_F(SceneSetupTest, SceneStateSetsAmbientClearColourAndResetsTheBox) {
  v().ambient_light = 1;
  v().background_colour = {0.25f, 0.5f, 1.0f};
  // Zeros make the reset visible. The set-up must leave the minimum at FLT_MAX and the maximum at
  // -FLT_MAX, so that the first vertex counted replaces both ends.
  v().bounds = {};
  render::set_up_scene_state(v());
  GLfloat ambient[4], clear[4];
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(ambient[0], 0.6f);
  EXPECT_FLOAT_EQ(clear[2], 1.0f);
  EXPECT_FLOAT_EQ(clear[0], 0.25f);
  EXPECT_EQ(v().bounds[0], FLT_MAX);
  EXPECT_EQ(v().bounds[3], -FLT_MAX);
  GLint depth_func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
  EXPECT_EQ(depth_func, GL_LESS);
}

}  // namespace
