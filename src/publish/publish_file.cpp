/*
 * Lays out publish files and their side data as bytes and reads them back into movies. Movie
 * blocks refer to model blocks stored after them, so reading walks the block lengths, then reads
 * the models, then decodes each block. Writing collects the distinct models in a second buffer
 * while the movie blocks go out, and appends it at the end. Movies and side-data entries pair by
 * position alone, so both must keep the same order. write_publish loads every listed movie before
 * it writes anything.
 */
#include "publish/publish_file.h"

#include <cstring>
#include <filesystem>
#include <utility>

#include "base/le_io.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "movie/movie_parts.h"

namespace publish {
namespace {

using movie::parts::Cursor;
using movie::parts::whole_in;

// Words of a model header and of a triangle record.
constexpr size_t kModelHeaderWords = 4, kTriangleWords = 24;
// Words of a stored path: (255 / 4) + 1.
constexpr int kMaxPathWords = int(base::kMaxPath / 4 + 1);
// An empty side-data entry: its own length.
constexpr int32_t kEmptySideEntry = 4;

// The file-name part's last extension replaced by ext.
std::string with_extension(const std::string& path, const std::string& ext) {
  // Only a dot after the last separator counts: "/a.b/show" has its dot at 2 and its name at 5, so
  // the path is kept whole and becomes "/a.b/show.sd".
  const size_t start = path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
  const size_t dot = path.rfind('.');
  const std::string stem = dot == std::string::npos || dot < start ? path : path.substr(0, dot);
  return stem + "." + ext;
}

// Compares bytes, not float values: 0.0 and -0.0 differ, and a NaN equals the same NaN, so sharing
// a block never changes an item's array. The empty test keeps null pointers away from memcmp.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Reads the model blocks after the movie blocks: K = 4 + 24 t and K words, to a
// K below 1 or the end, at most 100.
base::Status read_models(Cursor& c, PublishFile& f) {
  while (c.words_left() >= 1 && f.models.size() < size_t(kMaxModels)) {
    const size_t at = c.pos();
    const float k = c.f32();
    if (k < 1) break;
    int64_t words = 0;
    // A K of 52 passes, as 52 - 4 is two records of 24 words; 53 fails, and so do 1 to 3, which do
    // not end the list. The upper bound makes sure the whole block is there before it is copied.
    if (!whole_in(k, double(kModelHeaderWords), double(c.words_left()), words) ||
        (size_t(words) - kModelHeaderWords) % kTriangleWords != 0)
      return c.fail_at("model block " + std::to_string(f.models.size() + 1) +
                           ": K is not 4 + 24 x triangles within the file",
                       at);
    // The cursor stands just past K, so byte 8 from here is word 2 of the array, or byte 12 from
    // the block's start, as the failure names it. For K = 52 it must be 2: 2 x 24 + 4 = 52.
    const float t = base::load_f32(c.here() + 8);
    if (double(t) * kTriangleWords + kModelHeaderWords != double(words))
      return c.fail_at("model block " + std::to_string(f.models.size() + 1) + ": its triangle count does not match K",
                       at + 12);
    auto model = std::make_shared<std::vector<float>>();
    c.floats(*model, size_t(words));
    f.models.push_back(std::move(model));
  }
  return {};
}

// Reads one movie block (B already read; the cursor spans the block's words).
base::Status read_block(Cursor& c, const PublishFile& f, PublishedMovie& pm) {
  int64_t n = 0;
  if (c.words_left() < 1 || !whole_in(c.f32(), 1, kMaxPathWords, n))
    return c.fail("the source name's word count is missing or not 1.." + std::to_string(kMaxPathWords));
  if (c.words_left() < size_t(n)) return c.fail("the source name runs past the block");
  bool ended = false;
  pm.source = movie::parts::zero_terminated(c.here(), size_t(n) * 4, &ended);
  if (!ended) return c.fail("the source name has no end");
  c.seek(c.pos() + size_t(n) * 4);

  int64_t items = 0;
  if (c.words_left() < 1 || !whole_in(c.f32(), 1, movie::kMaxItems, items))
    return c.fail_at("item count is missing or not 1..100", c.pos() - 4);
  movie::Movie& m = pm.movie;
  m.items.resize(size_t(items));
  if (c.words_left() < size_t(items)) return c.fail("the model references run past the block");
  for (movie::Item& it : m.items) {
    int64_t ref = 0;
    if (!whole_in(c.f32(), 0, double(f.models.size()) - 1, ref))
      return c.fail_at("model reference is not below the " + std::to_string(f.models.size()) + " model blocks",
                       c.pos() - 4);
    pm.model_refs.push_back(int(ref));
    it.model = f.models[size_t(ref)];
  }
  for (size_t i = 0; i < m.items.size(); ++i) {
    int64_t l = 0;
    if (c.words_left() < 1 || !whole_in(c.f32(), 1, kMaxCurveWords, l) || size_t(l) > c.words_left())
      return c.fail_at("curve " + std::to_string(i + 1) + ": L is not 1..344 within the block", c.pos() - 4);
    c.floats(m.items[i].curve, size_t(l));
    // L only says how many words are stored; the curve's own content decides its kind and the
    // length it needs, and 0 means that these do not fit.
    if (movie::curve_words(m.items[i].curve) == 0)
      return c.fail("curve " + std::to_string(i + 1) + " is of no known kind or longer than its L");
  }
  // Dividing counts the whole records left: 50 words hold two records of 24, so three items are
  // refused before any is read.
  if (c.words_left() / movie::kItemRecordWords < m.items.size()) return c.fail("the item records run past the block");
  for (movie::Item& it : m.items)
    for (float& v : it.record) v = c.f32();
  int64_t p = 0;
  if (c.words_left() < 1 || !whole_in(c.f32(), 1, movie::kMaxPolygonWords, p))
    return c.fail_at("polygon list length P is not 1..250", c.pos() - 4);
  // The remaining parts carry no offsets: each starts where the one before it stopped, so this
  // order must match the one publish_bytes writes.
  if (base::Status s = movie::parts::read_polygon_lists(c, m, size_t(p)); !s) return s;
  if (base::Status s = movie::parts::read_frames(c, m); !s) return s;
  if (m.items[0].continues_model()) return c.fail("the first item continues a model that is not there");
  if (base::Status s = movie::parts::read_texture_section(c, m); !s) return s;
  if (c.words_left() != 0) return c.fail(std::to_string(c.words_left()) + " stray words at the end of the block");
  return {};
}

// The model names of section 9903 of a side-data entry, when there is one.
base::Status read_model_names(std::span<const uint8_t> side, movie::Movie& m, const std::string& file) {
  Cursor c(side, file, 0);
  c.seek(4);
  while (c.left() >= 8) {
    const size_t start = c.pos();
    const int32_t s = c.i32();
    // S counts the key and the payload but not itself: S = 14 means 18 bytes, 4 for S, 4 for the
    // key and 10 of payload. Below 4 there is no room for a key, and the walk ends without an
    // error.
    if (s < 4) break;
    if (size_t(s) > c.left()) return c.fail_at("section of " + std::to_string(s) + " bytes runs past the entry", start);
    const size_t end = start + 4 + size_t(s);
    if (c.i32() == kModelNamesKey) {
      // Cutting the span at the section's end keeps an unterminated name from running into the
      // next section, while offsets still count from the entry's start.
      Cursor p(side.subspan(0, end), file, 0);
      p.seek(c.pos());
      if (p.left() < 4) return p.fail("model name count missing");
      const int32_t count = p.i32();
      if (count < 0 || count > movie::kMaxItems)
        return p.fail_at("model name count " + std::to_string(count) + " is not 0..100", p.pos() - 4);
      for (int32_t i = 0; i < count; ++i) {
        bool ended = false;
        std::string name = movie::parts::zero_terminated(p.here(), std::min(p.left(), base::kMaxPath + 1), &ended);
        if (!ended) return p.fail("a model name has no end within 256 bytes");
        p.seek(p.pos() + name.size() + 1);
        // Names beyond the movie's items are checked and stepped over but dropped; items beyond
        // the count keep the name they had.
        if (size_t(i) < m.items.size()) m.items[size_t(i)].model_name = std::move(name);
      }
      return {};
    }
    c.seek(end);
  }
  return {};
}

// Appends a section (int S, int key, payload) to a side-data entry and updates its length.
void append_section(std::vector<uint8_t>& entry, int32_t key, const std::vector<uint8_t>& payload) {
  base::ByteWriter w;
  w.i32(int32_t(payload.size() + 4));
  w.i32(key);
  w.bytes(payload.data(), payload.size());
  entry.insert(entry.end(), w.data().begin(), w.data().end());
  // The entry's first 4 bytes hold its total length, themselves included, so the caller must pass
  // at least 4 bytes. An empty entry given 10 bytes of payload ends at 4 + 18 = 22.
  base::store_i32(entry.data(), int32_t(entry.size()));
}

// The side-data entry of a published movie: its own entry, then 9903 and 9904.
std::vector<uint8_t> publish_side_entry(const SourceMovie& s) {
  std::vector<uint8_t> entry = s.side_entry;
  // append_section overwrites the first 4 bytes, so an entry too short to have them is replaced by
  // an empty one, whose length counts only itself.
  if (entry.size() < 4) {
    entry.assign(4, 0);
    base::store_i32(entry.data(), kEmptySideEntry);
  }
  base::ByteWriter names;
  names.i32(int32_t(s.movie.items.size()));
  for (const movie::Item& it : s.movie.items) {
    // Cut to 255 characters so that the zero falls within the 256 bytes read_model_names searches.
    names.bytes(it.model_name.data(), std::min(it.model_name.size(), base::kMaxPath));
    names.u8(0);
  }
  append_section(entry, kModelNamesKey, names.data());
  std::vector<float> words;
  for (const movie::Item& it : s.movie.items) {
    // keys[0] counts the values after it, so a list with keys[0] = 3 adds 4 words. An item without
    // keys adds a single 0, which keeps the lists in step with the items; those two items together
    // give a word count of 5.
    if (it.has_keys()) words.insert(words.end(), it.keys.begin(), it.keys.begin() + long(it.keys[0]) + 1);
    else words.push_back(0.0f);
  }
  base::ByteWriter keys;
  keys.f32(float(words.size()));
  for (float v : words) keys.f32(v);
  append_section(entry, movie::kKeysKey, keys.data());
  return entry;
}

}  // namespace

// The size test comes first so that the loads stay within the bytes; parse_publish also relies on
// it for the effect and game fields.
bool version_matches(std::span<const uint8_t> pub) {
  return pub.size() >= kHeaderBytes && base::load_u16(pub.data()) == 0 && base::load_u16(pub.data() + 2) == 0 &&
         base::load_u16(pub.data() + 4) == kVersion;
}

base::Result<PublishFile> parse_publish(std::span<const uint8_t> pub, std::optional<std::span<const uint8_t>> sd,
                                        const std::string& name) {
  Cursor c(pub, name, 0);
  if (!version_matches(pub)) return c.fail_at("not a publish file of version 2", 4);
  PublishFile f;
  const uint16_t effect = base::load_u16(pub.data() + 8);
  f.effect = effect == kEffectFast || effect == kEffectSlow ? effect : kEffectStatic;
  f.game = base::load_u16(pub.data() + 10) == 1 ? 1 : 0;
  c.seek(kHeaderBytes);
  int64_t count = 0;
  if (c.words_left() < 1 || !whole_in(c.f32(), 1, kMaxMovies, count))
    return c.fail_at("the number of movies M is missing or not 1..100", kHeaderBytes);

  // The blocks are walked by their lengths first: the model blocks follow them.
  std::vector<std::pair<size_t, size_t>> blocks;  // offset after B, bytes
  for (int64_t i = 0; i < count; ++i) {
    int64_t b = 0;
    const float declared = c.words_left() < 1 ? 0.0f : c.f32();
    if (!whole_in(declared, 1, double(c.words_left()), b))
      return c.fail_at("movie block " + std::to_string(i + 1) + ": its length B is missing or runs past the file",
                       c.pos() - 4);
    blocks.push_back({c.pos(), size_t(b) * 4});
    c.seek(c.pos() + size_t(b) * 4);
  }
  if (base::Status s = read_models(c, f); !s) return s;
  if (f.models.empty()) return c.fail("the file has no model blocks");

  movie::Entries sides;
  if (sd) sides = movie::walk_side_entries(*sd, side_file_for(name));
  for (size_t i = 0; i < blocks.size(); ++i) {
    PublishedMovie pm;
    // The cursor spans this block alone, so words_left in read_block counts to the block's end,
    // not the file's.
    Cursor bc(pub.subspan(blocks[i].first, blocks[i].second), name, blocks[i].first);
    if (base::Status s = read_block(bc, f, pm); !s) return s;
    pm.movie.name = base::file_name_of(pm.source);
    // With fewer side-data entries than movies, the later movies simply go without and still load.
    if (sd && i < sides.ranges.size()) {
      const std::span<const uint8_t> entry = sd->subspan(sides.ranges[i].offset, sides.ranges[i].size);
      const std::string sd_name = side_file_for(name);
      if (base::Status s = movie::parts::read_side(entry, pm.movie, name); !s) return s;
      if (base::Status s = read_model_names(entry, pm.movie, sd_name); !s) return s;
    }
    f.movies.push_back(std::move(pm));
  }
  return f;
}

base::Result<PublishBytes> publish_bytes(const std::vector<SourceMovie>& movies, int effect, int game) {
  auto fail = [](std::string what) { return base::Status::failure({}, std::move(what)); };
  if (movies.empty()) return fail("the publish list is empty");
  if (movies.size() > size_t(kMaxMovies)) return fail("more than 100 movies");
  PublishBytes out;
  base::ByteWriter w, models;
  for (int v : {0, 0, kVersion, kStamp, effect, game}) w.u16(uint16_t(v));
  w.zeros(kHeaderBytes - 12);
  w.f32(float(movies.size()));
  std::vector<std::shared_ptr<const std::vector<float>>> stored;
  for (size_t i = 0; i < movies.size(); ++i) {
    const SourceMovie& s = movies[i];
    const movie::Movie& m = s.movie;
    const std::string which = "movie " + std::to_string(i + 1) + " (" + s.source + "): ";
    // A zero inside the path would end the name early when it is read back, so it is refused too.
    if (s.source.size() > base::kMaxPath || s.source.find('\0') != std::string::npos)
      return fail(which + "its path is longer than 255 characters");
    if (base::Status st = movie::check_movie(m); !st) return fail(which + st.what);
    // Model references: a model already stored is shared only when its whole array is equal.
    std::vector<int> refs;
    for (size_t k = 0; k < m.items.size(); ++k) {
      // A continuing item is stored with the model of the item before it, so each item gets a
      // reference and the search below finds the block already stored.
      const std::vector<float>& model = *(m.items[k].continues_model() ? m.items[k - 1].model : m.items[k].model);
      size_t ref = 0;
      while (ref < stored.size() && !same_bits(*stored[ref], model)) ++ref;
      // The list spans all movies, so references number blocks across the whole file, and a model
      // used by two movies counts once toward the limit.
      if (ref == stored.size()) {
        if (stored.size() >= size_t(kMaxModels)) return fail(which + "more than 100 different models");
        stored.push_back(std::make_shared<std::vector<float>>(model));
        models.f32(float(model.size()));
        for (float v : model) models.f32(v);
      }
      refs.push_back(int(ref));
    }
    const size_t length_at = w.data().size();
    w.f32(0);  // B, written last
    // The + 1 leaves room for at least one zero: 7 characters give 2 words with 1 zero byte, 8
    // give 3 words with 4.
    const size_t words = s.source.size() / 4 + 1;
    w.f32(float(words));
    w.bytes(s.source.data(), s.source.size());
    w.zeros(words * 4 - s.source.size());
    w.f32(float(m.items.size()));
    for (int r : refs) w.f32(float(r));
    for (const movie::Item& it : m.items) {
      const int l = movie::curve_words(it.curve);
      w.f32(float(l));
      for (int k = 0; k < l; ++k) w.f32(it.curve[size_t(k)]);
    }
    for (const movie::Item& it : m.items)
      for (float v : it.record) w.f32(v);
    const size_t p = movie::parts::polygon_list_words(m);
    w.f32(float(p));
    movie::parts::put_polygon_lists(w, m, p);
    movie::parts::put_frames(w, m);
    movie::parts::put_texture_section(w, m);
    // B leaves out its own word: 400 bytes from length_at on are 100 words, so B is 99. An offset
    // was kept because later writes may move the buffer.
    base::store_f32(w.data().data() + length_at, float((w.data().size() - length_at) / 4 - 1));
    const std::vector<uint8_t> side = publish_side_entry(s);
    out.sd.insert(out.sd.end(), side.begin(), side.end());
  }
  w.bytes(models.data().data(), models.data().size());
  out.pub = std::move(w.data());
  out.models = int(stored.size());
  return out;
}

base::Status write_publish(const std::string& target, const std::vector<ListEntry>& list, int effect, int game) {
  std::vector<SourceMovie> movies;
  for (const ListEntry& e : list) {
    base::Result<movie::MovieFiles> f = movie::open_movie_files(e.movie_file);
    if (!f) return f.status();
    base::Result<movie::Movie> m = f->read(e.entry);
    if (!m) return m.status();
    SourceMovie s{e.movie_file, std::move(*m), {}};
    // Entry numbers start at 1 and ranges at 0, so movie 3 has its side data in ranges[2]. A movie
    // past the last range keeps an empty side_entry, which publish_side_entry replaces.
    if (f->has_side && size_t(e.entry) <= f->sides.ranges.size()) {
      const movie::Entries::Range r = f->sides.ranges[size_t(e.entry - 1)];
      s.side_entry.assign(f->side_bytes.begin() + long(r.offset), f->side_bytes.begin() + long(r.offset + r.size));
    }
    movies.push_back(std::move(s));
  }
  base::Result<PublishBytes> bytes = publish_bytes(movies, effect, game);
  if (!bytes) return base::Status::failure(target, bytes.status().what);
  // Both files go to temporaries first; the renames follow only when both are complete.
  const std::string sd = side_file_for(target);
  const std::string pub_new = target + ".new~", sd_new = sd + ".new~";
  base::WriteResult r = base::safe_write(pub_new, bytes->pub);
  if (r) r = base::safe_write(sd_new, bytes->sd);
  if (r) r = base::rename_over(sd_new, sd);
  if (r) r = base::rename_over(pub_new, target);
  std::error_code ec;
  // Runs after success as well, when the renames have already taken the temporaries away; ec is
  // ignored, and r alone decides the result.
  std::filesystem::remove(pub_new, ec);
  std::filesystem::remove(sd_new, ec);
  if (!r) return base::Status::failure(target, r.error);
  return {};
}

std::string publish_path(const std::string& first_movie_file, const std::string& name) {
  std::string n = name;
  while (!n.empty() && n.back() == ' ') n.pop_back();  // the value entry's trailing space
  // The ".." test looks anywhere in the name, so "a..b" is refused too. Callers learn of a refusal
  // only from the empty result.
  if (n.empty() || n.find_first_of("/\\") != std::string::npos || n.find("..") != std::string::npos ||
      n.find('\0') != std::string::npos)
    return {};
  const std::string path = base::folder_of(first_movie_file) + n + ".pub";
  return path.size() > base::kMaxPath ? std::string() : path;
}

std::string side_file_for(const std::string& pub) { return with_extension(pub, "sd"); }
std::string page_file_for(const std::string& pub) { return with_extension(pub, "htm"); }

}  // namespace publish
