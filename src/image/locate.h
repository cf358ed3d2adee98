// Finding a data file (texture, background picture, depth-polygon file, movie data)
// that has moved since its name was stored.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/notify.h"

namespace image {

// Results of locate_data_file besides 0 (usable as it stands) and a positive offset.
inline constexpr int kLocateChosen = 9999;
inline constexpr int kLocateNotFound = -1;
// "File open failed. File is either read only or missing."
inline constexpr int kMessageFileOpenFailed = base::kMessageOpenFailed;

// Offers the file dialog of file_kind for the missing name; the chosen path, or nothing
// when the user cancels.
using AskForFile = std::function<std::optional<std::string>(const std::string& name, int file_kind)>;

// Where a moved file is looked for, and how the user is asked.
struct LocateContext {
  std::string reference_path;  // the movie player's path, else the background picture's path
  std::string model_path;      // the open model file ("" when none)
  // Brings the model window to the top and shows the missing name in the view (may be empty).
  std::function<void(const std::string& name)> show_missing;
  AskForFile ask;  // the file dialog (may be empty: then nobody is asked)
};

// True when path names a regular file that can be opened for reading.
bool can_open_for_reading(const std::string& path);

// Finds a data file whose stored name (Linux or Windows style) no longer opens. The name
// is tried as it stands (and with '\' turned into '/'), then the file part in the model's
// folder, then the file part in the reference folder, then the user is asked when
// `ask_user` is set (message 14 and the dialog). Results: 0 = `name` is usable (possibly
// rewritten); a positive offset = `name` was rewritten to the file part in the reference
// folder and that file part starts at the offset; 9999 = the user's choice now stands in
// `name`; -1 = not found. The working folder is never changed: rewritten names are whole paths.
int locate_data_file(std::string& name, bool ask_user, int file_kind, const LocateContext& ctx);

}  // namespace image
