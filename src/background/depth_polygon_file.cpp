// The depth polygon file and the list layout: reading and writing the file,
// walking a list's polygons. Kept apart from the lists' editing and drawing so
// that the file inspector needs no window system.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "background/depth_polygons.h"
#include "base/le_io.h"

namespace background {

namespace {

// Header word F and the three saved values, bytes.
constexpr size_t kWordBytes = 4;
constexpr size_t kFitBytes = 3 * kWordBytes;
// Counts above this are no list's (and are whole numbers as floats).
constexpr float kCountLimit = 1 << 24;

// Whether a count word starts a whole polygon: a positive multiple of 3. A
// count may exceed the list (a file's polygon that is cut at the bound).
bool good_count(float c) {
  if (!std::isfinite(c) || c < kVertexFloats || c > kCountLimit) return false;
  return std::floor(c) == c && int(c) % kVertexFloats == 0;
}

bool finite_all(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float f) { return std::isfinite(f); });
}

}  // namespace

std::vector<PolygonSpan> polygon_spans(std::span<const float> list) {
  std::vector<PolygonSpan> out;
  const int limit = int(std::min(list.size(), size_t(kDepthListFloats)));
  int pos = 0;
  while (pos < limit) {
    const float c = list[size_t(pos)];
    if (!good_count(c)) break;
    const PolygonSpan span{pos, int(c)};
    // The -1 after it must still lie inside the list.
    if (span.end() >= limit) break;
    out.push_back(span);
    pos = span.end();
  }
  return out;
}

int used_floats(std::span<const float> list) {
  const std::vector<PolygonSpan> spans = polygon_spans(list);
  return spans.empty() ? 1 : spans.back().end() + 1;
}

bool polygon_closed(std::span<const float> list, const PolygonSpan& p) {
  if (p.vertices() < 2) return false;
  const float* a = list.data() + p.start + 1;
  const float* b = a + kVertexFloats * (p.vertices() - 1);
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}


bool usable_fit(const FitSize& f) {
  for (float v : {f.pixel_unit, f.width, f.height}) {
    if (!std::isfinite(v) || v <= 0) return false;
  }
  return true;
}

PolygonFile parse_polygon_file(std::span<const uint8_t> bytes, const std::string& file) {
  PolygonFile out;
  out.screen.fill(0.0f);
  out.screen[0] = kListEnd;
  auto fail = [&](std::string what, int64_t offset) {
    if (out.problem.ok()) out.problem = base::Status::failure(file, std::move(what), base::Where::at_byte(offset));
  };
  if (bytes.size() < kWordBytes) {
    fail("too short to hold the count of floats", 0);
    return out;
  }
  const float f = base::load_f32(bytes.data());
  out.declared = f;
  if (!std::isfinite(f) || f < 0 || std::floor(f) != f) {
    fail("the count of floats is not a whole number of 0 or more", 0);
    return out;
  }
  if (f < 1) return out;  // no polygons

  // The list: at most 250 floats, and no more than the file holds.
  out.cut = f >= float(kDepthListFloats);
  const size_t declared = out.cut ? size_t(kDepthListFloats) : size_t(f);
  const size_t present = (bytes.size() - kWordBytes) / kWordBytes;
  const size_t n = std::min(declared, present);
  std::array<float, kDepthListFloats> raw{};
  for (size_t i = 0; i < n; ++i) raw[i] = base::load_f32(bytes.data() + kWordBytes * (i + 1));

  // The saved values follow the whole declared list (also when it was cut).
  const double fit_at = double(kWordBytes) * (double(f) + 1);
  if (fit_at + double(kFitBytes) <= double(bytes.size())) {
    const uint8_t* p = bytes.data() + size_t(fit_at);
    out.has_fit = true;
    out.fit = {base::load_f32(p), base::load_f32(p + 4), base::load_f32(p + 8)};
  }

  // Whole polygons are copied while they and their -1 fit; the first bad one ends the list.
  const int64_t list_offset = int64_t(kWordBytes);
  size_t pos = 0;
  for (;;) {
    const int64_t at = list_offset + int64_t(kWordBytes * pos);
    if (pos >= n) {
      fail(n < declared ? "the file ends inside the list" : "the list has no end marker -1", at);
      break;
    }
    const float c = raw[pos];
    if (c == kListEnd) break;
    if (!good_count(c)) {
      fail("a polygon's count of coordinates is not a positive multiple of 3", at);
      break;
    }
    size_t count = size_t(c);
    if (out.cut && pos + 1 + count + 1 > size_t(kDepthListFloats)) {
      // The polygon crossing the bound keeps the whole vertices that leave room for the -1.
      const size_t room = pos + 2 <= size_t(kDepthListFloats) ? size_t(kDepthListFloats) - 2 - pos : 0;
      count = room / kVertexFloats * kVertexFloats;
      if (pos + 1 + count > n) count = (n - pos - 1) / kVertexFloats * kVertexFloats;
      if (count > 0 && finite_all(std::span(raw).subspan(pos + 1, count))) {
        out.screen[pos] = float(count);
        std::copy_n(raw.begin() + long(pos) + 1, count, out.screen.begin() + long(pos) + 1);
        pos += 1 + count;
      }
      break;
    }
    if (pos + 1 + count >= n) {
      fail(pos + 1 + count > n    ? (n < declared ? "a polygon runs past the end of the file"
                                                  : "a polygon runs past the end of the list")
           : n < declared ? "the file ends inside the list"
                          : "the list has no end marker -1",
           at);
      if (pos + 1 + count == n && n < size_t(kDepthListFloats) && finite_all(std::span(raw).subspan(pos + 1, count))) {
        // A complete last polygon without its -1 is kept.
        std::copy_n(raw.begin() + long(pos), count + 1, out.screen.begin() + long(pos));
        pos += 1 + count;
      }
      break;
    }
    if (!finite_all(std::span(raw).subspan(pos + 1, count))) {
      fail("a polygon has a coordinate that is not a finite number", at);
      break;
    }
    std::copy_n(raw.begin() + long(pos), count + 1, out.screen.begin() + long(pos));
    pos += 1 + count;
  }
  out.screen[pos] = kListEnd;
  return out;
}

std::vector<uint8_t> polygon_file_bytes(std::span<const float> screen, const FitSize& fit) {
  const int f = used_floats(screen);
  std::vector<uint8_t> bytes(kWordBytes * size_t(f + 1) + kFitBytes);
  base::store_f32(bytes.data(), float(f));
  for (int i = 0; i + 1 < f; ++i) base::store_f32(bytes.data() + kWordBytes * size_t(i + 1), screen[size_t(i)]);
  base::store_f32(bytes.data() + kWordBytes * size_t(f), kListEnd);
  uint8_t* p = bytes.data() + kWordBytes * size_t(f + 1);
  base::store_f32(p, fit.pixel_unit);
  base::store_f32(p + 4, fit.width);
  base::store_f32(p + 8, fit.height);
  return bytes;
}

std::string polygon_file_name(const std::string& background_file) {
  const size_t slash = background_file.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = background_file.rfind('.');
  const std::string stem =
      dot == std::string::npos || dot < start ? background_file : background_file.substr(0, dot);
  return stem + "." + kPolygonExtension;
}

}  // namespace background
