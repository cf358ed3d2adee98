// Modal dialogs: message boxes, open/save file dialogs and the colour chooser.
// Each goes through one function that tests, batch playback and headless runs
// can answer through a hook instead of a real window.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/surface.h"

namespace platform {

enum class Buttons { kOk, kOkCancel, kYesNo };
enum class Icon { kNone, kInformation, kQuestion, kWarning, kError };

// Results of a message box, as the program compares them.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

struct MessageBoxRequest {
  std::string title;
  std::string text;
  Buttons buttons = Buttons::kOk;
  Icon icon = Icon::kNone;
};

struct FileDialogRequest {
  bool save = false;
  std::string title;
  // Windows-style filter: "Model Files (*.tri)|*.tri|All Files (*.*)|*.*||".
  std::string filter;
  std::string initial_folder;
  std::string file_name;  // name shown in the edit field at start
};

// Shows a modal message box; returns kIdOk, kIdCancel, kIdYes or kIdNo.
int message_box(const MessageBoxRequest& r);

// Shows an open or save dialog; the chosen path, or nothing on Cancel.
std::optional<std::string> file_dialog(const FileDialogRequest& r);

// Shows the colour chooser; the chosen colour, or nothing on Cancel.
std::optional<Rgb> choose_color(Rgb initial);

// Hooks: when set they answer instead of a window. A hook that returns nothing
// for a message box lets the real box appear.
using MessageBoxHook = std::function<std::optional<int>(const MessageBoxRequest&)>;
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogRequest&)>;
using ColorHook = std::function<std::optional<Rgb>(Rgb)>;
void set_message_box_hook(MessageBoxHook h);
void set_file_dialog_hook(FileDialogHook h);
void set_color_hook(ColorHook h);

// Turns a Windows-style filter into the Qt form ("Model Files (*.tri);;All Files (*)").
std::string qt_filter_from_windows(const std::string& filter);

}  // namespace platform
