/*
 * Reads and writes movie files, in which each movie is a length-prefixed run of float words,
 * together with a side-data file holding its sounds, light and orientation keys. The walkers cut a
 * file into entry ranges, and parse_movie turns one range, plus the side entry at the same
 * position, into a Movie. Saving goes the other way: check_movie vets the structure the writers
 * index into, the two entry writers build the bytes, and both files are rewritten as a pair.
 * Readers and writers must agree on section order, because most sections are found only by reading
 * everything before them. Movies and side entries are paired by position alone, so every rewrite
 * keeps the two lists in step.
 */
#include "movie/movie_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/le_io.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "base/unset.h"
#include "movie/movie_parts.h"

namespace movie {

// The pieces shared with other entry layouts (movie_parts.h).
using parts::Cursor;
using parts::polygon_list_words;
using parts::put_frames;
using parts::put_polygon_lists;
using parts::put_texture_section;
using parts::read_frames;
using parts::read_polygon_lists;
using parts::read_side;
using parts::read_texture_section;
using parts::whole_in;
using parts::zero_terminated;

namespace {

// Curve kinds a movie holds, and the plane-projection mark of a spline.
constexpr int kCurveLine = 1, kCurveCircle = 2, kCurveSpline = 4;
// Fixed lengths of the two kinds whose size does not depend on their contents, the kind word
// included.
constexpr int kLineWords = 9, kCircleWords = 24;
constexpr int kMaxSplinePoints = 83;
// Compared with word 2 of a spline; a match makes the curve two words longer.
constexpr float kProjectedMark = 9999.0f;
// Words of the smallest entry: its length, a name word and the item count.
constexpr double kMinEntryWords = 3;
// Frame numbers beyond this are taken for damage rather than a movie.
constexpr double kMaxFrameNumber = 10'000'000;
// Bytes of a model header and of a triangle record.
constexpr size_t kModelHeaderWords = 4, kTriangleWords = 24;

// Rejects NaN and infinities as well as fractions. Negative whole numbers pass, so callers check
// the sign themselves.
bool is_whole(double v) { return std::isfinite(v) && v == std::floor(v); }

}  // namespace

namespace parts {

// A float word holding a whole number in [lo, hi]; false otherwise.
bool whole_in(float v, double lo, double hi, int64_t& out) {
  // The range is tested before the cast, since converting a float beyond int64 range is undefined.
  // On failure out keeps its old value.
  if (!is_whole(v) || v < lo || v > hi) return false;
  out = int64_t(v);
  return true;
}

// Words of whole polygons at the start of a list (count words included),
// stopping at a count that is not a positive whole number, at a polygon that
// would not leave room for the end marker within `room` words, or at the list's end.
size_t whole_polygon_words(std::span<const float> list, size_t room) {
  // Example: {3, x, y, z, -1} with room 250 gives end = 4, which with the marker needs 5 words and
  // fits; the -1 then stops the loop and 4 is returned. The counts are in words, not vertices.
  size_t i = 0;
  while (i < list.size()) {
    const float c = list[i];
    // The count is compared as a float first: a damaged count may be far
    // beyond any size_t.
    if (!(c > 0) || !is_whole(c) || double(c) > double(list.size() - i - 1)) break;
    const size_t end = i + 1 + size_t(c);
    // The extra word is the end marker's. A polygon that fills the room exactly is left out, so
    // the caller can still terminate the list.
    if (end > list.size() || end + 1 > room) break;
    i = end;
  }
  return i;
}

// A polygon list written P words long: its whole polygons that fit in P - 1
// words, the end marker, then -1 up to P.
void put_polygons(base::ByteWriter& w, std::span<const float> list, size_t p) {
  // Needs p of at least 1. The words used are then at most p - 1, so the second loop writes one
  // end marker or more, even for an empty or damaged list.
  const size_t used = whole_polygon_words(list, p);
  for (size_t i = 0; i < used; ++i) w.f32(list[i]);
  for (size_t i = used; i < p; ++i) w.f32(-1.0f);
}

// The string up to the first zero byte in [p, p + n), and whether one was there.
std::string zero_terminated(const uint8_t* p, size_t n, bool* found) {
  // Without a zero byte the whole range becomes the string and found is false, so a caller that
  // needs a terminated name has to test found. An empty range counts as unterminated.
  const void* z = std::memchr(p, 0, n);
  if (found) *found = z != nullptr;
  const size_t len = z ? size_t(static_cast<const uint8_t*>(z) - p) : n;
  return std::string(reinterpret_cast<const char*>(p), len);
}

}  // namespace parts

namespace {

// A zero-terminated string in (length / 4 + 1) words (the movie name).
void put_name_words(base::ByteWriter& w, const std::string& s) {
  // There is always room for a zero byte: 3 characters take 1 word, 4 characters take 2.
  // parse_movie steps over the name with the same formula, so the two must change together.
  const size_t words = s.size() / 4 + 1;
  w.bytes(s.data(), s.size());
  w.zeros(words * 4 - s.size());
}

// The name record of an item cut to `size` bytes: the motion name gives way
// first, then the path, so both zero bytes always fit.
std::vector<uint8_t> name_record(const std::string& model, const std::string& motion, size_t size) {
  // With size 260 and a 200-byte model name, the motion name may take 58 bytes: 200 + 1 + 58 =
  // 259, which leaves the last byte zero. A model name of 258 bytes or more leaves the motion name
  // empty.
  std::string m = model.substr(0, std::min(model.size(), size - 2));
  std::string t = motion.substr(0, std::min(motion.size(), size - 2 - m.size()));
  std::vector<uint8_t> r(size, 0);
  std::memcpy(r.data(), m.data(), m.size());
  std::memcpy(r.data() + m.size() + 1, t.data(), t.size());
  return r;
}

// Reads the items' name records from the entry's end: -8889 and 260 bytes each,
// else -8888 and 60 bytes each; false when neither marker is at its place after
// `body_end`.
bool read_name_records(std::span<const uint8_t> entry, size_t body_end, Movie& m) {
  const size_t n = m.items.size();
  for (auto [marker, size] : {std::pair{kNameMarker, size_t(kNameRecordBytes)},
                              std::pair{kOldNameMarker, size_t(kOldNameRecordBytes)}}) {
    // The block is located by its size alone, counted back from the entry's end: two items with
    // 260-byte records need 2 x 260 + 4 = 524 bytes, and the marker must be the first word of
    // those.
    const size_t block = n * size + 4;
    // The first test keeps the unsigned subtraction from wrapping. The second keeps the block from
    // overlapping sections already read, where a matching word would be ordinary data.
    if (block > entry.size() || entry.size() - block < body_end) continue;
    const size_t at = entry.size() - block;
    if (base::load_f32(entry.data() + at) != marker) continue;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* r = entry.data() + at + 4 + i * size;
      bool ended = false;
      m.items[i].model_name = zero_terminated(r, size, &ended);
      const size_t rest = m.items[i].model_name.size() + 1;
      // A model name that reaches the record's end, or ends on its last byte, leaves nowhere for a
      // motion name, so that becomes empty instead of being read from the next record.
      m.items[i].motion_name = ended && rest < size ? zero_terminated(r + rest, size - rest) : std::string();
    }
    return true;
  }
  return false;
}

// Names of a movie without name records: "MD001", ... for items with a model of
// their own, empty for items that continue the previous model.
void make_up_names(Movie& m) {
  // Only items with their own model advance the number: own, continuing, own gives MD001, an empty
  // name, MD002.
  int number = 0;
  for (Item& it : m.items) {
    it.motion_name.clear();
    if (it.continues_model()) {
      it.model_name.clear();
      continue;
    }
    char text[16];
    std::snprintf(text, sizeof text, "MD%03d", ++number % 1000);
    it.model_name = text;
  }
  m.names_made_up = true;
}

}  // namespace

namespace parts {

// Reads the texture section (the marker already consumed).
base::Status read_textures(Cursor& c, Movie& m) {
  // The section is stored by field, not by texture: the counts of all items, then all names, then
  // all triangle lists, then all clip data. Each pass therefore goes over the whole movie in item
  // order.
  const size_t n = m.items.size();
  if (c.words_left() < n) return c.fail("the texture counts run past the entry's end");
  std::vector<int64_t> counts(n);
  int64_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!whole_in(c.f32(), 0, kMaxTextures, counts[i]))
      return c.fail_at("texture count of item " + std::to_string(i + 1) + " is not 0.." + std::to_string(kMaxTextures),
                       c.pos() - 4);
    total += counts[i];
  }
  if (total > kMaxTextures) return c.fail("more than " + std::to_string(kMaxTextures) + " textures");
  // A flat list in file order for the three passes below. The pointers stay valid because each
  // item's texture vector is resized once, before its addresses are taken, and not again in this
  // function.
  std::vector<Texture*> all;
  for (size_t i = 0; i < n; ++i) {
    m.items[i].textures.resize(size_t(counts[i]));
    for (Texture& t : m.items[i].textures) all.push_back(&t);
  }
  for (Texture* t : all) {
    int64_t w = 0;
    if (c.words_left() < 1 || !whole_in(c.f32(), 1, (kMaxNameLength + 1) / 4 + 1, w))
      return c.fail("a texture name's word count is missing or not 1..64");
    if (c.words_left() < size_t(w)) return c.fail("a texture name runs past the entry's end");
    bool ended = false;
    t->file = zero_terminated(c.here(), size_t(w) * 4, &ended);
    if (!ended) return c.fail("a texture name has no end");
    c.seek(c.pos() + size_t(w) * 4);
  }
  for (Texture* t : all) {
    if (c.words_left() < 1) return c.fail("a texture's triangle list is missing");
    // This count and the triangle numbers are 32-bit integers, while the other counts of the
    // section are float words. Testing for a negative value first keeps the size_t cast
    // meaningful.
    const int32_t count = c.i32();
    if (count < 0 || size_t(count) > c.words_left())
      return c.fail_at("a texture's triangle count (" + std::to_string(count) + ") is negative or runs past the entry",
                       c.pos() - 4);
    t->triangles.resize(size_t(count));
    for (int32_t& v : t->triangles) v = c.i32();
  }
  for (Texture* t : all) {
    int64_t count = 0;
    if (c.words_left() < 1) return c.fail("a texture's clip data is missing");
    // Read before the check, so the words left no longer include the count word itself.
    const float declared = c.f32();
    if (!whole_in(declared, 0, double(c.words_left()), count))
      return c.fail_at("a texture's clip data count is not a whole number within the entry", c.pos() - 4);
    // The count stays as element 0 with the values behind it; check_movie and put_texture_section
    // rely on that layout.
    t->clip.assign(1, float(count));
    for (int64_t k = 0; k < count; ++k) t->clip.push_back(c.f32());
  }
  return {};
}

// Reads the sections of a side-data entry into the movie.
base::Status read_side(std::span<const uint8_t> side, Movie& m, const std::string& file) {
  const std::string sd_file = file.empty() ? file : side_file_for(file);
  Cursor c(side, sd_file, 0);
  if (side.size() < 4) return c.fail("side-data entry shorter than its length");
  // Steps over the entry's own length, which walk_side_entries has already used to cut the range.
  c.seek(4);
  bool seen_sounds = false, seen_light = false, seen_keys = false;
  // A section needs at least its length and its key, 8 bytes. A shorter tail is ignored without an
  // error.
  while (c.left() >= 8) {
    const size_t start = c.pos();
    const int32_t s = c.i32();
    if (s < 4) break;  // no further sections
    if (size_t(s) > c.left()) return c.fail_at("section of " + std::to_string(s) + " bytes runs past the entry", start);
    const int32_t key = c.i32();
    // The stored length covers the key and the payload but not itself, hence the extra 4.
    const size_t end = start + 4 + size_t(s);
    // The section cursor starts at the entry's first byte, so its positions agree with those of c,
    // and it ends with the section, so the space checks below cannot count bytes of the next one.
    Cursor p(side.subspan(0, end), sd_file, 0);
    p.seek(c.pos());
    // The first section of each kind counts. Repeats and unknown keys fall through to the seek at
    // the loop's end and are skipped.
    if (key == kSoundsKey && !seen_sounds) {
      seen_sounds = true;
      if (p.left() < 4) return p.fail("sound count missing");
      const int32_t n = p.i32();
      if (n < 0 || n > kMaxSounds) return p.fail_at("sound count " + std::to_string(n) + " is not 0..100", p.pos() - 4);
      // Each sound takes 4 bytes of start, 4 of end and 2 of loop flag; the last 4 are the size of
      // the name block. Two sounds need 24 bytes. The three fields are stored as separate runs,
      // not per sound.
      if (p.left() < size_t(n) * 10 + 4) return p.fail("the sounds' frames run past the section");
      m.sounds.assign(size_t(n), Sound{});
      for (Sound& snd : m.sounds) snd.start = p.i32();
      for (Sound& snd : m.sounds) snd.end = p.i32();
      for (Sound& snd : m.sounds) snd.loop = p.u16() != 0;
      const int32_t b = p.i32();
      // The block size includes its own 4 bytes, so 4 means no name bytes at all.
      if (b < 4 || size_t(b - 4) > p.left()) return p.fail_at("the sound name block's size is wrong", p.pos() - 4);
      size_t at = p.pos();
      const size_t block_end = at + size_t(b - 4);
      for (Sound& snd : m.sounds) {
        bool ended = false;
        // The search is bounded by the block, so a name cannot run on into the next section. With
        // fewer names than sounds the remaining range is empty and this fails.
        snd.file = zero_terminated(side.data() + at, block_end - at, &ended);
        if (!ended || snd.file.size() > kMaxNameLength) return p.fail_at("a sound name has no end", at);
        at += snd.file.size() + 1;
      }
    } else if (key == kLightKey && !seen_light) {
      seen_light = true;
      if (p.left() < 16 || p.f32() != 3.0f) return p.fail("the light section is not three floats");
      for (float& v : m.light) v = p.f32();
      m.has_light = true;
    } else if (key == kKeysKey && !seen_keys) {
      seen_keys = true;
      int64_t t = 0;
      // A missing count is turned into -1, which the range check rejects, so both cases share one
      // error.
      const float declared = p.left() < 4 ? -1.0f : p.f32();
      if (!whole_in(declared, 0, double(p.words_left()), t))
        return p.fail("the key lists' word count is missing or runs past the section");
      // Counts down the declared words, so reading stops with the declared total even when the
      // section holds more. Every list length is checked against it before its values are read.
      size_t left = size_t(t);
      for (Item& it : m.items) {
        if (left == 0) break;  // lists not written: no keys
        const float w0 = p.f32();
        --left;
        int64_t count = 0;
        if (w0 < 0 && w0 >= -1.0f) count = 0;  // a motion's "no keys"
        else if (!whole_in(w0, 0, double(left), count))
          return p.fail_at("a key list's length runs past the key section", p.pos() - 4);
        std::vector<float> keys{float(count)};
        for (int64_t k = 0; k < count; ++k) keys.push_back(p.f32());
        left -= size_t(count);
        // Lists too short to hold a key are all stored as the single word 0, whichever form the
        // file used.
        it.keys = keys[0] >= kFirstKeyWords ? std::move(keys) : std::vector<float>{0.0f};
      }
    }
    // Moves on by the stated length, not by what was read, so extra bytes at the end of a known
    // section do no harm.
    c.seek(end);
  }
  return {};
}


base::Status read_polygon_lists(Cursor& c, Movie& m, size_t p) {
  const size_t n = m.items.size();
  if (p < 1 || p > size_t(kMaxPolygonWords)) return c.fail("polygon list length " + std::to_string(p) + " is not 1..250");
  // Dividing avoids a product that could overflow. For 3 items and P = 5 the lists need 30 words:
  // 30 / 2 / 5 = 3 passes, 29 / 2 / 5 = 2 fails.
  if (c.words_left() / 2 / p < n) return c.fail("the polygon lists run past the entry");
  for (Item& it : m.items) c.floats(it.first_polygons, p);
  // The caller may have taken any count of zero or less as the end of this list; it becomes the
  // one marker value the writer uses. The last word of the other lists is left as read.
  m.items[0].first_polygons[p - 1] = -1.0f;
  for (Item& it : m.items) c.floats(it.second_polygons, p);
  return {};
}

base::Status read_frames(Cursor& c, Movie& m) {
  // All frame counts come first, then all start frames. A negative count is valid here: the sign
  // says that the item continues the previous model.
  if (c.words_left() < 2 * m.items.size()) return c.fail("the frame counts and start frames run past the entry");
  for (Item& it : m.items) {
    int64_t v = 0;
    if (!whole_in(c.f32(), -kMaxFrameNumber, kMaxFrameNumber, v)) return c.fail_at("a frame count is wrong", c.pos() - 4);
    it.frame_count = int(v);
  }
  for (Item& it : m.items) {
    int64_t v = 0;
    if (!whole_in(c.f32(), -kMaxFrameNumber, kMaxFrameNumber, v)) return c.fail_at("a start frame is wrong", c.pos() - 4);
    it.start_frame = int(v);
  }
  return {};
}

base::Status read_texture_section(Cursor& c, Movie& m) {
  // Only peeks, because the section is optional: without the marker the cursor stays put, and its
  // position is then the lower bound for the search for the name records.
  if (c.words_left() < 1 || c.peek_f32() != kTextureMarker) return {};
  c.f32();
  return read_textures(c, m);
}

// Item 1's list sets the length P of every list in the entry: {3, x, y, z, -1} gives 4 + 1 = 5.
// Lists of other items are padded with -1 to that length, or cut after the last whole polygon that
// fits.
size_t polygon_list_words(const Movie& m) { return whole_polygon_words(m.items[0].first_polygons, kMaxPolygonWords) + 1; }

// P is not written anywhere; parse_movie recovers it from item 1's first list, so that list has to
// come first.
void put_polygon_lists(base::ByteWriter& w, const Movie& m, size_t p) {
  for (const Item& it : m.items) put_polygons(w, it.first_polygons, p);
  for (const Item& it : m.items) put_polygons(w, it.second_polygons, p);
}

void put_frames(base::ByteWriter& w, const Movie& m) {
  // A float holds whole numbers exactly up to 16,777,216, above the 10,000,000 the reader accepts,
  // so any frame number that was read is written back unchanged.
  for (const Item& it : m.items) w.f32(float(it.frame_count));
  for (const Item& it : m.items) w.f32(float(it.start_frame));
}

void put_texture_section(base::ByteWriter& w, const Movie& m) {
  size_t textures = 0;
  for (const Item& it : m.items) textures += it.textures.size();
  // Without textures even the marker is left out, which the reader takes as an absent section.
  if (textures > 0) {
    w.f32(kTextureMarker);
    for (const Item& it : m.items) w.f32(float(it.textures.size()));
    for (const Item& it : m.items)
      for (const Texture& t : it.textures) {
        // A 3-character name takes (3 + 1) / 4 + 1 = 2 words, so 5 zero bytes follow it. The count
        // is stored, so the reader does not depend on this formula.
        const size_t words = (t.file.size() + 1) / 4 + 1;
        w.f32(float(words));
        w.bytes(t.file.data(), t.file.size());
        w.zeros(words * 4 - t.file.size());
      }
    for (const Item& it : m.items)
      for (const Texture& t : it.textures) {
        w.i32(int32_t(t.triangles.size()));
        for (int32_t v : t.triangles) w.i32(v);
      }
    for (const Item& it : m.items)
      for (const Texture& t : it.textures)
        for (size_t i = 0; i <= size_t(t.clip[0]); ++i) w.f32(t.clip[i]);
  }
}

}  // namespace parts

namespace {

// Words a curve declares by its first four words (0: no curve a movie holds).
int declared_curve_words(std::span<const float> curve) {
  if (curve.empty()) return 0;
  // The sign of the kind word does not affect the length, so negative kinds are measured like
  // positive ones.
  const float kind = std::fabs(curve[0]);
  int words = 0;
  if (kind == kCurveLine) words = kLineWords;
  else if (kind == kCurveCircle) words = kCircleWords;
  else if (kind == kCurveSpline) {
    // Words 2 and 3 decide a spline's length, so fewer than four words cannot be measured.
    if (curve.size() < 4) return 0;
    int64_t n = 0;
    if (!whole_in(curve[3], 1, kMaxSplinePoints, n)) return 0;
    // Four words per point plus a fixed part: 2 points make 18 words, or 20 with the projection
    // mark. The limit of 83 points keeps the result at 344 or less.
    words = int(4 * n + (curve[2] == kProjectedMark ? 12 : 10));
  }
  return words;
}

}  // namespace

int curve_words(std::span<const float> curve) {
  // Zero stands for both an unknown kind and a curve shorter than it declares. A longer one is
  // accepted, and movie_entry_bytes writes just the declared words.
  const int words = declared_curve_words(curve);
  return words > 0 && size_t(words) <= curve.size() ? words : 0;
}

namespace {

// A whole float of any size as text: a damaged length can be far beyond
// what an integer holds, so it is never cast.
std::string whole_text(float v) {
  // The largest float has 39 digits before the point, so the buffer holds any finite value.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", double(v));
  return buf;
}

}  // namespace

Entries walk_movie_entries(std::span<const uint8_t> file, const std::string& name) {
  Entries e;
  size_t pos = 0;
  // Lengths are counted in words and include the length word. Ranges found before a problem are
  // kept, so the movies in front of damaged data can still be read.
  while (file.size() - pos >= 4) {
    const float l = base::load_f32(file.data() + pos);
    // A zero length ends the list without a problem, and the bytes after it are not looked at.
    if (l == 0) return e;
    if (!is_whole(l) || l < kMinEntryWords) {
      e.problem = base::Status::failure(name, "movie " + std::to_string(e.ranges.size() + 1) +
                                                  ": entry length is not a word count of 3 or more",
                                        base::Where::at_byte(int64_t(pos)));
      return e;
    }
    // Compared as doubles before any cast, because a damaged length may exceed what size_t holds.
    if (double(l) * 4 > double(file.size() - pos)) {
      e.problem = base::Status::failure(
          name,
          "movie " + std::to_string(e.ranges.size() + 1) + ": entry of " + whole_text(l) +
              " words runs past the end of the file (" + std::to_string(file.size() - pos) + " bytes left)",
          base::Where::at_byte(int64_t(pos)));
      return e;
    }
    e.ranges.push_back({pos, size_t(l) * 4});
    pos += size_t(l) * 4;
  }
  if (pos != file.size())
    e.problem = base::Status::failure(name, std::to_string(file.size() - pos) + " stray bytes at the end of the file",
                                      base::Where::at_byte(int64_t(pos)));
  return e;
}

Entries walk_side_entries(std::span<const uint8_t> file, const std::string& name) {
  Entries e;
  size_t pos = 0;
  while (file.size() - pos >= 4) {
    // Unlike a movie's, this length is an integer counting bytes, and it need not be a multiple of
    // 4. An entry of 4 bytes is just its length and carries no data.
    const int32_t len = base::load_i32(file.data() + pos);
    // The sign test must come first: a negative length cast to size_t would become a huge number.
    if (len < 4 || size_t(len) > file.size() - pos) {
      e.problem = base::Status::failure(
          name, "side data " + std::to_string(e.ranges.size() + 1) + ": entry length " + std::to_string(len) +
                    (len < 4 ? " is below 4" : " runs past the end of the file"),
          base::Where::at_byte(int64_t(pos)));
      return e;
    }
    e.ranges.push_back({pos, size_t(len)});
    pos += size_t(len);
  }
  if (pos != file.size())
    e.problem = base::Status::failure(name, std::to_string(file.size() - pos) + " stray bytes at the end of the file",
                                      base::Where::at_byte(int64_t(pos)));
  return e;
}

// The offset is where the entry starts in its file and goes to the cursor for error positions. A
// problem in the side data fails the whole movie, while an absent side entry leaves the related
// fields at their defaults.
base::Result<Movie> parse_movie(std::span<const uint8_t> entry, std::optional<std::span<const uint8_t>> side,
                                const std::string& file, size_t offset) {
  Cursor c(entry, file, offset);
  if (entry.size() < kMinEntryWords * 4 || entry.size() % 4 != 0)
    return c.fail("movie entry is not a whole number of words of at least 3");
  const float l = c.f32();
  // The length word is checked against the range passed in, so a caller cannot hand over a slice
  // cut at other bounds.
  if (!is_whole(l) || double(l) * 4 != double(entry.size())) return c.fail_at("entry length does not match", 0);
  Movie m;
  bool ended = false;
  m.name = zero_terminated(c.here(), std::min(c.left(), kMaxNameLength + 1), &ended);
  if (!ended) return c.fail("the movie name has no end within 256 bytes");
  c.seek(c.pos() + (m.name.size() / 4 + 1) * 4);
  if (c.words_left() < 1) return c.fail("the item count is missing");
  int64_t n = 0;
  if (!whole_in(c.f32(), 1, kMaxItems, n)) return c.fail_at("item count is not 1..100", c.pos() - 4);
  m.items.resize(size_t(n));

  // Models: 4 header words, word 2 the triangle count; -9999: the previous item's.
  std::vector<bool> shares(size_t(n), false);
  for (size_t i = 0; i < size_t(n); ++i) {
    const size_t at = c.pos();
    if (c.words_left() < kModelHeaderWords) return c.fail("model " + std::to_string(i + 1) + " runs past the entry");
    // A continuing item still takes up the four header words, but no triangles follow.
    if (c.peek_f32() == kSharedModel) {
      if (i == 0) return c.fail("the first item continues a model that is not there");
      // Copies the pointer, so a run of continuing items refers to one model in memory.
      m.items[i].model = m.items[i - 1].model;
      shares[i] = true;
      c.seek(at + kModelHeaderWords * 4);
      continue;
    }
    int64_t t = 0;
    // Word 2 is read ahead through the entry's bytes because the model's size must be known before
    // it is copied. With 28 words left the limit is (28 - 4) / 24 = 1 triangle.
    const float tw = base::load_f32(entry.data() + at + 8);
    if (!whole_in(tw, 0, double(c.words_left() - kModelHeaderWords) / kTriangleWords, t))
      return c.fail_at("model " + std::to_string(i + 1) + ": triangle count is not a whole number within the entry",
                       at + 8);
    auto model = std::make_shared<std::vector<float>>();
    c.floats(*model, kModelHeaderWords + kTriangleWords * size_t(t));
    m.items[i].model = std::move(model);
  }
  // Curves, their length from their first words.
  for (size_t i = 0; i < size_t(n); ++i) {
    std::vector<float> head;
    const size_t at = c.pos();
    c.floats(head, std::min<size_t>(4, c.words_left()));
    // The head is read only to measure the curve; going back lets the full read below include it.
    c.seek(at);
    const int words = declared_curve_words(head);
    if (words <= 0 || size_t(words) > c.words_left())
      return c.fail("curve " + std::to_string(i + 1) + " is of no known kind or runs past the entry");
    c.floats(m.items[i].curve, size_t(words));
  }
  if (c.words_left() < size_t(n) * kItemRecordWords) return c.fail("the item records run past the entry");
  for (Item& it : m.items)
    for (float& v : it.record) v = c.f32();

  // Polygon lists: item 1's first list tells P.
  const size_t poly_at = c.pos();
  size_t p = 0;
  // P is not stored, so the first list is walked to its end. For {3, x, y, z, -1}, p goes 1, 4, 5
  // and the loop stops with P = 5.
  for (;;) {
    if (c.words_left() < 1) return c.fail("the first polygon list has no end");
    const float count = c.f32();
    ++p;
    if (!std::isfinite(count)) return c.fail_at("a polygon count is not a number", c.pos() - 4);
    if (count <= 0) break;
    int64_t k = 0;
    // Since p already includes this count word, the limit leaves one word for the end marker
    // within the longest list allowed.
    if (!whole_in(count, 1, double(kMaxPolygonWords) - 1 - double(p), k) || size_t(k) > c.words_left())
      return c.fail_at("a polygon count is not a whole number that fits the list and the entry", c.pos() - 4);
    c.seek(c.pos() + size_t(k) * 4);
    p += size_t(k);
  }
  // Returns to the start of the lists, since the walk only measured them.
  c.seek(poly_at);
  if (base::Status s = read_polygon_lists(c, m, p); !s) return s;
  if (base::Status s = read_frames(c, m); !s) return s;
  // Only this direction is an error. An item marked as sharing may have a positive frame count; it
  // keeps the previous item's model, and movie_entry_bytes then writes that out in full.
  for (size_t i = 0; i < size_t(n); ++i)
    if (!shares[i] && m.items[i].continues_model())
      return c.fail("item " + std::to_string(i + 1) + " stores a model but its frame count says it continues one");
  if (base::Status s = read_texture_section(c, m); !s) return s;
  if (!read_name_records(entry, c.pos(), m)) make_up_names(m);

  if (side) {
    base::Status s = read_side(*side, m, file);
    if (!s) return s;
  }
  return m;
}

// Establishes what the entry writers take for granted: models present and of the declared size,
// measurable curves, and key and clip lists at least as long as their counts. They index without
// checks of their own, so a new field needs its test here.
base::Status check_movie(const Movie& m) {
  auto fail = [](std::string what) { return base::Status::failure({}, std::move(what)); };
  if (m.items.empty()) return fail("the movie has no items");
  if (m.items.size() > size_t(kMaxItems)) return fail("more than 100 items");
  if (m.sounds.size() > size_t(kMaxSounds)) return fail("more than 100 sounds");
  if (m.name.size() > kMaxNameLength || m.name.find('\0') != std::string::npos)
    return fail("the movie name is longer than 255 characters");
  size_t textures = 0;
  for (size_t i = 0; i < m.items.size(); ++i) {
    const Item& it = m.items[i];
    const std::string item = "item " + std::to_string(i + 1) + ": ";
    if (it.frame_count == 0) return fail(item + "frame count 0");
    if (i == 0 && it.continues_model()) return fail(item + "continues no model");
    // A continuing item's model is not tested, because the writer stores the shared marker instead
    // of it.
    if (!it.continues_model()) {
      if (!it.model || it.model->size() < kModelHeaderWords) return fail(item + "no model");
      const float t = (*it.model)[2];
      if (!is_whole(t) || t < 0 || it.model->size() != kModelHeaderWords + kTriangleWords * size_t(t))
        return fail(item + "the model's size does not match its triangle count");
    }
    if (curve_words(it.curve) == 0) return fail(item + "the curve is of no known kind or too short");
    if (it.first_polygons.empty() || it.second_polygons.empty()) return fail(item + "a polygon list is empty");
    if (it.has_keys() && (!is_whole(it.keys[0]) || it.keys.size() < size_t(it.keys[0]) + 1))
      return fail(item + "the key list is shorter than its word 0");
    for (const Texture& t : it.textures) {
      if (t.file.size() > kMaxNameLength) return fail(item + "a texture name is longer than 255 characters");
      if (t.clip.empty() || !is_whole(t.clip[0]) || t.clip[0] < 0 || t.clip.size() < size_t(t.clip[0]) + 1)
        return fail(item + "a texture's clip data is shorter than its count");
    }
    textures += it.textures.size();
  }
  if (textures > size_t(kMaxTextures)) return fail("more than 300 textures");
  for (const Sound& s : m.sounds)
    if (s.file.size() > kMaxNameLength || s.file.find('\0') != std::string::npos)
      return fail("a sound name is longer than 255 characters");
  return {};
}

// Expects a movie that check_movie has passed. The sections must stay in the order parse_movie
// reads them.
std::vector<uint8_t> movie_entry_bytes(const Movie& m) {
  base::ByteWriter w;
  w.f32(0);  // the length, written last
  put_name_words(w, m.name);
  w.f32(float(m.items.size()));
  for (const Item& it : m.items) {
    if (it.continues_model()) {
      w.f32(kSharedModel);
      // Together with the marker this fills the four header words the reader skips.
      w.zeros(12);
    } else {
      for (float v : *it.model) w.f32(v);
    }
  }
  for (const Item& it : m.items)
    for (int i = 0; i < curve_words(it.curve); ++i) w.f32(it.curve[size_t(i)]);
  for (const Item& it : m.items)
    for (float v : it.record) w.f32(v);
  const size_t p = polygon_list_words(m);
  put_polygon_lists(w, m, p);
  put_frames(w, m);
  put_texture_section(w, m);
  w.f32(kNameMarker);
  for (const Item& it : m.items) {
    const std::vector<uint8_t> r = name_record(it.model_name, it.motion_name, kNameRecordBytes);
    w.bytes(r.data(), r.size());
  }
  // Every piece above is a whole number of words, the 260-byte name records included, so the
  // division leaves no remainder.
  base::store_f32(w.data().data(), float(w.data().size() / 4));
  return std::move(w.data());
}

// Sounds are left out when there are none, while the light is written for every movie. The keys
// follow whenever the movie has items.
std::vector<uint8_t> side_entry_bytes(const Movie& m) {
  base::ByteWriter w;
  w.i32(0);  // the entry length, written last
  auto section = [&w](int32_t key, const base::ByteWriter& payload) {
    w.i32(int32_t(payload.data().size() + 4));
    w.i32(key);
    w.bytes(payload.data().data(), payload.data().size());
  };
  if (!m.sounds.empty()) {
    base::ByteWriter s;
    s.i32(int32_t(m.sounds.size()));
    for (const Sound& snd : m.sounds) s.i32(snd.start);
    for (const Sound& snd : m.sounds) s.i32(snd.end);
    for (const Sound& snd : m.sounds) s.u16(snd.loop ? 1 : 0);
    size_t names = 0;
    for (const Sound& snd : m.sounds) names += snd.file.size() + 1;
    // The 4 is this size word itself, which the reader subtracts again.
    s.i32(int32_t(names + 4));
    for (const Sound& snd : m.sounds) {
      s.bytes(snd.file.data(), snd.file.size());
      s.u8(0);
    }
    section(kSoundsKey, s);
  }
  base::ByteWriter light;
  light.f32(3.0f);
  for (float v : m.light) light.f32(v);
  section(kLightKey, light);
  base::ByteWriter keys;
  std::vector<float> words;
  for (const Item& it : m.items) {
    // Key lists carry no item number and are matched by order, so an item without keys still needs
    // its single 0. For the others exactly word 0 plus one words are copied.
    if (it.has_keys()) words.insert(words.end(), it.keys.begin(), it.keys.begin() + long(it.keys[0]) + 1);
    else words.push_back(0.0f);
  }
  if (!words.empty()) {
    keys.f32(float(words.size()));
    for (float v : words) keys.f32(v);
    section(kKeysKey, keys);
  }
  base::store_i32(w.data().data(), int32_t(w.data().size()));
  return std::move(w.data());
}

std::string movie_file_for_background(const std::string& background) { return base::change_extension(background, "mv"); }
std::string side_file_for(const std::string& movie_file) { return base::change_extension(movie_file, "sd"); }
std::string background_for(const std::string& movie_file) { return base::change_extension(movie_file, "bmp"); }

// Here k counts from 1. Side data is attached only when an entry exists at the same position; a
// shorter side file is no error.
base::Result<Movie> MovieFiles::read(int k) const {
  if (k < 1 || k > count())
    return base::Status::failure(movie_path, "there is no movie " + std::to_string(k) + " in the file");
  const Entries::Range r = movies.ranges[size_t(k - 1)];
  std::optional<std::span<const uint8_t>> side;
  if (has_side && size_t(k) <= sides.ranges.size()) {
    const Entries::Range s = sides.ranges[size_t(k - 1)];
    side = std::span<const uint8_t>(side_bytes).subspan(s.offset, s.size);
  }
  return parse_movie(std::span<const uint8_t>(movie_bytes).subspan(r.offset, r.size), side, movie_path, r.offset);
}

// Damage inside either file does not fail the call: it stays in the problem field of the walked
// entries. Only a file that cannot be read is an error.
base::Result<MovieFiles> open_movie_files(const std::string& movie_path) {
  MovieFiles f;
  f.movie_path = movie_path;
  if (!base::read_file(movie_path, f.movie_bytes)) return base::unreadable_file(movie_path);
  const std::string sd = side_file_for(movie_path);
  std::error_code ec;
  // With the error code overload a failed lookup throws nothing and counts as no side file.
  f.has_side = std::filesystem::is_regular_file(sd, ec);
  if (f.has_side && !base::read_file(sd, f.side_bytes)) return base::unreadable_file(sd);
  f.movies = walk_movie_entries(f.movie_bytes, movie_path);
  if (f.has_side) f.sides = walk_side_entries(f.side_bytes, sd);
  return f;
}

namespace {

// The movie and side-data files as they are now, for a rewrite; a file that is
// damaged is refused (its damaged tail would be lost).
base::Result<MovieFiles> files_for_rewrite(const std::string& movie_path) {
  std::error_code ec;
  // Saving to a new file is allowed. A side file already there must still be readable and whole,
  // although none of its entries are carried over when there are no movies to pair them with.
  if (!std::filesystem::exists(movie_path, ec)) {
    MovieFiles f;
    f.movie_path = movie_path;
    const std::string sd = side_file_for(movie_path);
    f.has_side = std::filesystem::is_regular_file(sd, ec);
    if (f.has_side && !base::read_file(sd, f.side_bytes)) return base::unreadable_file(sd);
    if (f.has_side) f.sides = walk_side_entries(f.side_bytes, sd);
    if (!f.sides.problem) return f.sides.problem;
    return f;
  }
  base::Result<MovieFiles> f = open_movie_files(movie_path);
  if (!f) return f;
  // A Status converts to true when all is well, so the negation means that damage was found.
  if (!f->movies.problem) return f->movies.problem;
  if (!f->sides.problem) return f->sides.problem;
  return f;
}

// Writes both files to temporaries beside them, then renames both into place.
base::Status replace_both(const std::string& movie_path, const std::vector<uint8_t>& mv,
                          const std::vector<uint8_t>& sd) {
  const std::string sd_path = side_file_for(movie_path);
  const std::string mv_new = movie_path + ".new~", sd_new = sd_path + ".new~";
  // Both temporaries are complete before either target is replaced, so a failed write leaves the
  // old pair as it was. Each step runs only if the one before succeeded.
  base::WriteResult w = base::safe_write(mv_new, mv);
  if (w) w = base::safe_write(sd_new, sd);
  if (w) w = base::rename_over(mv_new, movie_path);
  if (w) w = base::rename_over(sd_new, sd_path);
  std::error_code ec;
  // Clears leftovers after a failure. After success the names are already gone, and the error code
  // absorbs that.
  std::filesystem::remove(mv_new, ec);
  std::filesystem::remove(sd_new, ec);
  if (!w) return base::Status::failure(movie_path, w.error);
  return {};
}

// Both files' bytes without entry `skip` (1-based, 0 = none); the side-data file
// gets exactly one entry per movie entry (empty ones where it had none).
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> without_entry(const MovieFiles& f, int skip) {
  std::vector<uint8_t> mv, sd;
  for (int k = 1; k <= f.count(); ++k) {
    if (k == skip) continue;
    const Entries::Range r = f.movies.ranges[size_t(k - 1)];
    mv.insert(mv.end(), f.movie_bytes.begin() + long(r.offset), f.movie_bytes.begin() + long(r.offset + r.size));
    // Pairing is by position, so a missing side entry must be filled in: with 3 movies and 1 side
    // entry, two empty ones are added. Side entries beyond the last movie are dropped.
    if (size_t(k) <= f.sides.ranges.size()) {
      const Entries::Range s = f.sides.ranges[size_t(k - 1)];
      sd.insert(sd.end(), f.side_bytes.begin() + long(s.offset), f.side_bytes.begin() + long(s.offset + s.size));
    } else {
      uint8_t empty[4];
      base::store_i32(empty, 4);
      sd.insert(sd.end(), empty, empty + 4);
    }
  }
  return {std::move(mv), std::move(sd)};
}

}  // namespace

// With replace 0 the movie is added; otherwise the old entry goes and the new one is put at the
// end, so later movies move up one place. Replacing number 2 of 5 returns 5, and adding to 5
// returns 6.
base::Result<int> save_movie(const std::string& movie_path, const Movie& m, int replace) {
  // Checked before any file is opened, and the message is issued again with the path, which
  // check_movie does not know.
  if (base::Status s = check_movie(m); !s) return base::Status::failure(movie_path, s.what);
  base::Result<MovieFiles> f = files_for_rewrite(movie_path);
  if (!f) return f.status();
  if (replace < 0 || replace > f->count())
    return base::Status::failure(movie_path, "there is no movie " + std::to_string(replace) + " to replace");
  auto [mv, sd] = without_entry(*f, replace);
  const std::vector<uint8_t> entry = movie_entry_bytes(m), side = side_entry_bytes(m);
  // The movie and its side data are both appended last, which keeps their positions equal.
  mv.insert(mv.end(), entry.begin(), entry.end());
  sd.insert(sd.end(), side.begin(), side.end());
  if (base::Status s = replace_both(movie_path, mv, sd); !s) return s;
  return f->count() - (replace > 0 ? 1 : 0) + 1;
}

// Movies after k move down by one number, so numbers held by a caller go stale. Deleting the only
// movie passes on two empty byte lists; the files are not removed here.
base::Status delete_movie(const std::string& movie_path, int k) {
  base::Result<MovieFiles> f = files_for_rewrite(movie_path);
  if (!f) return f.status();
  if (k < 1 || k > f->count()) return base::Status::failure(movie_path, "there is no movie " + std::to_string(k));
  auto [mv, sd] = without_entry(*f, k);
  return replace_both(movie_path, mv, sd);
}

}  // namespace movie
