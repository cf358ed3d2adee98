/*
 * Creates the model window at various sizes, draws into it with fixed-function GL and checks what
 * the two read functions deliver. Each test calls create before its first GL call, since drawing
 * needs a current context, and TearDown destroys the window. gl_read_rgb32 gives opaque pixels
 * from the top row down at a stride the caller chooses, while gl_read_bgr_bottom_up sizes its own
 * buffer and keeps GL's row order. The later tests follow display lists and contents across a
 * resize and check how creation fails.
 */
#include "platform/gl/model_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform_gl/gl_test_util.h"

namespace {

using gl_test::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};
// Three different channel values, so swapped red and blue show up even in the background.
constexpr Rgb kGrey{0x40, 0x41, 0x42};

class ModelWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::gl_destroy(); }

  // With new_context false the existing context and its display lists survive the change of size.
  void create(int width, int height, bool new_context = true) {
    ASSERT_TRUE(platform::gl_create(width, height, new_context)) << platform::gl_error_text();
  }
};

// The model window inside the view surface: the surface is larger than the framebuffer
// and the window starts 2 pixels in, as the view places it.
struct ViewSurface {
  // Its top byte is 0x12 while pixels read back carry 0xff there, so no written pixel can be
  // mistaken for it.
  static constexpr uint32_t kUntouched = 0x12345678u;
  static constexpr int kMargin = 2;
  int width, height;
  // Must stay declared after width and height: members are initialised in declaration order and
  // the size is computed from both.
  std::vector<uint32_t> pixels;

  // Three extra columns on the right make the stride differ from the window plus its margins: a 40
  // x 30 framebuffer gets a 47 x 34 surface.
  ViewSurface(int fb_width, int fb_height)
      : width(fb_width + 2 * kMargin + 3),
        height(fb_height + 2 * kMargin),
        pixels(static_cast<size_t>(width * height), kUntouched) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  void read_model_window() {
    // Starts at row 2, column 2, which is index 2 * 47 + 2 = 96 on a 47-wide surface, and passes
    // the surface width as the stride so that each row lands below the last.
    platform::gl_read_rgb32(pixels.data() + kMargin * width + kMargin, width);
  }
};

TEST_F(ModelWindowTest, CreatesCompatibilityContextWithoutAnyApplicationObject) {
  create(64, 48);
  EXPECT_TRUE(platform::gl_exists());
  EXPECT_EQ(platform::gl_width(), 64);
  EXPECT_EQ(platform::gl_height(), 48);
  EXPECT_STRNE(platform::gl_renderer(), "");
  EXPECT_STRNE(platform::gl_backend(), "");
  EXPECT_STREQ(platform::gl_error_text(), "");
  GLint depth_bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
  EXPECT_GE(depth_bits, 16);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 48);
  // Legacy calls the drawing code relies on must not raise errors.
  const GLuint list = glGenLists(1);
  // GL_COMPILE records the commands without running them; glCallList below executes them.
  glNewList(list, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  glVertex3f(0, 0, 0);
  glEnd();
  glEndList();
  glCallList(list);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // GL keeps an error flag until it is read, so this one query covers all the calls above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModelWindowTest, CornerQuadsReadBackUprightAtTheWindowOffset) {
  constexpr int kW = 40;
  constexpr int kH = 30;
  create(kW, kH);
  gl_test::pixel_projection(kW, kH);
  gl_test::clear_to(kGrey);
  // GL rows count from the bottom: y = 0 is the lowest row.
  gl_test::quad(0, kH - 5, 5, kH, kRed);      // top left
  gl_test::quad(kW - 5, kH - 5, kW, kH, kGreen);  // top right
  gl_test::quad(0, 0, 5, 5, kBlue);           // bottom left
  gl_test::quad(kW - 5, 0, kW, 5, kYellow);   // bottom right
  gl_test::quad(10, 0, 11, 1, kRed);          // one pixel on the bottom row

  ViewSurface view(kW, kH);
  view.read_model_window();
  constexpr int m = ViewSurface::kMargin;
  struct Probe {
    int x, y;  // framebuffer pixel, top-down
    Rgb colour;
  };
  // Each corner is probed inside the quad and just past its edge. GL row 0 becomes row kH - 1
  // here, so the single red pixel drawn at (10, 0) is expected at (10, 29), with grey beside and
  // above it.
  const Probe probes[] = {
      {0, 0, kRed},          {4, 4, kRed},          {5, 5, kGrey},
      {kW - 1, 0, kGreen},   {kW - 5, 4, kGreen},   {kW - 6, 0, kGrey},
      {0, kH - 1, kBlue},    {4, kH - 5, kBlue},    {0, kH - 6, kGrey},
      {kW - 1, kH - 1, kYellow}, {10, kH - 1, kRed}, {11, kH - 1, kGrey},
      {10, kH - 2, kGrey},   {kW / 2, kH / 2, kGrey},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(view.at(m + p.x, m + p.y), p.colour.rgb32()) << "pixel " << p.x << ", " << p.y;
  }
  // Nothing outside the window's rectangle is written.
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      // The rectangle the read may fill: columns 2 to 41 and rows 2 to 31.
      const bool inside = x >= m && x < m + kW && y >= m && y < m + kH;
      if (!inside) {
        ASSERT_EQ(view.at(x, y), ViewSurface::kUntouched) << x << ", " << y;
      }
    }
  }
}

TEST_F(ModelWindowTest, ClearedColourReadsBackExactlyWithOpaqueAlpha) {
  const Rgb colours[] = {{0, 0, 0}, {255, 255, 255}, {0x12, 0x34, 0x56}, {1, 128, 254}};
  create(13, 7);
  for (const Rgb& c : colours) {
    // Alpha 0 in the framebuffer must still give an opaque RGB32 pixel.
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Starts at 0, so a pixel the read leaves out fails as well: every expected value has 0xff in
    // its top byte.
    std::vector<uint32_t> out(13 * 7, 0);
    platform::gl_read_rgb32(out.data(), 13);
    for (uint32_t px : out) ASSERT_EQ(px, c.rgb32()) << std::hex << px;
  }
}

TEST_F(ModelWindowTest, BgrReadKeepsBottomUpRowsPaddedToFourBytes) {
  constexpr int kW = 5;  // 15 bytes of pixels, padded to 16
  constexpr int kH = 3;
  create(kW, kH);
  gl_test::pixel_projection(kW, kH);
  gl_test::clear_to(kGrey);
  gl_test::quad(0, 0, 1, 1, Rgb{10, 20, 30});  // bottom-left pixel
  gl_test::quad(kW - 1, kH - 1, kW, kH, Rgb{40, 50, 60});  // top-right pixel
  // Deliberately the wrong size and filled with junk; the read has to resize it to 48 bytes and
  // overwrite it.
  std::vector<uint8_t> bytes(3, 0xee);
  int w = 0;
  int h = 0;
  platform::gl_read_bgr_bottom_up(bytes, w, h);
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  constexpr size_t kRow = 16;
  ASSERT_EQ(bytes.size(), kRow * kH);
  const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 6);
  // Blue comes first in each pixel: {10, 20, 30} is stored as 30, 20, 10, then the grey neighbour
  // follows.
  EXPECT_EQ(first, (std::vector<uint8_t>{30, 20, 10, 0x42, 0x41, 0x40}));
  // Third stored row, fifth pixel: 2 * 16 + 4 * 3 = 44.
  const size_t top_right = 2 * kRow + 4 * 3;
  EXPECT_EQ(bytes[top_right], 60);
  EXPECT_EQ(bytes[top_right + 1], 50);
  EXPECT_EQ(bytes[top_right + 2], 40);
  for (int y = 0; y < kH; ++y) EXPECT_EQ(bytes[y * kRow + 15], 0) << "padding of row " << y;
}

TEST_F(ModelWindowTest, ReadsIgnoreAndKeepTheCallersPackState) {
  // Pack settings program code may leave behind; each would shift or pad the rows.
  const struct {
    GLenum name;
    GLint value;
  } settings[] = {{GL_PACK_ALIGNMENT, 1}, {GL_PACK_ALIGNMENT, 8}, {GL_PACK_ROW_LENGTH, 9},
                  {GL_PACK_SKIP_ROWS, 1}, {GL_PACK_SKIP_PIXELS, 2}};
  constexpr int kW = 5;
  constexpr int kH = 3;
  create(kW, kH);
  gl_test::pixel_projection(kW, kH);
  gl_test::clear_to(kGrey);
  gl_test::quad(0, 0, 1, 1, kRed);  // bottom-left pixel
  for (const auto& s : settings) {
    SCOPED_TRACE(s.value);
    glPixelStorei(s.name, s.value);
    std::vector<uint32_t> rgb32(kW * kH, 0);
    platform::gl_read_rgb32(rgb32.data(), kW);
    // The bottom-left pixel is in the last row of a top-down read: index 2 * 5 = 10.
    EXPECT_EQ(rgb32[(kH - 1) * kW], kRed.rgb32());
    EXPECT_EQ(rgb32[(kH - 1) * kW + 1], kGrey.rgb32());
    std::vector<uint8_t> bgr;
    int w = 0;
    int h = 0;
    platform::gl_read_bgr_bottom_up(bgr, w, h);
    ASSERT_EQ(bgr.size(), 16u * kH);
    EXPECT_EQ(bgr[2], 255);
    // Red byte of the first pixel in the second row; it moves if the row length is not 16.
    EXPECT_EQ(bgr[16 + 2], 0x40);
    GLint after = 0;
    glGetIntegerv(s.name, &after);
    EXPECT_EQ(after, s.value);
    // Back to GL's defaults, 4 for the alignment and 0 for the others, so each round tests one
    // setting alone.
    glPixelStorei(s.name, s.name == GL_PACK_ALIGNMENT ? 4 : 0);
  }
}

TEST_F(ModelWindowTest, NearerQuadHidesFartherOneWithLessDepthTest) {
  constexpr int kW = 32;
  constexpr int kH = 32;
  create(kW, kH);
  // The scene's own depth range: 60000 units deep, surfaces 10 units apart.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A 16-bit depth buffer divides 60000 units into steps of about 0.92, so surfaces 10 units apart
  // still differ by about 10 steps.
  glOrtho(0, kW, 0, kH, -40000, 20000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  gl_test::clear_to(kGrey);
  gl_test::quad(0, 0, 20, 32, kGreen, 10);  // nearer, drawn first
  gl_test::quad(10, 0, 32, 32, kRed, 0);    // farther, overlaps columns 10..19
  std::vector<uint32_t> out(kW * kH);
  platform::gl_read_rgb32(out.data(), kW);
  // Row 16 at columns 5, 15 and 25: green alone, the overlap, and red alone. The overlap stays
  // green although red was drawn later.
  EXPECT_EQ(out[16 * kW + 5], kGreen.rgb32());
  EXPECT_EQ(out[16 * kW + 15], kGreen.rgb32());
  EXPECT_EQ(out[16 * kW + 25], kRed.rgb32());
}

// A display list that fills the window with a colour; returns its name.
GLuint compile_fill_list(Rgb c) {
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glColor3ub(c.r, c.g, c.b);
  glBegin(GL_QUADS);
  // The corners at -1 and 1 fill the window only under identity matrices, which
  // centre_after_calling loads before it calls the list.
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  glEndList();
  return list;
}

uint32_t centre_after_calling(GLuint list) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // If the list draws nothing, grey comes back and the caller's comparison fails.
  gl_test::clear_to(kGrey);
  glCallList(list);
  std::vector<uint32_t> out(static_cast<size_t>(platform::gl_width() * platform::gl_height()));
  platform::gl_read_rgb32(out.data(), platform::gl_width());
  // The first pixel of the middle row when the height is even, for example index 256 of a 32 x 16
  // window. A list that fills the window colours it like any other.
  return out[out.size() / 2];
}

TEST_F(ModelWindowTest, NewContextAtNewSizeNeedsListsRebuilt) {
  create(32, 16);
  const GLuint old_list = compile_fill_list(kBlue);
  EXPECT_EQ(centre_after_calling(old_list), kBlue.rgb32());

  create(50, 20, true);
  EXPECT_EQ(platform::gl_width(), 50);
  EXPECT_EQ(platform::gl_height(), 20);
  // List names belong to their context, so the old one means nothing in the new context.
  EXPECT_EQ(glIsList(old_list), GL_FALSE);
  const GLuint rebuilt = compile_fill_list(kYellow);
  EXPECT_EQ(centre_after_calling(rebuilt), kYellow.rgb32());

  // The whole new framebuffer is read, not only the old size.
  std::vector<uint32_t> out(50 * 20, 0);
  platform::gl_read_rgb32(out.data(), 50);
  // The framebuffer still holds what centre_after_calling drew; the last pixel, at (49, 19), lies
  // outside the old 32 x 16 area.
  EXPECT_EQ(out.front(), kYellow.rgb32());
  EXPECT_EQ(out.back(), kYellow.rgb32());
}

TEST_F(ModelWindowTest, KeptContextAtNewSizeKeepsListsAndCoversNewSize) {
  create(32, 16);
  const GLuint list = compile_fill_list(kGreen);
  // Narrower but taller than before, so neither old dimension can pass for the new one.
  create(20, 40, false);
  EXPECT_EQ(platform::gl_width(), 20);
  EXPECT_EQ(platform::gl_height(), 40);
  EXPECT_EQ(glIsList(list), GL_TRUE);
  EXPECT_EQ(centre_after_calling(list), kGreen.rgb32());
  std::vector<uint32_t> out(20 * 40, 0);
  platform::gl_read_rgb32(out.data(), 20);
  EXPECT_EQ(out.front(), kGreen.rgb32());
  EXPECT_EQ(out.back(), kGreen.rgb32());
}

TEST_F(ModelWindowTest, FreshFramebufferIsBlack) {
  create(8, 8);
  // Red in the old framebuffer would show if its contents were carried over to the new one.
  gl_test::clear_to(kRed);
  create(9, 9, false);
  std::vector<uint32_t> out(81, 0);
  platform::gl_read_rgb32(out.data(), 9);
  for (uint32_t px : out) ASSERT_EQ(px, 0xff000000u);
}

TEST_F(ModelWindowTest, EmptySizeFailsWithReasonAndLeavesNoWindow) {
  // A working window comes first, to show that the failed call below also takes away the one that
  // existed.
  create(8, 8);
  EXPECT_FALSE(platform::gl_create(0, 10));
  EXPECT_FALSE(platform::gl_exists());
  EXPECT_NE(std::string(platform::gl_error_text()).find("0 x 10"), std::string::npos);
  EXPECT_FALSE(platform::gl_make_current());
  EXPECT_EQ(platform::gl_width(), 0);
}

TEST_F(ModelWindowTest, QtFallbackWithoutApplicationSaysWhy) {
  setenv("QOR_GL", "qt", 1);
  const bool created = platform::gl_create(8, 8);
  // Unset before any check, so that later tests in this process do not inherit the setting.
  unsetenv("QOR_GL");
  EXPECT_FALSE(created);
  EXPECT_NE(std::string(platform::gl_error_text()).find("QGuiApplication"), std::string::npos)
      << platform::gl_error_text();
}

}  // namespace
