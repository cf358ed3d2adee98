/*
 * Checks the tri file format from bytes to finished model: parsing both versions, writing version
 * 1, and the normals that build_model gives each triangle corner. Most inputs are built in memory,
 * either by encode_tri_v1 or float by float where a test needs version 2 or a broken header. The
 * later tests feed in damaged data and follow the reason from parse_tri through read_tri_file to
 * the message and status line of read_model_file.
 */
#include "model/tri_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "model/model_file.h"
#include "model/model_state.h"
#include "model/vec3.h"
#include "model_fixtures.h"

namespace model {
namespace {

// The arguments are in file order: vertex count, auxiliary count, triangle count, version. The 16
// bytes have no data behind them, so a header with plausible counts still describes a file that is
// too short.
std::vector<uint8_t> header(float nv, float nx, float nt, float version) {
  base::ByteWriter w;
  for (float f : {nv, nx, nt, version}) w.f32(f);
  return w.data();
}

// Triangle t and corner k both count from 0. The pointer leads into m and is valid only while m is
// alive and not resized.
const float* corner_normal(const std::vector<float>& m, int t, int k) {
  return &m[kHeaderFloats + kTriangleFloats * t + kNormalOffset + 3 * k];
}

TEST(TriFile, Version2CopiesPositionsNormalsAndAuxBlock) {
  base::ByteWriter w;
  for (float f : {3.0f, 2.0f, 1.0f, 2.0f}) w.f32(f);
  const float verts[3][6] = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 1, 0, 0}};
  for (const auto& v : verts)
    for (float f : v) w.f32(f);
  // The rotated order makes each corner differ from its vertex position, so a builder that ignored
  // the indices would fail the checks below.
  for (uint16_t i : {3, 1, 2}) w.u16(i);  // 1-based
  w.f32(7.5f);
  w.f32(-1.0f);
  TriFile f;
  ASSERT_TRUE(parse_tri(w.data(), f));
  EXPECT_TRUE(f.version2);
  EXPECT_EQ(f.index_base, 1);
  EXPECT_EQ(f.aux, (std::vector<float>{7.5f, -1.0f}));
  const std::vector<float> m = build_model(f, 1);
  ASSERT_EQ(m.size(), size_t(kHeaderFloats + kTriangleFloats));
  EXPECT_EQ(m[kVersionIndex], 2.0f);
  // Corner 0 uses vertex 3 (0, 1, 0) with normal (1, 0, 0).
  EXPECT_EQ(m[4 + 1], 1.0f);
  EXPECT_EQ(corner_normal(m, 0, 0)[0], 1.0f);
  // Corner 1 uses vertex 1 with normal (0, 0, 1), and corner 2 uses vertex 2 with normal (0, 1,
  // 0).
  EXPECT_EQ(corner_normal(m, 0, 1)[2], 1.0f);
  EXPECT_EQ(corner_normal(m, 0, 2)[1], 1.0f);
}

TEST(TriFile, Version1IndexBaseFollowsPresenceOfZero) {
  const std::vector<float> xyz = model_test::cube_vertices();
  std::vector<uint16_t> zero_based = model_test::cube_indices();
  std::vector<uint16_t> one_based = zero_based;
  // The cube's indices become 1..8. With no 0 among them the parser takes the file as 1-based.
  for (uint16_t& i : one_based) ++i;
  TriFile a, b;
  ASSERT_TRUE(parse_tri(encode_tri_v1(xyz, zero_based), a));
  ASSERT_TRUE(parse_tri(encode_tri_v1(xyz, one_based), b));
  EXPECT_EQ(a.index_base, 0);
  EXPECT_EQ(b.index_base, 1);
  // The index base must leave no trace in the model, so both files build the same floats.
  EXPECT_EQ(build_model(a, 2), build_model(b, 2));
}

TEST(TriFile, WrittenFilesUseZeroBasedIndicesAndVersionOne) {
  const std::vector<uint8_t> bytes = encode_tri_v1(model_test::cube_vertices(),
                                                   model_test::cube_indices());
  // 16 header bytes, 8 vertices of three floats and 12 triangles of three 16-bit indices: 16 + 96
  // + 72 = 184.
  ASSERT_EQ(bytes.size(), 16u + 8 * 12 + 12 * 6);
  EXPECT_EQ(base::load_f32(&bytes[0]), 8.0f);
  EXPECT_EQ(base::load_f32(&bytes[8]), 12.0f);
  EXPECT_EQ(base::load_f32(&bytes[12]), 1.0f);
  EXPECT_EQ(base::load_u16(&bytes[16 + 96]), 0);  // the first triangle refers to vertex 0
}

// Odd import modes average every face around a vertex; even modes keep creases,
// which on a cube leaves every corner flat.
TEST(TriFile, CubeNormalsByImportMode) {
  TriFile f;
  ASSERT_TRUE(parse_tri(encode_tri_v1(model_test::cube_vertices(), model_test::cube_indices()), f));
  for (int mode : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    const std::vector<float> m = build_model(f, mode);
    for (int t = 0; t < 12; ++t) {
      const Vec3 face = face_normal(&m[kHeaderFloats + kTriangleFloats * t]);
      for (int k = 0; k < 3; ++k) {
        const Vec3 n = load(corner_normal(m, t, k));
        if (mode % 2 == 0) {
          EXPECT_FLOAT_EQ(dot(n, face), 1.0f);
        } else {
          // Every averaged normal leans into all three faces at its cube corner.
          const Vec3 p = load(&m[kHeaderFloats + kTriangleFloats * t + 3 * k]);
          // From the cube's centre to this corner; corner (1, 0, 1) gives (0.5, -0.5, 0.5). Equal
          // signs on an axis make the product positive, so the normal points outwards on all
          // three.
          const Vec3 out = {p.x - 0.5f, p.y - 0.5f, p.z - 0.5f};
          EXPECT_GT(n.x * out.x, 0.0f);
          EXPECT_GT(n.y * out.y, 0.0f);
          EXPECT_GT(n.z * out.z, 0.0f);
        }
      }
    }
  }
}

// Smoothed corners of the same vertex all receive the same plain average.
TEST(TriFile, SmoothedCornersShareTheAverageOfTheirFaces) {
  TriFile f;
  ASSERT_TRUE(parse_tri(encode_tri_v1(model_test::cube_vertices(), model_test::cube_indices()), f));
  const std::vector<float> m = build_model(f, 1);
  // Vertex 0 is used by six triangles: two facing -z, two -y, two -x.
  for (int t = 0; t < 12; ++t) {
    for (int k = 0; k < 3; ++k) {
      if (f.indices[3 * t + k] != 0) continue;
      const float* n = corner_normal(m, t, k);
      // The six face normals add up to (-2, -2, -2), and divided by 6 that is -1/3 per component.
      // The average is not scaled to unit length, which would give -0.577.
      for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(n[c], -1.0f / 3.0f);
    }
  }
}

// Thin sheet: two opposite triangles on the same three vertices keep their own sides.
TEST(TriFile, OppositeSidesOfASheetKeepTheirOwnNormals) {
  const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // The second triangle reverses the winding, so its face looks along -z. Averaging the two sides
  // would cancel to a zero normal.
  const std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 1};
  TriFile f;
  ASSERT_TRUE(parse_tri(encode_tri_v1(xyz, idx), f));
  const std::vector<float> m = build_model(f, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(corner_normal(m, 0, k)[2], 1.0f);
    EXPECT_FLOAT_EQ(corner_normal(m, 1, k)[2], -1.0f);
  }
}

struct DamagedCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

// Each entry breaks one rule of the format and carries a name that the test prints on failure.
std::vector<DamagedCase> damaged_cases() {
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::vector<DamagedCase> cases;
  cases.push_back({"empty", {}});
  // These four bytes are the float 3.0 in little-endian order, a good vertex count, after which
  // the file ends.
  cases.push_back({"short header", {0, 0, 0x40, 0x40}});
  {
    auto b = header(3, 0, 1.5f, 1);
    cases.push_back({"fractional count", b});
  }
  cases.push_back({"negative count", header(-3, 0, 1, 1)});
  cases.push_back({"nan count", header(std::nanf(""), 0, 1, 1)});
  cases.push_back({"vertex count over 65535", header(70000, 0, 0, 1)});
  // At 6 bytes per triangle this claims 24e9 bytes, more than a 32-bit size can hold, so a wrapped
  // product could look small enough to fit.
  cases.push_back({"huge triangle count", header(3, 0, 4e9f, 1)});
  {
    auto b = encode_tri_v1(tri, std::vector<uint16_t>{0, 1, 2});
    b.resize(b.size() - 1);
    cases.push_back({"truncated index block", b});
  }
  {
    // The 0 makes the file 0-based, so three vertices allow 0..2 and 3 is just past the end.
    auto b = encode_tri_v1(tri, std::vector<uint16_t>{0, 1, 3});
    cases.push_back({"zero-based index equal to NV", b});
  }
  {
    // Without a 0 the file counts from 1, which allows 1..3.
    auto b = encode_tri_v1(tri, std::vector<uint16_t>{1, 2, 9});
    cases.push_back({"one-based index above NV", b});
  }
  {
    base::ByteWriter w;
    for (float f : {3.0f, 0.0f, 1.0f, 2.0f}) w.f32(f);
    for (int i = 0; i < 18; ++i) w.f32(0.0f);
    // Version 2 indices always count from 1, so a 0 here is an error and not a sign of a 0-based
    // file.
    for (uint16_t i : {0, 1, 2}) w.u16(i);
    cases.push_back({"version-2 index 0", w.data()});
  }
  {
    base::ByteWriter w;
    for (float f : {3.0f, 600.0f, 1.0f, 2.0f}) w.f32(f);
    for (int i = 0; i < 18; ++i) w.f32(0.0f);
    for (uint16_t i : {1, 2, 3}) w.u16(i);
    // The 600 floats are really present, so the file has its full length and the limit of 510 is
    // the sole reason to refuse it.
    w.zeros(600 * 4);
    cases.push_back({"auxiliary block over 510 floats", w.data()});
  }
  return cases;
}

TEST(TriFile, DamagedFilesAreRefused) {
  for (const DamagedCase& c : damaged_cases()) {
    TriFile f;
    std::string why;
    EXPECT_FALSE(parse_tri(c.bytes, f, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

TEST(TriFile, OpeningADamagedFileShowsMessage14AndKeepsNoModel) {
  const auto dir = std::filesystem::temp_directory_path() / "qor_tri_damaged";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "bad.tri").string();
  // The 0 makes the file 0-based, and index 7 lies outside its three vertices.
  const auto bytes = encode_tri_v1(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0},
                                   std::vector<uint16_t>{0, 1, 7});
  ASSERT_TRUE(base::safe_write(path, bytes));
  std::vector<int> shown;
  base::set_message_handler([&](int code, const std::string&) {
    shown.push_back(code);
    return base::kAnswerOk;
  });
  ModelState state;
  // No store is passed, so the tri file is the only source. A damaged file and a missing one
  // return different statuses but show the same message 14.
  EXPECT_EQ(read_model_file(path, nullptr, false, 1, state), ReadStatus::kDamaged);
  EXPECT_EQ(read_model_file((dir / "missing.tri").string(), nullptr, false, 1, state),
            ReadStatus::kCannotOpen);
  base::set_message_handler({});
  EXPECT_EQ(shown, (std::vector<int>{14, 14}));
  EXPECT_TRUE(state.model.empty());
  std::filesystem::remove_all(dir);
}

TEST(TriFile, ReasonsSayWhereTheFileIsWrong) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* what;
    int64_t offset;
  };
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // For a bad count the offset is that of its header field: 0 for vertices, 4 for auxiliary
  // floats, 8 for triangles. The headers with bad counts have no data behind them either, so the
  // range checks must come before the length check. The 58 bytes needed are 16 + 3 * 12 + 3 * 2.
  const std::vector<Case> cases = {
      {"empty", {}, "the file is empty", 0},
      {"short header", {0, 0, 0x40, 0x40}, "shorter than the 16-byte header", 4},
      {"vertex count", header(70000, 0, 0, 1), "vertex count is not 0..65535", 0},
      {"triangle count", header(3, 0, 1.5f, 1), "triangle count out of range", 8},
      {"auxiliary count", header(3, 600, 1, 2), "auxiliary count is not 0..510", 4},
      {"counts past the end", header(3, 0, 1, 1), "counts in the header need 58 bytes but the file has 16", 0},
      // Third index of triangle 1: after the header and three vertices of 12 bytes.
      {"index", encode_tri_v1(tri, std::vector<uint16_t>{0, 1, 3}),
       "triangle 1 refers to vertex 3, outside the vertex block of 3 vertices (0-based)", 16 + 36 + 4},
  };
  for (const Case& c : cases) {
    TriFile f;
    const base::Status status = parse_tri(c.bytes, f);
    EXPECT_FALSE(status) << c.name;
    EXPECT_EQ(status.what, c.what) << c.name;
    EXPECT_EQ(status.where.offset, c.offset) << c.name;
  }
}

TEST(TriFile, ReadingANamedFileKeepsTheNameInTheReason) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "qor_tri_reason";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "half.tri").string();
  ASSERT_TRUE(base::safe_write(path, header(3, 0, 1, 1)));
  base::Result<TriFile> read = read_tri_file(path);
  ASSERT_FALSE(read);
  // The text is the path, the reason and the byte offset. A file that cannot be found has no
  // offset to give, so its text ends after the reason.
  EXPECT_EQ(read.status().to_text(), path + ": counts in the header need 58 bytes but the file has 16 (at byte 0)");
  EXPECT_EQ(read_tri_file((dir / "none.tri").string()).status().to_text(), (dir / "none.tri").string() + ": no such file");

  // The reporting form adds message 14 and sends the same line to the status line.
  std::vector<std::string> lines;
  std::vector<int> shown;
  base::set_status_line_handler([&](const std::string& t) { lines.push_back(t); });
  base::set_message_handler([&](int code, const std::string&) {
    shown.push_back(code);
    return base::kAnswerOk;
  });
  ModelState state;
  EXPECT_EQ(read_model_file(path, nullptr, false, 1, state), ReadStatus::kDamaged);
  // Both handlers refer to local lists and are cleared before those go out of scope.
  base::set_message_handler({});
  base::set_status_line_handler({});
  EXPECT_EQ(shown, std::vector<int>{14});
  // Exactly one line is expected, equal to the text of the quiet read above.
  EXPECT_EQ(lines, std::vector<std::string>{read.status().to_text()});
  std::filesystem::remove_all(dir);
}

TEST(TriFile, EmptyModelIsValid) {
  TriFile f;
  // Zero counts need no data after the header, so 16 bytes are a complete file and the model is
  // just its 4 header floats.
  ASSERT_TRUE(parse_tri(header(0, 0, 0, 1), f));
  EXPECT_EQ(build_model(f, 1).size(), size_t(kHeaderFloats));
}

}  // namespace
}  // namespace model
