/*
 * Google Test cases that check the import of VRML text into triangle models, from the parsed scene
 * to the .tri file on disk. Tests of geometry, colours and warnings mostly build a small scene
 * with ifs() and pass it through convert(), which works in memory. Tests of reading, refusing and
 * replacing files go through import_vrml() inside a TempDir, while a MessageLog records the
 * message codes shown and answers the questions. The expected counts, indices and positions are
 * worked out by hand from the scene texts, so a change to a scene needs its numbers worked out
 * again.
 */
#include "import/importer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <string>

#include <zlib.h>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "message_log.h"
#include "model/tri_file.h"
#include "support/file_size_limit.h"
#include "support/testdata.h"

namespace import {
namespace {

namespace fs = std::filesystem;

// Tracks the lowest and highest value of each axis, taking the axis from i % 3 because the
// coordinates lie as x, y, z triples. The bounds start far outside model sizes so that the first
// vertex replaces them; an empty list gives a negative extent.
float largest_extent(const std::vector<float>& xyz) {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (size_t i = 0; i < xyz.size(); ++i) {
    lo[i % 3] = std::min(lo[i % 3], xyz[i]);
    hi[i % 3] = std::max(hi[i % 3], xyz[i]);
  }
  return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// Builds one Shape on a single line that ends in a newline. Tests that check reported positions
// rely on this: the word IndexedFaceSet starts at column 18, and each further call adds one line.
std::string ifs(const std::string& points, const std::string& index) {
  return "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + points +
         " ] } coordIndex [ " + index + " ] } }\n";
}

// Puts the header line in front of the body and expects success. A failed conversion is recorded
// but does not stop the test, so the returned model may then be empty.
ConvertedModel convert(const std::string& body, int mode) {
  ConvertedModel m;
  EXPECT_EQ(convert_vrml("#VRML V2.0 utf8\n" + body, mode, m), ConvertStatus::kOk);
  return m;
}

// A scratch folder emptied on construction and deleted with its contents on destruction. The name
// depends only on the process id, so two objects alive at once in one process would share, and
// clear, the same folder.
class TempDir {
 public:
  TempDir() : path_(fs::temp_directory_path() / ("qor_import_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  // Returns the full path of name inside the folder and writes the content only if there is some.
  // With no content the call just forms a path, which the tests use for output files and for an
  // input that must not exist.
  std::string file(const std::string& name, const std::string& content = {}) const {
    const std::string p = (path_ / name).string();
    if (!content.empty())
      base::safe_write(p, std::span(reinterpret_cast<const uint8_t*>(content.data()),
                                           content.size()));
    return p;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(Importer, QuadFanAndFaceLists) {
  struct Case {
    const char* name;
    std::string index;
    std::vector<uint16_t> expected;
  };
  const std::string square = "0 0 0, 1 0 0, 1 1 0, 0 1 0";
  // A face is fanned from its first index, so 0 1 2 3 gives 0 1 2 and 0 2 3. The square has four
  // points, which makes 9 an invalid index; it costs its own face only, and the next one keeps its
  // numbers.
  const Case cases[] = {
      {"quad", "0 1 2 3 -1", {0, 1, 2, 0, 2, 3}},
      {"no final -1", "0 1 2 3", {0, 1, 2, 0, 2, 3}},
      {"two faces", "0 1 2 -1 0 2 3 -1", {0, 1, 2, 0, 2, 3}},
      {"index outside the block drops the face", "0 1 9 -1 0 2 3 -1", {0, 2, 3}},
      {"two-index face gives nothing", "0 1 -1 2 3 0", {2, 3, 0}},
  };
  for (const Case& c : cases) {
    const ConvertedModel m = convert(ifs(square, c.index), kModeConnected);
    EXPECT_EQ(m.indices, c.expected) << c.name;
  }
}

TEST(Importer, FacesAreCutToThirtyIndices) {
  std::string pts, idx;
  // Steps of 0.157 radians spread the 40 points over just under a full circle, so no two of them
  // coincide and merging cannot change the count.
  for (int i = 0; i < 40; ++i) {
    pts += std::to_string(std::cos(i * 0.157)) + " " + std::to_string(std::sin(i * 0.157)) + " 0,";
    idx += std::to_string(i) + " ";
  }
  const ConvertedModel m = convert(ifs(pts, idx + "-1"), kModeConnected);
  // A fan over the first 30 indices has 30 - 2 = 28 triangles, and the highest index used is 29.
  EXPECT_EQ(m.indices.size() / 3, 28u);
  EXPECT_EQ(*std::max_element(m.indices.begin(), m.indices.end()), 29);
}

TEST(Importer, LargeFirstChunkIsScaledByPowerOfTenThenToFive) {
  const ConvertedModel m = convert(ifs("-2500 0 0, 2500 0 0, 0 40 0", "0 1 2 -1"), kModeCreases);
  // The shape is 5000 wide, from -2500 to 2500; divided by 1000 it measures 5.
  EXPECT_EQ(m.coordinate_scale, 1000.0);
  EXPECT_NEAR(largest_extent(m.xyz), 5.0f, 1e-5);
  // Centred on the vertex mean.
  float sum_x = 0;
  for (size_t i = 0; i < m.xyz.size(); i += 3) sum_x += m.xyz[i];
  EXPECT_NEAR(sum_x, 0.0f, 1e-5);
}

TEST(Importer, SizesBetweenOneAndFiveAreKeptAndZeroSizeIsLeftAlone) {
  // An extent of 3 lies between 1 and 5 and stays, while 0.1 in the next line is enlarged to 5.
  EXPECT_NEAR(largest_extent(convert(ifs("0 0 0, 3 0 0, 0 1 0", "0 1 2"), 2).xyz), 3.0f, 1e-6);
  EXPECT_NEAR(largest_extent(convert(ifs("0 0 0, 0.1 0 0, 0 0.05 0", "0 1 2"), 2).xyz), 5.0f, 1e-5);
  // Three equal points have no extent to scale by. Centring still moves them, from (2, 2, 2) to
  // the origin, and the result must hold no value other than 0.
  const ConvertedModel point = convert(ifs("2 2 2, 2 2 2, 2 2 2", "0 1 2"), kModeConnected);
  for (float f : point.xyz) EXPECT_EQ(f, 0.0f);
}

// A triangle soup is merged over the whole model; faces that already share
// vertices (NV < 3 NT - 10) are left alone, even with coinciding points.
TEST(Importer, WholeModelMergeOnlyForUnsharedFaces) {
  std::string soup_pts, soup_idx;
  for (int t = 0; t < 8; ++t) {
    // Each triangle brings its own copy of the first two points and an apex of its own; t % 2 and
    // t / 2 make the eight apexes differ. The 24 vertices are not below 3 * 8 - 10 = 14, so the
    // merge runs.
    soup_pts += "0 0 0, 1 0 0, " + std::to_string(t % 2) + " 1 " + std::to_string(t / 2) + ",";
    soup_idx += std::to_string(3 * t) + " " + std::to_string(3 * t + 1) + " " +
                std::to_string(3 * t + 2) + " -1 ";
  }
  const ConvertedModel soup = convert(ifs(soup_pts, soup_idx), kModeStandard);
  EXPECT_EQ(soup.xyz.size() / 3, 2u + 8u);  // the shared pair plus eight apexes
  EXPECT_EQ(soup.indices.size(), 24u);

  std::string grid_pts, grid_idx;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) grid_pts += std::to_string(x) + " " + std::to_string(y) + " 0,";
  grid_pts += "0 0 0";  // a 26th point on top of the first
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Point a is the cell's first corner in rows of five, so a + 1 is its neighbour, and a + 6
      // and a + 5 lie in the next row. The 16 quads give 32 triangles.
      const int a = 5 * y + x;
      grid_idx += std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 6) +
                  " " + std::to_string(a + 5) + " -1 ";
    }
  const ConvertedModel grid = convert(ifs(grid_pts, grid_idx), kModeStandard);
  // Here 26 is below 3 * 32 - 10 = 86, so no merge runs and the doubled point survives.
  EXPECT_EQ(grid.xyz.size() / 3, 26u);
  EXPECT_EQ(grid.indices.size() / 3, 32u);
}

TEST(Importer, ModeFourMergesWithinEachShapeOnly) {
  // Points 3 and 4 lie 0.00005 away from points 0 and 1 and are joined to them, which turns the
  // face 3 4 2 into a second 0 1 2.
  const std::string shape = ifs("0 0 0, 1 0 0, 0 1 0, 0.00005 0 0, 1 0 0.00005", "0 1 2 -1 3 4 2 -1");
  const ConvertedModel m = convert(shape + shape, kModeConnected);
  EXPECT_EQ(m.xyz.size() / 3, 6u);
  // The second copy of the shape lies exactly on the first but keeps vertices 3 to 5 of its own,
  // and triangles that became equal are not removed.
  EXPECT_EQ(m.indices, (std::vector<uint16_t>{0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5}));
}

TEST(Importer, TextureAndColourBlocksInTextureModesOnly) {
  // The three shapes give triangles 1 and 2 (the textured quad), 3 (green) and 4 (a Material with
  // no colour set). Blocks count triangles from 1 over the whole model, not within a shape.
  const std::string text =
      "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } "
      "texture ImageTexture { url \"wood.jpg\" } } geometry IndexedFaceSet { "
      "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 3 -1 ] "
      "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } texCoordIndex [ 3 2 1 0 -1 ] } }\n"
      "Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } } "
      "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 1, 1 0 1, 1 1 1 ] } coordIndex [ 0 1 2 ] } }\n"
      "Shape { appearance Appearance { material Material { } } "
      "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 2, 1 0 2, 1 1 2 ] } coordIndex [ 0 1 2 ] } }\n";
  // The standard mode reads the same scene but returns no texture block.
  EXPECT_TRUE(convert(text, kModeStandard).textures.empty());
  const ConvertedModel m = convert(text, kModeTexture);
  ASSERT_EQ(m.textures.size(), 1u);
  const TextureBlock& t = m.textures[0];
  EXPECT_EQ(t.url, "wood.jpg");
  EXPECT_EQ(t.first_triangle, 1);
  EXPECT_EQ(t.triangle_count, 2);
  // The textured shape also has a red diffuseColor; it is reported through this flag and adds no
  // entry to colours.
  EXPECT_TRUE(t.has_material);
  // Corners (0, 1, 2) take texCoordIndex 3 2 1: (0, 1), (1, 1), (1, 0).
  EXPECT_EQ(t.uv, (std::vector<float>{0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0}));
  ASSERT_EQ(m.colours.size(), 1u);  // the Material without diffuseColor gives no block
  // The quad before it used triangles 1 and 2, so the green shape starts at 3.
  EXPECT_EQ(m.colours[0].first_triangle, 3);
  EXPECT_EQ(m.colours[0].triangle_count, 1);
  EXPECT_EQ(m.colours[0].material.diffuse[1], 1.0f);
}

// Signed volume of a closed mesh (positive when every face is wound
// counter-clockwise seen from outside).
double signed_volume(const ConvertedModel& m) {
  double v = 0;
  // The test t + 2 < size skips an incomplete last triple and runs no round at all on an empty
  // list.
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const float* a = &m.xyz[3 * size_t(m.indices[t])];
    const float* b = &m.xyz[3 * size_t(m.indices[t + 1])];
    const float* c = &m.xyz[3 * size_t(m.indices[t + 2])];
    // Adds a . (b x c) / 6, the signed volume of the tetrahedron between the triangle and the
    // origin. On a closed mesh the parts outside the body cancel, so the origin may lie anywhere;
    // on an open mesh the sum says nothing about the winding.
    v += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
          double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
          double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) / 6.0;
  }
  return v;
}

// Triangles whose normal points towards the vertex mean (inward on a convex shape).
int faces_turned_in(const ConvertedModel& m) {
  double centre[3] = {0, 0, 0};
  const size_t nv = m.xyz.size() / 3;
  // Dividing each term by nv adds up the mean directly, and with no vertices the loop does not
  // run, so there is no division by zero.
  for (size_t i = 0; i < m.xyz.size(); ++i) centre[i % 3] += m.xyz[i] / double(nv);
  int in = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const float* a = &m.xyz[3 * size_t(m.indices[t])];
    const float* b = &m.xyz[3 * size_t(m.indices[t + 1])];
    const float* c = &m.xyz[3 * size_t(m.indices[t + 2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product of the two edges from a points to the side from which the corners run
    // counter-clockwise.
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    double out = 0;
    for (int k = 0; k < 3; ++k) out += n[k] * ((a[k] + b[k] + c[k]) / 3.0 - centre[k]);
    // Zero counts as turned in as well, so a triangle without area, or one whose plane runs
    // through the centre, fails the check too.
    if (out <= 0) ++in;
  }
  return in;
}

// Looks for part in the reason text alone, so a test does not depend on the position a warning
// reports.
bool any_warning_has(const ConvertedModel& m, const std::string& part) {
  for (const base::Status& w : m.warnings)
    if (w.what.find(part) != std::string::npos) return true;
  return false;
}

// Triangle counts derived by hand: 16 slices and 8 stacks for round shapes,
// caps and grids fanned or cut into n - 2 triangles. Sizes lie between 1 and 5,
// so the import keeps them.
TEST(Importer, PrimitivesAreTessellatedWithOutwardFaces) {
  struct Case {
    const char* name;
    std::string geometry;
    int triangles;
    // The value 0 leaves the extent unchecked, as for the bent spine.
    float extent;
    bool convex;  // closed and convex: every face must point away from the centre
    bool closed;
  };
  // The section has 13 points, the last repeating the first, so the outline has 12 corners: 12
  // quads make 24 triangles and two caps of 10 make 20, in all 44. It is concave, so the direction
  // away from the centre proves nothing and only the volume is checked.
  const std::string u_shape = "crossSection [ -0.5 1.0 -0.5 0.8 -1.8 0.8 -1.8 -0.8 1.8 -0.8 1.8 0.8 0.5 0.8 "
                              "0.5 1.0 2.0 1.0 2.0 -1.0 -2.0 -1.0 -2.0 1.0 -0.5 1.0 ] spine [ 0 0 0 0 2 0 ]";
  // The bent spine has two segments of four quads each, hence 2 * 4 * 2 = 16 triangles. Shapes
  // with a side or cap left out are open, so both winding checks are switched off for them.
  const Case cases[] = {
      {"Box: 6 sides of 2", "Box { size 2 3 4 }", 12, 4, true, true},
      {"Box default size 2", "Box { }", 12, 2, true, true},
      {"Sphere: 2 x 16 at the poles + 6 x 16 quads", "Sphere { radius 1.5 }", 224, 3, true, true},
      {"Cylinder: 16 quads + 2 caps of 14", "Cylinder { radius 1 height 3 }", 60, 3, true, true},
      {"Cylinder side only", "Cylinder { height 3 top FALSE bottom FALSE }", 32, 3, false, false},
      {"Cylinder caps only", "Cylinder { height 3 side FALSE }", 28, 3, false, false},
      {"Cone: 16 sides + a base of 14", "Cone { bottomRadius 1 height 2 }", 30, 2, true, true},
      {"Cone without base", "Cone { height 2 bottom FALSE }", 16, 2, false, false},
      {"ElevationGrid 3 x 4: 6 cells", "ElevationGrid { xDimension 3 zDimension 4 height [ 0 0 0, 0 1 0, 0 0 0, 0 0 0 ] }",
       12, 3, false, false},
      {"Extrusion default: 4 quads + 2 caps of 2", "Extrusion { }", 12, 2, true, true},
      {"Extrusion counter-clockwise section", "Extrusion { crossSection [ 1 1, -1 1, -1 -1, 1 -1, 1 1 ] }", 12, 2, true, true},
      {"Extrusion without caps, bent spine", "Extrusion { spine [ 0 0 0, 0 1 0, 1 2 0 ] beginCap FALSE endCap FALSE }",
       16, 0, false, false},
      {"Extrusion U section: 12 quads + 2 caps of 10", "Extrusion { " + u_shape + " }", 44, 4, false, true},
      {"Extrusion with scale and orientation", "Extrusion { spine [ 0 0 0, 0 3 0 ] scale [ 1 1, 0.5 0.5 ] "
                                               "orientation [ 0 1 0 0.7 ] }", 12, 3, true, true},
      // A scale with one negative factor mirrors the cross-section; the faces must
      // still point out. Two negative factors only turn it half round.
      {"Extrusion mirrored by a negative scale", "Extrusion { scale [ -1 1 ] }", 12, 2, true, true},
      {"Extrusion mirrored in z at both ends", "Extrusion { spine [ 0 0 0, 0 3 0 ] scale [ 1 -1, 0.5 -0.5 ] }",
       12, 3, true, true},
      {"Extrusion turned by two negative factors", "Extrusion { scale [ -1 -1 ] }", 12, 2, true, true},
      {"Extrusion of a mirrored triangle: 3 quads + 2 caps of 1",
       "Extrusion { crossSection [ 0 0, 2 0, 0 1, 0 0 ] scale [ -1 1 ] }", 8, 2, true, true},
  };
  // The count is compared first; the extent and the two winding checks run only where the case
  // asks for them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConvertedModel m = convert("Shape { geometry " + c.geometry + " }\n", kModeCreases);
    EXPECT_EQ(int(m.indices.size() / 3), c.triangles);
    if (c.extent > 0) {
      EXPECT_NEAR(largest_extent(m.xyz), c.extent, 1e-4);
    }
    if (c.convex) {
      EXPECT_EQ(faces_turned_in(m), 0);
    }
    if (c.closed) {
      // This one number also covers the concave section: a mesh wound inside out as a whole would
      // give a negative volume.
      EXPECT_GT(signed_volume(m), 0.0);
    }
  }
  // A height field faces up.
  const ConvertedModel grid = convert("Shape { geometry ElevationGrid { xDimension 2 zDimension 2 "
                                      "xSpacing 2 zSpacing 3 height [ 0 0 0 0 ] } }", kModeCreases);
  // A 2 x 2 grid is one cell, so two triangles and six indices; the loop below reads all six.
  ASSERT_EQ(grid.indices.size(), 6u);
  for (size_t t = 0; t < 6; t += 3) {
    const float* a = &grid.xyz[3 * size_t(grid.indices[t])];
    const float* b = &grid.xyz[3 * size_t(grid.indices[t + 1])];
    const float* c = &grid.xyz[3 * size_t(grid.indices[t + 2])];
    // This is the y part of (b - a) x (c - a), which is positive when the triangle faces up.
    const double ny = (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
    EXPECT_GT(ny, 0.0);
  }
}

// nan, inf and values that overflow a float never reach the model; the faces
// that use them are dropped with a warning, and the tokens keep their place so
// the numbers after them are grouped as written.
TEST(Importer, NonFiniteCoordinatesNeverReachTheModel) {
  // The value 1e300 fits a double but not a float, while 1e400 is too large for both; the others
  // are spellings of nan and infinity.
  for (const char* bad : {"nan", "-nan", "inf", "-Infinity", "1e300", "1e400", "NaN"}) {
    SCOPED_TRACE(bad);
    // The bad token is the x of point 1. The face 0 2 3 avoids that point and must survive, while
    // 0 1 2 uses it and is dropped. If the token were skipped instead of keeping its place, all
    // later coordinates would shift by one.
    const ConvertedModel m =
        convert(ifs(std::string("0 0 0, ") + bad + " 0 0, 2 0 0, 0 2 0", "0 2 3 -1 0 1 2 -1"), kModeCreases);
    ASSERT_EQ(m.indices.size(), 3u);
    for (float f : m.xyz) EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ(m.xyz.size(), 9u);  // the bad point is gone
    // The remaining points span 2 in x and in y, which is between 1 and 5, so the size is
    // unchanged.
    EXPECT_NEAR(largest_extent(m.xyz), 2.0f, 1e-5);
    EXPECT_TRUE(any_warning_has(m, "not finite"));
  }
  ConvertedModel all_bad;
  // The points themselves are finite here; it is the scale of 1e300 that takes them out of the
  // float range. Without a usable face the result is kEmpty rather than an empty model reported as
  // success.
  EXPECT_EQ(convert_vrml("#VRML V2.0 utf8\nTransform { scale 1e300 1e300 1e300 children " +
                             ifs("0 0 0, 1 0 0, 0 1 0", "0 1 2") + " }",
                         kModeStandard, all_bad),
            ConvertStatus::kEmpty);
}

TEST(Importer, TextsWithoutTrianglesAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    std::string text;
    // Only a part of the reason has to match, so the wording around it may change.
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"blank", " \n\t\r\n", "the file is empty"},
      {"header only", "#VRML V2.0 utf8\n", "the scene holds no nodes"},
      {"not VRML", "hello world, this is not a scene", "not VRML text"},
      {"lines only", "#VRML V2.0 utf8\nShape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] } "
                     "coordIndex [ 0 1 -1 ] } }", "IndexedLineSet give no faces"},
      {"text only", "#VRML V2.0 utf8\nShape { geometry Text { string \"x\" } }", "Text give no faces"},
      {"cut before any face", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0",
       "the face lists give no triangles"},
      {"PROTO declared, never used", "#VRML V2.0 utf8\nPROTO A [ ] { Shape { geometry Box { } } }", "the scene holds no nodes"},
      {"unknown nodes", "#VRML V2.0 utf8\nUnrecognizedNode { }", "no geometry with faces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh model, so a reason left by the case before cannot satisfy the check.
    ConvertedModel m;
    EXPECT_EQ(convert_vrml(c.text, kModeTexture, m), ConvertStatus::kEmpty);
    EXPECT_NE(m.empty_reason.find(c.reason), std::string::npos) << m.empty_reason;
  }
}

TEST(Importer, AFileCutInsideAFaceListKeepsTheCompleteFaces) {
  ConvertedModel m;
  ASSERT_EQ(convert_vrml("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ "
                         "0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 0 2 3",
                         kModeCreases, m),
            ConvertStatus::kOk);
  // Only 0 1 2, closed by its -1, is kept. The indices 0 2 3 would form a triangle, but the text
  // ends before the list does, so the face may have been cut short. In a list closed by its
  // bracket the same missing -1 is accepted.
  EXPECT_EQ(m.indices.size(), 3u);
  EXPECT_TRUE(any_warning_has(m, "ends inside this face list"));
}

// Color nodes colour their triangles: per face, or per vertex as the mean of a
// triangle's corners; runs of one colour make one block with the shape's material.
TEST(Importer, ColourNodesBecomeColourBlocks) {
  const std::string quad_pts = "0 0 0, 1 0 0, 1 1 0, 0 1 0";
  // With colorPerVertex FALSE the colorIndex holds one entry per face: faces 1 and 2 are red and
  // face 3 is blue.
  const std::string per_face =
      "Shape { appearance Appearance { material Material { emissiveColor 0.5 0 0 } } "
      "geometry IndexedFaceSet { coord Coordinate { point [ " + quad_pts + ", 2 2 0 ] } "
      "coordIndex [ 0 1 2 -1 0 2 3 -1 1 4 2 -1 ] colorPerVertex FALSE "
      "color Color { color [ 1 0 0, 0 0 1 ] } colorIndex [ 0 0 1 ] } }\n";
  ConvertedModel m = convert(per_face, kModeTexture);
  // The two red triangles follow each other and form one block; the blue one starts a second block
  // at triangle 3.
  ASSERT_EQ(m.colours.size(), 2u);
  EXPECT_EQ(m.colours[0].first_triangle, 1);
  EXPECT_EQ(m.colours[0].triangle_count, 2);
  EXPECT_EQ(m.colours[0].material.diffuse, (std::array<float, 3>{1, 0, 0}));
  // The Color node replaces the diffuse part only; the emissive part still comes from the shape's
  // Material.
  EXPECT_EQ(m.colours[0].material.emissive, (std::array<float, 3>{0.5f, 0, 0}));
  EXPECT_EQ(m.colours[1].first_triangle, 3);
  EXPECT_EQ(m.colours[1].material.diffuse, (std::array<float, 3>{0, 0, 1}));

  // There is no colorIndex, so coordIndex picks the colours too. Triangle 0 1 2 mixes red, green
  // and blue to one third each; triangle 0 2 3 has red, blue and white, so its red part is (1 + 0
  // + 1) / 3 and its green part 1 / 3.
  const std::string per_vertex =
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + quad_pts + " ] } coordIndex [ 0 1 2 3 -1 ] "
      "color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 1 ] } } }\n";
  m = convert(per_vertex, kModeTexture);
  ASSERT_EQ(m.colours.size(), 2u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.colours[0].material.diffuse[size_t(k)], 1.0 / 3, 1e-6);
  EXPECT_NEAR(m.colours[1].material.diffuse[0], 2.0 / 3, 1e-6);  // red, blue, white
  EXPECT_NEAR(m.colours[1].material.diffuse[1], 1.0 / 3, 1e-6);
  // As with textures, the standard mode gives no colour blocks.
  EXPECT_TRUE(convert(per_vertex, kModeStandard).colours.empty());

  // 400 faces of different colours still fit in the model's texture slots.
  std::string pts, idx, cols;
  for (int i = 0; i < 400; ++i) {
    pts += std::to_string(i) + " 0 0, " + std::to_string(i) + " 1 0, " + std::to_string(i) + " 0 1, ";
    idx += std::to_string(3 * i) + " " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " -1 ";
    // The remainders by 101, 97 and 89 repeat together only after 101 * 97 * 89 steps, so all 400
    // colours differ.
    cols += std::to_string((i * 37 % 101) / 100.0) + " " + std::to_string((i * 53 % 97) / 96.0) + " " +
            std::to_string((i % 89) / 88.0) + ", ";
  }
  m = convert("Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + pts + " ] } coordIndex [ " + idx +
                  " ] colorPerVertex FALSE color Color { color [ " + cols + " ] } } }",
              kModeTexture);
  std::vector<std::array<float, 3>> distinct;
  int covered = 0;
  for (const ColourBlock& b : m.colours) {
    covered += b.triangle_count;
    if (std::find(distinct.begin(), distinct.end(), b.material.diffuse) == distinct.end())
      distinct.push_back(b.material.diffuse);
  }
  // Reducing the colours must not lose a triangle: the blocks together still cover all 400.
  EXPECT_EQ(covered, 400);
  // At most 100 different colours may remain, and more than 8 must, so a reduction to a handful of
  // colours would fail as well.
  EXPECT_LE(distinct.size(), 100u);
  EXPECT_GT(distinct.size(), 8u);
}

// Triangle counts from reading each file: the IndexedFaceSets, fanned, with
// USE'd geometry and groups counted once per use, PROTO instances expanded and
// primitives tessellated (Box 12, Sphere 224, Cylinder 32 side + 14 per cap,
// Cone 16 side + 14 base). A file that gives no triangle is refused (message 138).
TEST(Importer, SharedTestFilesImportWithTheirHandCountedTriangles) {
  QOR_SKIP_WITHOUT_TESTDATA();
  // extent: the largest extent after import, 5 unless the scene already measured 1 to 5.
  struct Case {
    const char* file;
    int triangles;  // 0: refused
    float extent;
  };
  const Case cases[] = {
      {"HelloWorld.wrl", 224, 2},      // a Sphere of radius 1 (the Text gives nothing)
      {"Inline.wrl", 263, 5},          // groundPlane.wrl's 11 + Box 12 + Cone without base 16 + Sphere 224
      {"R_01005_0402Metric.wrl", 276, 5},  // 26 triangle lists, 0.16 wide
      {"ai0.wrl", 3122, 5},            // 2944 in the quad grid, the Dash PROTO's five sets
                                       // (10 + 7 + 7 + 17 + 17) and two Cylinders (60 each); the two
                                       // quads under Switch nodes with whichChoice -1 are not shown
      {"creaseAngle.wrl", 28, 5},      // 4 quads + 20 triangles
      {"crystal.wrl", 32, 2.4206f},    // 4 hexagons (4 each) + 8 quads (2 each)
      {"extrusion1.wrl", 44, 4},       // 12 side quads + two 12-point caps of 10
      {"groundPlane.wrl", 11, 5},      // quad + (3 quads and a triangle) + quad
      {"house.wrl", 3796, 5},          // 24 sets (1440) + 191 Box uses + 2 side-only Cylinder uses
      {"meshWithTexture.wrl", 32, 4.274f},  // 42.74 scaled by 0.1
      {"minimal.wrl", 0, 0},
      {"pixelTexture.wrl", 8, 5},      // one DEF'd quad used three times, plus a quad
      {"proto-containment-trivial.wrl", 0, 0},
      {"simple.wrl", 12, 3.1526f},     // a Box of 2, turned
      {"unrecognized-node.wrl", 0, 0},
  };
  TempDir dir;
  // One log spans the whole loop, so the check after it sees the messages of all files in order.
  MessageLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ImportState state;
    ImportSummary sum;
    // The output path is given explicitly so that the .tri file lands in the scratch folder and
    // not beside the shared test file.
    const std::string tri = dir.file(fs::path(c.file).replace_extension(".tri").string());
    const int rc = import_vrml(std::string(QOR_TESTDATA_DIR) + "/vrml/" + c.file, kModeTexture, state, &sum, tri);
    // A refused file must return -1, leave no .tri file behind and give its reason in the summary.
    if (c.triangles == 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_FALSE(fs::exists(tri));
      EXPECT_NE(sum.error.what.find("no triangles"), std::string::npos) << sum.error.to_text();
      continue;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(sum.triangles, c.triangles);
    std::vector<uint8_t> bytes;
    // The written file is read back and parsed, so the counts are compared with what is on disk as
    // well as with the summary.
    ASSERT_TRUE(base::read_file(tri, bytes));
    model::TriFile f;
    ASSERT_TRUE(model::parse_tri(bytes, f));
    EXPECT_EQ(f.nt, c.triangles);
    EXPECT_EQ(f.nv, sum.vertices);
    EXPECT_NEAR(largest_extent(f.vertices), c.extent, 1e-4);
  }
  // Three files in the table give no triangles, and each shows message 138 once. No other code may
  // appear, not even the question about an existing model, because each .tri name is new.
  EXPECT_EQ(log.codes, (std::vector<int>{138, 138, 138}));
}

// text compressed as a gzip stream.
std::string gzip(const std::string& text) {
  z_stream z{};
  // In zlib, 15 is the largest window and adding 16 asks for a gzip header and trailer instead of
  // the zlib ones.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the largest possible output size for this stream, so a single deflate call
  // with Z_FINISH can complete it and return Z_STREAM_END.
  std::string out(deflateBound(&z, uLong(text.size())) + 32, '\0');
  // The cast is needed because next_in is declared without const by default; deflate only reads
  // from it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Cuts the buffer to the bytes really produced; the unused zeros would otherwise follow the
  // stream as stray data.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// How the importer reads a file's bytes: gzip (by content, whatever the name),
// a byte-order mark, and the refusals (message 138, nothing written).
TEST(Importer, CompressedMarkedAndForeignFiles) {
  const std::string scene = "#VRML V2.0 utf8\n" + ifs("0 0 0, 1 0 0, 1 1 0, 0 1 0", "0 1 2 3 -1");
  const std::string packed = gzip(scene);
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    int triangles;       // -1: refused
    const char* words;   // in the reason, or in a warning when imported
  };
  // Texts with zero bytes are built with an explicit length, because a plain literal would end at
  // the first zero. The two-member file is split at byte 40, in the middle of the word
  // IndexedFaceSet, so the parts must be joined without a gap. The trailer cut off in another case
  // is 8 bytes long, a checksum and a length, so the scene itself is still complete.
  const Case cases[] = {
      {"gzip .wrz", "a.wrz", packed, 2, ""},
      {"gzip .wrl.gz", "b.wrl.gz", packed, 2, ""},
      {"gzip named .wrl", "c.wrl", packed, 2, ""},
      {"two gzip members", "d.wrz", gzip(scene.substr(0, 40)) + gzip(scene.substr(40)), 2, ""},
      {"gzip without its trailer", "e.wrz", packed.substr(0, packed.size() - 8), 2, "ends early"},
      {"UTF-8 byte-order mark", "f.wrl", "\xEF\xBB\xBF" + scene, 2, ""},
      {"UTF-16", "g.wrl", std::string("\xFF\xFE#\0V\0R\0M\0L\0", 12), -1, "UTF-16"},
      {"UTF-16 without a mark", "h.wrl", std::string("#\0V\0R\0M\0L\0 \0", 12), -1, "UTF-16"},
      {"binary", "i.wrl", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16), -1, "binary"},
      {"damaged gzip", "j.wrz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\3garbage, not deflate data", 35), -1, "damaged"},
      {"gzip header only", "k.wrz", std::string("\x1f\x8b\x08\0", 4), -1, "damaged"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is made anew for each case, so a refusal has to show exactly one message 138 by
    // itself.
    MessageLog log;
    ImportState state;
    ImportSummary sum;
    // Adding .tri to the full file name gives each case its own output, so no case meets the model
    // of another.
    const std::string tri = (dir.path() / (std::string(c.file) + ".tri")).string();
    const int rc = import_vrml(dir.file(c.file, c.bytes), kModeStandard, state, &sum, tri);
    if (c.triangles < 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(log.codes, (std::vector<int>{138}));
      EXPECT_NE(sum.error.what.find(c.words), std::string::npos) << sum.error.to_text();
      EXPECT_FALSE(fs::exists(tri));
      continue;
    }
    ASSERT_EQ(rc, 0) << sum.error.to_text();
    EXPECT_EQ(sum.triangles, c.triangles);
    // Empty words mean that the import must give no warning at all; otherwise at least one warning
    // has to contain them.
    if (*c.words == '\0') {
      EXPECT_TRUE(sum.warnings.empty());
      continue;
    }
    bool warned = false;
    for (const std::string& w : sum.warnings) warned = warned || w.find(c.words) != std::string::npos;
    EXPECT_TRUE(warned);
  }
}

// Inline urls are read relative to the including file (also as file: URLs),
// placed under the Inline's transform; a missing file, a cycle or a network url
// gives a warning and the rest still imports.
TEST(Importer, InlineFilesArePlacedWhereTheyAreIncluded) {
  TempDir dir;
  // The folder is made before the two part files are written into it.
  fs::create_directories(dir.path() / "parts");
  const std::string tri = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                          "coordIndex [ 0 1 2 -1 ] } }\n";
  dir.file("parts/leg.wrl", "#VRML V2.0 utf8\n" + tri +
                                "Inline { url \"../main.wrl\" }\n"         // back to the start: a cycle
                                "Inline { url [ \"gone.wrl\" ] }\n");
  dir.file("parts/arm.wrz", gzip("#VRML V2.0 utf8\n" + tri));
  // leg.wrl is named relative to main.wrl, and arm.wrz by a file: URL with its full path; the last
  // url points to the network and must only give a warning.
  const std::string main = dir.file(
      "main.wrl", "#VRML V2.0 utf8\n" + tri +
                      "Transform { translation 10 0 0 children Inline { url \"parts/leg.wrl\" } }\n"
                      "Transform { translation 0 20 0 children Inline { url \"file:" +
                      (dir.path() / "parts" / "arm.wrz").string() + "\" } }\n"
                      "Inline { url \"http://example.com/far.wrl\" }\n");
  std::vector<base::Status> warnings;
  std::vector<std::array<float, 3>> firsts;
  std::vector<std::string> files;
  VrmlOptions options;
  // The path of the starting file is the base for relative urls.
  options.path = main;
  // The reader given here uses read_vrml_text, the same call that reads main.wrl below, so a
  // compressed Inline file is unpacked too. Whether the text was cut is not passed on.
  options.read_inline = [](const std::string& path, std::string& text) {
    bool cut = false;
    return read_vrml_text(path, text, cut);
  };
  std::string text;
  bool cut = false;
  ASSERT_TRUE(read_vrml_text(main, text, cut).ok());
  // Records the first point and the source file of each face set in the order they arrive. The
  // first point is (0, 0, 0) in all three files, so the recorded value is exactly the translation
  // of the Transform around the Inline.
  read_vrml(text, [&](const FaceSet& f) {
    firsts.push_back({f.points[0], f.points[1], f.points[2]});
    files.push_back(fs::path(f.file).filename().string());
    return true;
  }, warnings, options);
  EXPECT_EQ(firsts, (std::vector<std::array<float, 3>>{{0, 0, 0}, {10, 0, 0}, {0, 20, 0}}));
  // The file name is empty for faces from the starting text itself and set only for those that
  // came in through an Inline.
  EXPECT_EQ(files, (std::vector<std::string>{"", "leg.wrl", "arm.wrz"}));
  std::string all;
  for (const base::Status& w : warnings) all += w.to_text() + "\n";
  EXPECT_NE(all.find("includes itself"), std::string::npos) << all;
  EXPECT_NE(all.find("leg.wrl:4:1: Inline file not read: gone.wrl"), std::string::npos) << all;
  EXPECT_NE(all.find("nothing is fetched"), std::string::npos) << all;

  // Through the importer: three triangles, and the warnings name the files.
  MessageLog log;
  ImportState state;
  ImportSummary sum;
  ASSERT_EQ(import_vrml(main, kModeStandard, state, &sum), 0);
  EXPECT_EQ(sum.triangles, 3);
  // One warning each for the cycle, the missing file and the network url.
  EXPECT_EQ(sum.warnings.size(), 3u);
  // Without a file to start from, an Inline is not followed.
  ConvertedModel m;
  // This text holds nothing but the Inline, so without a path it yields no triangles.
  EXPECT_EQ(convert_vrml("#VRML V2.0 utf8\nInline { url \"parts/leg.wrl\" }", kModeStandard, m), ConvertStatus::kEmpty);
}

// The shipped VRML samples wind every face counter-clockwise seen from outside,
// so each face is lit from outside (a face wound inward draws black). Both
// samples are convex enough that "outside" is away from the vertex mean.
TEST(Importer, ShippedSamplesFaceOutward) {
  for (const char* sample : {"house.wrl", "crate.wrl"}) {
    SCOPED_TRACE(sample);
    std::vector<uint8_t> text;
    ASSERT_TRUE(base::read_file(std::string(QOR_SOURCE_DIR) + "/samples/" + sample, text));
    ConvertedModel m;
    // The sample texts bring their own header line, so they go to convert_vrml directly and not
    // through convert(), which would add a second one.
    ASSERT_EQ(convert_vrml(std::string(text.begin(), text.end()), kModeStandard, m), ConvertStatus::kOk);
    // Without this check a model with no triangles would pass, because the loop below would not
    // run.
    ASSERT_GT(m.indices.size(), 0u);
    double centre[3] = {0, 0, 0};
    const size_t nv = m.xyz.size() / 3;
    for (size_t i = 0; i < m.xyz.size(); ++i) centre[i % 3] += m.xyz[i] / double(nv);
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const float* a = &m.xyz[3 * size_t(m.indices[t])];
      const float* b = &m.xyz[3 * size_t(m.indices[t + 1])];
      const float* c = &m.xyz[3 * size_t(m.indices[t + 2])];
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      double outward = 0;
      for (int k = 0; k < 3; ++k) outward += n[k] * ((a[k] + b[k] + c[k]) / 3.0 - centre[k]);
      // Reports each wrong triangle by its number, where faces_turned_in would only give a count.
      EXPECT_GT(outward, 0) << "triangle " << t / 3;
    }
  }
}

TEST(Importer, Vrml1FileIsRefusedAndWritesNothing) {
  TempDir dir;
  const std::string wrl = dir.file("old.wrl", "#VRML V1.0 ascii\nSeparator { }\n");
  MessageLog log;
  ImportState state;
  // No output path is given here, so the model would be expected beside the input as old.tri.
  EXPECT_EQ(import_vrml(wrl, kModeStandard, state), -1);
  EXPECT_EQ(log.codes, (std::vector<int>{138}));
  EXPECT_FALSE(fs::exists(dir.path() / "old.tri"));
}

TEST(Importer, OverTheLimitShowsMessage123AndKeepsTheOldModel) {
  TempDir dir;
  std::string pts;
  pts.reserve(65536 * 8);
  // 65536 points are one more than the limit. They take just 100 different positions, so the limit
  // applies to the points as read and not to what merging could leave.
  for (int i = 0; i < 65536; ++i) pts += std::to_string(i % 100) + " 0 0,";
  const std::string wrl = dir.file("big.wrl", "#VRML V2.0 utf8\n" + ifs(pts, "0 1 2"));
  const std::string old = dir.file("big.tri", "old model");
  dir.file("big.gea", "old store");
  MessageLog log;
  ImportState state;
  EXPECT_EQ(import_vrml(wrl, kModeStandard, state), -1);
  // Message 59 comes first because big.tri already exists; the default log lets the import go on,
  // and only then does the limit stop it with 123.
  EXPECT_EQ(log.codes, (std::vector<int>{59, 123}));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(base::read_file(old, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old model");
  // The file belonging to the old model must stay as well, so nothing may be removed before the
  // new model is complete.
  EXPECT_TRUE(fs::exists(dir.path() / "big.gea"));
  // No temporary file may be left behind by the failed import.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_TRUE(e.path().extension() != ".tmp") << e.path();
}

TEST(Importer, ReasonsNameTheFileAndTheLineOfTheFaceSetOverTheLimit) {
  TempDir dir;
  std::string pts;
  pts.reserve(40000 * 8);
  for (int i = 0; i < 40000; ++i) pts += std::to_string(i % 100) + " 0 0,";
  // Two face sets of 40000 points: the second one, on line 3, crosses 65535 vertices.
  const std::string wrl = dir.file("big.wrl", "#VRML V2.0 utf8\n" + ifs(pts, "0 1 2") + ifs(pts, "0 1 2"));
  MessageLog log;
  ImportState state;
  ImportSummary sum;
  EXPECT_EQ(import_vrml(wrl, kModeStandard, state, &sum), -1);
  // There is no big.tri this time, so message 59 does not appear before 123.
  EXPECT_EQ(log.codes, std::vector<int>{123});
  EXPECT_EQ(sum.error.shown, 123) << "the user has been told; the open adds no message 14";
  EXPECT_EQ(sum.error.to_text(), wrl + ":3:18: the model has more than 65535 vertices with this IndexedFaceSet");

  const std::string odd = dir.file("odd.wrl", "#VRML V2.0 utf8\nGroup { } ]\n" + ifs("0 0 0, 1 0 0, 0 1 0", "0 1 2"));
  EXPECT_EQ(import_vrml(odd, kModeStandard, state, &sum), 0);
  EXPECT_EQ(sum.warnings, std::vector<std::string>{odd + ":2:11: unexpected token at the top level"});
  // The same summary held the error of the failed import before, so a new import has to clear it.
  EXPECT_TRUE(sum.error.ok());

  // No content is passed, so the file is never created. A missing input gives a reason but shows
  // no message: shown stays 0 and the log still holds the single 123.
  EXPECT_EQ(import_vrml(dir.file("none.wrl"), kModeStandard, state, &sum), -1);
  EXPECT_EQ(sum.error.to_text(), dir.file("none.wrl") + ": no such file");
  EXPECT_EQ(sum.error.shown, 0);
  EXPECT_EQ(log.codes, std::vector<int>{123});
}

TEST(Importer, ExistingModelIsKeptOnCancelAndReplacedOnOk) {
  TempDir dir;
  const std::string wrl = dir.file("m.wrl", "#VRML V2.0 utf8\n" + ifs("0 0 0, 9 0 0, 0 9 0", "0 1 2"));
  dir.file("m.tri", "old model");
  dir.file("m.gea", "old store");
  dir.file("m.geb", "old store");
  ImportState state;
  ImportSummary sum;
  {
    // Each log lives in its own block, so the one that answers cancel is gone before the next one
    // is installed.
    MessageLog cancel(base::kAnswerCancel);
    // Keeping the old model is not an error: the call returns 0, and kept_existing tells this
    // apart from a finished import.
    EXPECT_EQ(import_vrml(wrl, kModeStandard, state, &sum), 0);
    EXPECT_TRUE(sum.kept_existing);
  }
  // The 9 bytes are the text "old model", untouched.
  EXPECT_EQ(fs::file_size(dir.path() / "m.tri"), 9u);
  {
    MessageLog ok;
    EXPECT_EQ(import_vrml(wrl, kModeStandard, state, &sum), 0);
    EXPECT_EQ(ok.codes, (std::vector<int>{59}));
  }
  EXPECT_EQ(sum.triangles, 1);
  // 16 bytes come before the data, then 3 vertices of 12 bytes and 3 indices of 2 bytes follow: 58
  // in all.
  EXPECT_EQ(fs::file_size(dir.path() / "m.tri"), 16u + 36u + 6u);
  // Once the model is replaced, the store files of the old one must be gone.
  EXPECT_FALSE(fs::exists(dir.path() / "m.gea"));
  EXPECT_FALSE(fs::exists(dir.path() / "m.geb"));
}

TEST(Importer, AModelThatCannotBeWrittenLeavesTheOldModelWithItsStore) {
  TempDir dir;
  const std::string wrl = dir.file("m.wrl", "#VRML V2.0 utf8\n" + ifs("0 0 0, 9 0 0, 0 9 0", "0 1 2"));
  dir.file("m.tri", "old model");
  dir.file("m.gea", "old store");
  dir.file("m.geb", "old store");
  ImportState state;
  ImportSummary sum;
  // Accepts the question about the existing model, so that the import gets as far as writing.
  MessageLog ok;
  {
    // The limit holds only inside this block, and the checks below run after it has been lifted.
    qortest::FileSizeLimit disk_full(40);  // the new model needs 58 bytes
    EXPECT_EQ(import_vrml(wrl, kModeStandard, state, &sum), -1);
  }
  const std::string why = sum.error.to_text();
  // EFBIG is the system's error for a write beyond the file size limit; its text has to reach the
  // summary together with the path of the model.
  EXPECT_NE(why.find(std::strerror(EFBIG)), std::string::npos) << why;
  EXPECT_NE(why.find(dir.path().string() + "/m.tri"), std::string::npos) << why;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(base::read_file(dir.path() / "m.tri", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old model");
  EXPECT_TRUE(fs::exists(dir.path() / "m.gea"));
  EXPECT_TRUE(fs::exists(dir.path() / "m.geb"));
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  // The four files are m.wrl, m.tri, m.gea and m.geb, so a leftover temporary file would make the
  // count 5.
  EXPECT_EQ(files, 4u);
}

}  // namespace
}  // namespace import
