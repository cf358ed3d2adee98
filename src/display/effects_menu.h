// The Save Screen menu of the Background pull-down: perspective, surface
// finish, the shadow and mirror planes and their menus, the display-quality
// image; and the quality image file of the Models menu.
#pragma once

#include <string>

#include "render/effects.h"

namespace display {

inline constexpr const char* kSaveScreenTitle = "Save Screen\n";
inline constexpr int kSaveScreenCount = 7;
inline constexpr const char* kSaveScreenItems =
    "1 Perspective View On/Off\n 2 Adjust Perspective\n 3 Surface Finish On/Off\n 4 Light & Shadow\n"
    " 5 Reflection\n 6 Display Quality Image\n 7 Previous Menu\n";
inline constexpr int kItemPerspective = 1, kItemAdjustPerspective = 2, kItemSurfaceFinish = 3, kItemShadow = 4,
                     kItemMirror = 5, kItemQualityImage = 6, kItemSaveScreenBack = 7;

inline constexpr const char* kShadowTitle = "Set Shadow parameters\n";
inline constexpr const char* kShadowItems =
    "1 Shadow plane*\\ Rotate & select a\\ point on object\n 2 Plane Normal*\\ Enter direction vector\\ (a,b,c)\n"
    " 3 Offset Shadow\\ Plane\n 4 Shadow Black\\ Percentage\n 5 Light Position\n 6 Shadow On/Off\n"
    " 7 Previous Menu\n";
inline constexpr const char* kMirrorTitle = "Set mirror parameters\n";
inline constexpr const char* kMirrorItems =
    "1 Mirror plane*\\ Rotate & select a\\ point on object\n 2 Plane Normal*\\ Enter direction vector\\ (a,b,c)\n"
    " 3 Offset Mirror\\ Plane\n 4 Reflex Percentage\n 5 Light Position\n 6 Mirror On/Off\n 7 Previous Menu\n";
inline constexpr int kPlaneCount = 7;
inline constexpr int kItemPickPlane = 1, kItemPlaneNormal = 2, kItemOffset = 3, kItemStrength = 4,
                     kItemLightPosition = 5, kItemEffectOnOff = 6, kItemPlaneBack = 7;

// Messages of the effects.
inline constexpr int kMessageEffectsOff = 135;
inline constexpr int kMessagePerspectiveOff = 139;
inline constexpr int kMessageNoPlane = 140;
inline constexpr int kMessageLightUnchanged = 141;

// Which plane a plane menu edits.
enum class PlaneKind { kShadow, kMirror };

// The effects of one Save Screen session: the two planes and whether the
// model's geometry was distorted (perspective) while it ran.
struct Effects {
  render::EffectPlane shadow;
  render::EffectPlane mirror{.strength = render::kMirrorStrength};
};

// The effects code with a flag switched on or off.
int with_flag(int code, int flag, bool on);

// Whether a flag is set in an effects code.
bool has_flag(int code, int flag);

// The frame drawn again, with the shadow and the mirror over it while their flags are on.
void redraw_with_effects(const Effects& e);

// Plane menu item 1: the plane through a picked point with the picked triangle's normal.
int pick_plane(render::EffectPlane& plane);

// Plane menu item 2: the normal typed in view orientation; a zero vector is asked again.
int type_plane_normal(render::EffectPlane& plane);

// Save Screen item 2: arrow up and down change the strength within 960..1013 until a right click.
void adjust_perspective();

// Save Screen item 3: surface finish on (with materials only) or off.
void toggle_surface_finish();

// The shadow or mirror menu until Previous Menu or a quit.
int plane_menu(PlaneKind kind, Effects& e);

// Leaves the effects: message 135 when any was on, everything off, the model restored and drawn.
void leave_effects();

// The Save Screen menu until Previous Menu or a quit.
int save_screen_menu();

// The file name a quality image is written to: the chosen name with its
// extension replaced by ".bmp" (appended when it has none).
std::string bmp_name(const std::string& chosen);

// Models item 11: the display-quality image, written as a 24-bit BMP named with
// the picture save dialog. 0 when written, -1 when cancelled or failed.
int save_quality_image();

}  // namespace display
