// The texture editor: the Texture menu (opening a picture, colour textures, the
// wraps, rotate, undo, delete, replace, save), adding a selection to a slot,
// picking a slot on the model, and the Transparency menu.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace texture {

inline constexpr const char* kTextureTitle = "       Texture\n";
inline constexpr int kTextureCount = 14;
inline constexpr const char* kTextureItems =
    "1 Open Texture\n 2 Create Color\\ Texture\n 3 Spherical Wrap\n 4 Cylindrical Wrap*\\ Select 2 points\n"
    " 5 General Wrap*\\ Select 2 points\n 6 Surface Wrap*\\ Select a point\n 7 Add Texture\\ Triangles\n"
    " 8 Add Texture\\ Polygon\n 9 Rotate Texture\n 10 Undo Last*\\ Select the texture\n 11 Delete Texture\n"
    " 12 Replace Texture\n 13 Save\n 14 Previous Menu\n";
inline constexpr int kItemOpenTexture = 1, kItemColourTexture = 2, kItemSpherical = 3, kItemCylindrical = 4,
                     kItemGeneral = 5, kItemSurface = 6, kItemTriangles = 7, kItemPolygon = 8, kItemRotate = 9,
                     kItemUndo = 10, kItemDelete = 11, kItemReplace = 12, kItemSave = 13, kItemTextureBack = 14;

inline constexpr const char* kDeleteTitle = "  Delete Texture\n";
inline constexpr const char* kDeleteItems =
    "1 Select Texture\\ To Be Deleted\n 2 Delete All\\ Textures\n 3 Restore\n 4 Save\n 5 Previous Menu\n";
inline constexpr const char* kReplaceTitle = " Replace Texture\n";
inline constexpr const char* kReplaceItems =
    "1 Select Texture\\ To Replace\n 2 Open Texture\\ File\n 3 Restore\n 4 Save\n 5 Previous Menu\n";
inline constexpr int kSubmenuCount = 5;

inline constexpr const char* kTransparencyTitle = "Transparency\n";
inline constexpr int kTransparencyCount = 5;
inline constexpr const char* kTransparencyItems =
    "1 Make a Textured\\ Face Transparent*\\ Select a face\n 2 Delete a\\ Trasparent face\n"
    " 3 Set Transparent\\ Level*\\ Select a face\n 4 Save\n 5 Previous Menu\n";

// Messages of the editor.
inline constexpr int kMessageDataNotSaved = 7;
inline constexpr int kMessageBadTexture = 22;
inline constexpr int kMessageOpenTextureFirst = 23;
inline constexpr int kMessageDeleteAll = 24;
inline constexpr int kMessageSelectTexture = 25;
inline constexpr int kMessageNoTexture = 41;
inline constexpr int kMessageFileEmpty = 55;
inline constexpr int kMessageNothingToUndo = 110;
inline constexpr int kMessageNotTransparent = 137;
inline constexpr int kMessageWrongInput = 138;

// The Texture menu (Models item 5); returns when the user leaves it.
void texture_menu();

// The Transparency menu (Models item 6).
void transparency_menu();

// Models menu item 1 of the editor: asks for a picture and reads it as the current
// texture file with its thumbnail; message 22 for a picture that cannot be used.
// 0, or -1 (nothing chosen or unusable).
int open_texture_file();

// The spherical wrap about centre for every triangle, added to a slot with the
// current texture file (undo kept). 0, or -1 without a current texture file.
int spherical_wrap_all(const std::array<float, 3>& centre);

// Adds a selection (t or -t entries) with its clip data to a slot for the current
// texture file: extends the last slot added when both have no clip and share the
// file, else fills the first empty slot or a new one. The slot, or -1 at 100 slots.
int add_selection(const std::vector<int32_t>& selection, const std::vector<float>& clip);

// Undo Last: removes the slot added last or shortens the slot extended last and
// puts the texture coordinates back. 0, or -1 (message 110) when there is nothing.
int undo_last();

// The slot (0 ..) whose list holds triangle t whole or clipped, the last one found; -1 when none.
int slot_of_triangle(int t);

// Picks a point on the model and gives the slot under it; message 25 and -1 when
// there is none (or when allow_default is off and it is slot 0).
int pick_slot(bool allow_default);

// The wrap range menu after the two picks of a cylindrical wrap.
inline constexpr const char* kWrapRangeTitle = "   Wrap Texture\n";
inline constexpr int kWrapRangeCount = 6;
inline constexpr const char* kWrapRangeItems =
    "1 Entire Body\n 2 After 1st Point\n 3 Before 2nd Point\n 4 Between Points\n 5 Connected Tri-\\angles\n"
    " 6 Previous Menu\n ";
inline constexpr int kRangeEntire = 1, kRangeAfterFirst = 2, kRangeBefore = 3, kRangeBetween = 4,
                     kRangeConnected = 5;

inline constexpr const char* kTrianglesPrompt =
    "    Add Texture\\      Triangles*\\Left click to select\\triangles. Clicking on\\a selected "
    "triangle will\\deselect that triangle.\\Right click to finish\n";

// Item 4: two picks on the model give the axis (the user may change the axis
// and its start point), the range menu chooses the triangles, which take the
// cylinder coordinates (u around the axis, v along it). Coincident picks or a
// zero axis: message 138, nothing changed. 0, or -1.
int cylindrical_wrap();
// Item 5: two picks on the model; the sections across the line between them at
// both picks and midway give three centres, and a tube along the spline through
// them (a cylinder through the picks when the centres lie nearly in line) wraps
// the triangles the range menu chooses (u around, v along). 0, or -1.
int general_wrap();
inline constexpr const char* kRotateAnglePrompt =
    "Rotate Texture*\\ Default angle of\\ rotation is zero\\ Type in new\\ angle of\\ rotation\n";
// Item 6: one pick; the triangles connected to it are mapped flat along their
// mean normal. 0, or -1.
int surface_wrap();
// Item 7: left clicks select and deselect triangles until a right click; they
// are mapped flat along their mean normal. 0, or -1 when none was selected.
int add_texture_triangles();
inline constexpr const char* kRotatePrompt =
    "  Rotate Texture*\\ Select a point on the\\ circle to define\\ the desired rotation\n";

// Item 9 after a general wrap: asks "Angle of Rotation" (degrees) and wraps the
// slot's triangles again turned by it. After a surface wrap or added triangles: a circle is drawn about the
// mapping's centre; each left click turns the mapping's up direction towards the
// clicked point of its plane, a right click ends and maps the triangles again.
// 0, or -1 when nothing turned (or the last addition does not turn).
int rotate_texture();

// Item 8: the user clicks a loop on the model (a click near the first point
// closes it, one near a stored point removes that point, a right click ends);
// the area inside it grows from the triangle under its centre, the user may add
// or remove triangles, and either the area is trimmed at the loop (kind-3 clip
// data, its cut triangles clipped) or mapped flat along the view direction of
// the loop without a clip. 0, or -1 (fewer than 3 points, centre off the model).
int add_texture_polygon();
inline constexpr const char* kPolygonPrompt =
    "    Add Texture\\        Polygon*\\Select pts of the\\polygon. Clicking on\\a selected point "
    "will\\deselect that point\\Right click to finish\n";
inline constexpr const char* kAddMissingTitle =
    "Add Missing\\  Triangles?*\\ Left click to\\ select or delete\\ triangles. Right\\ click to stop\n";
inline constexpr const char* kTrimTitle = "Trim the Area?\n";
inline constexpr const char* kYesNo = "1 Yes\n 2 No\n";

}  // namespace texture
