// Movies in memory and on disk. A movie is a list of items (one model following
// one motion from a start frame for a number of frames) plus background sounds,
// a light position and the items' orientation keys. Movies are stored as entries
// of a movie file (".mv") named after the background picture; the side-data file
// beside it (same base name, ".sd") holds each entry's sounds, light and keys.
//
// Movie file: entries one after another, no header. All words are 4-byte
// little-endian floats unless marked int.
//   L                       words of the whole entry, this word included
//   name                    zero-terminated, (n/4 + 1) words for n characters
//   N                       items, 1..100
//   models      per item    4 + 24 t words (word 2 = t triangles); an item that
//                           continues the previous item's model: 4 words, -9999 first
//   curves      per item    kind 2: 24 words; kind 4 through n points: 4n+10, or
//                           4n+12 when word 2 is 9999; kind 1: 9 words
//   item records            N x 24 words
//   first polygon lists     N x P words, P = item 1's first list up to its end marker
//   second polygon lists    N x P words (the single word -1 each when P = 1)
//   frame counts            N words, negative: continues the previous item's model
//   start frames            N words, 1-based
//   [textures]              only when some item has textures: 999999; N texture
//                           counts; per texture a word w and w words of its
//                           zero-terminated file name (w = (length + 1) / 4 + 1);
//                           per texture its triangle list (int count c, c ints);
//                           per texture its clip data (count c, c floats)
//   -8889, N x 260 bytes    name records: model path without extension, 0,
//                           motion name, 0 (older files: -8888 and 60 bytes;
//                           neither: names "MD001"... are made up)
//
// Side-data file: one entry per movie entry: int E (bytes of the entry, this
// int included; an empty entry is the single int 4), then sections: int S (bytes
// after S), int key, payload.
//   9901 sounds   int n; n int start frames; n int end frames; n 16-bit loop
//                 flags; int B = name bytes + 4; n zero-terminated file names
//   9902 light    count 3 (float); x, y, z (floats)
//   9904 keys     count T (float); the items' key lists one after another, each
//                 word 0 = C then C floats; a list without keys is the word 0
//
// Readers check every count and length against the bytes left in the entry and
// the limits below; nothing is allocated before its bytes are known to be there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace movie {

// Limits of a movie: items, sounds, textures over all items.
inline constexpr int kMaxItems = 100;
inline constexpr int kMaxSounds = 100;
inline constexpr int kMaxTextures = 300;
// Floats of one polygon list (the depth polygon array holds two of them).
inline constexpr int kMaxPolygonWords = 250;
// Words of an item record; bytes of a name record (current and older files).
inline constexpr int kItemRecordWords = 24;
inline constexpr int kNameRecordBytes = 260;
inline constexpr int kOldNameRecordBytes = 60;
// Markers in the movie file.
inline constexpr float kSharedModel = -9999.0f;
inline constexpr float kTextureMarker = 999999.0f;
inline constexpr float kNameMarker = -8889.0f;
inline constexpr float kOldNameMarker = -8888.0f;
// Side-data section keys.
inline constexpr int32_t kSoundsKey = 9901;
inline constexpr int32_t kLightKey = 9902;
inline constexpr int32_t kKeysKey = 9904;
// Longest file name stored (a 256-byte buffer with its zero).
inline constexpr size_t kMaxNameLength = 255;
// Word 0 of a key list from which it holds at least one key (2 + 3 x 1).
inline constexpr float kFirstKeyWords = 5.0f;

// Item record words.
inline constexpr int kRecordScale = 15;
inline constexpr int kRecordPixelUnit = 17;
inline constexpr int kRecordWidth = 18;
inline constexpr int kRecordHeight = 19;
inline constexpr int kRecordModelSize = 20;
inline constexpr int kRecordColour = 21;  // 21..23: red, green, blue 0..1

// One texture of an item's model.
struct Texture {
  std::string file;                // the picture's file name
  std::vector<int32_t> triangles;  // t whole, -t clipped (without the count)
  std::vector<float> clip{0.0f};   // word 0 = floats that follow, as the texture slot keeps it
  bool operator==(const Texture&) const = default;
};

// One model on one motion.
struct Item {
  // The model's float array (4 header words, word 2 = triangles, 24 per triangle);
  // the same array as the previous item's when this item continues it.
  std::shared_ptr<const std::vector<float>> model;
  std::vector<float> curve;
  std::array<float, kItemRecordWords> record{};
  std::vector<float> first_polygons{-1.0f};   // depth polygon lists, each ended by -1
  std::vector<float> second_polygons{-1.0f};
  int frame_count = 1;   // negative: continues the previous item's model
  int start_frame = 1;   // first movie frame (1-based) of the item
  std::vector<Texture> textures;
  std::string model_name;   // the model file's path without extension
  std::string motion_name;
  std::vector<float> keys{0.0f};  // orientation keys: word 0 = C, then C floats; {0} = none

  bool continues_model() const { return frame_count <= 0; }
  bool has_keys() const { return !keys.empty() && keys[0] >= kFirstKeyWords; }
};

// A background sound: played from start to end frame, repeating when loop is set.
struct Sound {
  std::string file;
  int start = 1;
  int end = 1;
  bool loop = true;
  bool operator==(const Sound&) const = default;
};

struct Movie {
  std::string name;
  std::vector<Item> items;
  std::vector<Sound> sounds;
  std::array<float, 3> light{0.0f, 0.0f, 1000.0f};
  bool has_light = false;   // a light section was read (or is to be written)
  bool names_made_up = false;  // no name records were found: "MD001"...
};

// Byte ranges of the entries of a file, and what stopped the walk early.
struct Entries {
  struct Range {
    size_t offset = 0;
    size_t size = 0;
  };
  std::vector<Range> ranges;
  base::Status problem;  // ok when the walk ended at a zero length or the file's end
};

// Walks a movie file's entry lengths: stops at L = 0 or the end; a length that is
// negative, fractional, too small for an entry or past the end is a problem.
Entries walk_movie_entries(std::span<const uint8_t> file, const std::string& name = {});

// Walks a side-data file's entry lengths: stops at E < 4 (a problem unless the
// rest is zero bytes) or the end; an entry past the end is a problem.
Entries walk_side_entries(std::span<const uint8_t> file, const std::string& name = {});

// Reads one movie entry and, when given, its side-data entry. `file` and
// `offset` (of the entry in its file) only place the reason of a failure.
base::Result<Movie> parse_movie(std::span<const uint8_t> entry, std::optional<std::span<const uint8_t>> side,
                                const std::string& file = {}, size_t offset = 0);

// Why a movie cannot be written (no items, more than the limits, a first item
// that continues no model, a model array shorter than its triangle count, a
// curve of no known length, names too long), or ok.
base::Status check_movie(const Movie& m);

// The entry bytes of a movie (check_movie must pass). Polygon lists are written
// P words long, P from item 1's first list: longer lists are cut after their
// last whole polygon that leaves room for the -1, shorter ones padded with -1.
// Name records are cut to 260 bytes: the motion name first, then the path.
std::vector<uint8_t> movie_entry_bytes(const Movie& m);

// The side-data entry bytes: sounds (when any), light, keys.
std::vector<uint8_t> side_entry_bytes(const Movie& m);

// Words a curve array occupies by its first four words, 0 when it is no curve
// the movie file can hold (or would run past `words`).
int curve_words(std::span<const float> curve);

// The names of the files: the background's file-name part with "mv"; the movie
// file's with "sd".
std::string movie_file_for_background(const std::string& background);
std::string side_file_for(const std::string& movie_file);
std::string background_for(const std::string& movie_file);

// --- Whole files ---

// A movie file and its side-data file read into memory and walked.
struct MovieFiles {
  std::string movie_path;
  std::vector<uint8_t> movie_bytes;
  std::vector<uint8_t> side_bytes;
  bool has_side = false;  // false: early-release movie (no sounds, keys or editing)
  Entries movies;
  Entries sides;

  int count() const { return int(movies.ranges.size()); }
  // Entry k (1-based) read with its side data; a failure names the file and the byte.
  base::Result<Movie> read(int k) const;
};

// Reads both files (a missing movie file is a failure; a missing side-data file
// marks the movie as early release).
base::Result<MovieFiles> open_movie_files(const std::string& movie_path);

// Appends a movie to the movie file (created when missing) and its side data to
// the side-data file, first dropping entry `replace` (1-based; 0 = none) from
// both. Both files are written to temporaries beside them and renamed over the
// old ones only when both are complete; on failure the old files are untouched.
// Returns the new entry's number.
base::Result<int> save_movie(const std::string& movie_path, const Movie& m, int replace = 0);

// Removes entry k (1-based) from the movie file and the side-data file, safely as above.
base::Status delete_movie(const std::string& movie_path, int k);

}  // namespace movie
