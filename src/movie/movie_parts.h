// The pieces of the movie entry reader and writer that other files laid out
// like movie entries (publish files) share: a word cursor that names the byte of
// a failure, the polygon lists, frame numbers, texture section and side data.
// Every reader checks its counts against the words left before it reads them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/le_io.h"
#include "base/status.h"
#include "movie/movie_file.h"

namespace movie::parts {

// Word-by-word reader over one entry that knows where it is in its file, so a
// failure names the byte. Callers check words_left() before reading.
class Cursor {
 public:
  Cursor(std::span<const uint8_t> data, std::string file, size_t base)
      : data_(data), file_(std::move(file)), base_(base) {}

  size_t pos() const { return pos_; }
  size_t left() const { return data_.size() - pos_; }
  size_t words_left() const { return left() / 4; }
  void seek(size_t pos) { pos_ = pos; }
  float peek_f32() const { return base::load_f32(data_.data() + pos_); }
  float f32() { const float v = peek_f32(); pos_ += 4; return v; }
  int32_t i32() { const int32_t v = base::load_i32(data_.data() + pos_); pos_ += 4; return v; }
  uint16_t u16() { const uint16_t v = base::load_u16(data_.data() + pos_); pos_ += 2; return v; }
  void floats(std::vector<float>& out, size_t n) {
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = f32();
  }
  const uint8_t* here() const { return data_.data() + pos_; }

  base::Status fail(const std::string& what) const { return fail_at(what, pos_); }
  base::Status fail_at(const std::string& what, size_t pos) const {
    return base::Status::failure(file_, what, base::Where::at_byte(int64_t(base_ + pos)));
  }

 private:
  std::span<const uint8_t> data_;
  std::string file_;
  size_t base_;
  size_t pos_ = 0;
};

// A float word holding a whole number in [lo, hi] (into out); false otherwise.
bool whole_in(float v, double lo, double hi, int64_t& out);

// The string up to the first zero byte in [p, p + n), and whether one was there.
std::string zero_terminated(const uint8_t* p, size_t n, bool* found = nullptr);

// Reads the N first and N second polygon lists of P words each (1 <= P <= 250).
base::Status read_polygon_lists(Cursor& c, Movie& m, size_t p);

// Reads the N frame counts and N start frames.
base::Status read_frames(Cursor& c, Movie& m);

// Reads the texture section when its marker is next (item texture counts stay 0 otherwise).
base::Status read_textures(Cursor& c, Movie& m);  // the marker already consumed
base::Status read_texture_section(Cursor& c, Movie& m);

// Reads sections 9901, 9902 and 9904 of a side-data entry into the movie.
base::Status read_side(std::span<const uint8_t> side, Movie& m, const std::string& file);

// P of a movie: item 1's first list up to its end marker, at most 250 words.
size_t polygon_list_words(const Movie& m);

// Writes the N first and N second polygon lists P words long each.
void put_polygon_lists(base::ByteWriter& w, const Movie& m, size_t p);

// Writes the N frame counts and N start frames.
void put_frames(base::ByteWriter& w, const Movie& m);

// Writes the texture section when some item has textures.
void put_texture_section(base::ByteWriter& w, const Movie& m);

}  // namespace movie::parts
