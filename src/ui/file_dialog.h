// The file dialog every file choice goes through, selected by a signed file
// kind (the kind picks filter and title, the sign open or save), and the test
// whether a texture file named by an imported model can be used.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/notify.h"
#include "platform/dialogs.h"

namespace ui {

// Kinds of file (negative: the save dialog of the same kind).
inline constexpr int kFileModel = 1;
inline constexpr int kFileVrml = 2;
inline constexpr int kFilePicture = 3;
inline constexpr int kFileModelDatabase = 4;
inline constexpr int kFileMovie = 5;
inline constexpr int kFilePublish = 6;
inline constexpr int kFileFrames = 7;
inline constexpr int kFileBatch = 8;
inline constexpr int kFileSound = 9;
inline constexpr int kFileWebPage = 10;

// "QOR Internal Error.  open_fl:Unknown File Type" and "File path name too long!".
inline constexpr int kMessageUnknownFileKind = 66;
inline constexpr int kMessagePathTooLong = 72;
// Texture file messages: wrong type; unreadable or not 24-bit, import anyway?
using base::kMessageTextureType;
using base::kMessageTextureInvalid;

// Results of the texture file test.
inline constexpr int kTextureUsable = 0;
inline constexpr int kTextureRefused = -1;

// The colour chooser every colour choice goes through: replayed from a played
// batch as a value record "r g b" (each 0..255, clamped), recorded into a batch
// being made; otherwise the platform's dialog from initial. Nothing when cancelled
// or when the replayed record holds fewer than three numbers.
std::optional<platform::Rgb> colour_dialog(platform::Rgb initial);

// The folder a dialog opens in: the current folder cut after its last separator,
// followed by "model" (the model folder beside the current folder).
std::string initial_dialog_folder();

// The dialog request for kind: filter, title, open or save, initial folder. Shows
// message 66 for a kind outside 1 to 10 (the dialog then has no filter and title).
platform::FileDialogRequest file_dialog_request(int kind);

// Asks for a file of the kind; path becomes the chosen path or "" when nothing was
// chosen. Replays and records the name in batch mode, and makes the chosen file's
// folder the current folder. Returns 0.
int file_dialog(std::string& path, int kind);

// What the texture file test needs from the picture reader and the screen.
struct TextureProbe {
  // Bits per pixel of the picture in the file, 0 when it cannot be read.
  std::function<int(const std::string& name)> colour_depth;
  // Writes the name in the status line (base::progress when empty).
  std::function<void(const std::string& text)> show_status;
};

// 0 when the file can be used as a texture, -1 otherwise. A BMP name that cannot be
// read is tried as JPEG too, and name then holds the JPEG name.
int texture_file_test(std::string& name, const TextureProbe& probe);

}  // namespace ui
