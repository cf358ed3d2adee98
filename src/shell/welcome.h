// The welcome picture and sound of the program folder.
#pragma once

#include <optional>
#include <string>

#include "base/notify.h"
#include "image/picture.h"
#include "platform/system.h"

namespace shell {

// The welcome files in the program folder (looked up without regard to case).
inline constexpr const char* kWelcomePicture = "qorwelcome.jpg";
inline constexpr const char* kWelcomeSound = "qorWelcome.wav";
// "Background file missing."
using base::kMessageBackgroundMissing;

// Width and height of the welcome picture in the program folder; nothing when it cannot be read.
std::optional<platform::Point> welcome_picture_size(const std::string& program_folder);

// Sizes the main window for the welcome picture (a window-fit request for the
// next paint); without a readable picture the window keeps its size.
void size_frame_for_welcome();

// The model window repaint's share while nothing else is shown: the welcome
// picture, unless a background or an operation owns the window or the picture
// was dismissed.
void show_welcome_picture_if_due();

// Shows the welcome picture in the model window: the picture in memory when
// there is one, else starts the welcome sound and reads the picture, fitted to
// the model window. A picture that cannot be shown gets message 40 once and a
// white drawing area.
void show_welcome_picture();

// Draws a fitted red-green-blue picture at the lower-left corner of the model window and shows it.
void draw_picture_in_model_window(const image::Picture& pic);

}  // namespace shell
