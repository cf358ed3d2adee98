// The Demo menu (main menu item 9): plays the demo movies shipped in the
// program folder (qordemo1.mv, qordemo3.mv, qordemo4.mv), each over the picture
// of the same name with "jpg" and with its own music (qordemo11.wav ...) as its
// only background sound; reviews the shipped game publish file qordemo2.pub;
// and sets the frame rate of all playback.
#pragma once

#include <string>

namespace demo {

inline constexpr const char* kDemoTitle = "QOR Demo\n";
inline constexpr int kDemoCount = -6;  // six items, no Backup button
inline constexpr const char* kDemoText =
    "1 Demo 1*\\ Space motion\n 2 Demo 2*\\ Football Game\n 3 Demo 3*\\ Land motion\n 4 Demo 4*\\ Water "
    "motion\n 5 Set Frame Rate*\\ Enter maximum no. of\\ frames per second\n 6 Previous Menu\n";
inline constexpr int kItemGame = 2, kItemFrameRate = 5, kItemLeave = 6;

// The demo music plays from the first frame up to this frame.
inline constexpr int kSoundLastFrame = 10000;

// Results of play_demo.
inline constexpr int kDemoPlayed = 0, kDemoMovieMissing = -1, kDemoPictureMissing = -2;

// The demo file of an item (1..4) in the program folder `folder` (ending in
// '/'): "qordemoN.mv", for item 2 "qordemo2.pub".
std::string demo_file(const std::string& folder, int item);

// The music of a movie demo (1, 3, 4): "qordemoN1.wav" in the folder.
std::string demo_sound(const std::string& folder, int item);

// Plays the first movie of demo item 1, 3 or 4 from `folder` over its picture
// with its music. Message 14 when the movie file cannot be read, message 40
// when its picture is missing (nothing plays then).
int play_demo(int item, const std::string& folder);

// Set Frame Rate: asks "no. of frames / second" (pre-set from the current
// frame period) and sets the frame period of all playback.
void set_frame_rate();

// The Demo menu; `name` is the main loop's model name buffer (an open model
// is closed on entry). Returns its last item.
int demo_menu(std::string& name);

}  // namespace demo
