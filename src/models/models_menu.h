// The Models menu, the Import menu and the Advanced Import menu of the main menu.
#pragma once

#include <string>

namespace models {

inline constexpr const char* kModelsTitle = "       Models\n";
inline constexpr int kModelsCount = 12;
inline constexpr const char* kModelsItems =
    "1 Open Model\n 2 Close Model\n 3 Edit Model\n 4 Delete Model*\\ ___\n 5 Texturing\n 6 Transparent\n"
    " 7 Display Options*\\ ___\n 8 Set Model\\ Display Size*\\ By direct input\n 9 Save Model View*\\ ___\n"
    " 10 Open Background\n 11 Save Quality Image\n 12 Previous Menu\n";

inline constexpr const char* kImportTitle = "        Import\n";
inline constexpr int kImportCount = 5;
inline constexpr const char* kImportItems =
    "1 Import Model*\\ with texture\n 2 Import Model*\\ Standard\n 3 Advanced\\ Import Models\n"
    " 4 Import Back-\\ ground\n 5 Previous Menu\n";

inline constexpr const char* kAdvancedImportTitle = "Advanced Import\n";
inline constexpr int kAdvancedImportCount = 3;
inline constexpr const char* kAdvancedImportItems =
    "1 Import Model*\\ No round off at\\ the corners\n  2 ImportModel*\\ with texture &\\ connectivity\n"
    " 3 Previous Menu\n";

// Models menu items.
inline constexpr int kItemOpenModel = 1, kItemCloseModel = 2, kItemEditModel = 3, kItemDeleteModel = 4,
                     kItemTexturing = 5, kItemTransparent = 6, kItemDisplayOptions = 7, kItemDisplaySize = 8,
                     kItemSaveView = 9, kItemOpenBackground = 10, kItemQualityImage = 11, kItemModelsBack = 12;
// Import menu items.
inline constexpr int kItemImportTextured = 1, kItemImportStandard = 2, kItemAdvancedImport = 3,
                     kItemImportBackground = 4, kItemImportBack = 5;
// Advanced Import menu items.
inline constexpr int kItemImportNoRoundOff = 1, kItemImportConnected = 2, kItemAdvancedBack = 3;

// "Selected model will be deleted.".
inline constexpr int kMessageDeleteWarning = 51;

// Main menu item 1: the Models menu until "Previous Menu" or a quit. name_buffer
// is the main loop's name buffer (the open model's path). Returns the last choice.
int models_menu(std::string& name_buffer);

// Main menu item 2: the Import menu until "Previous Menu", a quit or a finished import.
int import_menu(std::string& name_buffer);

// Import menu item 3: the Advanced Import menu; 1 when a model was imported, else 0.
int advanced_import_menu(std::string& name_buffer);

// One import in mode 1-4 (1 standard, 2 no round-off, 3 texture, 4 texture and
// connectivity): the close question, the import pass and the reopen. 1 when a
// model was imported and opened, 0 otherwise; the import mode is 0 afterwards.
int import_model(std::string& name_buffer, int mode);

}  // namespace models
