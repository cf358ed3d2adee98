/*
 * Saves, updates and reads motions as keyed entries of words in a record store. Saving creates the
 * record with its curve and then appends the other entries, updating replaces entries by mode, and
 * reading checks the record through motion_kind before it cuts the arrays to what their own count
 * words and end markers support. The word converters come in writer and reader pairs that share
 * one layout, so both sides of a pair change together. A negative store code stops a save or an
 * update and is returned.
 */
#include "motion/motion_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "motion/curve.h"
#include "store/record_store.h"

namespace motion {

namespace {

// The motion kind sits at index 2, which is where motion_kind reads it back.
constexpr std::array<int16_t, 6> fields_for(int16_t kind) { return {store::kMotionKind, 0, kind, 1, 0, 0}; }

int replace(store::RecordStore& st, int record, int32_t key, std::span<const float> data) {
  const int32_t k[1] = {key};
  return st.replace_sub_record(record, k, data);
}

int append(store::RecordStore& st, int record, int32_t key, std::span<const float> data) {
  const int32_t k[1] = {key};
  return st.append_sub_record(record, k, data);
}

// The words are built in a local vector that has to outlive the store call, because the span only
// points into it.
int append_text(store::RecordStore& st, int record, int32_t key, const std::string& text) {
  const int32_t k[1] = {key};
  const std::vector<uint32_t> w = text_words(text);
  return st.append_sub_record(record, k, std::span<const uint32_t>(w));
}

int replace_text(store::RecordStore& st, int record, int32_t key, const std::string& text) {
  const int32_t k[1] = {key};
  const std::vector<uint32_t> w = text_words(text);
  return st.replace_sub_record(record, k, std::span<const uint32_t>(w));
}

// The key list as written: word 0 + 1 words, a single -1 when there are no keys.
std::vector<float> key_words(const std::vector<float>& keys) {
  // Written as a negated comparison so that a NaN in word 0 also gives the "no keys" list.
  if (keys.empty() || !(keys[0] >= 0)) return {-1.0f};
  // Word 0 counts the words after it, so 5 asks for 6 floats; a list that holds only 4 is written
  // as 4.
  const size_t n = std::min(keys.size(), size_t(keys[0]) + 1);
  return {keys.begin(), keys.begin() + long(n)};
}

// Returns the number of floats read. When the store reports zero or a negative code, that value is
// returned and `out` is left empty, so callers may ignore the result and test the vector instead.
int read_floats(store::RecordStore& st, int record, int32_t key, std::vector<float>& out) {
  std::vector<uint32_t> raw;
  const int r = st.read_sub_records(record, key, raw);
  out.clear();
  if (r <= 0) return r;
  out.resize(raw.size());
  // Entries come back as raw 32-bit words; copying the bytes keeps each float's bit pattern, where
  // a numeric conversion would change the values.
  std::memcpy(out.data(), raw.data(), raw.size() * 4);
  return int(out.size());
}

// Cuts a key list to the keys it holds and keeps its word 0 true to them.
void trim_keys(std::vector<float>& keys) {
  // Three words come before the first key triple, so a shorter list, or one whose word 0 is below
  // 2 or NaN, becomes the "no keys" list.
  if (keys.empty() || !(keys[0] >= 2) || keys.size() < 3) {
    keys = {-1.0f};
    return;
  }
  // The cap keeps a huge word 0 within what size_t can hold. Example: word 0 = 11 claims 3 keys,
  // but 9 floats hold 2, so the list stays 9 floats long and word 0 becomes 8.
  const size_t said = size_t(std::min(keys[0], 1e6f) - 2) / 3;
  const size_t held = (keys.size() - 3) / 3;
  const size_t k = std::min(said, held);
  keys.resize(3 + 3 * k);
  keys[0] = float(2 + 3 * k);
}

}  // namespace

// The order is the stored layout, 12 + 3 + 6 = 21 words, and view_from_words reads the same
// positions by number.
std::vector<float> view_words(const MotionView& v) {
  std::vector<float> w(v.rotation.begin(), v.rotation.end());
  w.insert(w.end(), v.pan.begin(), v.pan.end());
  w.push_back(v.model_scale);
  w.push_back(v.frame_count);
  w.push_back(v.pixel_unit);
  w.push_back(v.width);
  w.push_back(v.height);
  w.push_back(v.model_size);
  return w;
}

bool view_from_words(std::span<const float> w, MotionView& v) {
  if (w.size() < 20) return false;
  std::copy_n(w.begin(), 12, v.rotation.begin());
  std::copy_n(w.begin() + 12, 3, v.pan.begin());
  v.model_scale = w[15];
  v.frame_count = w[16];
  v.pixel_unit = w[17];
  v.width = w[18];
  v.height = w[19];
  // The model size is the last word, so a 20-word record is still accepted; the flag tells a
  // missing size from a stored 0.
  v.has_model_size = w.size() >= size_t(kViewWords);
  v.model_size = v.has_model_size ? w[20] : 0;
  return true;
}

// Text is cut at its first zero byte, since words_text stops there anyway. "abcd" takes 4 bytes, a
// zero and 3 spaces, which makes two words; "abc" with its zero fills one word exactly.
std::vector<uint32_t> text_words(const std::string& text) {
  std::string bytes = text.substr(0, std::min(text.find('\0'), text.size()));
  bytes.push_back('\0');
  while (bytes.size() % 4 != 0) bytes.push_back(' ');
  std::vector<uint32_t> w(bytes.size() / 4);
  // The first byte goes into the lowest bits whatever the machine's byte order, matching
  // words_text. The uint8_t cast stops a char above 127 from spreading its sign bit over the other
  // bytes.
  for (size_t i = 0; i < bytes.size(); ++i) w[i / 4] |= uint32_t(uint8_t(bytes[i])) << (8 * (i % 4));
  return w;
}

// Words without a zero byte give all their bytes, so the padding spaces are dropped only because a
// zero stands before them.
std::string words_text(std::span<const uint32_t> words) {
  std::string s;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) {
      const char c = char((w >> (8 * i)) & 0xff);
      if (c == '\0') return s;
      s.push_back(c);
    }
  }
  return s;
}

// Walks from count to count: each polygon is a count of floats followed by that many floats, and
// -1 ends the list. A count of 9, its 9 floats and the marker give 11.
int polygon_list_length(std::span<const float> list) {
  size_t at = 0;
  while (at < list.size()) {
    const float n = list[at];
    if (n == -1.0f) return at == 0 ? 0 : int(at + 1);
    // A zero, negative, fractional or NaN count, or a polygon that runs past the end, makes the
    // whole list count as absent.
    if (!(n > 0) || n != std::floor(n) || at + 1 + size_t(n) > list.size()) return 0;
    at += 1 + size_t(n);
  }
  return 0;
}

int save_new_motion(store::RecordStore& st, const MotionData& m) {
  const int16_t kind = m.kind;
  // A rotation motion stores at most kCircleWords of its curve; for other kinds curve_words
  // decides the length.
  const int words = kind == kRotationMotion ? std::min<int>(kCircleWords, int(m.curve.size())) : curve_words(m.curve);
  if (words <= 0) return store::kRefused;
  const int32_t key[1] = {kKeyCurve};
  const int n = st.add_record(fields_for(kind), key, std::span<const float>(m.curve.data(), size_t(words)));
  if (n < 0) return n;
  const std::vector<float> view = view_words(m.view);
  int r = append(st, n, kKeyView, view);
  if (r >= 0 && kind != kRotationMotion) {
    const int lw = polygon_list_length(m.polygons_world), ls = polygon_list_length(m.polygons_screen);
    // The two polygon lists belong together, so they are written only when both are whole.
    if (lw > 0 && ls > 0) {
      r = append(st, n, kKeyPolygonsWorld, std::span<const float>(m.polygons_world.data(), size_t(lw)));
      if (r >= 0) r = append(st, n, kKeyPolygonsScreen, std::span<const float>(m.polygons_screen.data(), size_t(ls)));
    }
    if (r >= 0) r = append(st, n, kKeyWorldPoints, m.world);
    if (r >= 0) r = append(st, n, kKeyScreenPoints, m.screen);
  }
  if (r >= 0 && !m.background.empty()) r = append_text(st, n, kKeyBackground, m.background);
  if (r >= 0 && !m.name.empty()) r = append_text(st, n, kKeyName, m.name);
  // A new record gets no orientation entry when there are no keys.
  if (r >= 0 && kind != kRotationMotion && !m.keys.empty() && m.keys[0] >= 0)
    r = append(st, n, kKeyOrientation, key_words(m.keys));
  return r < 0 ? r : n;
}

// Update modes number polygons 1 and path 2, while the load modes number path 1 and polygons 2, so
// the two sets of constants can't be swapped.
int update_motion(store::RecordStore& st, int record, const MotionData& m, int mode) {
  int r = 0;
  if (mode == kModePath || mode == kModeAll) {
    const int words = m.kind == kRotationMotion ? std::min<int>(kCircleWords, int(m.curve.size())) : curve_words(m.curve);
    if (words > 0) r = replace(st, record, kKeyCurve, std::span<const float>(m.curve.data(), size_t(words)));
    if (r >= 0 && m.kind != kRotationMotion) {
      r = replace(st, record, kKeyWorldPoints, m.world);
      if (r >= 0) r = replace(st, record, kKeyScreenPoints, m.screen);
      // Replaced even when there are no keys: the single -1 then overwrites keys saved earlier.
      if (r >= 0) r = replace(st, record, kKeyOrientation, key_words(m.keys));
    }
  }
  if (r >= 0 && (mode == kModePolygons || mode == kModeAll)) {
    const int lw = polygon_list_length(m.polygons_world), ls = polygon_list_length(m.polygons_screen);
    if (lw > 0 && ls > 0) {
      r = replace(st, record, kKeyPolygonsWorld, std::span<const float>(m.polygons_world.data(), size_t(lw)));
      if (r >= 0)
        r = replace(st, record, kKeyPolygonsScreen, std::span<const float>(m.polygons_screen.data(), size_t(ls)));
    }
  }
  // The view is written in every mode, because the stored points only make sense with the window
  // size they were made in.
  if (r >= 0) r = replace(st, record, kKeyView, view_words(m.view));
  if (r >= 0 && !m.background.empty()) r = replace_text(st, record, kKeyBackground, m.background);
  return r < 0 ? r : 0;
}

int read_motion(store::RecordStore& st, int record, int mode, MotionData& out) {
  out = {};
  const int kind = motion_kind(st, record);
  if (kind < 0) return kind;
  out.kind = int16_t(kind);
  std::vector<float> w;
  // The view is required in every load mode; without at least 20 words the record is refused.
  if (read_floats(st, record, kKeyView, w) < 20 || !view_from_words(w, out.view)) return -1;
  out.background = motion_text(st, record, kKeyBackground);
  out.name = motion_text(st, record, kKeyName);
  int curve_kind = -1;
  if (mode == kLoadPath || mode == kLoadAll) {
    read_floats(st, record, kKeyCurve, out.curve);
    const int words = curve_words(out.curve);
    if (words <= 0 || words > kCurveFloats) return -1;
    out.curve.resize(size_t(words));
    // The sign of word 0 is dropped, so a curve kind stored as a negative number is reported as
    // positive.
    curve_kind = std::abs(int(std::lround(out.curve[0])));
    read_floats(st, record, kKeyWorldPoints, out.world);
    read_floats(st, record, kKeyScreenPoints, out.screen);
    // Whole points only, at most a full path, the same count in both arrays.
    const size_t n = std::min({out.world.size(), out.screen.size(), size_t(3 * kMaxPoints)}) / 3 * 3;
    // With 10 and 14 floats stored, the smaller count is rounded down to 9, leaving three points
    // in each array.
    out.world.resize(n);
    out.screen.resize(n);
    if (read_floats(st, record, kKeyOrientation, out.keys) > 0) trim_keys(out.keys);
    else out.keys = {-1.0f};
  }
  if (mode == kLoadPolygons || mode == kLoadAll) {
    read_floats(st, record, kKeyPolygonsWorld, out.polygons_world);
    read_floats(st, record, kKeyPolygonsScreen, out.polygons_screen);
    const int lw = polygon_list_length(out.polygons_world), ls = polygon_list_length(out.polygons_screen);
    out.polygons_world.resize(size_t(lw));
    out.polygons_screen.resize(size_t(ls));
    // One unusable list discards the other as well, so callers see either both lists or neither.
    if (lw == 0 || ls == 0) out.polygons_world.clear(), out.polygons_screen.clear();
  }
  return curve_kind;
}

// Depth keeps its value. A point at x = 100 saved in a window 800 wide moves to x = 50 in one 400
// wide.
void rescale_points(std::span<float> screen, const MotionView& saved, int width, int height) {
  const double sx = saved.width > 0 && width > 0 ? width / double(saved.width) : 1.0;
  const double sy = saved.height > 0 && height > 0 ? height / double(saved.height) : 1.0;
  for (size_t i = 0; i + 2 < screen.size(); i += 3) {
    screen[i] = float(screen[i] * sx);
    screen[i + 1] = float(screen[i + 1] * sy);
  }
}

std::vector<int> list_motions(store::RecordStore& st) {
  std::vector<int> out;
  if (!st.is_open()) return out;
  // entry_count() is the count the open store checked against the index file's real size.
  for (int n = 2; n <= st.entry_count(); ++n) {
    store::IndexEntry e;
    // A failed read ends the scan, and the numbers found so far are returned.
    if (st.read_entry(n, e) < 0) break;
    if (e.data_pointer > 0 && e.kind() == store::kMotionKind) out.push_back(n);
  }
  return out;
}

int motion_kind(store::RecordStore& st, int record) {
  store::IndexEntry e;
  const int r = st.read_entry(record, e);
  if (r < 0) return r;
  // The same live-record test as in list_motions, so a number listed there is accepted here.
  if (e.data_pointer <= 0 || e.kind() != store::kMotionKind) return store::kMissing;
  return e.fields[2];
}

std::string motion_text(store::RecordStore& st, int record, int32_t key) {
  std::vector<uint32_t> raw;
  if (st.read_sub_records(record, key, raw) <= 0) return {};
  return words_text(raw);
}

}  // namespace motion
