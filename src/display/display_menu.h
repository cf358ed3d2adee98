// The Display Options menu of the Models menu (model and background colour,
// light direction, spot and normal lighting, ambient light, saving the view)
// and its Advanced Features menu (typed view directions, a picked light
// location, the compress flag).
#pragma once

#include <array>
#include <string>

namespace display {

inline constexpr const char* kDisplayTitle = " Display Options\n";
inline constexpr int kDisplayCount = 9;
inline constexpr const char* kDisplayItems =
    "1 Model Color\n 2 Background\\ Color\n 3 Light Direction\n 4 Spot Lighting\n 5 Normal Lighting\n"
    " 6 Ambient Light\\ on/off\n 7 Save Model View\n 8 Advanced\\ Features\n 9 Previous Menu\n";
inline constexpr int kItemModelColour = 1, kItemBackgroundColour = 2, kItemLightDirection = 3, kItemSpot = 4,
                     kItemNormalLighting = 5, kItemAmbient = 6, kItemSaveView = 7, kItemAdvanced = 8,
                     kItemDisplayBack = 9;

inline constexpr const char* kAdvancedTitle = "      Advanced\\       Features\n";
inline constexpr int kAdvancedCount = 6;
inline constexpr const char* kAdvancedItems =
    "1 Set Digital View*\\ Rotate and zoom to\\ desired model view.\\ Right click to edit\\ the digital values\n"
    " 2 Set light Location*\\ Click a point on the\\ model and enter (x,y,z)\n 3 Set Compress\\ Model On\n"
    " 4 Set Compress\\ Model Off\n 5 Save\n 6 Previous Menu\n";
inline constexpr int kItemDigitalView = 1, kItemLightLocation = 2, kItemCompressOn = 3, kItemCompressOff = 4,
                     kItemAdvancedSave = 5, kItemAdvancedBack = 6;

// Messages of these menus.
inline constexpr int kMessageOpenFirst = 12;
inline constexpr int kMessageUseNavigation = 16;  // "Use rotate and zoom functions in Model pull-down menu"
inline constexpr int kMessageCompressOn = 133, kMessageCompressOff = 134;
inline constexpr int kMessageTextured = 152;  // "Model has texture on. Model body color may not be visible"

// The spot-light position of Normal Lighting.
inline constexpr std::array<float, 3> kNormalSpot{1000, 0, 100};

// The folder of a model file path ("" for a bare name): where its colour texture goes.
std::string model_folder(const std::string& model_path);

// Display Options menu items 1, 2, 4, 5 and 6 (the others open their menus).
void choose_model_colour();
void choose_background_colour();
void spot_lighting();
void normal_lighting();
void toggle_ambient_light();

// The Display Options menu until Previous Menu or a quit; message 12 without a model.
int display_options_menu();

// The Advanced Features menu until Previous Menu or a quit.
int advanced_features_menu();

}  // namespace display
