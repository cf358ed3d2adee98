/*
 * Draws on in-memory surfaces and reads the pixels back to check raster operations, line ends,
 * clipping, text placement and PNG saving. The usual path is to size a surface, paint a known
 * state, run one operation, and compare either single pixels or a whole copy made by pixels_of.
 * GoogleTest builds a new fixture for each test, so no drawing carries over from one test to the
 * next.
 */
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/le_io.h"
#include "support/file_size_limit.h"
#include "support/headless.h"

namespace {

using platform::Rgb;

// Takes width() values from each scanline, so the copy does not depend on how far apart the rows
// lie in memory.
std::vector<uint32_t> pixels_of(const platform::Surface& s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s.height(); ++y) out.insert(out.end(), s.scanline(y), s.scanline(y) + s.width());
  return out;
}

// A surface with a little of everything, so raster ops meet varied pixels.
void paint_pattern(platform::Surface& s) {
  s.resize(64, 48);
  // Red reaches 63 * 4 = 252 and green 47 * 5 = 235, so the casts to uint8_t lose nothing.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) s.set_pixel(x, y, Rgb{uint8_t(x * 4), uint8_t(y * 5), uint8_t(x ^ y)});
}

class SurfaceTest : public ::testing::Test {
 protected:
  // The member surface is constructed before SetUp runs, so a default-constructed Surface must not
  // need the application; drawing starts only after this call.
  void SetUp() override { qortest::ensure_application(false); }
  platform::Surface s;
};

TEST_F(SurfaceTest, InvertTwiceAndXorLineTwiceRestoreEveryPixel) {
  paint_pattern(s);
  const auto before = pixels_of(s);
  s.invert_rect(5, 6, 30, 20);
  EXPECT_NE(pixels_of(s), before);
  s.invert_rect(5, 6, 30, 20);
  EXPECT_EQ(pixels_of(s), before);

  struct Line { int x1, y1, x2, y2, width; };
  // These cover both slopes, a horizontal and an upward vertical, in widths 1 and 2. The second
  // call restores the picture only if it touches the same pixels as the first, and the check in
  // between catches a line that draws nothing.
  for (const Line l : {Line{0, 0, 63, 47, 1}, Line{60, 2, 3, 40, 2}, Line{10, 10, 50, 10, 1}, Line{7, 45, 7, 1, 2}}) {
    s.line(l.x1, l.y1, l.x2, l.y2, Rgb{0, 255, 0}, l.width, platform::RasterOp::kXor);
    EXPECT_NE(pixels_of(s), before);
    s.line(l.x1, l.y1, l.x2, l.y2, Rgb{0, 255, 0}, l.width, platform::RasterOp::kXor);
    EXPECT_EQ(pixels_of(s), before) << l.x1 << "," << l.y1 << " -> " << l.x2 << "," << l.y2;
  }
}

TEST_F(SurfaceTest, LineLeavesOutItsEndPixel) {
  s.resize(20, 20);
  s.fill_rect(0, 0, 20, 20, Rgb{255, 255, 255});
  // From x = 2 to x = 10 this paints 2 to 9, eight pixels.
  s.line(2, 5, 10, 5, Rgb{0, 0, 0});
  EXPECT_EQ(s.pixel(2, 5), (Rgb{0, 0, 0}));
  EXPECT_EQ(s.pixel(9, 5), (Rgb{0, 0, 0}));
  EXPECT_EQ(s.pixel(10, 5), (Rgb{255, 255, 255}));
  s.line(4, 15, 4, 8, Rgb{0, 0, 0});  // upwards: the end pixel is the top one
  EXPECT_EQ(s.pixel(4, 9), (Rgb{0, 0, 0}));
  EXPECT_EQ(s.pixel(4, 8), (Rgb{255, 255, 255}));
}

TEST_F(SurfaceTest, NotAndMaskOps) {
  s.resize(4, 1);
  s.set_pixel(0, 0, Rgb{0x12, 0x34, 0x56});
  // As the end pixel is left out, a line from x = 0 to x = 1 touches pixel 0 alone. kNot ignores
  // the pen colour: 0x12 becomes 0xff - 0x12 = 0xed.
  s.line(0, 0, 1, 0, Rgb{1, 2, 3}, 1, platform::RasterOp::kNot);
  EXPECT_EQ(s.pixel(0, 0), (Rgb{0xed, 0xcb, 0xa9}));
  // kMask is a bitwise AND with the result above: 0xed & 0xf0 = 0xe0, 0xcb & 0x0f = 0x0b, 0xa9 &
  // 0xff = 0xa9.
  s.line(0, 0, 1, 0, Rgb{0xf0, 0x0f, 0xff}, 1, platform::RasterOp::kMask);
  EXPECT_EQ(s.pixel(0, 0), (Rgb{0xe0, 0x0b, 0xa9}));
}

TEST_F(SurfaceTest, FillClipsToTheSurface) {
  s.resize(10, 10);
  // The last two numbers are width and height, not a corner: rows -5 to 2 are asked for, so row 2
  // is the last one filled.
  s.fill_rect(-5, -5, 100, 8, Rgb{255, 0, 0});
  EXPECT_EQ(s.pixel(9, 2), (Rgb{255, 0, 0}));
  EXPECT_NE(s.pixel(9, 3), (Rgb{255, 0, 0}));
}

// Text rows that hold a dark pixel: the first and last.
std::pair<int, int> ink_rows(const platform::Surface& s) {
  // Both stay -1 when no pixel is dark, which then fails the caller's check against the cell top.
  // Testing red alone is enough for black text on white.
  int first = -1, last = -1;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.pixel(x, y).r < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

TEST_F(SurfaceTest, TextSitsBelowItsCellTopInTheAskedHeight) {
  struct Case { int size; };
  for (Case c : {Case{platform::kTextSmall}, Case{platform::kTextNormal}, Case{platform::kTextLarge}}) {
    s.resize(300, 80);
    s.fill_rect(0, 0, 300, 80, Rgb{255, 255, 255});
    const int top = 20;
    s.text(5, top, "HEI", c.size, Rgb{0, 0, 0});
    auto [first, last] = ink_rows(s);
    ASSERT_GE(first, top) << c.size;
    // Capitals fill most of the cell: they start within a third of it and end inside it.
    EXPECT_LE(first, top + c.size / 3 + 1) << c.size;
    EXPECT_LT(last, top + c.size) << c.size;
    EXPECT_GE(last - first + 1, c.size * 6 / 10) << c.size;
    EXPECT_GT(s.text_width("HEI", c.size), c.size);
  }
}

TEST_F(SurfaceTest, TextIsTheSameEveryTimeAndLeavesTheBackground) {
  platform::Surface a, b;
  for (platform::Surface* p : {&a, &b}) {
    p->resize(200, 40);
    p->fill_rect(0, 0, 200, 40, Rgb{0, 0, 255});
    p->text(3, 4, "Previous Menu", platform::kTextNormal, Rgb{255, 255, 255});
  }
  EXPECT_EQ(pixels_of(a), pixels_of(b));
  EXPECT_EQ(a.pixel(199, 39), (Rgb{0, 0, 255}));  // transparent background
}

TEST_F(SurfaceTest, APngThatCannotBeWrittenKeepsTheOldFileAndSaysWhy) {
  namespace fs = std::filesystem;
  const fs::path dir = qortest::temp_folder("surface_png");
  const std::string png = (dir / "view.png").string();
  paint_pattern(s);
  ASSERT_TRUE(s.save_png(png));
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(base::read_file(png, before));
  // A different picture makes sure that a replaced file could not match the old bytes by chance.
  s.fill_rect(0, 0, 64, 48, Rgb{255, 0, 0});
  std::string error;
  {
    qortest::FileSizeLimit disk_full(before.size() / 2);
    EXPECT_FALSE(s.save_png(png, &error));
  }
  EXPECT_NE(error.find(png), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  ASSERT_TRUE(base::read_file(png, after));
  EXPECT_EQ(after, before);
  // The one entry is view.png itself: a failed save must leave no partial or temporary file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
