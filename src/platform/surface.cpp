/*
 * Keeps a picture in memory as 0xffRRGGBB pixels and draws into it: rectangles, lines and single
 * pixels by writing to its rows, text through QPainter. Coordinates start at the top left, and
 * drawing outside the picture is clipped. Nothing shows on screen until update_view() has the view
 * repaint.
 */
#include "platform/surface.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "platform/png_file.h"
#include "platform/view_host.h"

namespace platform {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";

// The program asks for bold "Arial"; Liberation Sans Bold has the same metrics
// and is loaded from its file so the pixels never depend on font settings.
QString font_family() {
  // The lambda runs once, so the font file is registered a single time. If loading fails, the
  // family name alone is left for Qt to match. Qt's font database needs the application object to
  // exist first.
  static QString family = [] {
    int id = QFontDatabase::addApplicationFont(kFontFile);
    QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return names.isEmpty() ? QString("Liberation Sans") : names.front();
  }();
  return family;
}

QFont program_font(int pixel_height) {
  QFont f(font_family());
  f.setPixelSize(pixel_height);
  f.setBold(true);
  // No coloured subpixel edges, and no glyphs borrowed from other fonts when one is missing.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoSubpixelAntialias | QFont::NoFontMerging));
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// Rgb{255, 128, 0} becomes 0xffff8000; the top byte is 0xff, as Format_RGB32 expects.
uint32_t pack(Rgb c) { return 0xff000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

}  // namespace

struct Surface::Impl {
  QImage image{1, 1, QImage::Format_RGB32};
};

Surface::Surface() : impl_(std::make_unique<Impl>()) { impl_->image.fill(Qt::white); }
Surface::~Surface() = default;

void Surface::resize(int w, int h) {
  // An image of size 0 would be null and could not be painted on, so each side is at least 1.
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w == width() && h == height()) return;
  QImage next(w, h, QImage::Format_RGB32);
  next.fill(Qt::white);
  QPainter p(&next);
  p.drawImage(0, 0, impl_->image);
  // The painter must let go of the image before it is moved. Row pointers taken from scanline()
  // earlier are invalid after this.
  p.end();
  impl_->image = std::move(next);
}

int Surface::width() const { return impl_->image.width(); }
int Surface::height() const { return impl_->image.height(); }

void Surface::fill_rect(int x, int y, int w, int h, Rgb c) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, width()), y1 = std::min(y + h, height());
  uint32_t v = pack(c);
  // x = -3 with w = 5 gives x0 = 0 and x1 = 2, so two pixels are filled. The max makes the range
  // empty when the rectangle lies wholly outside.
  for (int yy = y0; yy < y1; ++yy) std::fill(scanline(yy) + x0, scanline(yy) + std::max(x0, x1), v);
}

void Surface::invert_rect(int x, int y, int w, int h) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, width()), y1 = std::min(y + h, height());
  for (int yy = y0; yy < y1; ++yy) {
    uint32_t* row = scanline(yy);
    // Flips the colour bits and leaves the top byte: 0xff102030 becomes 0xffefdfcf.
    for (int xx = x0; xx < x1; ++xx) row[xx] ^= 0x00ffffffu;
  }
}

namespace {

// Does the clipping for lines and single pixels: scanline() is null for a row outside, and x is
// checked here.
void plot(Surface& s, int x, int y, uint32_t pen, RasterOp op) {
  uint32_t* row = s.scanline(y);
  if (!row || x < 0 || x >= s.width()) return;
  uint32_t& px = row[x];
  switch (op) {
    case RasterOp::kCopy: px = pen; break;
    case RasterOp::kXor: px ^= (pen & 0x00ffffffu); break;
    case RasterOp::kNot: px ^= 0x00ffffffu; break;
    case RasterOp::kMask: px = 0xff000000u | (px & pen); break;
  }
}

// Bresenham from (x1, y1) to (x2, y2) without the end point.
void thin_line(Surface& s, int x1, int y1, int x2, int y2, uint32_t pen, RasterOp op) {
  // dy is kept negative, so err balances both directions. From (0, 0) to (3, 1), err starts at 2
  // and the pixels are (0, 0), (1, 0) and (2, 1).
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  while (x1 != x2 || y1 != y2) {
    plot(s, x1, y1, pen, op);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x1 += sx; }
    if (e2 <= dx) { err += dx; y1 += sy; }
  }
}

}  // namespace

void Surface::line(int x1, int y1, int x2, int y2, Rgb c, int width, RasterOp op) {
  uint32_t pen = pack(c);
  thin_line(*this, x1, y1, x2, y2, pen, op);
  if (width >= 2) {
    // A 2-pixel pen: a second line beside the first, across the main direction.
    bool mostly_horizontal = std::abs(x2 - x1) >= std::abs(y2 - y1);
    // A flat line gets its twin one pixel below, a steep one to the right. The two never share a
    // pixel, so kXor can still be undone by drawing again.
    int ox = mostly_horizontal ? 0 : 1, oy = mostly_horizontal ? 1 : 0;
    thin_line(*this, x1 + ox, y1 + oy, x2 + ox, y2 + oy, pen, op);
  }
}

void Surface::set_pixel(int x, int y, Rgb c) { plot(*this, x, y, pack(c), RasterOp::kCopy); }

Rgb Surface::pixel(int x, int y) const {
  const uint32_t* row = scanline(y);
  if (!row || x < 0 || x >= width()) return {};
  uint32_t v = row[x];
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

void Surface::text(int x, int top, std::string_view s, int pixel_height, Rgb c, int max_width) {
  QPainter p(&impl_->image);
  QFont f = program_font(pixel_height);
  p.setFont(f);
  p.setPen(QColor(c.r, c.g, c.b));
  QFontMetrics m(f);
  const QString t = QString::fromLatin1(s.data(), qsizetype(s.size()));
  const int advance = m.horizontalAdvance(t);
  if (max_width > 0 && advance > max_width) {
    // Moves the origin to x before scaling, so the left edge stays put. An advance of 200 with
    // max_width 150 scales by 0.75.
    p.translate(x, 0);
    p.scale(double(max_width) / advance, 1.0);
    x = 0;
  }
  // drawText wants the baseline, which lies the font's ascent below the top of the cell.
  p.drawText(x, top + m.ascent(), t);
}

// The natural width, before any condensing by max_width.
int Surface::text_width(std::string_view s, int pixel_height) const {
  QFontMetrics m(program_font(pixel_height));
  return m.horizontalAdvance(QString::fromLatin1(s.data(), qsizetype(s.size())));
}

uint32_t* Surface::scanline(int y) {
  if (y < 0 || y >= height()) return nullptr;
  return reinterpret_cast<uint32_t*>(impl_->image.scanLine(y));
}

const uint32_t* Surface::scanline(int y) const {
  if (y < 0 || y >= height()) return nullptr;
  return reinterpret_cast<const uint32_t*>(impl_->image.constScanLine(y));
}

int Surface::stride_pixels() const { return int(impl_->image.bytesPerLine() / 4); }

bool Surface::save_png(const std::string& path, std::string* error) const {
  return write_png(impl_->image, path, error);
}

// The address stays the same across resize(), which replaces the image's contents in place.
void* Surface::native_image() { return &impl_->image; }

Surface& view_surface() {
  static Surface surface;
  return surface;
}

void update_view() { view_host_update(); }

}  // namespace platform
