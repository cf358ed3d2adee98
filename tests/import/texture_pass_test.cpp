/*
 * Checks the texture step that follows a VRML import, from a url in a scene to the record in the
 * store. The url test is a plain table; the others work in a folder the fixture makes anew. The
 * longest runs the whole chain: the import leaves a model file and a pending flag, the model is
 * loaded, and the pass writes the record and texture coordinates, which are read back word by
 * word. MessageLog catches the message codes and supplies the user's answer.
 */
#include "import/texture_pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/le_io.h"
#include "base/safe_write.h"
#include "base/notify.h"
#include "message_log.h"
#include "import/importer.h"
#include "model/model_open.h"
#include "model/model_record.h"
#include "store/record_store.h"
#include "support/testdata.h"

namespace import {
namespace {

namespace fs = std::filesystem;

class TexturePass : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    // Tests in one process share the name, so the folder is emptied first; remove_all accepts a
    // path that does not exist.
    dir_ = fs::temp_directory_path() / ("qor_texture_pass_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A picture from the shared test images, copied under a name of the test's choosing.
  std::string picture(const char* source, const char* name) {
    // copy_file throws if the target exists, so two pictures in one test need different names.
    const fs::path to = dir_ / name;
    fs::copy_file(fs::path(QOR_TESTDATA_DIR) / "images" / source, to);
    return to.string();
  }
  std::string folder() const { return dir_.string() + "/"; }
  fs::path dir_;
};

TEST(TexturePath, UrlsResolveInsideTheModelFolder) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"wood.jpg", "/m/wood.jpg"},
      {"tex/wood.jpg", "/m/tex/wood.jpg"},
      {"tex\\wood.jpg", "/m/tex/wood.jpg"},
      {"../secret.jpg", "/m/secret.jpg"},
      {"tex/../../secret.jpg", "/m/secret.jpg"},
      {"/etc/wood.bmp", "/m/wood.bmp"},
      {"C:\\textures\\wood.bmp", "/m/wood.bmp"},
      {"http://example.com/a/wood.jpg", "/m/wood.jpg"},
  };
  // A relative subfolder such as tex/ is kept, while a path that climbs out, starts at a root or
  // names a host is cut to its last part.
  for (const auto& c : cases) EXPECT_EQ(texture_path_for("/m/model.tri", c.url), c.expected) << c.url;
}

TEST_F(TexturePass, FileCheckAcceptsOnlyBmpOrJpgWith24Bits) {
  QOR_SKIP_WITHOUT_TESTDATA();
  picture("testorig.jpg", "wood.jpg");
  picture("bmpsuite/g/pal8.bmp", "grey.bmp");
  {
    MessageLog log;
    // Neither wood.gif nor any other .gif is on disk, but wood.jpg is: the extension alone is
    // refused, without trying the JPEG.
    std::string gif = folder() + "wood.gif";
    EXPECT_EQ(texture_file_check(gif), -1);
    EXPECT_EQ(log.codes, (std::vector<int>{121}));
  }
  {
    MessageLog log;
    std::string bmp = folder() + "wood.bmp";  // missing: the JPEG of the same name is used
    EXPECT_EQ(texture_file_check(bmp), 0);
    EXPECT_EQ(bmp, folder() + "wood.jpg");
    EXPECT_TRUE(log.codes.empty());
  }
  for (const char* name : {"grey.bmp", "missing.jpg"}) {
    // The check can rewrite the path it is given, as with wood.bmp above, so each answer gets its
    // own copy.
    std::string no = folder() + name, yes = no;
    MessageLog refuse(base::kAnswerNo);
    EXPECT_EQ(texture_file_check(no), -1) << name;
    EXPECT_EQ(refuse.codes, (std::vector<int>{122}));
    MessageLog accept(base::kAnswerYes);
    EXPECT_EQ(texture_file_check(yes), 0) << name;
  }
}

TEST_F(TexturePass, ImportedBlocksBecomeTheTextureRecord) {
  QOR_SKIP_WITHOUT_TESTDATA();
  picture("testorig.jpg", "wood.jpg");
  const std::string wrl = folder() + "m.wrl";
  const std::string text =
      "#VRML V2.0 utf8\n"
      "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } "
      "texture ImageTexture { url \"wood.bmp\" } } geometry IndexedFaceSet { "
      "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 3 -1 ] "
      "texCoord TextureCoordinate { point [ 0 0, 0.5 0, 0.5 0.5, 0 0.5 ] } } }\n"
      "Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } } geometry "
      "IndexedFaceSet { coord Coordinate { point [ 0 0 1, 1 0 1, 1 1 1 ] } coordIndex [ 0 1 2 ] } }\n"
      "Shape { appearance Appearance { texture ImageTexture { url \"bark.gif\" } } geometry "
      "IndexedFaceSet { coord Coordinate { point [ 0 0 2, 1 0 2, 1 1 2 ] } coordIndex [ 0 1 2 ] } }\n"
      "Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } } geometry "
      "IndexedFaceSet { coord Coordinate { point [ 0 0 3, 1 0 3, 1 1 3 ] } coordIndex [ 0 1 2 ] } }\n";
  ASSERT_TRUE(base::safe_write(wrl, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  MessageLog log;
  ImportState state;
  ASSERT_EQ(import_vrml(wrl, kModeTexture, state), 0);
  ASSERT_TRUE(state.texture_pass_pending);
  const std::string gea = folder() + "m.gea";
  ASSERT_GE(store::RecordStore::create_empty(gea), 0);
  store::RecordStore st;
  ASSERT_GE(st.open(gea), 0);
  model::ModelState m;
  ASSERT_EQ(model::load_model(folder() + "m.tri", st, false, kModeTexture, m), model::ReadStatus::kOk);
  // Needs the state left by import_vrml and the loaded model. The 3 agrees with the slots read
  // back below: default, wood.jpg and the untextured green.
  ASSERT_EQ(run_texture_pass(state, m, st), 3);
  EXPECT_FALSE(state.texture_pass_pending);
  EXPECT_EQ(log.codes, (std::vector<int>{121}));  // bark.gif

  // Triangles 1-2 are the textured quad, 3 and 5 share a colour, 4 is the .gif shape.
  const int record = 4;
  store::IndexEntry e;
  ASSERT_GE(st.read_entry(record, e), 0);
  EXPECT_EQ(e.kind(), kTextureRecordKind);
  std::vector<uint32_t> w;
  // Keys advance by three per slot: triangle lists are at 1, 4 and 7, names at 2 and 5. A list
  // starts with its length, so {1, 4} is one triangle, number 4.
  ASSERT_GE(st.read_sub_records(record, 1, w), 0);
  // The default slot keeps only what no other slot lists.
  EXPECT_EQ(w, (std::vector<uint32_t>{1, 4}));
  ASSERT_GE(st.read_sub_records(record, 2, w), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data())), "default");
  ASSERT_GE(st.read_sub_records(record, 4, w), 0);
  EXPECT_EQ(w, (std::vector<uint32_t>{2, 1, 2}));
  ASSERT_GE(st.read_sub_records(record, 5, w), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data())), folder() + "wood.jpg");
  ASSERT_GE(st.read_sub_records(record, 6, w), 0);
  EXPECT_EQ(w[0], 0u);  // no clip polygon
  ASSERT_GE(st.read_sub_records(record, 7, w), 0);
  EXPECT_EQ(w, (std::vector<uint32_t>{2, 3, 5}));
  ASSERT_EQ(st.read_sub_records(record, kMaterialTableKey, w), 3 * kMaterialFloats);
  EXPECT_EQ(base::bits_float(w[0]), -9999.0f);
  EXPECT_EQ(base::bits_float(w[kMaterialFloats]), 1.0f);           // red diffuse
  EXPECT_EQ(base::bits_float(w[kMaterialFloats + 3]), 1.0f);       // alpha
  EXPECT_EQ(base::bits_float(w[2 * kMaterialFloats + 1]), 1.0f);   // green diffuse

  // The geometry entry carries the texture coordinates: the quad's from the file,
  // the others the defaults (0, 0), (1, 0), (1, 1).
  ASSERT_GE(st.read_sub_records(model::kModelRecord, model::kGeometryKey, w), 0);
  // Reads whatever w holds at the time, so the geometry must be the last thing read into it. t
  // counts from 1, k and c from 0: uv(4, 2, 1) is word 4 + 72 + 18 + 4 + 1 = 99.
  auto uv = [&](int t, int k, int c) {
    return base::bits_float(w[4 + 24 * size_t(t - 1) + 18 + 2 * k + c]);
  };
  EXPECT_EQ(uv(1, 1, 0), 0.5f);
  EXPECT_EQ(uv(1, 2, 1), 0.5f);
  EXPECT_EQ(uv(4, 1, 0), 1.0f);
  EXPECT_EQ(uv(4, 2, 1), 1.0f);
  st.close();
}

}  // namespace
}  // namespace import
