// The web page of a publish file: the template "qorpub.htm" of the program
// folder with the window size filled in after its words WIDTH and HEIGHT, and
// the name of the published video put in place of its name marks.
#pragma once

#include <string>

#include "base/status.h"

namespace publish {

inline constexpr const char* kTemplateName = "qorpub.htm";
// Marks in the template replaced by the video's file name: URL-encoded and
// HTML-escaped (for src), HTML-escaped (for text).
inline constexpr const char* kVideoMark = "QORPUB_VIDEO";
inline constexpr const char* kTitleMark = "QORPUB_TITLE";
// Widths the "WEB Window width" entry accepts.
inline constexpr int kMinPageWidth = 1, kMaxPageWidth = 10000;

// The template filled with the size: after the first "WIDTH" the width's number
// text (" 640 ") is written over the characters that follow and its first
// character becomes '='; likewise after the first "HEIGHT" that follows. The
// length never changes. A template without either word, or without room for a
// number before its end, comes back unchanged with `filled` false.
struct FilledPage {
  std::string text;
  bool filled = false;
};
FilledPage fill_page_size(const std::string& page, int width, int height);

// The page's height for a width: trunc(width x area height / area width).
int page_height(int width, int area_width, int area_height);

// A file name as it goes into an address: every byte but letters, digits and
// "-._~" as %XX.
std::string url_encode(const std::string& name);
// Text with & < > " ' written as character references.
std::string html_escape(const std::string& text);

// The template with the size filled in and the video's name marks replaced.
std::string make_page(const std::string& page_template, int width, int height, const std::string& video_file);

// The video a publish file's page shows: its folder, its name without
// extension (dots made '_') and ".mp4".
std::string video_file_for(const std::string& pub);

// Reads the template (opened read-only) and writes the page beside the publish
// file (safely, no partial file). The reason when the template cannot be read
// or the page cannot be written; `missing_template` tells which.
base::Status write_page(const std::string& template_path, const std::string& pub, int width, int height,
                        bool* missing_template = nullptr);

}  // namespace publish
