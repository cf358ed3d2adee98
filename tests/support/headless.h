// Test support: the application offscreen, input records, picture comparison.
#pragma once

#include <string>

#include "platform/messages.h"
#include "platform/surface.h"

namespace qortest {

// Creates the application offscreen once per test process, with the frame shown
// when with_frame is true (the view then has a real size).
void ensure_application(bool with_frame = true);

// Posts a mouse record at view coordinates (type: kLeftDown, kLeftUp, ...).
void post_mouse(platform::MsgType type, int x, int y);

// Posts a key-down and key-up pair for a virtual-key code.
void post_key(int vk, const std::string& text = {});

// Result of comparing two pictures of the same size.
struct ImageDiff {
  bool same_size = false;
  int max_channel_diff = 0;   // largest difference of one channel
  double share_differing = 0;  // share of pixels with a channel off by more than the tolerance
};

// Compares a surface with a PNG file, channel tolerance `tolerance`.
ImageDiff compare_with_png(const platform::Surface& s, const std::string& png_path, int tolerance);

// Compares two PNG files.
ImageDiff compare_pngs(const std::string& a, const std::string& b, int tolerance);

// Share of a PNG's pixels for which `pick` is true (0 when the file cannot be read).
double png_share(const std::string& png_path, bool (*pick)(platform::Rgb));

// A fresh empty folder for one test's files.
std::string temp_folder(const std::string& name);

}  // namespace qortest
