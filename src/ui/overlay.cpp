/*
 * Draws marks, rectangles and text straight into the one view surface. Rectangles and single
 * pixels mostly go through each_pixel, which clips them, while lines go through raw_line; both add
 * dc_origin to turn model window coordinates into view pixels. Model points take a longer path:
 * the pan is added, project rotates and scales them, and the resulting screen points reach line or
 * a cross. The overlay pen, clip rectangle, pixel unit and projection size are shared state in
 * UiState, so a pen must be chosen before anything is drawn with kPenCurrent.
 */
#include "ui/overlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/le_io.h"
#include "base/pixels.h"
#include "core/state.h"
#include "model/model_state.h"
#include "ui/ui_hooks.h"
#include "platform/model_window.h"
#include "store/record_store.h"

namespace ui {

namespace {

using platform::Rgb;

constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kPenGrey{100, 100, 100};
// Gap between the model window and the view's edges when it does not exist yet.
constexpr int kModelInset = 2;
// The menu strip begins this many pixels left of the drawing area's right edge.
constexpr int kStripOverlap = 3;
// Half the arm of a cross: two 16-pixel lines.
constexpr int kCrossArm = 8;
// An axis is 20 pixel units x 3.8 long.
constexpr float kAxisPixels = 20.0f * 3.8f;
// Float offsets of the global model: 4 header floats, then 24 per triangle.
constexpr int kModelHeader = model::kHeaderFloats;
using model::kTriangleFloats;

UiState& st() { return own_state(); }

platform::Surface& surface() { return platform::view_surface(); }

// The pixels a drawing context may touch, in view pixels.
platform::Rect dc_bounds(Dc dc) {
  // The result is in view pixels even for the model window. Without that window the whole surface
  // is the limit, matching the fallback origin in dc_origin.
  if (dc == Dc::kModel && platform::model_window_exists()) return platform::model_window_rect();
  return {0, 0, surface().width(), surface().height()};
}

// Applies op to every pixel of (x, y, w, h) of dc (dc coordinates), clipped to the dc.
template <typename Op>
void each_pixel(Dc dc, int x, int y, int w, int h, Op op) {
  platform::Point o = dc_origin(dc);
  platform::Rect b = dc_bounds(dc);
  // Intersects the shifted rectangle with both the context and the surface, so scanline and row
  // are indexed only inside the surface. A zero or negative size, or a rectangle wholly outside,
  // leaves x1 <= x0 or y1 <= y0 and the loops do nothing.
  int x0 = std::max(x + o.x, std::max(b.left, 0)), y0 = std::max(y + o.y, std::max(b.top, 0));
  int x1 = std::min(x + o.x + w, std::min(b.right, surface().width()));
  int y1 = std::min(y + o.y + h, std::min(b.bottom, surface().height()));
  for (int yy = y0; yy < y1; ++yy) {
    uint32_t* row = surface().scanline(yy);
    for (int xx = x0; xx < x1; ++xx) op(row[xx]);
  }
}

// The top byte is always ff. That matters in tint, where the packed colour serves as an AND mask
// and must leave that byte of the pixel unchanged.
uint32_t pack(Rgb c) { return 0xff000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

struct Pen {
  Rgb colour;
  platform::RasterOp op = platform::RasterOp::kCopy;
};

Pen pen_for(int code) {
  switch (code) {
    case kPenBlack: return {colour_of(kBlack)};
    case kPenGreen: return {colour_of(kGreen)};
    case kPenRed: return {colour_of(kRed)};
    case kPenLightGrey: return {colour_of(kLightGrey)};
    default: break;
  }
  // kPenCurrent and unknown codes end here. Overlay pens 1 and 2 combine with the scene through
  // the mask operation; only values above 2 overwrite it. Values other than 1 and 2 give light
  // grey.
  int current = st().overlay_pen;
  Rgb c = current == 1 ? kMagenta : current == 2 ? colour_of(kGreen) : colour_of(kLightGrey);
  return {c, current > 2 ? platform::RasterOp::kCopy : platform::RasterOp::kMask};
}

// Takes model window or view coordinates and ignores the clip rectangle; only line() applies that.
void raw_line(Dc dc, int x1, int y1, int x2, int y2, const Pen& pen) {
  platform::Point o = dc_origin(dc);
  surface().line(x1 + o.x, y1 + o.y, x2 + o.x, y2 + o.y, pen.colour, 1, pen.op);
}

void raw_cross(int x, int y, const Pen& pen) {
  raw_line(Dc::kModel, x - kCrossArm, y, x + kCrossArm, y, pen);
  raw_line(Dc::kModel, x, y - kCrossArm, x, y + kCrossArm, pen);
}

// Cohen-Sutherland outcode against the clip rectangle (edges inside).
int outcode(double x, double y, const int* c) {
  int code = 0;
  if (x < c[0]) code |= 1;
  if (x > c[2]) code |= 2;
  if (y < c[1]) code |= 4;
  if (y > c[3]) code |= 8;
  return code;
}

// Clips the segment to the clip rectangle; false when nothing of it is inside.
bool clip_segment(int& x1, int& y1, int& x2, int& y2, const int* c) {
  double ax = x1, ay = y1, bx = x2, by = y2;
  int ca = outcode(ax, ay, c), cb = outcode(bx, by, c);
  // Each pass moves one outside end onto an edge it violates, until both are inside or both lie
  // beyond the same edge. The divisors cannot be zero: if one end is beyond an edge and the other
  // is not, they differ in that coordinate. With the rectangle 0,0,100,100, the segment
  // (-50,50)-(50,100) has its first end moved to (0,75).
  while (ca | cb) {
    if (ca & cb) return false;
    int out = ca ? ca : cb;
    double x = 0, y = 0;
    if (out & 8) { x = ax + (bx - ax) * (c[3] - ay) / (by - ay); y = c[3]; }
    else if (out & 4) { x = ax + (bx - ax) * (c[1] - ay) / (by - ay); y = c[1]; }
    else if (out & 2) { y = ay + (by - ay) * (c[2] - ax) / (bx - ax); x = c[2]; }
    else { y = ay + (by - ay) * (c[0] - ax) / (bx - ax); x = c[0]; }
    if (out == ca) { ax = x; ay = y; ca = outcode(ax, ay, c); }
    else { bx = x; by = y; cb = outcode(bx, by, c); }
  }
  // Rounding waits until the end so that a segment cut at several edges keeps its slope.
  x1 = int(std::lround(ax)); y1 = int(std::lround(ay));
  x2 = int(std::lround(bx)); y2 = int(std::lround(by));
  return true;
}

// Size the projection is centred in: the drawing area at the last window change.
void projection_size(int& w, int& h) {
  // Each dimension falls back to the current drawing area on its own while no positive size has
  // been stored.
  w = st().projection_size[0] > 0 ? st().projection_size[0] : drawing_width();
  h = st().projection_size[1] > 0 ? st().projection_size[1] : drawing_height();
}

// q = R-transpose . p (R row by row).
void rotate_transposed(const float p[3], float q[3]) {
  const auto& r = core::state().view.rotation;
  // q[j] is the dot product of p with column j of the matrix. No translation is added here, which
  // lets axes() rotate bare directions.
  for (int j = 0; j < 3; ++j) q[j] = r[j] * p[0] + r[3 + j] * p[1] + r[6 + j] * p[2];
}

platform::Point to_screen(float qx, float qy) {
  int w = 0, h = 0;
  projection_size(w, h);
  // A pixel unit of zero is replaced by 1 to avoid dividing by zero. With a unit of 0.5, qx = 10
  // becomes 20 before pixel_offset. The y offset is subtracted because screen rows grow downwards.
  float s = st().pixel_unit != 0.0f ? st().pixel_unit : 1.0f;
  return {w / 2 + base::pixel_offset(qx / s), h / 2 - base::pixel_offset(qy / s)};
}

// The pan is added in model space, before rotation. project() does not add it, so callers of
// project, projected_cross and contrast_cross must pass points that already include it.
void with_pan(const float p[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = p[i] + core::state().view.pan[i];
}

}  // namespace

Rgb colour_of(int index) {
  static constexpr Rgb kColours[] = {{0, 0, 0},     {255, 255, 255}, {200, 200, 200}, {255, 0, 0},
                                     {0, 255, 0},   {0, 0, 255},     {192, 192, 192}};
  return index >= 0 && index <= kGrey ? kColours[index] : Rgb{};
}

platform::Point dc_origin(Dc dc) {
  if (dc == Dc::kView) return {0, 0};
  if (platform::model_window_exists()) {
    platform::Rect r = platform::model_window_rect();
    return {r.left, r.top};
  }
  return {kModelInset, kModelInset};
}

int drawing_width() { return core::state().shell.drawing_width; }
int drawing_height() { return core::state().shell.drawing_height; }

void fill_rect(Dc dc, int x, int y, int w, int h, int colour) {
  if (colour < 0) {
    // Inverts the three colour bytes and leaves the top byte alone, so the same call repeated
    // restores the pixels.
    each_pixel(dc, x, y, w, h, [](uint32_t& px) { px ^= 0x00ffffffu; });
    return;
  }
  uint32_t v = pack(colour_of(colour));
  each_pixel(dc, x, y, w, h, [v](uint32_t& px) { px = v; });
}

void clear_area(Dc dc, int x, int y, int w, int h) { fill_rect(dc, x, y, w, h, kWhite); }

void clear_drawing_area() {
  // Up to the strip's left edge, the margins around the model window included,
  // so nothing drawn before survives there.
  fill_rect(Dc::kView, 0, 0, drawing_width() - kStripOverlap, drawing_height(), kWhite);
  // Must follow the white fill, which would otherwise wipe out the picture.
  hooks().draw_picture();
}

void grey_strip() { fill_rect(Dc::kModel, drawing_width() - 133, 0, 130, drawing_height() - 3, kGrey); }

void outline_rect(Dc dc, platform::Rect r) {
  int colour = kBlack;
  // Tested before the general negative case, since -9999 is negative too. Otherwise a complemented
  // left is undone by a second complement: 10 arrives as -11 and becomes 10 again.
  if (r.left == -9999) {
    r = {1, 1, drawing_width() - 2, drawing_height() - 2};
  } else if (r.left < 0) {
    r.left = ~r.left;
    colour = kGreen;
  }
  // The extra 2 makes the top and bottom bars reach the outer side of the right bar, and the side
  // bars the outer side of the bottom one, so the corner is filled.
  int w = r.right - r.left + 2, h = r.bottom - r.top + 2;
  fill_rect(dc, r.left, r.top, w, 2, colour);
  fill_rect(dc, r.left, r.bottom, w, 2, colour);
  fill_rect(dc, r.left, r.top, 2, h, colour);
  fill_rect(dc, r.right, r.top, 2, h, colour);
}

int line(int x1, int y1, int x2, int y2, int pen) {
  // A first value of -9999 means no clip rectangle is set. Clipping happens before the window
  // origin is added, so the rectangle is in model window coordinates.
  if (st().clip_rect[0] != -9999 && !clip_segment(x1, y1, x2, y2, st().clip_rect)) return -1;
  raw_line(Dc::kModel, x1, y1, x2, y2, pen_for(pen));
  return 0;
}

// Crosses are not cut by the clip rectangle.
void cross(int x, int y, int pen) { raw_cross(x, y, pen_for(pen)); }

platform::Point project(const float p[3]) {
  float q[3];
  rotate_transposed(p, q);
  const auto& r = core::state().view.rotation;
  // Elements 9 and 10 shift the point after rotation; depth is dropped, so the projection is
  // parallel.
  return to_screen(q[0] + r[9], q[1] + r[10]);
}

platform::Point projected_cross(const float p[3], int pen) {
  platform::Point s = project(p);
  if (pen != kNoCross) cross(s.x, s.y, pen);
  return s;
}

platform::Point contrast_cross(const float p[3], bool clamp) {
  platform::Point s = project(p);
  if (clamp) {
    // The inner max keeps the upper bound from falling below the lower one in a tiny window, which
    // std::clamp does not allow.
    s.x = std::clamp(s.x, 2 * kCrossArm, std::max(2 * kCrossArm, drawing_width() - 2 * kCrossArm));
    s.y = std::clamp(s.y, 2 * kCrossArm, std::max(2 * kCrossArm, drawing_height() - 2 * kCrossArm));
  }
  Pen pen{kPenGrey};
  if (st().background_shown) {
    platform::Point o = dc_origin(Dc::kModel);
    Rgb under = surface().pixel(s.x + o.x, s.y + o.y);
    // Picks the opposite brightness from the pixel under the centre: grey 130 sums to 390 and gets
    // a white cross, grey 140 sums to 420 and gets a black one. The pixel must be read before the
    // cross is drawn.
    pen.colour = under.r + under.g + under.b <= 400 ? colour_of(kWhite) : colour_of(kBlack);
  }
  raw_cross(s.x, s.y, pen);
  return s;
}

void point_marker(const float p[3]) {
  float q[3];
  with_pan(p, q);
  if (core::state().view.shaded_mode) contrast_cross(q, false);
  else projected_cross(q, kPenGreen);
}

void projected_segment(const float a[3], const float b[3], int pen) {
  float pa[3], pb[3];
  with_pan(a, pa);
  with_pan(b, pb);
  platform::Point sa = project(pa), sb = project(pb);
  line(sa.x, sa.y, sb.x, sb.y, pen);
}

void arrow(const float origin[3], const float dir[3], float length) {
  float n = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // A zero direction has no unit vector, so nothing is drawn.
  if (n == 0.0f) return;
  float tip[3];
  for (int i = 0; i < 3; ++i) tip[i] = origin[i] + dir[i] / n * length;
  // Gets unpanned points because projected_segment adds the pan itself. The head is built from
  // screen points, so the pan is added separately below.
  projected_segment(origin, tip, kPenCurrent);
  float po[3], pt[3];
  with_pan(origin, po);
  with_pan(tip, pt);
  platform::Point so = project(po), stip = project(pt);
  // The head's strokes end a third of the length back from the tip, spread sideways.
  float dx = float(stip.x - so.x) / 3.0f, dy = float(stip.y - so.y) / 3.0f;
  int bx = stip.x - int(dx), by = stip.y - int(dy);
  // A quarter turn of the shaft step, halved. For a shaft from (0,0) to (30,0) the base is (20,0)
  // and the strokes end at (20,5) and (20,-5).
  int sx = int(-dy / 2.0f), sy = int(dx / 2.0f);
  line(stip.x, stip.y, bx + sx, by + sy, kPenCurrent);
  line(stip.x, stip.y, bx - sx, by - sy, kPenCurrent);
}

// Kind 0 treats data as a single point; a negative kind draws without storing.
int curve(int kind, const float* data, std::span<float> out) {
  if (kind == 0) {
    point_marker(data);
    return 0;
  }
  int pen = core::state().view.shaded_mode ? kPenLightGrey : kPenCurrent;
  int stored = 0;
  float prev[3] = {0, 0, 0};
  for (int i = 0; i < kCurveSamples; ++i) {
    // Dividing by one less than the sample count makes t run from 0 to exactly 1.
    float t = float(i) / float(kCurveSamples - 1), q[3];
    // A failed evaluation ends the curve early. Segments already drawn stay, and the count covers
    // only the samples stored so far.
    if (!hooks().evaluate_curve(data, t, q)) return stored;
    if (i > 0) projected_segment(prev, q, pen);
    // Only whole triples are stored. Once out is full the rest of the curve is still drawn, so a
    // short buffer shortens the result but not the picture.
    if (kind > 0 && size_t(stored) + 3 <= out.size()) {
      std::copy(q, q + 3, out.begin() + stored);
      stored += 3;
    }
    std::copy(q, q + 3, prev);
  }
  return stored;
}

void axes(int corner_code) {
  // Corner of the origin: 0 lower left, 1 lower right, 2 upper right, 3 upper left,
  // far enough in that a whole axis fits.
  constexpr int kInset = 90;
  // Code 118 gives 18 % 4 = 2, the upper right corner. Codes below 100 can give a negative
  // remainder, which is shifted back into 0..3.
  int c = (corner_code - 100) % 4;
  if (c < 0) c += 4;
  int ox = (c == 1 || c == 2) ? drawing_width() - kInset : kInset;
  int oy = (c == 2 || c == 3) ? kInset : drawing_height() - kInset;
  static constexpr const char* kLabels[] = {"x", "y", "z"};
  platform::Point o = dc_origin(Dc::kModel);
  for (int axis = 0; axis < 3; ++axis) {
    float unit[3] = {0, 0, 0}, q[3];
    unit[axis] = 1.0f;
    rotate_transposed(unit, q);
    int ex = ox + base::pixel_offset(q[0] * kAxisPixels), ey = oy - base::pixel_offset(q[1] * kAxisPixels);
    line(ox, oy, ex, ey, kPenCurrent);
    // text() works in view pixels, so the origin is added here, while line() adds it itself.
    surface().text(ex + o.x + 2, ey + o.y - 6, kLabels[axis], platform::kTextNormal, st().text_colour);
  }
}

void status_text(std::string_view text, int kind) {
  constexpr int kBand = 30;
  int h = drawing_height();
  platform::Point o = dc_origin(Dc::kModel);
  if (kind == kStatusBand) {
    clear_area(Dc::kModel, 0, h - kBand, drawing_width() - 138, kBand);
    raw_line(Dc::kModel, 0, h - kBand, drawing_width() - 138, h - kBand, pen_for(kPenBlack));
    surface().text(10 + o.x, h - kBand + 6 + o.y, text, platform::kTextNormal, st().text_colour);
  } else if (kind == kStatusColumn) {
    // Eight pixels per column from x = 20, on the same baseline as the band text. Nothing is
    // cleared first, so this adds to a band already drawn. Other kinds draw nothing.
    surface().text(20 + 8 * st().status_column + o.x, h - kBand + 6 + o.y, text, platform::kTextNormal,
                   st().text_colour);
  }
}

void pixel(int x, int y, const unsigned char bgr[3], int target) {
  Rgb c{bgr[2], bgr[1], bgr[0]};
  if (target >= 10) {
    surface().set_pixel(x, y, c);
    return;
  }
  // Row 0 becomes the bottom row, for sources that count rows upwards.
  if (target == 1) y = dc_bounds(Dc::kModel).height() - 1 - y;
  uint32_t v = pack(c);
  each_pixel(Dc::kModel, x, y, 1, 1, [v](uint32_t& px) { px = v; });
}

void colour_swatch(platform::Rect r, const float rgb[3]) {
  // Values outside 0..1 are clamped before scaling, so the byte cannot wrap; 0.5 becomes 128.
  auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  uint32_t v = pack({byte(rgb[0]), byte(rgb[1]), byte(rgb[2])});
  each_pixel(Dc::kView, r.left, r.top, r.width(), r.height(), [v](uint32_t& px) { px = v; });
}

void set_overlay_pen(int code) { st().overlay_pen = code; }

void tint() {
  if (core::state().view.shaded_mode) {
    hooks().redraw_scene(0);
    return;
  }
  // Leaves 135 pixels on the right untouched, or only 10 when the menus are hidden.
  int w = drawing_width() - 135 + (st().menus_hidden ? 125 : 0);
  uint32_t mask = pack(kMagenta);
  // Masking with magenta clears green and keeps red and blue, so tinting twice looks the same as
  // once.
  each_pixel(Dc::kModel, 0, 0, w, drawing_height() - 10, [mask](uint32_t& px) { px &= mask; });
}

void record_triangles(store::RecordStore& store, int record, std::span<const float> model) {
  std::vector<uint32_t> words;
  if (store.read_sub_records(record, 1, words) <= 0) return;
  for (uint32_t w : words) {
    // Triangle numbers come from the file: one beyond the model (or a huge one,
    // whose offset would wrap) is skipped.
    long t = std::lround(std::fabs(base::bits_float(w)));
    if (t < 1 || size_t(t) > model.size()) continue;
    // Triangle numbers start at 1: number 3 begins at 4 + 2 * 24 = 52. Its first nine floats are
    // the three corners.
    size_t first = kModelHeader + size_t(t - 1) * kTriangleFloats;
    if (first + 9 > model.size()) continue;
    const float* c = model.data() + first;
    // The modulo joins the third corner back to the first.
    for (int k = 0; k < 3; ++k) projected_segment(c + 3 * k, c + 3 * ((k + 1) % 3), kPenGreen);
  }
}

void polygon_view() {
  clear_drawing_area();
  // Set before the hook so that lines drawn with kPenCurrent come out magenta; the earlier pen is
  // not restored here.
  set_overlay_pen(1);
  hooks().draw_polygons();
}

}  // namespace ui
