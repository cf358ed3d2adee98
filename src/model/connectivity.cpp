/*
 * Builds the edge connectivity of a triangle mesh, stores it in and loads it from a record store,
 * and uses it to repair corner normals. Triangles and edges are numbered from 1, and 0 means none.
 * An edge takes four ints: its two vertices, then the one or two triangles on it; triangle_edges
 * holds three edge numbers per triangle. repair_normals walks from triangle to neighbour through
 * these two lists, so they must describe the same triangles, in the same order, as the model it is
 * given.
 */
#include "model/connectivity.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/le_io.h"
#include "base/notify.h"
#include "model/vec3.h"
#include "store/record_store.h"

namespace model {

namespace {

constexpr int kProgressSteps = 20;
constexpr size_t kMaxGathered = 60;

void show_progress(int step) {
  char text[32];
  std::snprintf(text, sizeof text, "processing %02d/%02d", step, kProgressSteps);
  base::progress(text);
}

// Open-addressing map from an edge (lo << 16 | hi) to the 0-based position of
// its first entry. Only that entry can ever match a search for (lo, hi): the
// further entries of an edge are written reversed, so the latest match the
// backward search of the edge list would find is always this one.
class EdgeTable {
 public:
  // The capacity is a power of two so that mask_ can replace a modulo. It must also exceed the
  // number of keys, or find would not end on a missing key. build_connectivity passes nt * 3 / 2 +
  // 8, which doubled is more than the 3 * nt edges possible: 100 triangles give 158, so 512 slots
  // for at most 300 keys.
  explicit EdgeTable(size_t expected) {
    size_t cap = 16;
    while (cap < expected * 2) cap *= 2;
    keys_.assign(cap, kEmpty);
    values_.assign(cap, 0);
    mask_ = cap - 1;
  }
  // The slot for key: either holding it or the empty slot where it belongs.
  size_t find(uint32_t key) const {
    size_t i = (key * 0x9E3779B1u) & mask_;
    while (keys_[i] != kEmpty && keys_[i] != key) i = (i + 1) & mask_;
    return i;
  }
  bool present(size_t slot) const { return keys_[slot] != kEmpty; }
  int32_t value(size_t slot) const { return values_[slot]; }
  void put(size_t slot, uint32_t key, int32_t value) {
    keys_[slot] = key;
    values_[slot] = value;
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // lo < hi, so never a real key
  std::vector<uint32_t> keys_;
  std::vector<int32_t> values_;
  size_t mask_ = 0;
};

// Puts the count in front of the values; read_connectivity takes the length from that word and not
// from the size of what it reads.
std::vector<uint32_t> words_of(int32_t count, std::span<const int32_t> values) {
  std::vector<uint32_t> w;
  w.reserve(values.size() + 1);
  w.push_back(uint32_t(count));
  for (int32_t v : values) w.push_back(uint32_t(v));
  return w;
}

}  // namespace

Connectivity build_connectivity(std::span<const uint16_t> indices) {
  const size_t nt = indices.size() / 3;
  Connectivity c;
  c.triangle_edges.assign(nt * 3, 0);
  // Room for four ints per edge when each edge is shared by two triangles; open meshes make the
  // vector grow.
  c.edges.reserve(nt * 3 * 4 / 2 + 16);
  EdgeTable table(nt * 3 / 2 + 8);

  // With 100 triangles step is 5, and the display goes from 1 to 20 by triangle 95; the test on
  // shown holds it there.
  const size_t step = std::max<size_t>(1, nt / kProgressSteps);
  int shown = 1;
  show_progress(shown);
  for (size_t t = 0; t < nt; ++t) {
    const uint16_t v[3] = {indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]};
    // A triangle that repeats a vertex adds no edges and keeps three zeros in triangle_edges.
    if (v[0] != v[1] && v[1] != v[2] && v[2] != v[0]) {
      for (int e = 0; e < 3; ++e) {
        const uint16_t a = v[e], b = v[(e + 1) % 3];
        const int32_t lo = std::min(a, b), hi = std::max(a, b);
        const uint32_t key = uint32_t(lo) << 16 | uint32_t(hi);
        // Triangles (0,1,2) and (2,1,3) show the cases. The first adds edges 1 to 3 as 0-1, 1-2
        // and 0-2. The second finds 1-2 with its second place free, enters itself there and reuses
        // number 2, then adds 1-3 and 2-3 as 4 and 5. A third triangle on 1-2 would get an entry
        // of its own, written 2, 1 and left out of the table.
        const size_t slot = table.find(key);
        const int32_t tri = int32_t(t + 1);
        if (!table.present(slot)) {
          // Taken before the insert, the count is the 0-based position of the new entry; taken
          // after it, below, it is the 1-based number.
          table.put(slot, key, c.edge_count());
          c.edges.insert(c.edges.end(), {lo, hi, tri, 0});
        } else if (int32_t& second = c.edges[4 * size_t(table.value(slot)) + 3]; second == 0) {
          second = tri;
          c.triangle_edges[3 * t + e] = table.value(slot) + 1;
          continue;
        } else {
          // The insert may move the storage, so second must not be used after it.
          c.edges.insert(c.edges.end(), {hi, lo, tri, 0});
        }
        const int32_t number = c.edge_count();
        c.triangle_edges[3 * t + e] = number;
      }
    }
    if ((t + 1) % step == 0 && shown < kProgressSteps) show_progress(++shown);
  }
  return c;
}

// Writes the triangle edges as a new record and the edge list as a further sub-record of it.
// Returns the record number, or the negative code of the call that failed.
int write_connectivity(store::RecordStore& st, const Connectivity& conn) {
  const std::array<int16_t, 6> fields{kConnectivityKind, 0, 0, 0, 0, 0};
  const int32_t key1 = kTriangleEdgesKey, key2 = kEdgeListKey;
  const std::vector<uint32_t> first =
      words_of(int32_t(conn.triangle_edges.size()), conn.triangle_edges);
  const int record = st.add_record(fields, std::span<const int32_t>(&key1, 1), first);
  if (record < 0) return record;
  const std::vector<uint32_t> second = words_of(int32_t(conn.edges.size()), conn.edges);
  const int rc = st.append_sub_record(record, std::span<const int32_t>(&key2, 1), second);
  return rc < 0 ? rc : record;
}

// Checks counts before copying and number ranges after, so conn may already be overwritten when
// this returns false and must not be used then.
bool read_connectivity(store::RecordStore& st, int nt, Connectivity& conn) {
  std::vector<uint32_t> first, second;
  if (st.read_sub_records(kConnectivityRecord, kTriangleEdgesKey, first) < 1 ||
      st.read_sub_records(kConnectivityRecord, kEdgeListKey, second) < 1)
    return false;
  const int32_t c = int32_t(first[0]), w = int32_t(second[0]);
  // The product is taken in 64 bits because 3 * nt can overflow an int.
  if (nt < 0 || int64_t(c) != 3 * int64_t(nt) || first.size() < size_t(c) + 1) return false;
  if (w < 0 || w % 4 != 0 || second.size() < size_t(w) + 1) return false;
  conn.triangle_edges.assign(first.begin() + 1, first.begin() + 1 + c);
  conn.edges.assign(second.begin() + 1, second.begin() + 1 + w);
  const int32_t edges = w / 4;
  for (int32_t e : conn.triangle_edges)
    if (e < 0 || e > edges) return false;
  // Places 2 and 3 of an entry are its triangle numbers, used later to find records; 0 stands for
  // no triangle.
  for (int32_t i = 0; i < edges; ++i)
    for (int k = 2; k < 4; ++k)
      if (conn.edges[4 * size_t(i) + k] < 0 || conn.edges[4 * size_t(i) + k] > nt) return false;
  return true;
}

void repair_normals(std::vector<float>& model, const Connectivity& conn) {
  const size_t nt = record_count(model);
  if (conn.triangle_edges.size() < nt * 3) return;
  // t counts from 1, as in the connectivity lists. live must be asked first: it rejects 0, the
  // mark for a missing neighbour, along with numbers past the model and unset records.
  auto record = [&](size_t t) { return &model[kHeaderFloats + kTriangleFloats * (t - 1)]; };
  auto live = [&](int32_t t) { return t >= 1 && size_t(t) <= nt && record(size_t(t))[0] != kUnset; };
  struct Corner {
    int32_t tri;
    int k;
  };
  std::vector<Corner> gathered;
  std::vector<Vec3> faces, fixed;
  for (size_t t = 1; t <= nt; ++t) {
    if (!live(int32_t(t))) continue;
    const Vec3 n = face_normal(record(t));
    if (dot(n, n) == 0.0f) continue;  // a degenerate face cannot judge its corners
    for (int k = 0; k < 3; ++k) {
      // For unit vectors 0.5 is the cosine of 60 degrees, so a corner is left alone while its
      // normal leans no further than that from its face.
      if (dot(n, load(record(t) + kNormalOffset + 3 * k)) >= 0.5f) continue;
      const Vec3 p = load(record(t) + 3 * k);
      gathered.assign(1, {int32_t(t), k});
      // gathered is both result and queue: corners appended below are visited in turn, which
      // spreads the search around the point until nothing new turns up or kMaxGathered is reached.
      for (size_t i = 0; i < gathered.size() && gathered.size() < kMaxGathered; ++i) {
        const int32_t own = gathered[i].tri;
        for (int e = 0; e < 3 && gathered.size() < kMaxGathered; ++e) {
          const int32_t edge = conn.triangle_edges[3 * size_t(own - 1) + e];
          if (edge <= 0 || size_t(edge) * 4 > conn.edges.size()) continue;
          const int32_t first = conn.edges[4 * size_t(edge - 1) + 2];
          const int32_t other = first == own ? conn.edges[4 * size_t(edge - 1) + 3] : first;
          if (!live(other)) continue;
          for (int kk = 0; kk < 3 && gathered.size() < kMaxGathered; ++kk) {
            // Corners are matched by position, within a distance of 1e-5. This also drops
            // neighbours across the edge opposite the corner, which do not touch p.
            const Vec3 d = load(record(size_t(other)) + 3 * kk) - p;
            if (dot(d, d) >= 1e-10f) continue;
            // Without this test two neighbours would keep adding each other until the cap, and
            // repeated faces would weigh more in the sums.
            const bool known = std::any_of(gathered.begin(), gathered.end(), [&](const Corner& c) {
              return c.tri == other && c.k == kk;
            });
            if (!known) gathered.push_back({other, kk});
          }
        }
      }
      faces.clear();
      for (const Corner& c : gathered) faces.push_back(face_normal(record(size_t(c.tri))));
      fixed.assign(gathered.size(), Vec3{});
      for (size_t i = 0; i < gathered.size(); ++i) {
        // Each corner averages the faces within 60 degrees of its own, so creases survive: at a
        // box corner the dot products are 0 and each face keeps its own normal, while faces 45
        // degrees apart (0.71) are blended.
        Vec3 sum;
        for (size_t j = 0; j < gathered.size(); ++j)
          if (j == i || dot(faces[j], faces[i]) > 0.5f) sum = sum + faces[j];
        fixed[i] = normalise(sum);
      }
      // All gathered corners are rewritten, not just the one that failed the test, so the faces
      // around the point agree.
      for (size_t i = 0; i < gathered.size(); ++i)
        store(record(size_t(gathered[i].tri)) + kNormalOffset + 3 * gathered[i].k, fixed[i]);
    }
  }
}

// Sizes the cache to two floats per vertex and marks each pair as unset through its first float. A
// stride of zero or less counts as no vertices and leaves the cache empty.
void prepare_uv_cache(ModelState& state) {
  const size_t nv = state.vertex_stride > 0 ? state.vertices.size() / size_t(state.vertex_stride) : 0;
  state.uv_cache.assign(nv * 2, 0.0f);
  for (size_t v = 0; v < nv; ++v) state.uv_cache[2 * v] = kUnset;
}

}  // namespace model
