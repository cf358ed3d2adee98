// The Animations menu and the Model Motion tree: the motion editor on a new or
// stored motion, Create Path with its drawing and depth loops, the travel
// direction, Show Motion, saving, loading, the record picker and Delete Motion.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "motion/curve.h"
#include "ui/editing_table.h"

namespace store {
class RecordStore;
}

namespace motion {

// Menu texts.
inline constexpr const char* kAnimationsTitle = "     Animations\n";
inline constexpr const char* kAnimationsItems = "1 Model Motion\n 2 Create/Edit Movies\n 3 Play Movie/Frames\n 4 Previous Menu\n";
inline constexpr const char* kModelMotionTitle = "   Model Motion\n";
inline constexpr const char* kModelMotionItems =
    "1 Edit Motion\n 2 Create Motion\n 3 Delete Motion\n 4 Open New Model\n 5 Previous Menu\n";
inline constexpr const char* kCreateTitle = "   Create\n";
inline constexpr const char* kCreateItems =
    "1 Path*\\ by selecting points\\ on Background\n 2 Rotation\n 3 Circular Motion\n 4 Previous Menu\n";
inline constexpr const char* kNewMotionTitle = "   Create Motion\n";
inline constexpr const char* kNewMotionItems =
    "1 Model Orientation*\\ Define model orienta-\\ tion and size along\\ motion path\n 2 Create Path\n 3 Edit "
    "Path\n 4 Copy Path\n 5 Set Frame Count\n 6 Set Object Size*\\ By direct input\n 7 Show Motion\n 8 Save "
    "Motion\n 9 Previous Menu\n";
inline constexpr const char* kEditMotionTitle = "     Edit Motion\n";
inline constexpr const char* kEditMotionItems =
    "1 Model Orientation*\\ Define model orienta-\\ tion and size along\\ motion path\n 2 Edit Point\\ "
    "Orientations\n 3 Edit Path\n 4 Set Frame Count\n 5 Set Object Size*\\ By direct input\n 6 Show Motion\n 7 "
    "Update Polygons\n 8 Save Motion\n 9 Previous Menu\n";
inline constexpr const char* kCreatePathTitle = "    Create Path\n";
inline constexpr const char* kCreatePathItems =
    "1 Draw Path*\\ Select path points\\ Right click to finish\n 2 Set point Depth*\\ Select a path point\\ Type "
    "in depth value\\ Press enter Key\\ Right click to finish\n 3 Make path lie\\ on a plane*\\ Along Eye "
    "direction\n 4 Make path closed\n 5 Undo\n 6 Extend Path off\\ the Screen\n 7 Point Orientations\n 8 Show "
    "Motion\n 9 Remove Current\\ Path\n 10 Restore\n 11 Save\n 12 Previous Menu\n";
inline constexpr const char* kEditPathTitle = "      Edit Path\n";
inline constexpr const char* kEditPathItems =
    "1 Add/Move Point*\\ Select a point. Left\\ click new location\\ Right click to finish\n 2  Set Point "
    "Depth*\\ Select a point. Type\\ in a value. Press enter.\\ Right click to finish\n 3 Make path lie\\ on a "
    "plane*\\ Along Eye direction\n 4 Delete Point*\\ Select any point\\ Right click to finish\n 5 Show "
    "Motion\n 6 Undo\n 7 Extend Path off\\ the Screen\n 8 Point Orientations\n 9 Connect Paths\n 10 "
    "Restore\n 11 Save Motion\n 12 Previous Menu\n";
inline constexpr const char* kOrientationTitle = "         Model \\     Orientation\n";
inline constexpr const char* kOrientationItems =
    "1 Travel Direction*\\ Define model travel\\ direction\n 2 Change size\n 3 Rotate Around*\\ the direction "
    "of\\ traveling\n  4 Restore\n 5 Save\n 6 Previous Menu\n";

inline constexpr const char* kPointOrientationsTitle = "Point Orientations\n";
inline constexpr const char* kPointOrientationsItems =
    "1 Select a Point\\ on Curve\n 2 Change size\n 3 Rotate Around*\\ the direction of\\ travelling\n 4 Rotate "
    "Around*\\ the side\n 5 Rotate Around*\\ the top\n 6 Edit Orientations*\\ Delete control points\\ & change "
    "numbers\n 7 Show Motion\n 8 Save\n 9 Previous Menu\n";
inline constexpr const char* kEditOrientationsTitle = "  Edit Orientations\n";
inline constexpr const char* kEditOrientationsItems =
    "1 Edit Parameters\\ Rotation Angles\\ Scale Factors\n 2 Delete an\\ Orientation\n 3 Add an Orientation\n  4 "
    "Save\n 5 Previous Menu\n";

inline constexpr const char* kPlaneCurveTitle = "Plane Curve\n";
inline constexpr const char* kPlaneCurveItems =
    "1 Select a Polygon\\ to Project the Path*\\ By selecting a vertex\\ of the polygon\n 2 Offset Distance*\\ "
    "Select a point\\ under/above the green\\ cross on the body\n 3 Undo\n 4 Previous Menu\n";

inline constexpr const char* kModelCircleTitle = "  Model Circle\n";
inline constexpr const char* kModelCircleItems =
    "1 Draw Circle*\\ by select (1) a center\\ (2) a point on circle\n 2 Set Center\n 3 Set Normal\n 4 Set "
    "Radius\n 5 Set Initial Position\\ (Angle)\n 6 Set Object Size*\\By mouse zooming\n 7 Set Object Size*\\ "
    "By direct input\n 8 Set Frame Count\n 9 Show Motion\n 10 Save\n 11 Previous Menu\n";
inline constexpr const char* kModelRotationTitle = "  Model Rotation\n";
inline constexpr const char* kModelRotationItems =
    "1 Get Axis*\\ by (1) select a point\\ on object (2) rotating\\ the object toward\\ the eye\n 2 Direct Key "
    "in*\\ (1) Rotation center\\ (2) Axis(x,y,z)\n 3 Set Frame No\n 4 Show Motion\n 5 Save\n 6 Previous Menu\n";

// Messages of the motion menus.
inline constexpr int kMsgQuitEditFirst = 1, kMsgSelectVertexValue = 2, kMsgPressEnter = 4, kMsgDataSaved = 6,
                     kMsgNotSaved = 7, kMsgOpenModelFirst = 12, kMsgStoreNotOpen = 14, kMsgNoMotion = 15,
                     kMsgNoPath = 17, kMsgReplacePath = 18, kMsgFuture = 21, kMsgOpenBackgroundFirst = 34,
                     kMsgSelectMotionFirst = 37, kMsgBackgroundMissing = 40, kMsgDepthRange = 44,
                     kMsgNoMotions = 64, kMsgTooManyPoints = 69, kMsgDeleteItem = 78, kMsgNotEnoughPoints = 81,
                     kMsgLargeGap = 82, kMsgBatchDisabled = 93, kMsgCannotEditRotation = 99,
                     kMsgNotPositive = 132, kMsgMustSaveFirst = 147, kMsgTravelUndefined = 150,
                     kMsgSelectVertex = 8, kMsgSelectPointFirst = 105, kMsgExtended = 85, kMsgNotExtended = 86, kMsgOffScreen = 148;
inline constexpr int kMsgNoPolygonFile = 3, kMsgPlaneNotSelected = 75, kMsgProjectFirst = 76,
                     kMsgSelectModelPoint = 77, kMsgDefineTravelFirst = 43, kMsgProjectedOutOfBound = 149,
                     kMsgOffsetUndefined = 151, kMsgAxisChanged = 125, kMsgStretched = 114, kMsgDrawCircleFirst = 102,
                     kMsgRotatingCentre = 145, kMsgRotateToNormal = 146, kMsgCopyOwnPath = 96;

// Main menu "Animations".
int animations_menu(std::string& name);

// Animations > Model Motion.
int model_motion_menu(std::string& name);

// The motion editor on a new motion (record -1) or a stored one; the record number at the end.
int motion_editor(int record);

// Create Path on the working motion.
int create_path();

// Edit Path on a stored motion: move, insert and delete points, depth, show,
// undo, extend, restore, save. The record number at the end.
int edit_path();

// Plane Curve: project the path onto a depth polygon's plane and set the
// model's offset from it (word 2 of the curve 9999, then polygon index and offset).
void plane_curve();

// Extend Path off the Screen: message 85 or 86; 1 when an end moved, else -1.
int extend_path();

// Point Orientations: keys placed on the curve, edited, shown and saved.
int point_orientations();

// Edit Orientations: the keys in the Orientation Editing Table.
int edit_orientations();

// The Orientation Editing Table of a key list (parameter, angle in degrees, scale).
ui::EditingTable orientation_table(const std::vector<float>& keys);

// The drawing loop in path mode: clicks append points until a right click; the floats in use.
int draw_path();

// The depth loop: pick a point, type its depth x 10; until a right click.
void set_point_depth();

// Model Orientation > Travel Direction: the user turns the model to face the
// arrow; the view is stored in the model record (entry 6) and the model aligned.
int travel_direction();

// Aligns the model's stored travel direction with the path start (mode 2); false
// with message 17 or 150 when there is no path or no stored direction.
bool align_to_path(bool quiet = false);

// Plays the working motion (first_frame -1: all frames with arc-length pacing)
// and puts the model back exactly as it was. Frames drawn.
int show_motion(int first_frame = -1);

// The frame period of Show Motion and movie playback, milliseconds (at least 1).
void set_frame_period_ms(int ms_per_frame);

// Saves the working motion (new: asks "Motion name"; stored: update mode). The
// record number, or -1 when nothing was written.
int save_motion(int update_mode);

// Loads a stored motion in full into the working motion, rescaled to the
// current model window, and opens its background. The curve kind, or -1.
int load_motion(int record);

// The record picker over motion records; the chosen record or -1.
int pick_motion(const std::string& title, const std::vector<int>& records);
// The same over the motions of `st`, each cell showing the model array given
// (hidden_triangles >= 0: that many triangles instead of the array's count).
int pick_motion_in(store::RecordStore* st, std::span<const float> model_array, int hidden_triangles,
                   const std::string& title, const std::vector<int>& records);

// Copy Path: the path (and orientation keys) of a motion in another model's
// store, rescaled to this window and zoom, becomes the working path. The curve
// kind, or -1 when nothing was copied.
int copy_path();

// Moves the model to the path start (pan offset += P(0)); the path keeps its place on the screen.
void move_to_path_start();

// Re-fits the working curve from the screen points (world points recomputed).
int refit_working_path();

// Draws the working path over the scene (curve and point markers).
void draw_working_path();

// The view values of the program's view and drawing area.
ViewFrame current_view_frame();

// Evaluates a curve buffer (at least 344 floats) for the overlays.
bool evaluate_for_overlay(const float* curve, float t, float out[3]);

// Whether Show Motion is playing.
bool show_running();

}  // namespace motion
