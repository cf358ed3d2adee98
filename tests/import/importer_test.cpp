#include "import/importer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <string>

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

float largest_extent(const std::vector<float>& xyz) {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (size_t i = 0; i < xyz.size(); ++i) {
    lo[i % 3] = std::min(lo[i % 3], xyz[i]);
    hi[i % 3] = std::max(hi[i % 3], xyz[i]);
  }
  return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

std::string ifs(const std::string& points, const std::string& index) {
  return "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + points +
         " ] } coordIndex [ " + index + " ] } }\n";
}

ConvertedModel convert(const std::string& body, int mode) {
  ConvertedModel m;
  EXPECT_EQ(convert_vrml("#VRML V2.0 utf8\n" + body, mode, m), ConvertStatus::kOk);
  return m;
}

class TempDir {
 public:
  TempDir() : path_(fs::temp_directory_path() / ("qor_import_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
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
  for (int i = 0; i < 40; ++i) {
    pts += std::to_string(std::cos(i * 0.157)) + " " + std::to_string(std::sin(i * 0.157)) + " 0,";
    idx += std::to_string(i) + " ";
  }
  const ConvertedModel m = convert(ifs(pts, idx + "-1"), kModeConnected);
  EXPECT_EQ(m.indices.size() / 3, 28u);
  EXPECT_EQ(*std::max_element(m.indices.begin(), m.indices.end()), 29);
}

TEST(Importer, LargeFirstChunkIsScaledByPowerOfTenThenToFive) {
  const ConvertedModel m = convert(ifs("-2500 0 0, 2500 0 0, 0 40 0", "0 1 2 -1"), kModeCreases);
  EXPECT_EQ(m.coordinate_scale, 1000.0);
  EXPECT_NEAR(largest_extent(m.xyz), 5.0f, 1e-5);
  // Centred on the vertex mean.
  float sum_x = 0;
  for (size_t i = 0; i < m.xyz.size(); i += 3) sum_x += m.xyz[i];
  EXPECT_NEAR(sum_x, 0.0f, 1e-5);
}

TEST(Importer, SizesBetweenOneAndFiveAreKeptAndZeroSizeIsLeftAlone) {
  EXPECT_NEAR(largest_extent(convert(ifs("0 0 0, 3 0 0, 0 1 0", "0 1 2"), 2).xyz), 3.0f, 1e-6);
  EXPECT_NEAR(largest_extent(convert(ifs("0 0 0, 0.1 0 0, 0 0.05 0", "0 1 2"), 2).xyz), 5.0f, 1e-5);
  const ConvertedModel point = convert(ifs("2 2 2, 2 2 2, 2 2 2", "0 1 2"), kModeConnected);
  for (float f : point.xyz) EXPECT_EQ(f, 0.0f);
}

// A triangle soup is merged over the whole model; faces that already share
// vertices (NV < 3 NT - 10) are left alone, even with coinciding points.
TEST(Importer, WholeModelMergeOnlyForUnsharedFaces) {
  std::string soup_pts, soup_idx;
  for (int t = 0; t < 8; ++t) {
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
      const int a = 5 * y + x;
      grid_idx += std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 6) +
                  " " + std::to_string(a + 5) + " -1 ";
    }
  const ConvertedModel grid = convert(ifs(grid_pts, grid_idx), kModeStandard);
  EXPECT_EQ(grid.xyz.size() / 3, 26u);
  EXPECT_EQ(grid.indices.size() / 3, 32u);
}

TEST(Importer, ModeFourMergesWithinEachShapeOnly) {
  const std::string shape = ifs("0 0 0, 1 0 0, 0 1 0, 0.00005 0 0, 1 0 0.00005", "0 1 2 -1 3 4 2 -1");
  const ConvertedModel m = convert(shape + shape, kModeConnected);
  EXPECT_EQ(m.xyz.size() / 3, 6u);
  EXPECT_EQ(m.indices, (std::vector<uint16_t>{0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5}));
}

TEST(Importer, TextureAndColourBlocksInTextureModesOnly) {
  const std::string text =
      "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } "
      "texture ImageTexture { url \"wood.jpg\" } } geometry IndexedFaceSet { "
      "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 3 -1 ] "
      "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } texCoordIndex [ 3 2 1 0 -1 ] } }\n"
      "Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } } "
      "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 1, 1 0 1, 1 1 1 ] } coordIndex [ 0 1 2 ] } }\n"
      "Shape { appearance Appearance { material Material { } } "
      "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 2, 1 0 2, 1 1 2 ] } coordIndex [ 0 1 2 ] } }\n";
  EXPECT_TRUE(convert(text, kModeStandard).textures.empty());
  const ConvertedModel m = convert(text, kModeTexture);
  ASSERT_EQ(m.textures.size(), 1u);
  const TextureBlock& t = m.textures[0];
  EXPECT_EQ(t.url, "wood.jpg");
  EXPECT_EQ(t.first_triangle, 1);
  EXPECT_EQ(t.triangle_count, 2);
  EXPECT_TRUE(t.has_material);
  // Corners (0, 1, 2) take texCoordIndex 3 2 1: (0, 1), (1, 1), (1, 0).
  EXPECT_EQ(t.uv, (std::vector<float>{0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0}));
  ASSERT_EQ(m.colours.size(), 1u);  // the Material without diffuseColor gives no block
  EXPECT_EQ(m.colours[0].first_triangle, 3);
  EXPECT_EQ(m.colours[0].triangle_count, 1);
  EXPECT_EQ(m.colours[0].material.diffuse[1], 1.0f);
}

// Triangle counts from reading each file: the IndexedFaceSets outside PROTO
// bodies, fanned, with USE'd geometry and groups counted once per use.
TEST(Importer, SharedTestFilesImportWithTheirHandCountedTriangles) {
  QOR_SKIP_WITHOUT_TESTDATA();
  // extent: the largest extent after import, 5 unless the scene already measured 1 to 5.
  struct Case {
    const char* file;
    int triangles;
    float extent;
  };
  const Case cases[] = {
      {"HelloWorld.wrl", 0, 0},        // Sphere and Text only
      {"Inline.wrl", 0, 0},            // primitives; the Inline is not followed
      {"R_01005_0402Metric.wrl", 276, 5},  // 26 triangle lists, 0.16 wide
      {"ai0.wrl", 2948, 5},            // 2944 in the quad grid + 2 + 2; the PROTO's five sets are skipped
      {"creaseAngle.wrl", 28, 5},      // 4 quads + 20 triangles
      {"crystal.wrl", 32, 2.4206f},    // 4 hexagons (4 each) + 8 quads (2 each)
      {"extrusion1.wrl", 0, 0},        // Extrusion only
      {"groundPlane.wrl", 11, 5},      // quad + (3 quads and a triangle) + quad
      {"house.wrl", 1440, 5},          // 24 sets, instanced through 140 USEs
      {"meshWithTexture.wrl", 32, 4.274f},  // 42.74 scaled by 0.1
      {"minimal.wrl", 0, 0},
      {"pixelTexture.wrl", 8, 5},      // one DEF'd quad used three times, plus a quad
      {"proto-containment-trivial.wrl", 0, 0},
      {"simple.wrl", 0, 0},            // a Box
      {"unrecognized-node.wrl", 0, 0},
  };
  TempDir dir;
  MessageLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ImportState state;
    ImportSummary sum;
    const std::string tri = dir.file(fs::path(c.file).replace_extension(".tri").string());
    ASSERT_EQ(import_vrml(std::string(QOR_TESTDATA_DIR) + "/vrml/" + c.file, kModeTexture, state,
                          &sum, tri),
              0);
    EXPECT_EQ(sum.triangles, c.triangles);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(base::read_file(tri, bytes));
    model::TriFile f;
    ASSERT_TRUE(model::parse_tri(bytes, f));
    EXPECT_EQ(f.nt, c.triangles);
    EXPECT_EQ(f.nv, sum.vertices);
    if (c.triangles > 0) {
      EXPECT_NEAR(largest_extent(f.vertices), c.extent, 1e-4);
    }
  }
  EXPECT_TRUE(log.codes.empty());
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
    ASSERT_EQ(convert_vrml(std::string(text.begin(), text.end()), kModeStandard, m), ConvertStatus::kOk);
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
      EXPECT_GT(outward, 0) << "triangle " << t / 3;
    }
  }
}

TEST(Importer, Vrml1FileIsRefusedAndWritesNothing) {
  TempDir dir;
  const std::string wrl = dir.file("old.wrl", "#VRML V1.0 ascii\nSeparator { }\n");
  MessageLog log;
  ImportState state;
  EXPECT_EQ(import_vrml(wrl, kModeStandard, state), -1);
  EXPECT_EQ(log.codes, (std::vector<int>{138}));
  EXPECT_FALSE(fs::exists(dir.path() / "old.tri"));
}

TEST(Importer, OverTheLimitShowsMessage123AndKeepsTheOldModel) {
  TempDir dir;
  std::string pts;
  pts.reserve(65536 * 8);
  for (int i = 0; i < 65536; ++i) pts += std::to_string(i % 100) + " 0 0,";
  const std::string wrl = dir.file("big.wrl", "#VRML V2.0 utf8\n" + ifs(pts, "0 1 2"));
  const std::string old = dir.file("big.tri", "old model");
  dir.file("big.gea", "old store");
  MessageLog log;
  ImportState state;
  EXPECT_EQ(import_vrml(wrl, kModeStandard, state), -1);
  EXPECT_EQ(log.codes, (std::vector<int>{59, 123}));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(base::read_file(old, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old model");
  EXPECT_TRUE(fs::exists(dir.path() / "big.gea"));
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
  EXPECT_EQ(log.codes, std::vector<int>{123});
  EXPECT_EQ(sum.error.shown, 123) << "the user has been told; the open adds no message 14";
  EXPECT_EQ(sum.error.to_text(), wrl + ":3:18: the model has more than 65535 vertices with this IndexedFaceSet");

  const std::string odd = dir.file("odd.wrl", "#VRML V2.0 utf8\nGroup { } ]\n" + ifs("0 0 0, 1 0 0, 0 1 0", "0 1 2"));
  EXPECT_EQ(import_vrml(odd, kModeStandard, state, &sum), 0);
  EXPECT_EQ(sum.warnings, std::vector<std::string>{odd + ":2:11: unexpected token at the top level"});
  EXPECT_TRUE(sum.error.ok());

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
    MessageLog cancel(base::kAnswerCancel);
    EXPECT_EQ(import_vrml(wrl, kModeStandard, state, &sum), 0);
    EXPECT_TRUE(sum.kept_existing);
  }
  EXPECT_EQ(fs::file_size(dir.path() / "m.tri"), 9u);
  {
    MessageLog ok;
    EXPECT_EQ(import_vrml(wrl, kModeStandard, state, &sum), 0);
    EXPECT_EQ(ok.codes, (std::vector<int>{59}));
  }
  EXPECT_EQ(sum.triangles, 1);
  EXPECT_EQ(fs::file_size(dir.path() / "m.tri"), 16u + 36u + 6u);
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
  MessageLog ok;
  {
    qortest::FileSizeLimit disk_full(40);  // the new model needs 58 bytes
    EXPECT_EQ(import_vrml(wrl, kModeStandard, state, &sum), -1);
  }
  const std::string why = sum.error.to_text();
  EXPECT_NE(why.find(std::strerror(EFBIG)), std::string::npos) << why;
  EXPECT_NE(why.find(dir.path().string() + "/m.tri"), std::string::npos) << why;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(base::read_file(dir.path() / "m.tri", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old model");
  EXPECT_TRUE(fs::exists(dir.path() / "m.gea"));
  EXPECT_TRUE(fs::exists(dir.path() / "m.geb"));
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 4u);
}

}  // namespace
}  // namespace import
