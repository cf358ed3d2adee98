// Depth polygons: outlines over the background picture, each vertex with a
// depth, drawn into the depth buffer only so that the model disappears behind
// them where it lies farther away. This module holds the polygon lists, the
// polygon file beside the picture, the refit to a new window size or pixel
// unit, the re-projection for a new view and the depth-only drawing pass.
//
// The lists (background::BackgroundState::depth_polygons, 500 floats): the
// world list in floats 0..249, the screen list in 250..499. Each list is a
// sequence of polygons, a count n (coordinates, 3 per vertex) followed by n
// floats, ended by -1; a list whose first value is not positive holds none.
//   screen list: x, y, depth per vertex; x and y are view-plane coordinates in
//                model units (pixel offset from the drawing area's centre times
//                the pixel unit, y up); depth along the view direction, model
//                units, positive away from the viewer (shown to users x 10).
//   world list:  the same vertices in model coordinates for the current view
//                (derived: recomputed from the screen list after every change).
// A closed outline repeats its first vertex at the end; only polygons with more
// than 9 coordinates (at least four points) are drawn.
//
// Polygon file (all 32-bit little-endian floats):
//   0        F, the floats of the screen list that follow, the final -1 included
//   4        the screen list (F floats)
//   4 + 4F   the pixel unit when saved
//   8 + 4F   the model window's client width when saved, pixels
//   12 + 4F  the model window's client height when saved, pixels
// Saving and refitting both use the model window's client size, so a save and
// load cycle at one size leaves the polygons where they were.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "background/background_state.h"
#include "base/status.h"
#include "render/view_state.h"

namespace background {

// Message: "Too many vertices in POLY file. Some vertices lost.".
inline constexpr int kMessageTooManyVertices = 79;

// The polygon file's extension.
inline constexpr const char* kPolygonExtension = "poly";

// Coordinates per vertex, and the least a drawn polygon has (four points, the
// last repeating the first).
inline constexpr int kVertexFloats = 3;
inline constexpr int kMinDrawnFloats = 10;

// Offsets of the two lists inside the 500-float array.
inline constexpr int kWorldListOffset = 0;
inline constexpr int kScreenListOffset = kDepthListFloats;

// View units a vertex on or near the edge of the view box is pushed outward,
// so polygons drawn to the picture's border cover the border pixels as well.
inline constexpr float kEdgePush = 10.0f;
// View-space depth units per model unit of vertex depth.
inline constexpr float kDepthViewScale = 100.0f;

// One polygon of a list: the index of its count word and its coordinate count.
struct PolygonSpan {
  int start = 0;  // index of the count word; the vertices follow at start + 1
  int count = 0;  // coordinates, a multiple of 3
  int vertices() const { return count / kVertexFloats; }
  int end() const { return start + 1 + count; }  // index after its last coordinate
};

// The polygons of a list up to its -1, stopping (without them) at the first
// bad count (not a positive multiple of 3, not finite) or one that would not
// leave room for the -1 inside the 250 floats. Reads no further than list.size().
std::vector<PolygonSpan> polygon_spans(std::span<const float> list);

// Floats in use up to and including the list's -1 (1 for an empty list), as
// counted by polygon_spans: the F of the polygon file.
int used_floats(std::span<const float> list);

// Writes -1 after the last whole polygon polygon_spans finds (a damaged tail is dropped).
void terminate_list(std::span<float> list);

// ---- Edits of a screen list (each keeps the list ended by -1 inside 250 floats) ----

// A vertex of a list: which polygon (0 = first), which vertex in it, and its
// squared distance (x, y only) from the point asked about.
struct VertexRef {
  int polygon = -1;
  int vertex = -1;
  float sq_distance = 0;
  bool found() const { return polygon >= 0; }
};

// The vertex nearest to (x, y) within max_distance (view-plane units); none when farther.
VertexRef nearest_vertex(std::span<const float> list, float x, float y, float max_distance);

// The nearest vertex of every polygon that has one within max_distance of
// (x, y), nearest first: the polygons a click could mean.
std::vector<VertexRef> vertices_near(std::span<const float> list, float x, float y, float max_distance);

// The edge nearest to (x, y) within max_distance: vertex is the edge's first
// end (the edge runs to vertex + 1); sq_distance to the edge's nearest point.
VertexRef nearest_edge(std::span<const float> list, float x, float y, float max_distance);

// Whether a polygon's last vertex repeats its first (a closed outline).
bool polygon_closed(std::span<const float> list, const PolygonSpan& p);

// Removes polygon `polygon`; false when there is no such polygon.
bool remove_polygon(std::span<float> list, int polygon);

// Removes a vertex (of a closed outline, the first and its repeat are one
// vertex); a polygon left with fewer than three distinct points is removed. False when none.
bool remove_vertex(std::span<float> list, int polygon, int vertex);

// Inserts (x, y, depth) after vertex `after` of a polygon; false when there is
// no such vertex or the list would not keep its -1 inside 250 floats.
bool insert_vertex(std::span<float> list, int polygon, int after, const float point[3]);

// Moves a vertex to (x, y), or sets its depth; the repeat of a closed
// outline's first vertex follows it. False when there is no such vertex.
bool move_vertex(std::span<float> list, int polygon, int vertex, float x, float y);
bool set_vertex_depth(std::span<float> list, int polygon, int vertex, float depth);

// The size a refit scales between: model length of a pixel, model window client size.
struct FitSize {
  float pixel_unit = 0;
  float width = 0;
  float height = 0;
};

// Whether every value is finite and above 0 (a refit may divide by it).
bool usable_fit(const FitSize& f);

// What a polygon file holds, read safely whatever its bytes.
struct PolygonFile {
  std::array<float, kDepthListFloats> screen{};  // the screen list, always ended by -1
  bool has_fit = false;  // the three saved values were there
  FitSize fit;           // the saved pixel unit and window size
  float declared = 0;    // F as written in the file
  bool cut = false;      // F was 250 or more: the floats beyond the list were dropped (message 79)
  base::Status problem;  // what is wrong with the file (ok when nothing); the list keeps
                         // the whole polygons before the first bad one
};

// Reads polygon file bytes: F is checked (not a number, negative, fractional:
// no polygons; below 1: no polygons); at 250 or more only the first 250 floats
// are taken and the polygon crossing the bound is cut to whole vertices so its
// -1 lands inside the list; counts that are not positive multiples of 3, run
// past F or the file's end, non-finite coordinates and a missing -1 end the
// list before that polygon. `file` names the file in the problem text.
PolygonFile parse_polygon_file(std::span<const uint8_t> bytes, const std::string& file = {});

// The file's bytes for a screen list (written up to its -1 after the whole
// polygons) and the fit it was made at.
std::vector<uint8_t> polygon_file_bytes(std::span<const float> screen, const FitSize& fit);

// The polygon file's name: the file-name part of the picture's path with its
// last extension replaced by "poly" (added when it has none); folders keep their dots.
std::string polygon_file_name(const std::string& background_file);

// Rescales the screen list's x and y from the saved fit to the current one:
// x by current width / saved width, y by current height / saved height, both
// by current pixel unit / saved pixel unit. Nothing (false) when either fit
// has a value that is 0, negative or not finite.
bool refit_screen_list(std::span<float> screen, const FitSize& saved, const FitSize& current);

// What the conversions need of the view: the 12-float rotation (R row by row,
// then the eye vector) and the pan offset, model units.
struct ListView {
  std::array<float, 12> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  std::array<float, 3> pan{};
};

// The world position of a screen vertex (x, y, depth): R (x - ex, y - ey, -ez)
// minus the pan offset, then moved depth along minus the view direction
// (R's third column).
std::array<float, 3> screen_to_world(const ListView& view, const float screen_vertex[3]);

// Writes the world list from the screen list (same counts and -1).
void screen_list_to_world(const ListView& view, std::span<const float> screen, std::span<float> world);

// Where the depth pass places a world vertex in view space: w = R-transpose
// (pan + vertex), position (s w.x, s w.y, 100 w.z) with s the model scale; a
// position within 10 view units of the box's edge (or outside) is moved 10
// view units further outward. half_width and half_height: half the view box.
std::array<float, 3> depth_vertex_view_position(const ListView& view, float model_scale, const float world_vertex[3],
                                                float half_width, float half_height);

// --- The program's lists (the background record's array) ---

// The screen and world lists of the program; empty spans until allocated
// (allocate_depth_polygons). Writers other than this subsystem use the named
// operations below; these spans are for reading.
std::span<const float> screen_list();
std::span<const float> world_list();

// The current fit: the pixel unit and the model window's client size.
FitSize current_fit();

// The program's view as the conversions need it.
ListView current_list_view();

// Loads the polygons of a background picture from its polygon file into both
// lists, refitted to the current fit (message 79 when cut; a damaged file's
// reason on the status line and standard error). 0, or -1 when there is no
// polygon file (the lists are emptied); why gets the reason when given.
int load_depth_polygons(const std::string& background_file, base::Status* why = nullptr);

// Writes the screen list with the current fit to the picture's polygon file
// (replaced safely: a failure leaves the old file). 0, or -1 with the reason.
int save_depth_polygons(const std::string& background_file, base::Status* why = nullptr);

// Whether the screen list differs from what the picture's polygon file holds
// (true when there is no file but there are polygons).
bool depth_polygons_unsaved(const std::string& background_file);

// Rescales the screen list from the last fit to the current one and
// recomputes the world list (a window resize, a motion's pixel unit).
void refit_depth_polygons();

// Recomputes the world list from the screen list for the current view.
void reproject_depth_polygons();

// Applies an edit to the program's screen list (allocating the lists when
// needed), ends it after its whole polygons and recomputes the world list.
void edit_screen_list(const std::function<void(std::span<float> screen)>& edit);

// Hides the polygons from the depth pass while the view moves (the world
// list's first value -1) or shows them again, projected for the new view.
void hide_depth_polygons(bool hidden);

// Puts a screen list (ended by -1 within 250 floats) in place and recomputes
// the world list; a motion or movie restoring its copy uses this.
void set_screen_list(std::span<const float> screen);

// Puts both lists in place as a movie item stored them (each ended by -1
// within 250 floats), without projecting them again: they belong to the view
// the item is drawn in.
void set_depth_lists(std::span<const float> world, std::span<const float> screen);

// The depth-only pass of a frame, after the picture and before the model:
// every polygon with 10 or more coordinates is drawn into the depth buffer
// with the colour buffer left as it is. Needs the model window's context.
void draw_depth_polygons(const render::ViewState& v, std::span<const float> world);

// The same for the program's view and world list.
void draw_depth_polygons();

}  // namespace background
