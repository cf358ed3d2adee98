// The texturing road as a user plays it: the built qor, headless, driven by batch
// files; judged by the model store it leaves and the snapshots of the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/model_state.h"
#include "store/record_store.h"
#include "support/bytes.h"
#include "texture/texture_record.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Runs bin/qor with args in folder cwd; its exit code, and its standard error in log.
int run_qor(const std::vector<std::string>& args, const std::string& cwd, std::string& log) {
  qortest::ProgramRun r = qortest::run_program("qor", args, cwd);
  log = std::move(r.log);
  return r.exit_code;
}

// A menu choice as a recording stores it: a point record whose button digit became the item.
std::string item(int n) { return std::string(" 0 0 ") + char(n) + " "; }
std::string file(const std::string& name) { return name + std::string(1, '\0'); }

class TextureRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qor_texture_road_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* f : {"crate.wrl", "crate.bmp", "ball.tri"})
      fs::copy_file(fs::path(QOR_SOURCE_DIR) / "samples" / f, dir_ / f);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Plays one batch run of the given inputs and leaves a snapshot; the log.
  std::string play(const std::string& inputs, const std::string& snapshot) {
    const std::string batch = (dir_ / "session.txt").string();
    std::ofstream(batch, std::ios::binary) << "<" << inputs << ">\r";
    std::string log;
    EXPECT_EQ(run_qor({"--play", batch, "--batch-delay", "0", "--snapshot", (dir_ / snapshot).string()},
                      dir_.string(), log),
              0)
        << log;
    return log;
  }

  texture::TextureSet stored_textures(const std::string& gea, int nt) {
    store::RecordStore st;
    EXPECT_EQ(st.open((dir_ / gea).string(), store::OpenMode::kReadOnly), 0);
    texture::TextureSet set;
    EXPECT_TRUE(texture::read_texture_record(st, nt, set));
    return set;
  }

  // Pixels of two snapshots that differ by more than a few levels in some channel.
  static double share_differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1;
    size_t n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        if (std::abs(qRed(p) - qRed(q)) > 4 || std::abs(qGreen(p) - qGreen(q)) > 4 || std::abs(qBlue(p) - qBlue(q)) > 4)
          ++n;
      }
    return double(n) / double(a.width() * a.height());
  }

  // Counts pixels of the snapshot close to the crate picture's wood (brown: red over
  // green over blue).
  static int brown_pixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        if (qRed(p) > 50 && qRed(p) > qGreen(p) + 10 && qGreen(p) > qBlue(p) + 8) ++n;
      }
    return n;
  }

  fs::path dir_;
};

TEST_F(TextureRoad, SphericalWrapIsSavedAndDrawnTheSameAfterReopening) {
  // Models > Open ball.tri > Texturing > Open Texture crate.bmp > Spherical Wrap
  // (centre 0 0 0) > Save > Previous Menu > back > Exit.
  const std::string log = play(item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(3) +
                                   "0 0 0\r" + item(13) + item(14) + item(12) + item(7),
                               "wrapped.png");
  EXPECT_NE(log.find("message 6: Data saved"), std::string::npos) << log;
  const texture::TextureSet set = stored_textures("ball.gea", 1 << 20);
  ASSERT_EQ(set.slot_list.size(), 2u);
  EXPECT_EQ(set.slot_list[0].name, "default.bmp");
  EXPECT_TRUE(set.slot_list[0].triangles.empty());  // every triangle went to the wrap's slot
  EXPECT_NE(set.slot_list[1].name.find("crate.bmp"), std::string::npos);
  EXPECT_FALSE(set.slot_list[1].triangles.empty());
  EXPECT_TRUE(fs::exists(dir_ / "default.bmp"));

  play(item(1) + item(1) + file("ball.tri") + item(12) + item(7), "reopened.png");
  const QImage wrapped((dir_ / "wrapped.png").c_str()), reopened((dir_ / "reopened.png").c_str());
  ASSERT_FALSE(wrapped.isNull());
  EXPECT_GT(brown_pixels(wrapped), 5000);
  EXPECT_LE(share_differing(wrapped, reopened), 0.001);
}

TEST_F(TextureRoad, TransparencyDiscardPutsBackTheWholeListAsSaved) {
  play(item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(3) + "0 0 0\r" +
           item(13) + item(14) + item(12) + item(7),
       "wrapped.png");
  // The middle of the drawing area, on the ball (slot 1).
  const std::string pick = " 398 278 1 ";
  // Make the face transparent and save (0.25); set its level to 30 % and leave
  // without saving; enter again and save: the saved pair comes back whole.
  const std::string log = play(item(1) + item(1) + file("ball.tri") + item(6) + item(1) + pick + item(4) + item(3) +
                                   pick + "30\r" + item(5) + item(6) + item(4) + item(5) + item(12) + item(7),
                               "transparent.png");
  EXPECT_NE(log.find("message 7: Data not saved."), std::string::npos) << log;
  EXPECT_EQ(stored_textures("ball.gea", 1 << 20).transparency, (std::vector<float>{1, 0.25f}));
}

TEST_F(TextureRoad, ImportedTexturedModelIsDrawnWithItsPicture) {
  const std::string log = play(item(2) + item(1) + file("crate.wrl") + item(7), "imported.png");
  EXPECT_EQ(log.find("message 57"), std::string::npos) << log;
  const texture::TextureSet set = stored_textures("crate.gea", 12);
  ASSERT_EQ(set.slot_list.size(), 2u);
  EXPECT_EQ(set.slot_list[1].triangles.size(), 12u);
  EXPECT_GT(brown_pixels(QImage((dir_ / "imported.png").c_str())), 5000);
  // Reopened through the Models menu it is textured again.
  play(item(1) + item(1) + file("crate.tri") + item(12) + item(7), "reopened.png");
  EXPECT_GT(brown_pixels(QImage((dir_ / "reopened.png").c_str())), 5000);
}

TEST_F(TextureRoad, ADamagedTextureRecordOpensUntexturedWithOneMessage) {
  play(item(2) + item(1) + file("crate.wrl") + item(7), "imported.png");
  {
    // Slot 1's triangle count now claims more entries than its list holds.
    store::RecordStore st;
    ASSERT_EQ(st.open((dir_ / "crate.gea").string()), 0);
    const int record = st.find_record_of_kind(texture::kTextureRecordKind);
    ASSERT_GT(record, 0);
    const int32_t key = 4;
    const std::vector<uint32_t> damaged{500, 1, 2};
    ASSERT_EQ(st.replace_sub_record(record, std::span<const int32_t>(&key, 1), std::span<const uint32_t>(damaged)), 0);
  }
  const std::string log = play(item(1) + item(1) + file("crate.tri") + item(12) + item(7), "damaged.png");
  size_t count = 0;
  for (size_t at = log.find("message 57"); at != std::string::npos; at = log.find("message 57", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << log;
  EXPECT_LT(brown_pixels(QImage((dir_ / "damaged.png").c_str())), 100);
}


TEST_F(TextureRoad, CylindricalWrapBetweenPointsIsClippedSavedAndDrawnTheSameAfterReopening) {
  // Texturing > Open Texture > Cylindrical Wrap: two picks on the ball, axis along
  // z from the centre, range Between Points > Save > Previous Menu > back > Exit.
  const std::string picks = " 398 278 1  398 200 1 ";
  const std::string log = play(item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(4) +
                                   picks + "0 0 1\r" + "0 0 -0.5\r" + item(4) + item(13) + item(14) + item(12) + item(7),
                               "wrapped.png");
  EXPECT_NE(log.find("message 6: Data saved"), std::string::npos) << log;
  const texture::TextureSet set = stored_textures("ball.gea", 1 << 20);
  ASSERT_EQ(set.slot_list.size(), 2u) << log;
  const texture::Slot& slot = set.slot_list[1];
  EXPECT_NE(slot.name.find("crate.bmp"), std::string::npos);
  ASSERT_EQ(slot.clip.size(), 14u);
  EXPECT_EQ(slot.clip[1], 2.0f);  // two planes, normals along +z and -z
  EXPECT_EQ(slot.clip[7], 1.0f);
  EXPECT_EQ(slot.clip[13], -1.0f);
  EXPECT_FALSE(slot.triangles.empty());
  EXPECT_TRUE(std::any_of(slot.triangles.begin(), slot.triangles.end(), [](int32_t t) { return t < 0; }));
  EXPECT_FALSE(set.slot_list[0].triangles.empty());  // the rest keeps the model colour

  play(item(1) + item(1) + file("ball.tri") + item(12) + item(7), "reopened.png");
  const QImage wrapped((dir_ / "wrapped.png").c_str()), reopened((dir_ / "reopened.png").c_str());
  ASSERT_FALSE(wrapped.isNull());
  EXPECT_GT(brown_pixels(wrapped), 1000);
  EXPECT_LE(share_differing(wrapped, reopened), 0.001);
}

TEST_F(TextureRoad, AddedTrianglesToggleAndEndWithTheRightButton) {
  // Add Texture Triangles: select two triangles, click the first again (off), right
  // click; the one left is mapped flat and saved.
  const std::string clicks = " 398 278 1  398 200 1  398 278 1  5 5 2 ";
  const std::string log = play(item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(7) +
                                   clicks + item(13) + item(14) + item(12) + item(7),
                               "triangles.png");
  const texture::TextureSet set = stored_textures("ball.gea", 1 << 20);
  ASSERT_EQ(set.slot_list.size(), 2u) << log;
  EXPECT_EQ(set.slot_list[1].triangles.size(), 1u);
  EXPECT_GT(set.slot_list[1].triangles[0], 0);
  EXPECT_EQ(set.slot_list[1].clip, std::vector<float>{0.0f});
}

TEST_F(TextureRoad, SurfaceWrapMapsTheConnectedTrianglesFlat) {
  const std::string log = play(item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(6) +
                                   " 398 278 1 " + item(13) + item(14) + item(12) + item(7),
                               "surface.png");
  EXPECT_NE(log.find("message 6: Data saved"), std::string::npos) << log;
  const texture::TextureSet set = stored_textures("ball.gea", 1 << 20);
  ASSERT_EQ(set.slot_list.size(), 2u) << log;
  EXPECT_GT(set.slot_list[1].triangles.size(), 10u);
  EXPECT_GT(brown_pixels(QImage((dir_ / "surface.png").c_str())), 1000);
}


TEST_F(TextureRoad, RotateTextureFollowsThePointerOnTheCircleAndTheTurnIsKept) {
  // Add Texture Triangles: the triangle facing the viewer at the middle of the ball.
  const std::string wrap = item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(7) +
                           " 398 278 1  5 5 2 ";
  play(wrap + item(13) + item(14) + item(12) + item(7), "plain.png");
  const QImage plain((dir_ / "plain.png").c_str());
  ASSERT_FALSE(plain.isNull());
  // Pointer moves from x0 to x1 along row y, a report every 2 pixels.
  const auto sweep = [](int x0, int x1, int y) {
    std::string s;
    for (int x = x0; x <= x1; x += 2) s += " " + std::to_string(x) + " " + std::to_string(y) + " 0 ";
    return s;
  };
  // Rotate Texture draws a circle of 50 pixels about the triangle's centre (near
  // 394, 278). Pointer reports near the circle turn the picture's up direction to
  // them; reports away from it leave it; the right button ends.
  const struct {
    const char* name;
    std::string moves;
    bool turns;
  } cases[] = {
      {"across the circle's left side", sweep(330, 360, 278), true},
      {"across the circle's bottom", sweep(380, 400, 329), true},
      {"inside and outside the circle", sweep(380, 410, 278) + " 250 278 0  600 100 0 ", false},
      {"a left release", " -9999 278 0 ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "ball.gea");
    fs::remove(dir_ / "ball.geb");
    const std::string log =
        play(wrap + item(9) + c.moves + " 5 5 2 " + item(13) + item(14) + item(12) + item(7), "turned.png");
    EXPECT_NE(log.find("message 6: Data saved"), std::string::npos) << log;
    const QImage turned((dir_ / "turned.png").c_str());
    ASSERT_FALSE(turned.isNull());
    // The triangle covers about 0.3 % of the snapshot.
    if (!c.turns) {
      EXPECT_LT(share_differing(plain, turned), 0.0001);
      continue;
    }
    EXPECT_GT(share_differing(plain, turned), 0.0005);
    play(item(1) + item(1) + file("ball.tri") + item(12) + item(7), "reopened.png");
    EXPECT_LE(share_differing(turned, QImage((dir_ / "reopened.png").c_str())), 0.001);
  }
}

TEST_F(TextureRoad, GeneralWrapBetweenPointsIsDrawnWithoutDotsAndKeptAfterReopening) {
  // Texturing > Open Texture > General Wrap: two picks on the ball (its sections'
  // centres lie in line: the cylinder through the picks), range Between Points >
  // Save > Previous Menu > back > Exit.
  const std::string log = play(item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(5) +
                                   " 398 278 1  398 200 1 " + item(4) + item(13) + item(14) + item(12) + item(7),
                               "general.png");
  EXPECT_NE(log.find("message 6: Data saved"), std::string::npos) << log;
  const texture::TextureSet set = stored_textures("ball.gea", 1 << 20);
  ASSERT_EQ(set.slot_list.size(), 2u) << log;
  const texture::Slot& slot = set.slot_list[1];
  ASSERT_EQ(slot.clip.size(), 14u);
  EXPECT_EQ(slot.clip[1], 2.0f);
  EXPECT_TRUE(std::any_of(slot.triangles.begin(), slot.triangles.end(), [](int32_t t) { return t < 0; }));
  const QImage wrapped((dir_ / "general.png").c_str());
  ASSERT_FALSE(wrapped.isNull());
  EXPECT_GT(brown_pixels(wrapped), 1000);
  // The band's clipped triangles cover slot 0's whole ones: no model-colour dots
  // show through them (near-white pixels between brown ones on one row).
  int dots = 0;
  for (int y = 0; y < wrapped.height(); ++y) {
    int last_brown = -1000;
    for (int x = 0; x < wrapped.width(); ++x) {
      const QRgb p = wrapped.pixel(x, y);
      const bool brown = qRed(p) > 50 && qRed(p) > qGreen(p) + 10 && qGreen(p) > qBlue(p) + 8;
      const bool white = qRed(p) > 170 && qGreen(p) > 170 && qBlue(p) > 150 && std::abs(qRed(p) - qBlue(p)) < 40;
      if (brown) last_brown = x;
      else if (white && x - last_brown <= 2 && x + 2 < wrapped.width()) {
        const QRgb q = wrapped.pixel(x + 2, y);
        if (qRed(q) > 50 && qRed(q) > qGreen(q) + 10 && qGreen(q) > qBlue(q) + 8) ++dots;
      }
    }
  }
  EXPECT_LT(dots, 20);
  play(item(1) + item(1) + file("ball.tri") + item(12) + item(7), "reopened.png");
  EXPECT_LE(share_differing(wrapped, QImage((dir_ / "reopened.png").c_str())), 0.001);
}

TEST_F(TextureRoad, PolygonTrimmedAtItsLoopOrMappedWholeIsSavedAndDrawnTheSameAfterReopening) {
  // Add Texture Polygon: four corners of a square on the ball, then a click by the
  // first point closes the loop; Add Missing Triangles: No; Trim the Area?: Yes or No.
  const std::string loop = " 338 218 1  458 218 1  458 338 1  338 338 1  340 220 1 ";
  const std::string open = item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(8);
  const struct {
    int trim;
    bool clipped;
  } cases[] = {{1, true}, {2, false}};
  for (const auto& c : cases) {
    fs::remove(dir_ / "ball.gea");
    fs::remove(dir_ / "ball.geb");
    const std::string log =
        play(open + loop + item(2) + item(c.trim) + item(13) + item(14) + item(12) + item(7), "polygon.png");
    EXPECT_NE(log.find("message 6: Data saved"), std::string::npos) << log;
    const texture::TextureSet set = stored_textures("ball.gea", 1 << 20);
    ASSERT_EQ(set.slot_list.size(), 2u) << log;
    const texture::Slot& slot = set.slot_list[1];
    const bool any_clipped =
        std::any_of(slot.triangles.begin(), slot.triangles.end(), [](int32_t t) { return t < 0; });
    EXPECT_EQ(any_clipped, c.clipped);
    if (c.clipped) {
      // Kind 3: centre, viewing direction, 5 points (the closing copy of the first included).
      ASSERT_EQ(slot.clip.size(), size_t(9 + 3 * 5));
      EXPECT_EQ(slot.clip[0], float(8 + 3 * 5));
      EXPECT_EQ(slot.clip[1], 3.0f);
      EXPECT_EQ(slot.clip[8], 5.0f);
      EXPECT_EQ(std::vector<float>(slot.clip.begin() + 9, slot.clip.begin() + 12),
                std::vector<float>(slot.clip.begin() + 21, slot.clip.begin() + 24));
    } else {
      EXPECT_EQ(slot.clip, std::vector<float>{0.0f});
    }
    const QImage drawn((dir_ / "polygon.png").c_str());
    ASSERT_FALSE(drawn.isNull());
    EXPECT_GT(brown_pixels(drawn), 1000);
    play(item(1) + item(1) + file("ball.tri") + item(12) + item(7), "reopened.png");
    EXPECT_LE(share_differing(drawn, QImage((dir_ / "reopened.png").c_str())), 0.001);
  }
}

TEST_F(TextureRoad, UndoAfterRotatingAGeneralWrapTakesTheWholeWrapBack) {
  // General wrap over the entire ball, Rotate Texture by 90 degrees, Undo Last: the
  // slot is gone; Save then leaves no texture record beyond the default.
  const std::string log = play(item(1) + item(1) + file("ball.tri") + item(5) + item(1) + file("crate.bmp") + item(5) +
                                   " 398 278 1  398 200 1 " + item(1) + item(9) + "90\r" + item(10) + item(13) +
                                   item(14) + item(12) + item(7),
                               "undone.png");
  EXPECT_EQ(log.find("message 110"), std::string::npos) << log;
  EXPECT_LT(brown_pixels(QImage((dir_ / "undone.png").c_str())), 100);
}

TEST_F(TextureRoad, ColourTextureIsMadeInsideAPlayedBatchAndWrapped) {
  // Create Color Texture: the colour record "255 0 0" and the name "red" give red.bmp
  // beside the model; Open Texture red.bmp > Spherical Wrap > Save.
  const std::string log = play(item(1) + item(1) + file("ball.tri") + item(5) + item(2) + "255 0 0\r" + file("red") +
                                   item(1) + file("red.bmp") + item(3) + "0 0 0\r" + item(13) + item(14) + item(12) +
                                   item(7),
                               "red.png");
  EXPECT_NE(log.find("message 6: Data saved"), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(dir_ / "red.bmp")) << log;
  const QImage written((dir_ / "red.bmp").c_str());
  ASSERT_FALSE(written.isNull());
  EXPECT_EQ(written.size(), QSize(16, 16));
  EXPECT_EQ(written.pixel(3, 3) & 0xffffff, 0xff0000u);
  const QImage drawn((dir_ / "red.png").c_str());
  int red = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QRgb p = drawn.pixel(x, y);
      red += qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60 ? 1 : 0;
    }
  EXPECT_GT(red, 5000);
}

// A bent tube: a quarter of a ring (bend radius kBend, tube radius 0.6, 16 steps
// of the bend, 12 around), written as a version-1 model file with 0-based indices.
constexpr float kBend = 3.0f;
constexpr int kBendSteps = 16, kAround = 12;

void write_bent_tube(const fs::path& path) {
  qortest::Bytes b;
  const int nv = (kBendSteps + 1) * kAround, nt = 2 * kBendSteps * kAround;
  b.f({float(nv), 0, float(nt), 1});
  for (int i = 0; i <= kBendSteps; ++i) {
    const double f = 1.5707963267948966 * i / kBendSteps;
    for (int j = 0; j < kAround; ++j) {
      const double t = 6.283185307179586 * j / kAround, rho = kBend + 0.6 * std::cos(t);
      b.f({float(rho * std::cos(f)), float(rho * std::sin(f)), float(0.6 * std::sin(t))});
    }
  }
  for (int i = 0; i < kBendSteps; ++i)
    for (int j = 0; j < kAround; ++j) {
      const auto v = [](int a, int c) { return uint16_t(a * kAround + c % kAround); };
      b.h({v(i, j), v(i + 1, j), v(i + 1, j + 1), v(i, j), v(i + 1, j + 1), v(i, j + 1)});
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.b.data()), std::streamsize(b.b.size()));
}

// General Wrap on the bent tube, its two picks near its two ends, Entire Body: the
// section centres bend, so the picture follows a tube along the bend. Every ring
// of the tube (one step of the bend) then goes once around the picture: its
// twelve corners spread over the whole around coordinate (a straight cylinder
// through the picks passes beside the middle rings, which would see it from
// one side, in less than a third of the turn); the along coordinate rises ring
// by ring from end to end, the same inside and outside the bend in the middle;
// the wrap is saved and drawn the same after reopening.
TEST_F(TextureRoad, GeneralWrapOnABentTubeFollowsTheBend) {
  write_bent_tube(dir_ / "bent.tri");
  const std::string log = play(item(1) + item(1) + file("bent.tri") + item(5) + item(1) + file("crate.bmp") + item(5) +
                                   " 187 419 1  607 419 1 " + item(1) + item(13) + item(14) + item(12) + item(7),
                               "bent.png");
  EXPECT_NE(log.find("message 6: Data saved"), std::string::npos) << log;
  const int nt = 2 * kBendSteps * kAround;
  const texture::TextureSet set = stored_textures("bent.gea", nt);
  ASSERT_EQ(set.slot_list.size(), 2u) << log;
  EXPECT_EQ(set.slot_list[1].triangles.size(), size_t(nt));

  store::RecordStore st;
  ASSERT_EQ(st.open((dir_ / "bent.gea").string(), store::OpenMode::kReadOnly), 0);
  std::vector<uint32_t> words;
  ASSERT_EQ(st.read_sub_records(2, 1, words), model::kHeaderFloats + nt * model::kTriangleFloats);
  std::vector<float> a(words.size());
  std::memcpy(a.data(), words.data(), 4 * words.size());
  // Per ring, both coordinates of every corner on it.
  std::vector<std::array<std::vector<float>, 2>> rings(kBendSteps + 1);
  for (int t = 0; t < nt; ++t) {
    const float* tri = &a[size_t(model::kHeaderFloats + t * model::kTriangleFloats)];
    for (int k = 0; k < 3; ++k) {
      const float* p = tri + 3 * k;
      const int ring = int(std::lround(std::atan2(double(p[1]), double(p[0])) / 1.5707963267948966 * kBendSteps));
      ASSERT_GE(ring, 0);
      ASSERT_LE(ring, kBendSteps);
      for (size_t c = 0; c < 2; ++c) {
        const float x = tri[model::kUvOffset + 2 * k + int(c)];
        ASSERT_TRUE(std::isfinite(x)) << t;
        rings[size_t(ring)][c].push_back(x);
      }
    }
  }
  const auto mid = [](const std::vector<float>& v) {
    return (*std::min_element(v.begin(), v.end()) + *std::max_element(v.begin(), v.end())) / 2;
  };
  const auto spread = [](const std::vector<float>& v) {
    return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
  };
  // The largest gap between the corners' around coordinates, taken on the circle (modulo 1).
  const auto widest_gap = [](std::vector<float> v) {
    for (float& x : v) x -= std::floor(x);
    std::sort(v.begin(), v.end());
    float gap = 1 - v.back() + v.front();
    for (size_t i = 1; i < v.size(); ++i) gap = std::max(gap, v[i] - v[i - 1]);
    return gap;
  };
  // The coordinate along the tube is the one whose ring middles change most from end to end.
  const size_t along = std::fabs(mid(rings[kBendSteps][1]) - mid(rings[0][1])) >
                               std::fabs(mid(rings[kBendSteps][0]) - mid(rings[0][0]))
                           ? 1
                           : 0;
  const size_t around = 1 - along;
  // The rings between the picks (the picks lie about one ring in from each end).
  const bool rising = mid(rings[kBendSteps - 3][along]) > mid(rings[3][along]);
  for (int i = 3; i + 3 <= kBendSteps; ++i) {
    const auto& r = rings[size_t(i)];
    EXPECT_LT(widest_gap(r[around]), 0.2f) << "ring " << i;
    if (i > 3) {
      EXPECT_EQ(mid(r[along]) > mid(rings[size_t(i - 1)][along]), rising) << "ring " << i;
    }
    if (i >= 6 && i <= kBendSteps - 6) {
      EXPECT_LT(spread(r[along]), 0.04f) << "ring " << i;
    }
  }
  EXPECT_GT(std::fabs(mid(rings[kBendSteps - 3][along]) - mid(rings[3][along])), 0.5f);

  const QImage wrapped((dir_ / "bent.png").c_str());
  ASSERT_FALSE(wrapped.isNull());
  EXPECT_GT(brown_pixels(wrapped), 1000);
  play(item(1) + item(1) + file("bent.tri") + item(12) + item(7), "reopened.png");
  EXPECT_LE(share_differing(wrapped, QImage((dir_ / "reopened.png").c_str())), 0.001);
}

}  // namespace
