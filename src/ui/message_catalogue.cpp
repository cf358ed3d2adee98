/*
 * Turns numeric message codes into the boxes the user sees. A table sorted by code gives each
 * message its title, buttons, icon and base text; a binary search finds the entry, and a few texts
 * gain a tail when they are built, partly from the settings. show_message then either puts up a
 * platform message box or, while a batch is being played, writes the message to standard error and
 * answers OK itself. install_message_catalogue passes this route to the base layer as handlers, so
 * base code can raise messages and status texts without calling the ui functions directly. The
 * table is constant and the functions keep no state of their own between calls.
 */
#include "ui/message_catalogue.h"

#include <algorithm>
#include <cstdio>

#include "base/notify.h"
#include "platform/frame.h"
#include "platform/system.h"
#include "ui/batch.h"

namespace ui {

namespace {

using B = platform::Buttons;
using I = platform::Icon;

// Sorted by code; codes 36, 67, 87 to 91, 94, 95, 124 and 126 have no entry.
constexpr CatalogueEntry kCatalogue[] = {
    {1, "QOR Message", B::kOk, I::kInformation, "Right click to quit edit first."},
    {2, "Hint", B::kOk, I::kInformation, "Select a vertex, then enter value. Or right click to quit."},
    {3, "QOR Error", B::kOk, I::kError, "No polygon file."},
    {4, "QOR Message", B::kOk, I::kInformation, "Press ENTER, change value, or right click to quit."},
    {5, "QOR Error", B::kOk, I::kError, "Can not save! No background file."},
    {6, "QOR Message", B::kOk, I::kInformation, "Data saved"},
    {7, "QOR Warning", B::kOkCancel, I::kWarning, "Data not saved."},
    {8, "QOR Message", B::kOkCancel, I::kInformation, "Select a vertex"},
    {9, "QOR Question", B::kOkCancel, I::kQuestion, "Close current background file?"},
    {10, "QOR Error", B::kOk, I::kError, "No polygons to restore/undo."},
    {11, "QOR Question", B::kOkCancel, I::kQuestion, "Replace the existing polygons?"},
    {12, "QOR Message", B::kOk, I::kInformation, "Open a model first."},
    {13, "QOR Question", B::kOkCancel, I::kQuestion, "Close current model file?"},
    {14, "QOR Error", B::kOk, I::kError, "File open failed. File is either read only or missing."},
    {15, "QOR Message", B::kOk, I::kInformation, "No motion selected/constructed."},
    {16, "QOR Message", B::kOk, I::kInformation, "Use rotate and zoom functions in Model pull-down menu"},
    {17, "QOR Error", B::kOk, I::kError, "No path in database."},
    {18, "QOR Question", B::kOkCancel, I::kQuestion, "Path already exists! Replace?"},
    {19, "QOR Message", B::kOk, I::kInformation, "Rotate/Pan/Zoom disabled."},
    {20, "QOR Message", B::kOk, I::kInformation, "Motion deleted."},
    {21, "QOR Message", B::kOk, I::kInformation, "This option will be supported in the future."},
    {22, "QOR Error", B::kOk, I::kError, "Specified file is not correct texture file format."},
    {23, "QOR Message", B::kOk, I::kInformation, "Open a texture file first."},
    {24, "QOR Warning", B::kOkCancel, I::kWarning, "All textures will be deleted! Continue?"},
    {25, "QOR Message", B::kOk, I::kInformation, "Select a texture first."},
    {26, "QOR Message", B::kOk, I::kInformation, "Triangle deleted."},
    {27, "QOR Message", B::kOk, I::kInformation, "Normal changed."},
    {28, "QOR Error", B::kOk, I::kError, "No motion file."},
    {29, "QOR Question", B::kOkCancel, I::kQuestion, "File not selected! Stop the process?"},
    {30, "QOR Message", B::kOk, I::kInformation, "Selected/Last motion deleted."},
    {31, "QOR Question", B::kOkCancel, I::kQuestion, "Path selected is same as previous selection. OK?"},
    {32, "QOR Message", B::kOk, I::kInformation, "Object or texture limit reached."},
    {33, "QOR Warning", B::kOkCancel, I::kWarning, "Selected motion background has a different path. Continue?"},
    {34, "QOR Message", B::kOk, I::kInformation, "Open Background file first."},
    {35, "QOR Message", B::kOk, I::kInformation, "Motion added."},
    {37, "QOR Message", B::kOk, I::kInformation, "Select a motion first."},
    {38, "QOR Message", B::kOk, I::kInformation, "Selected point is not on the model."},
    {39, "QOR Question", B::kOkCancel, I::kQuestion, "Polygons have changed. Update?"},
    {40, "QOR Message", B::kOk, I::kInformation, "Background file missing."},
    {41, "QOR Message", B::kOk, I::kInformation, "Model has no texture."},
    {42, "QOR Error", B::kOk, I::kError, "24-bits color depth or higher is required."},
    {43, "QOR Message", B::kOk, I::kInformation, "Define direction of travel first."},
    {44, "QOR Message", B::kOk, I::kInformation, "Depth must be in the range -1000 - 1000."},
    {45, "QOR Message", B::kOk, I::kInformation, "Can not delete model."},
    {46, "QOR Error", B::kOk, I::kError, "Memory space low."},
    {47, "QOR Message", B::kOk, I::kInformation, "Model deleted."},
    {48, "QOR Message", B::kOk, I::kInformation, "Image copied."},
    {49, "QOR Message", B::kOk, I::kInformation, "Rotate, pan, and zoom are disabled during the current operations."},
    {50, "QOR Message", B::kOk, I::kInformation, "Open and close file functions are disabled during the current operations."},
    {51, "QOR Warning", B::kOkCancel, I::kWarning, "Selected model will be deleted."},
    {52, "QOR Message", B::kOk, I::kInformation, "Zoom is disabled during the current operations"},
    {53, "QOR Message", B::kOk, I::kInformation, "Name already used."},
    {54, "QOR Message", B::kOk, I::kInformation, "Open an MV file first."},
    {55, "QOR Error", B::kOk, I::kInformation, "File is empty."},
    {56, "QOR Warning", B::kOkCancel, I::kWarning, "Image is saved as BMP file"},
    {57, "QOR Error", B::kOk, I::kError, "Missing texture image"},
    {58, "QOR Warning", B::kOkCancel, I::kWarning, "Current model will be closed to display the movie/frames!"},
    {59, "QOR Warning", B::kOkCancel, I::kWarning, "Model exists. Overwrite?"},
    {60, "QOR Message", B::kOk, I::kInformation, "Polygons updated."},
    {61, "QOR Message", B::kOk, I::kInformation, "Triangle already deleted. Rotate the model and try again."},
    {62, "QOR Warning", B::kOkCancel, I::kWarning, "Current movie will be closed."},
    {63, "QOR Error", B::kOk, I::kError, "No publish file."},
    {64, "QOR Message", B::kOk, I::kInformation, "No motions in Database/or selected."},
    {65, "QOR Message", B::kOk, I::kInformation, "No movie created."},
    {66, "QOR Error", B::kOk, I::kError, "QOR Internal Error.  open_fl:Unknown File Type"},
    {68, "QOR Error", B::kOk, I::kError, "PUB file Version Number does not match! Can not display!"},
    {69, "QOR Message", B::kOk, I::kInformation, "Over the limit for total no. of points! Right click to save the polygons."},
    {70, "QOR Question", B::kOkCancel, I::kQuestion, "File already exists! Replace?"},
    {71, "QOR Message", B::kOk, I::kInformation, "QORPUB.htm file missing"},
    {72, "QOR Error", B::kOk, I::kError, "File path name too long!"},
    {73, "QOR Error", B::kOk, I::kError, "Can not convert the input JPEG image."},
    {74, "QOR Warning", B::kOk, I::kWarning, "Window width/height ratio too large. Please reduce the window width."},
    {75, "QOR Error", B::kOk, I::kError, "Plane not selected!"},
    {76, "QOR Error", B::kOk, I::kError, "Project the path to a plane first!"},
    {77, "QOR Message", B::kOkCancel, I::kInformation, "Select a point on the model."},
    {78, "QOR Message", B::kOkCancel, I::kInformation, "Delete the item?"},
    {79, "QOR Error", B::kOk, I::kError, "Too many vertices in POLY file. Some vertices lost."},
    {80, "QOR Message", B::kOk, I::kInformation, "Motions with texturing are still being debugged."},
    {81, "QOR Error", B::kOk, I::kError, "Not enough points to closed the path"},
    {82, "QOR Message", B::kOkCancel, I::kInformation, "Large gap at the vertices.  Make it a closed path anyway?"},
    {83, "QOR Message", B::kOk, I::kInformation, "No texture found! Must use a model with texture."},
    {84, "QOR Error", B::kOk, I::kError, "Model NT missing! System may not function correctly."},
    {85, "QOR Message", B::kOk, I::kInformation, "Path extended"},
    {86, "QOR Warning", B::kOk, I::kWarning, "Path not extended. Vertices are not at the boundary."},
    {92, "QOR Message", B::kOkCancel, I::kInformation, "Continue the batch job?"},
    {93, "QOR Message", B::kOk, I::kInformation, "Function disabled for batch process"},
    {96, "QOR Message", B::kOk, I::kInformation, "To copy a model path created during this session, first save the model using Save Model from the Save/Open/Close pull-down menu on the top menu bar."},
    {97, "QOR Warning", B::kOk, I::kWarning, "Open texture failed. Texture directory name too long."},
    {98, "QOR Message", B::kOk, I::kInformation, "QOR 3D Animation will soon support special, advanced modules for specific applications such as education and training, news services, and animated gift cards."},
    {99, "QOR Message", B::kOk, I::kInformation, "Circular motion can not be edited."},
    {100, "QOR Message", B::kOk, I::kInformation, "QOR Demo"},
    {101, "QOR Error", B::kOk, I::kError, "Missing file/document."},
    {102, "QOR Message", B::kOk, I::kInformation, "Use Draw Circle to create a circle first"},
    {103, "QOR Warning", B::kOkCancel, I::kWarning, "Movie will be created without texture!"},
    {104, "QOR Message", B::kOk, I::kInformation, "Texture turned off. To turn texture back on use toolbar command MODEL/TEXTURE ON"},
    {105, "QOR Error", B::kOk, I::kError, "Select a point on curve first."},
    {106, "QOR Message", B::kOk, I::kInformation, "Direction of rotating is changed."},
    {107, "QOR Message", B::kOk, I::kInformation, "Center point re-calculated."},
    {108, "QOR Error", B::kOk, I::kError, "Pub file is not built as game. Display only"},
    {109, "QOR Message", B::kOk, I::kInformation, "Texture is saved as *_t.bmp file"},
    {110, "QOR Error", B::kOk, I::kError, "Undo was performed or nothing to undo."},
    {111, "QOR Error", B::kOk, I::kError, "Selected area is not formed by 3 edges"},
    {112, "QOR Message", B::kOkCancel, I::kInformation, "Save the Model?"},
    {113, "QOR Message", B::kYesNo, I::kInformation, "Is this line parallel to a missing edge?"},
    {114, "QOR Message", B::kOkCancel, I::kInformation, "Background picture has been stretched. The created path may not be correct!"},
    {115, "QOR Warning", B::kOkCancel, I::kWarning, "Must delete all textures first."},
    {116, "QOR Message", B::kOk, I::kInformation, "Answer OK then press Alt & Print Screen keys to put QOR screen image on Clipboard. Note that use Toolbar Menus/Hide Menu to get a full screen image."},
    {117, "QOR Warning", B::kOkCancel, I::kWarning, "Turn texture off without saving! You will lose all the added textures!."},
    {118, "QOR Message", B::kYesNo, I::kInformation, "Over write the last image?"},
    {119, "Message", B::kOk, I::kInformation, "File Compressed."},
    {120, "QOR Error", B::kOk, I::kError, "Current model in use. Close the current model or compress the others."},
    {121, "QOR Error", B::kOk, I::kError, "Texture file type can only be BMP or JPG. Please convert your texture file and change the WRL file to match the new file name."},
    {122, "QOR Message", B::kYesNo, I::kInformation, "Invalid or missing Texture file! Make sure file is there & the color depth is 24 bits. Import the texture anyway?"},
    {123, "QOR Error", B::kOk, I::kError, "Imported model size is over the limit!"},
    {125, "QOR Warning", B::kOkCancel, I::kWarning, "Selected rotation axis is different from previous one. If you choose to continue, all the previous rotation axes will be changed."},
    {127, "QOR Error", B::kOk, I::kError, "Fold name(s) in the path contains '.' character. Please remove the '.'"},
    {128, "QOR Message", B::kOk, I::kInformation, "Starting frame no. is set to default number 1"},
    {129, "QOR Warning", B::kOk, I::kWarning, "Movie generated by early release detected! This movie can be viewed in 'play movies' but not edited."},
    {130, "QOR Warning", B::kOkCancel, I::kWarning, "Virtual memory space is too low to run QOR. Please free some of the disk space."},
    {131, "QOR Error", B::kOk, I::kError, "Selected frames are not displayable"},
    {132, "QOR Error", B::kOk, I::kError, "Zero or negative values are not allowed."},
    {133, "Message", B::kOk, I::kInformation, "File Compress flag on."},
    {134, "Message", B::kOk, I::kInformation, "File Compress flag off."},
    {135, "Message", B::kOk, I::kInformation, "Special effects will be (or temporarily) turned off."},
    {136, "Message", B::kOk, I::kInformation, "Maximum frame number reached."},
    {137, "QOR Error", B::kOk, I::kError, "Selected face is not transparent."},
    {138, "QOR Error", B::kOk, I::kError, "Wrong input data."},
    {139, "QOR Error", B::kOk, I::kError, "Turn perspective view on first."},
    {140, "QOR Error", B::kOk, I::kError, "Define shadow/mirrow parameters first!"},
    {141, "QOR Message", B::kOk, I::kInformation, "Light position is not changed. Possibly last change was not saved."},
    {142, "Message", B::kOk, I::kInformation, "No surface shininess defined."},
    {143, "QOR Message", B::kOk, I::kInformation, "Transparency is turned off during texture editing."},
    {144, "Hint", B::kOk, I::kInformation, "Use 'Add/Insert Movie' function to select a movie first."},
    {145, "Hint", B::kOk, I::kInformation, "Select a point on the object as the rotating center."},
    {146, "Hint", B::kOk, I::kInformation, "Now move the mouse to rotate the object. Rotating axis = the direction you are looking at it"},
    {147, "Hint", B::kOk, I::kInformation, "Motion must be saved first"},
    {148, "Message", B::kOk, I::kInformation, "Curve is extended off the screen! Off screen vertex can not be editted."},
    {149, "QOR Warning", B::kOk, I::kWarning, "Projected path depth out of bound! Use undo to recover the path."},
    {150, "Hint", B::kOk, I::kInformation, "'Direction of Travel' is not defined!'. Motion may look wrong(see help file)."},
    {151, "QOR Warning", B::kOkCancel, I::kWarning, "Offset distance is not defined! Motion may look wrong."},
    {152, "QOR Message", B::kOk, I::kInformation, "Model has texture on. Model body color may not be visible"},
    {153, "Hint", B::kOk, I::kInformation, "Save the movie first, then use 'edit movie' to delete the motion(s)."},
    {154, "QOR Error", B::kOk, I::kError, "Can't turn texture on. Model is turned off."},
    {155, "Hint", B::kOk, I::kInformation, "Motion Blur is not designed for real-time animation. The produced images should be saved and then used to generate a GIF or MPEG file."},
    {156, "Hint", B::kOk, I::kInformation, "This file can not be used for 'moving background'. The last 3 characters of the file must be a numerical number such as 001, 002, 003 etc."},
};

// Must stay equal to the code of the "Too many vertices in POLY file" entry. message_text compares
// codes, not texts, so if the table were renumbered without this constant, the e-mail sentence
// would be added to another message or to none.
constexpr int kMessageTooManyPolyVertices = 79;
// Motion blur is not real-time: it points to the headless render of a saved movie.
constexpr int kMessageMotionBlurNotRealTime = 155;
// Starts with a space because it is appended directly after the full stop of entry 155: "...
// generate a GIF or MPEG file. A saved movie is made into a video with: ...".
constexpr const char* kRenderPointer =
    " A saved movie is made into a video with: qortool render MOVIE.mv --entry N --out MOVIE.mp4";
using base::kMessageAdvancedModules;

// Where messages 79 and 98 send the user; the settings may name the real
// addresses, the defaults only name them.
constexpr const char* kSettingsSection = "Settings";
// Both keys are looked up in kSettingsSection. A key changed here no longer matches settings that
// were written under the old name.
constexpr const char* kSupportKey = "SupportAddress";
constexpr const char* kWebPageKey = "WebPage";
// Worded to fit in the middle of a sentence and without a full stop, since message_text adds one:
// "Please e-mail the POLY file to QOR support."
constexpr const char* kDefaultSupport = "QOR support";
// Carries its own article, because the sentence around it has none: "Please check the QOR web site
// frequently for announcements." A value from the settings has to read well in the same place.
constexpr const char* kDefaultWebPage = "the QOR web site";

// Names the buttons a box would have offered, for the line written during batch playback. It
// returns string literals, so the pointer stays valid for the whole run and nobody has to free it.
// A button set newly used in the table needs a case here to appear by name in that line.
const char* button_name(B b) {
  switch (b) {
    case B::kOk: return "OK";
    case B::kOkCancel: return "OK/Cancel";
    case B::kYesNo: return "Yes/No";
  }
  // Reached for a value without a case above. The empty string keeps the result usable as a %s
  // argument, which a null pointer would not be.
  return "";
}

}  // namespace

// Binary search over kCatalogue, so the table must stay in ascending order of code: an entry added
// out of order can make itself or its neighbours impossible to find, and nothing here checks the
// order. Of two entries with the same code, only the first would be returned. Any int may be
// passed; codes without an entry give null, which callers have to test.
const CatalogueEntry* find_message(int code) {
  // Gives the first entry whose code is not below the one asked for. The comparison takes an entry
  // and a plain int, so no dummy entry has to be built for the search.
  auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), code,
                             [](const CatalogueEntry& e, int c) { return e.code < c; });
  // The end test must come first, because the iterator may be read only if it points at an entry.
  // Code 157 lies above the last entry, 156, and stops at the end test; code 67 lands on entry 68
  // and is turned down by the comparison, as is code 0, which lands on entry 1.
  if (it == std::end(kCatalogue) || it->code != code) return nullptr;
  // Points into the constant table: valid for the whole run, not to be freed, and shared by all
  // callers.
  return &*it;
}

// The full text of a message: the table's text plus, for three codes, a tail that is not stored in
// the table. Code that shows a message should take its text from here rather than from the entry,
// or those tails are lost. An unknown code gives an empty string.
std::string message_text(int code) {
  const CatalogueEntry* e = find_message(code);
  if (!e) return {};
  // A copy, so that the tails are appended to this call's string and the table entry stays as it
  // is.
  std::string text = e->text;
  // The branches exclude one another, so a message gets at most one tail. Other codes fall through
  // with the table text unchanged.
  if (code == kMessageTooManyPolyVertices) {
    // The address is looked up while the text is being built, so this message reads the settings
    // each time it is shown or logged.
    text += " Please e-mail the POLY file to " +
            platform::profile_string(kSettingsSection, kSupportKey, kDefaultSupport) + ".";
  } else if (code == kMessageMotionBlurNotRealTime) {
    text += kRenderPointer;
  } else if (code == kMessageAdvancedModules) {
    text += "  Please check " + platform::profile_string(kSettingsSection, kWebPageKey, kDefaultWebPage) +
            " frequently for announcements.";
  }
  return text;
}

// The empty detail means "none": no extra line in the box and no " - " part in the playback line.
int show_message(int code) { return show_message(code, std::string()); }

// Shows one message and returns the answer. There are two paths: playback, which opens no box and
// returns OK for every code, and the normal one, which waits for the user. The detail is free text
// from the caller, such as a file name, and is added after the catalogue text in both.
int show_message(int code, const std::string& detail) {
  // Nobody answers during playback: every question takes OK, and the text is
  // left on standard error so the run can be followed afterwards.
  if (batch_playing()) {
    // Needed only for the wording of the line below. A code without an entry is still logged and
    // still answered OK, so it does not stop the run.
    const CatalogueEntry* e = find_message(code);
    // Code 7 with detail "a.mv" gives "QOR batch: message 7: Data not saved. (OK/Cancel, answered
    // OK) - a.mv"; code 36 without detail gives "QOR batch: message 36 (no entry, answered OK)".
    // The string behind message_text(code).c_str() is a temporary that lives until the end of this
    // whole statement, so the call must stay inside the argument list; a pointer saved beforehand
    // would dangle.
    std::fprintf(stderr, "QOR batch: message %d%s%s (%s, answered OK)%s%s\n", code, e ? ": " : "",
                 e ? message_text(code).c_str() : "", e ? button_name(e->buttons) : "no entry",
                 detail.empty() ? "" : " - ", detail.c_str());
    // The same value for every button set, Yes/No entries included, and it comes before the
    // special case for kMessageFileCompressed below, which therefore applies only outside
    // playback.
    return platform::kIdOk;
  }
  const CatalogueEntry* e = find_message(code);
  // Without an entry there is nothing to show, so no box opens and the caller gets its own code
  // back instead of a button: 36 returns 36 here, but kIdOk during playback.
  if (!e) return code;
  platform::MessageBoxRequest r;
  r.title = e->title;
  // Goes through message_text instead of e->text to include the tails. It searches the table a
  // second time, and that search succeeds because e was just found for the same code.
  r.text = message_text(code);
  // The detail gets a line of its own under the message. The test avoids an empty last line in the
  // box when there is none.
  if (!detail.empty()) r.text += "\n" + detail;
  r.buttons = e->buttons;
  r.icon = e->icon;
  int answer = platform::message_box(r);
  // For this one code the button pressed is dropped and the code itself is returned, so a caller
  // has to compare with kMessageFileCompressed and not with a button value. All other messages
  // return what the box answered.
  return code == kMessageFileCompressed ? kMessageFileCompressed : answer;
}

// Connects the base layer to this catalogue. It has to run before base code raises a message that
// is meant to appear through show_message.
void install_message_catalogue() {
  // show_message is overloaded, so its bare name would not say which version is meant; the lambda
  // picks the one with detail. It captures nothing and so remains valid after this function has
  // returned. The answer is handed back to the base layer.
  base::set_message_handler([](int code, const std::string& detail) { return show_message(code, detail); });
  // Status texts arrive as finished strings without a code, so they bypass the table and go to the
  // platform in playback as well.
  base::set_status_line_handler([](const std::string& text) { platform::set_status_text(text); });
}

// Has no code and no table entry: the text goes straight to the platform box and the box's answer
// is returned. Neither the catalogue nor batch_playing is consulted here, and no playback line is
// written.
int show_open_files_notice() {
  // The values are matched by position to title, text, buttons and icon, so this line depends on
  // the order of the members in MessageBoxRequest.
  return platform::message_box({"QOR message", "Use QOR function to open files", B::kOk, I::kNone});
}

}  // namespace ui
