/*
 * Turns a page template into the web page of a published video and stores it on disk. write_page
 * reads the template and hands it to make_page, which first writes the window size into the text
 * and then replaces the name marks; the result goes out through safe_write. The size step
 * overwrites characters in place, while the mark step may change the length. No state is kept
 * between calls.
 */
#include "publish/web_page.h"

#include <cstdint>
#include <vector>

#include "base/le_io.h"
#include "base/number_text.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "publish/publish_file.h"

namespace publish {
namespace {

// Writes the number text of v over text from `at` with '=' first; false (and
// nothing written) when it would pass the end of the text.
bool put_number(std::string& text, size_t at, int v) {
  const std::string n = base::number_text(double(v));
  // The position is tested first because the unsigned subtraction would wrap around if it lay past
  // the end.
  if (at > text.size() || n.size() > text.size() - at) return false;
  text.replace(at, n.size(), n);
  text[at] = '=';
  return true;
}

// Replaces every occurrence of mark by value.
void replace_all(std::string& text, const std::string& mark, const std::string& value) {
  // The search resumes behind the inserted value, so a value that contains the mark itself cannot
  // make the loop run forever.
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
}

}  // namespace

FilledPage fill_page_size(const std::string& page, int width, int height) {
  static const std::string kWidth = "WIDTH", kHeight = "HEIGHT";
  const size_t w = page.find(kWidth);
  if (w == std::string::npos) return {page, false};
  const size_t after_w = w + kWidth.size();
  const size_t h = page.find(kHeight, after_w);
  if (h == std::string::npos) return {page, false};
  std::string text = page;
  if (!put_number(text, after_w, width)) return {page, false};
  // The width may have run over the word HEIGHT: it is looked for in the filled text.
  const size_t h2 = text.find(kHeight, after_w);
  // On failure the caller's page goes back, not the copy that already holds the width.
  if (h2 == std::string::npos || !put_number(text, h2 + kHeight.size(), height)) return {page, false};
  return {text, true};
}

int page_height(int width, int area_width, int area_height) {
  if (area_width <= 0) return width;
  // The product is formed in 64 bits so that it cannot overflow an int. Width 640 with an area of
  // 800 by 600 gives 480.
  return int(int64_t(width) * area_height / area_width);
}

std::string url_encode(const std::string& name) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The byte is taken as unsigned: a negative char would give a negative index into the digit
  // table. A space becomes %20.
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string html_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string make_page(const std::string& page_template, int width, int height, const std::string& video_file) {
  // The filled flag is dropped here, so a template without size words still gets its names
  // replaced.
  std::string text = fill_page_size(page_template, width, height).text;
  const std::string name = base::file_name_of(video_file);
  replace_all(text, kVideoMark, html_escape(url_encode(name)));
  replace_all(text, kTitleMark, html_escape(name));
  return text;
}

std::string video_file_for(const std::string& pub) {
  std::string name = base::file_name_of(pub);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  // The extension is already cut off, so these are inner dots: "clip.v2.pub" gives "clip_v2.mp4".
  for (char& c : name)
    if (c == '.') c = '_';
  return base::folder_of(pub) + name + ".mp4";
}

base::Status write_page(const std::string& template_path, const std::string& pub, int width, int height,
                        bool* missing_template) {
  if (missing_template) *missing_template = false;
  std::vector<uint8_t> bytes;
  if (!base::read_file(template_path, bytes, uint64_t(1) << 24)) {
    // A failed read sets the flag; a failed write further down leaves it false, which lets the
    // caller tell the two apart.
    if (missing_template) *missing_template = true;
    return base::unreadable_file(template_path, uint64_t(1) << 24);
  }
  const std::string page = make_page(std::string(bytes.begin(), bytes.end()), width, height, video_file_for(pub));
  const std::string path = page_file_for(pub);
  const base::WriteResult r =
      base::safe_write(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
  if (!r) return base::Status::failure(path, r.error);
  return {};
}

}  // namespace publish
