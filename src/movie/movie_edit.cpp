#include "movie/movie_edit.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace movie {

bool delete_item(Movie& m, int i) {
  if (i < 0 || i >= int(m.items.size())) return false;
  const size_t at = size_t(i);
  if (at + 1 < m.items.size()) {
    Item& next = m.items[at + 1];
    const Item& gone = m.items[at];
    // The next item continues the model this item owns: it owns it from now on.
    if (!gone.continues_model() && next.continues_model()) {
      next.frame_count = std::abs(next.frame_count);
      if (next.frame_count == 0) next.frame_count = 1;
      if (next.model_name.empty()) next.model_name = gone.model_name;
    }
  }
  m.items.erase(m.items.begin() + i);
  return true;
}

bool set_item_frames(Item& it, int n) {
  if (n < 1) return false;
  it.frame_count = it.frame_count < 0 ? -n : n;
  return true;
}

bool add_sound(Movie& m, Sound s) {
  if (m.sounds.size() >= size_t(kMaxSounds)) return false;
  m.sounds.push_back(std::move(s));
  return true;
}

bool delete_sound(Movie& m, int i) {
  if (i < 0 || i >= int(m.sounds.size())) return false;
  m.sounds.erase(m.sounds.begin() + i);
  return true;
}

void move_sound(Sound& s, int start) {
  const long long length = static_cast<long long>(s.end) - s.start;
  s.start = start;
  s.end = int(start + length);
}

namespace {

size_t name_start(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The path without the extension of its file-name part.
std::string_view without_extension(std::string_view path) {
  const size_t dot = path.find('.', name_start(path));
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

}  // namespace

std::string model_name_of(std::string_view path) { return std::string(without_extension(path)); }

std::string file_part(std::string_view path) { return std::string(path.substr(name_start(path))); }

bool same_background(std::string_view a, std::string_view b) {
  // A name without a folder (as a motion stores a picture chosen in its own
  // folder) is compared with the other's file-name part.
  if (name_start(a) == 0 || name_start(b) == 0) {
    a = a.substr(name_start(a));
    b = b.substr(name_start(b));
  }
  a = without_extension(a);
  b = without_extension(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace movie
