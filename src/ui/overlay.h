// Overlay drawing: the squares, outlines, crosses, lines and texts that every
// operation draws over the scene (model window) or into the menu strip (view).
// Coordinates are pixels; model window drawing is relative to the model
// window's top-left corner, which lies 2 pixels inside the view.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/surface.h"
#include "platform/system.h"

namespace store {
class RecordStore;
}

namespace ui {

// Where an overlay lands: the view (menu strip) or the model window.
enum class Dc { kView, kModel };

// Fill colour indices.
inline constexpr int kBlack = 0, kWhite = 1, kLightGrey = 2, kRed = 3, kGreen = 4, kBlue = 5, kGrey = 6;

// Line pen codes (kPenCurrent: the overlay pen chosen last).
inline constexpr int kPenCurrent = -1, kPenBlack = 0, kPenGreen = 1, kPenRed = 2, kPenLightGrey = 3;
// Pen code of a projected cross that only projects.
inline constexpr int kNoCross = -9999;

// Kinds of status text.
inline constexpr int kStatusBand = 11, kStatusColumn = 12;

// The colour of a fill colour index 0..6 (black for others).
platform::Rgb colour_of(int index);

// The offset from a drawing context's coordinates to view pixels.
platform::Point dc_origin(Dc dc);

// Drawing area width and height in pixels (the view less the menu strip).
int drawing_width();
int drawing_height();

// Solid rectangle of colour index `colour`; a negative index inverts the rectangle.
void fill_rect(Dc dc, int x, int y, int w, int h, int colour);

// White rectangle on the given window.
void clear_area(Dc dc, int x, int y, int w, int h);

// The picture in memory over the drawing area, else a white drawing area.
void clear_drawing_area();

// Grey band over the right 130 pixels of the model window (where the menus were).
void grey_strip();

// Two-pixel outline along the edges of (left, top)-(right, bottom), growing right
// and down: black, or green when left is given complemented (~left); left = -9999
// outlines the whole drawing area inset by one pixel.
void outline_rect(Dc dc, platform::Rect r);

// Overlay line on the model window with pen code `pen`, clipped to the clip
// rectangle when one is set; -1 when the segment lies wholly outside it, else 0.
int line(int x1, int y1, int x2, int y2, int pen);

// Two 16-pixel lines crossing at (x, y).
void cross(int x, int y, int pen);

// Projects a model point to drawing-area pixels (view rotation, pixel unit).
platform::Point project(const float p[3]);

// Projects p and draws a cross there unless pen is kNoCross; returns the screen point.
platform::Point projected_cross(const float p[3], int pen);

// Projected cross that stays visible on the picture below it; clamp keeps it 16 pixels inside.
platform::Point contrast_cross(const float p[3], bool clamp);

// Marks a model point (pan offset added): contrast cross when shaded, else a green cross.
void point_marker(const float p[3]);

// Joins two model points (pan offset added) with pen code `pen`.
void projected_segment(const float a[3], const float b[3], int pen);

// Segment from origin along dir of `length` model units with a two-stroke head.
void arrow(const float origin[3], const float dir[3], float length);

// Parameters at which curve() samples a curve array.
inline constexpr int kCurveSamples = 100;

// Draws a curve array sampled at kCurveSamples parameters; for kind > 0 also stores the
// samples (3 floats each) in out and returns the number of floats stored.
int curve(int kind, const float* data, std::span<float> out);

// Three projected axes, labelled x, y, z, from a corner of the drawing area (code 100..119).
void axes(int corner_code);

// Status text: kind 11 in a cleared band at the bottom of the drawing area, kind 12 at the status column.
void status_text(std::string_view text, int kind);

// One pixel with colour bytes in blue, green, red order; target >= 10 draws on the
// view (menu strip), target 1 flips y within the model window.
void pixel(int x, int y, const unsigned char bgr[3], int target);

// Filled rectangle (view pixels) of a colour given as floats 0..1.
void colour_swatch(platform::Rect r, const float rgb[3]);

// Chooses the overlay pen: 1 magenta, 2 green, 3 light grey (codes 1 and 2 mask the scene).
void set_overlay_pen(int code);

// Shaded mode: redraws the scene; otherwise tints the drawing area magenta.
void tint();

// Outlines in green the triangles listed under key 1 of a model record; model is the global model array.
void record_triangles(store::RecordStore& store, int record, std::span<const float> model);

// Clears the drawing area and draws the model's polygons with the magenta pen.
void polygon_view();

}  // namespace ui
