// Sound, processes, time, the desktop, the cursor and profile settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  int x = 0, y = 0;
};

// Starts playing a WAV file asynchronously, stopping any sound already playing;
// false when the file cannot be played (no file, no audio device).
bool play_wav(const std::string& path, bool loop);

// Stops the sound that is playing, if any.
void stop_sound();

// Starts a program with an argument vector (never through a shell) in
// working_dir (the current folder when empty); false when it cannot start.
bool start_program(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_dir = {});

// The desktop's opener program, found on the search path.
inline constexpr const char* kDesktopOpener = "xdg-open";

// Opens a document or web address with the desktop's opener (kDesktopOpener).
bool open_with_desktop(const std::string& path_or_url, const std::string& working_dir = {});

// Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
uint32_t milliseconds();

// Sleeps for ms milliseconds (no busy waiting).
void sleep_ms(int ms);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The local date and time.
LocalTime local_time();

// The desktop's rectangle (the primary screen; 1280 x 1024 without one).
Rect desktop_rect();

enum class Cursor { kArrow, kSizeNwse, kSizeWe, kSizeNs, kWait };

// Sets the pointer's shape over the view.
void set_cursor(Cursor c);

// The pointer position in view client coordinates.
Point cursor_pos();

// Profile settings, kept under the company key "Brightvale".
std::string profile_string(const std::string& section, const std::string& key, const std::string& fallback);
void write_profile_string(const std::string& section, const std::string& key, const std::string& value);

// The recent-file list (at most four names, newest first).
std::vector<std::string> recent_files();
void add_recent_file(const std::string& path);

}  // namespace platform
