// The 3D Effects editor of the Backgrounds menu: outlining regions of the
// picture as depth polygons (Add Polygon), changing them (Edit Polygon),
// deleting, restoring and saving them; the two loops it runs on the polygon
// lists (drawing a polygon, setting vertex depths); and the overlay of
// outlines and depth labels drawn while the 3D-effects switch is on.
#pragma once

#include <string>
#include <string_view>

namespace background {

inline constexpr const char* kEffectsTitle = "      3D Effects\n";
inline constexpr int kEffectsCount = 7;
inline constexpr const char* kEffectsItems =
    "1 Display Depth*\\ Pick any vertex to dis-\\ play its depth. Right\\ click when finished\n"
    " 2 Add Polygon\n 3 Edit Polygon\n 4 Delete Polygon*\\ Select a vertex\\ of the polygon\n"
    " 5 Restore\n 6 Save\n 7 Previous Menu\n";
inline constexpr int kEffectsDisplayDepth = 1, kEffectsAdd = 2, kEffectsEdit = 3, kEffectsDelete = 4,
                     kEffectsRestore = 5, kEffectsSave = 6, kEffectsBack = 7;

inline constexpr const char* kAddTitle = "    Add Polygon\n";
inline constexpr int kAddCount = 6;
inline constexpr const char* kAddItems =
    "1 Draw Polygon*\\ Select points. Right\\ click to finish\n"
    " 2 Set Vertex Depth*\\ Pick a vertex. Type in\\ a value for the depth\\ Press enter key. Right\\ click to "
    "finish.\n"
    " 3 Restore\n 4 Undo\n 5 Save\n 6 Previous Menu\n";
inline constexpr int kAddDraw = 1, kAddDepth = 2, kAddRestore = 3, kAddUndo = 4, kAddSave = 5, kAddBack = 6;

inline constexpr const char* kEditTitle = "    Edit Polygon\n";
inline constexpr int kEditCount = 7;
inline constexpr const char* kEditItems =
    "1 Add/Move Vertex*\\ pick a point on the\\ polygon outline. Left\\ click on new location,\\ Right click to "
    "finish\n"
    " 2 Edit Vertex Depth*\\ Pick a vertex. Type in\\ a value for the depth\\ Right click to finish.\n"
    " 3 Delete Vertex\n 4 Undo\n  5 Restore\n 6 Save\n 7 Previous Menu\n";
inline constexpr int kEditMove = 1, kEditDepth = 2, kEditDeleteVertex = 3, kEditUndo = 4, kEditRestore = 5,
                     kEditSave = 6, kEditBack = 7;

// The prompt when a click could mean a vertex of several polygons.
inline constexpr const char* kSelectPolygonTitle =
    "Select Polygon*\\ Select the polygon\\ that contains the\\ vertex.\n";
inline constexpr int kSelectPolygonCount = 2;
inline constexpr const char* kSelectPolygonItems = "1 Correct Polygon\n 2 Next Polygon\n";
inline constexpr int kSelectCorrect = 1, kSelectNext = 2;

// Messages of the editor: quit editing first, pick a vertex, no polygon file,
// enter a value, not saved, select a vertex, nothing to restore, depth range,
// point bound.
inline constexpr int kMessageQuitEditFirst = 1;
inline constexpr int kMessageSelectVertexHint = 2;
inline constexpr int kMessageEnterValue = 4;
inline constexpr int kMessageNotSaved = 7;
inline constexpr int kMessageSelectVertex = 8;
inline constexpr int kMessageNothingToRestore = 10;
inline constexpr int kMessageDepthRange = 44;
inline constexpr int kMessagePointBound = 69;

// Depths as users see and type them: model units x 10, within -1000 .. 1000.
inline constexpr float kDepthShownFactor = 10.0f;
inline constexpr float kMaxShownDepth = 1000.0f;
// A click picks a vertex or an edge within this many pixels; a new point this
// close to the first one (in pixel units) closes the outline.
inline constexpr float kPickPixels = 8.0f;
inline constexpr float kClosePixels = 5.0f;
// Room a drawn point needs: floats in use + 7 must stay below 250.
inline constexpr int kDrawReserve = 7;

// The 3D Effects menu for the picture background_file, until Previous Menu or a
// quit (message 7 first when the polygons differ from the polygon file).
void effects_menu(const std::string& background_file);

// Polygon-mode drawing loop: clicks on the drawing area append the points of a
// new polygon after the existing ones (depth 0; a point near the first closes
// the outline; message 69 at the bound); clicking item undo_item of the menu
// shown removes the last point, other items give message 1; a right click
// ends, closing the outline. Returns the floats of the new polygon (0: none).
int polygon_drawing_loop(int undo_item);

// Polygon-mode depth loop: pick a vertex, type its depth x 10 ("Vertex Depth",
// message 44 and clamped outside -1000 .. 1000), until a right click.
void vertex_depth_loop();

// The outlines of the depth polygons over the view, with every vertex's depth
// x 10 in green when labels is set.
void draw_polygon_overlay(bool labels);

// The overlay after a repaint: the outlines while the 3D-effects switch is on,
// the labels as well while the depth display switch is on.
void effects_overlay();

}  // namespace background
