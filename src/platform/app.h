// Application lifetime: creating the application and its frame, and ending
// the process the way the program does (at once, with an exit code).
#pragma once

#include <functional>
#include <string>

namespace platform {

// Creates the Qt application and the frame (with its menu, toolbar, status bar
// and view) and shows it. argc and argv must outlive the application.
bool create_application(int& argc, char** argv, bool show_frame = true);

// Creates only the application object (tests and tools that need no window).
void create_headless_application(int& argc, char** argv);

// Whether the program runs without a screen (the offscreen platform): nobody
// can answer a dialog or click.
bool is_headless();

// Whether create_application made a frame.
bool has_frame();

// Exit code of a run whose --snapshot PNG could not be written (when the run
// itself would have ended with 0).
inline constexpr int kExitSnapshotFailed = 4;

// Remembers where exit_process writes a PNG of the view surface.
void set_snapshot_path(const std::string& path);

// Writes a PNG of the frame as it looks now (the view surface alone without a frame);
// false when it could not, with the reason in *error when given.
bool write_snapshot(const std::string& path, std::string* error = nullptr);

// Adds a step that exit_process runs before the process ends (newest first);
// used to finish files that must not be left half written.
void add_exit_hook(std::function<void()> hook);

// Ends the process: writes the snapshot (before anything is released), runs the
// exit hooks, flushes the standard streams and exits with `code` (with
// kExitSnapshotFailed instead of 0 when the snapshot could not be written).
[[noreturn]] void exit_process(int code);

}  // namespace platform
