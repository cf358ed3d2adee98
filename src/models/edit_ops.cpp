/*
 * Edits one flat float array in place: a short header, then fixed-size triangle records reached
 * through triangle_count, live and record. Vertex selection returns float positions, which the
 * move and normal functions take back. Region walks and hole filling also read the edge table and
 * index array by triangle number, so these must describe the same state of the array. Deletion
 * only overwrites records and keeps numbers stable; drop_deleted renumbers the survivors, and
 * rebuild_mesh derives new vertices and indices from the records alone.
 */
#include "models/edit_ops.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "base/le_io.h"
#include "import/vertex_grid.h"
#include "model/tri_file.h"

namespace models::edit {

using model::kHeaderFloats;
using model::kNormalOffset;
using model::kTriangleFloats;
using model::kUnset;
using model::kUvOffset;
using model::load;
using model::store;

namespace {

// Squared distance below which two corners are one vertex of a rebuilt file.
constexpr float kSameVertex = 1e-10f;
// Corners within this of the nearest squared distance belong to the picked vertex.
constexpr float kSameDistance = 1e-6f;
// Cosine of 30 degrees: faces that close count for an edge point's normal.
constexpr float kEdgePointCos = 0.866f;
// Cosine above which a face normal joins a vertex's first group in Fix color.
constexpr float kGroupCos = 0.3f;
// Vectors shorter than this have no direction to compare.
constexpr float kTiny = 1e-7f;
// A vector must be at least this long to be normalised into a normal.
constexpr float kMinNormal = 1e-12f;

float length(Vec3 v) { return std::sqrt(model::dot(v, v)); }

// Calls f(record) for every live triangle record.
template <class F>
void for_live(std::vector<float>& m, F&& f) {
  // The count is read once and f gets a raw pointer, so f may change floats but must not resize
  // the array.
  const int nt = triangle_count(m);
  for (int t = 1; t <= nt; ++t)
    if (live(m, t)) f(record(m, t));
}

// The position in triangle t (0-based index row) of index value v, or -1.
int corner_with(std::span<const uint16_t> indices, int t, int v) {
  // Lets callers pass triangle 0 or a number beyond the index array and get -1 instead of an
  // out-of-range read.
  if (t < 1 || size_t(t) * 3 > indices.size()) return -1;
  for (int k = 0; k < 3; ++k)
    if (indices[3 * size_t(t - 1) + k] == v) return k;
  return -1;
}

// An edge takes four ints: two end index values, then its first and second triangle. Numbers start
// at 1, so edge 3 begins at element 8 and its first triangle is element 10.
int edge_end(const model::Connectivity& conn, int edge, int which) { return conn.edges[4 * size_t(edge - 1) + which]; }
int edge_first(const model::Connectivity& conn, int edge) { return conn.edges[4 * size_t(edge - 1) + 2]; }

}  // namespace

int triangle_count(const std::vector<float>& m) {
  if (m.size() < size_t(kHeaderFloats)) return 0;
  const float nt = m[model::kNtIndex];
  // The negated comparison also turns a NaN count into 0.
  if (!(nt > 0)) return 0;
  // The cap is applied in double before the cast, so a huge header value never reaches int. A
  // count of 12.7 with 10 records held gives 10.
  return int(std::min<double>(std::floor(nt), double(model::record_count(m))));
}

// Only the first float is tested, after the range checks that make reading it valid.
bool live(const std::vector<float>& m, int t) {
  return t >= 1 && t <= triangle_count(m) && record(m, t)[0] != kUnset;
}

// With 4 header floats and 24 per record, triangle 3 starts at float 52. The pointer lasts only
// until the array is resized.
float* record(std::vector<float>& m, int t) { return m.data() + kHeaderFloats + size_t(t - 1) * kTriangleFloats; }
const float* record(const std::vector<float>& m, int t) {
  return m.data() + kHeaderFloats + size_t(t - 1) * kTriangleFloats;
}

Vec3 recentre(std::vector<float>& m) {
  // Summed in double so that adding many float corners loses little precision.
  double sum[3] = {0, 0, 0};
  size_t corners = 0;
  for_live(m, [&](float* rec) {
    for (int k = 0; k < 9; ++k) sum[k % 3] += rec[k];
    corners += 3;
  });
  // Without a live corner the averages below would divide by zero.
  if (corners == 0) return {};
  const Vec3 c{float(sum[0] / double(corners)), float(sum[1] / double(corners)), float(sum[2] / double(corners))};
  shift(m, c);
  return c;
}

void shift(std::vector<float>& m, Vec3 p) {
  for_live(m, [&](float* rec) {
    for (int k = 0; k < 3; ++k) store(rec + 3 * k, load(rec + 3 * k) - p);
  });
}

void scale(std::vector<float>& m, Vec3 f) {
  for_live(m, [&](float* rec) {
    for (int k = 0; k < 3; ++k) {
      rec[3 * k] *= f.x;
      rec[3 * k + 1] *= f.y;
      rec[3 * k + 2] *= f.z;
    }
  });
}

void quarter_turn(std::vector<float>& m, int axis) {
  // Each turn swaps two components and negates one, so nothing is rounded and four turns restore
  // the start: about axis 3, (1, 2) goes to (-2, 1), (-1, -2), (2, -1), (1, 2). Another axis value
  // changes nothing.
  auto turn = [axis](Vec3 p) -> Vec3 {
    switch (axis) {
      case 1: return {p.x, -p.z, p.y};
      case 2: return {p.z, p.y, -p.x};
      case 3: return {-p.y, p.x, p.z};
      default: return p;
    }
  };
  for_live(m, [&](float* rec) {
    for (int k = 0; k < 3; ++k) {
      store(rec + 3 * k, turn(load(rec + 3 * k)));
      store(rec + kNormalOffset + 3 * k, turn(load(rec + kNormalOffset + 3 * k)));
    }
  });
}

std::vector<int> select_vertex(const std::vector<float>& m, Vec3 origin, Vec3 direction) {
  std::vector<int> list;
  float best = 0;
  const int nt = triangle_count(m);
  for (int t = 1; t <= nt; ++t) {
    if (!live(m, t)) continue;
    for (int k = 0; k < 3; ++k) {
      const int corner = kHeaderFloats + (t - 1) * kTriangleFloats + 3 * k;
      const Vec3 d = load(m.data() + corner) - origin;
      const float along = model::dot(d, direction);
      // Pythagoras, which needs a unit direction: d = (3, 4, 0) along x gives 25 - 9 = 16.
      // Rounding can push the difference just below zero, hence the clamp.
      const float d2 = std::max(0.0f, model::dot(d, d) - along * along);
      // A clearly nearer corner discards everything gathered so far; one within the tolerance
      // joins the list instead.
      if (list.empty() || d2 < best - kSameDistance) {
        list.assign(1, corner);
        best = d2;
      } else if (d2 <= best + kSameDistance) {
        if (list.size() < kMaxSelectedCorners) list.push_back(corner);
        // Lowering best here keeps the list but measures later corners against the nearest one
        // seen, even when the list is full.
        best = std::min(best, d2);
      }
    }
  }
  return list;
}

void move_corners(std::vector<float>& m, std::span<const int> corners, Vec3 offset) {
  for (int c : corners) {
    // Positions in the header or past the end are skipped, and so are deleted records, whose
    // marker values must stay intact. A corner listed twice moves twice.
    if (c < kHeaderFloats || size_t(c) + 3 > m.size() || !live(m, triangle_of(c))) continue;
    store(m.data() + c, load(m.data() + c) + offset);
  }
}

bool set_normals(std::vector<float>& m, std::span<const int> corners, Vec3 n) {
  const float len = length(n);
  // The negated test rejects NaN as well as short vectors, and the finite test rejects a length
  // that overflowed.
  if (corners.empty() || !(len > kMinNormal) || !std::isfinite(len)) return false;
  const Vec3 unit = n * (1.0f / len);
  for (int c : corners)
    if (live(m, triangle_of(c))) store(m.data() + normal_of(c), unit);
  return true;
}

bool edge_point_normals(std::vector<float>& m, std::span<const int> corners) {
  if (corners.empty()) return false;
  std::vector<Vec3> faces;
  // The record is taken without a range check, so each listed corner must lie inside the array.
  for (int c : corners) faces.push_back(model::face_normal(record(m, triangle_of(c))));
  std::vector<Vec3> result(corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    // Faces are compared with corner i's own face, not with the running sum, so list order does
    // not decide who joins. With faces at 0, 20 and 40 degrees, the first averages two, the middle
    // one all three and the last two.
    Vec3 sum = faces[i];
    for (size_t j = 0; j < corners.size(); ++j)
      if (j != i && model::dot(faces[j], faces[i]) > kEdgePointCos) sum = sum + faces[j];
    result[i] = sum;
  }
  for (size_t i = 0; i < corners.size(); ++i) {
    const float len = length(result[i]);
    // A degenerate face has no direction to share: its corner keeps its normal.
    if (len > kMinNormal) store(m.data() + normal_of(corners[i]), result[i] * (1.0f / len));
  }
  return true;
}

bool subset_average(std::vector<float>& m, std::span<const int> corners, std::span<const bool> added) {
  Vec3 sum;
  bool any = false;
  // Both loops stop at the shorter of the two lists, so a corner without a flag counts as not
  // added.
  for (size_t i = 0; i < corners.size() && i < added.size(); ++i) {
    if (!added[i]) continue;
    sum = sum + model::face_normal(record(m, triangle_of(corners[i])));
    any = true;
  }
  if (!any) return false;
  std::vector<int> chosen;
  for (size_t i = 0; i < corners.size() && i < added.size(); ++i)
    if (added[i]) chosen.push_back(corners[i]);
  // The plain sum is enough, since set_normals scales it to unit length and refuses it when
  // opposite faces cancel.
  return set_normals(m, chosen, sum);
}

int MeshIndex::vertex(int v) const {
  // With base 1 and 8 vertices, index values 1 to 8 map to 0 to 7, and 0 or 9 gives -1.
  const int z = v - base;
  return z >= 0 && z < vertex_count() ? z : -1;
}

int fix_color(std::vector<float>& m, const model::Connectivity& conn, const MeshIndex& mesh, int t) {
  const int nt = triangle_count(m);
  // Only triangles the connectivity and the index array both describe can be walked.
  const int covered = std::min({nt, int(conn.triangle_edges.size() / 3), int(mesh.indices.size() / 3)});
  if (t < 1 || t > covered || !live(m, t)) return 0;
  const Vec3 nt_face = model::face_normal(record(m, t));
  // Flipping this sign flips every sign in the region, which cancels out of the averaged corners;
  // it shows only at vertices marked invalid, where stored normals are negated by sign.
  const int start_sign = model::dot(nt_face, load(record(m, t) + kNormalOffset)) > 0 ? -1 : 1;

  // Breadth-first walk; sign[t] 0 = not reached.
  std::vector<int> sign(size_t(covered) + 1, 0);
  std::vector<int> reached;
  std::deque<int> queue{t};
  sign[size_t(t)] = start_sign;
  while (!queue.empty()) {
    const int a = queue.front();
    queue.pop_front();
    reached.push_back(a);
    for (int i = 0; i < 3; ++i) {
      const int e = conn.triangle_edges[3 * size_t(a - 1) + size_t(i)];
      if (e <= 0 || e > conn.edge_count()) continue;
      const int first = edge_first(conn, e), second = conn.edges[4 * size_t(e - 1) + 3];
      // On a boundary edge the other triangle is 0, which the range test below rejects.
      const int b = first == a ? second : first;
      if (b < 1 || b > covered || sign[size_t(b)] != 0 || !live(m, b)) continue;
      int j = 0;
      while (j < 3 && conn.triangle_edges[3 * size_t(b - 1) + size_t(j)] != e) ++j;
      // A neighbour that does not list the edge back gives no position from which to compare
      // directions.
      if (j == 3) continue;
      const uint16_t* ia = &mesh.indices[3 * size_t(a - 1)];
      const uint16_t* ib = &mesh.indices[3 * size_t(b - 1)];
      // Edge i runs from corner i to corner i + 1. Triangles (5, 6, 7) and (6, 5, 9) cross their
      // shared edge in opposite directions and keep one sign; (5, 6, 7) and (5, 6, 9) run alike,
      // so the sign flips.
      const bool same_order = ia[i] == ib[j] && ia[(i + 1) % 3] == ib[(j + 1) % 3];
      // Set when queued, the sign also marks the triangle as visited, so it enters the queue once
      // and the first path to reach it decides.
      sign[size_t(b)] = same_order ? -sign[size_t(a)] : sign[size_t(a)];
      queue.push_back(b);
    }
  }

  const size_t nv = size_t(mesh.vertex_count());
  std::vector<Vec3> first(nv), second(nv);
  std::vector<int> count_first(nv, 0), count_second(nv, 0);
  std::vector<char> invalid(nv, 0);
  // Vertex sums must be complete before any normal is written, hence the separate passes. Walk
  // order matters: the first triangle reached at a vertex seeds its first group.
  for (int a : reached) {
    const Vec3 g = model::face_normal(record(m, a)) * float(sign[size_t(a)]);
    for (int k = 0; k < 3; ++k) {
      const int v = mesh.vertex(mesh.indices[3 * size_t(a - 1) + size_t(k)]);
      if (v < 0) continue;
      Vec3& f = first[size_t(v)];
      if (count_first[size_t(v)] == 0) {
        f = f + g;
        ++count_first[size_t(v)];
        continue;
      }
      const float lf = length(f), lg = length(g);
      // A near-zero vector has no angle to compare, so the face joins neither group.
      if (lf < kTiny || lg < kTiny) continue;
      // Compared with the running sum: faces within about 72 degrees of it join, and all others
      // share the single second group.
      if (model::dot(f, g) / (lf * lg) > kGroupCos) {
        f = f + g;
        ++count_first[size_t(v)];
      } else {
        second[size_t(v)] = second[size_t(v)] + g;
        ++count_second[size_t(v)];
      }
    }
  }
  for (size_t v = 0; v < nv; ++v) {
    if (count_first[v] > 1) first[v] = first[v] * (1.0f / float(count_first[v]));
    if (count_second[v] > 1) second[v] = second[v] * (1.0f / float(count_second[v]));
    if (count_first[v] > 0 && count_second[v] > 0) {
      const float l = length(first[v]) * length(second[v]);
      // Groups more than about 107 degrees apart mark the vertex invalid, and its averages are
      // then not used.
      if (l > 0 && model::dot(first[v], second[v]) / l < -kGroupCos) invalid[v] = 1;
    }
  }
  for (int a : reached) {
    float* rec = record(m, a);
    const float s = float(sign[size_t(a)]);
    for (int k = 0; k < 3; ++k) {
      const int v = mesh.vertex(mesh.indices[3 * size_t(a - 1) + size_t(k)]);
      if (v < 0 || count_first[size_t(v)] == 0) continue;
      float* normal = rec + kNormalOffset + 3 * k;
      const Vec3 stored = load(normal);
      if (invalid[size_t(v)]) {
        // Invalid vertices keep their stored normals, only turned over where the triangle's sign
        // is negative.
        if (s < 0) store(normal, stored * -1.0f);
        continue;
      }
      Vec3 chosen = first[size_t(v)];
      if (count_second[size_t(v)] > 0) {
        const float l = length(chosen) * length(stored);
        const float c = l > 0 ? model::dot(chosen, stored) / l : 0.0f;
        // The absolute value ignores which way the stored normal points. Against a first group of
        // (0, 0, 1), a stored (0, 0, -1) keeps that group, while (1, 0, 0) gives 0 and takes the
        // second.
        if (std::fabs(c) <= kGroupCos) chosen = second[size_t(v)];
      }
      // The sign went in with the face normal and comes out again here, so a vertex used by this
      // triangle alone gets its plain face normal back.
      store(normal, chosen * s);
    }
  }
  return int(reached.size());
}

std::vector<int> connected_triangles(const std::vector<float>& m, const model::Connectivity& conn, int start,
                                     int limit) {
  std::vector<int> out;
  if (!live(m, start) || limit < 1) return out;
  const int nt = triangle_count(m);
  std::vector<char> seen(size_t(nt) + 1, 0);
  seen[size_t(start)] = 1;
  out.push_back(start);
  // The output list doubles as the queue: i walks it while neighbours are appended behind.
  for (size_t i = 0; i < out.size() && int(out.size()) < limit; ++i) {
    const int a = out[i];
    // A triangle the connectivity does not cover stays in the result but is not expanded.
    if (size_t(a) * 3 > conn.triangle_edges.size()) continue;
    for (int k = 0; k < 3 && int(out.size()) < limit; ++k) {
      const int e = conn.triangle_edges[3 * size_t(a - 1) + size_t(k)];
      if (e <= 0 || e > conn.edge_count()) continue;
      const int first = edge_first(conn, e), second = conn.edges[4 * size_t(e - 1) + 3];
      const int b = first == a ? second : first;
      if (b < 1 || b > nt || seen[size_t(b)] || !live(m, b)) continue;
      seen[size_t(b)] = 1;
      out.push_back(b);
    }
  }
  return out;
}

// Array length and NT stay as they are, so triangle numbers, connectivity and corner positions
// remain usable until drop_deleted runs.
void mark_deleted(std::vector<float>& m, std::span<const int> triangles) {
  const int nt = triangle_count(m);
  for (int t : triangles)
    if (t >= 1 && t <= nt) std::fill_n(record(m, t), kTriangleFloats, kUnset);
}

int drop_deleted(std::vector<float>& m) {
  const int nt = triangle_count(m);
  // Taken before the resize so the result includes records beyond NT: with 5 held, NT 3 and one of
  // those deleted, 2 are kept and 3 returned.
  const int held = int(model::record_count(m));
  int kept = 0;
  for (int t = 1; t <= nt; ++t) {
    if (record(m, t)[0] == kUnset) continue;
    // The target is never after the source, so a copy overwrites only a record already handled.
    // Survivors after a gap get new numbers, which outdates connectivity and corner lists.
    if (kept + 1 != t) std::copy_n(record(m, t), kTriangleFloats, record(m, kept + 1));
    ++kept;
  }
  m.resize(size_t(kHeaderFloats) + size_t(kept) * kTriangleFloats);
  m[model::kNtIndex] = float(kept);
  return held - kept;
}

base::Result<RebuiltMesh> rebuild_mesh(const std::vector<float>& m, const std::function<void(int)>& progress) {
  RebuiltMesh out;
  const int nt = triangle_count(m);
  // Cells as wide as the merge distance: a vertex within it lies in a neighbouring cell.
  import::VertexGrid grid(std::sqrt(double(kSameVertex)) * 2.0);
  out.indices.reserve(size_t(nt) * 3);
  for (int t = 1; t <= nt; ++t) {
    const float* rec = record(m, t);
    if (rec[0] == kUnset) continue;
    for (int k = 0; k < 3; ++k) {
      const float* p = rec + 3 * k;
      int found = -1;
      grid.for_each_near(p, [&](int id) {
        // Skipping lower ids makes the latest match win whatever order the grid visits them in: if
        // 4 and 9 both match, 9 is used.
        if (id <= found) return;
        const float* q = &out.xyz[3 * size_t(id)];
        const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        if (dx * dx + dy * dy + dz * dz < kSameVertex) found = id;
      });
      if (found < 0) {
        found = int(out.xyz.size() / 3);
        // Checked before the vertex is added, so every id stored fits the 16-bit indices.
        if (found >= model::kMaxVertices)
          return base::Status::failure("", "the edited model needs more than 65535 vertices");
        // A vertex keeps the position of its first corner; later corners that merge into it do not
        // move it. The grid must get the same id, because the lookup above reads xyz by it.
        out.xyz.insert(out.xyz.end(), p, p + 3);
        grid.add(p, found);
      }
      out.indices.push_back(uint16_t(found));
    }
    if (progress && t % 100 == 0) progress(t / 100);
  }
  return out;
}

std::vector<uint8_t> rebuilt_file_bytes(const RebuiltMesh& mesh, float nx_word, float version) {
  std::vector<uint8_t> bytes = model::encode_tri_v1(mesh.xyz, mesh.indices, nx_word);
  // The version is the fourth 4-byte header float, so it starts at byte 12 and replaces the one
  // the encoder wrote.
  base::store_f32(bytes.data() + 12, version);
  return bytes;
}

std::vector<int> boundary_edges(const model::Connectivity& conn) {
  std::vector<int> out;
  // Edges without a first triangle are left out, because hole filling needs that neighbour for
  // winding and corner data.
  for (int e = 1; e <= conn.edge_count() && out.size() < kMaxBoundaryEdges; ++e)
    if (conn.edges[4 * size_t(e - 1) + 3] == 0 && edge_first(conn, e) > 0) out.push_back(e);
  return out;
}

bool find_three_edge_hole(const model::Connectivity& conn, std::span<const int> boundary, int edge,
                          const MeshIndex& mesh, Hole& out) {
  if (edge < 1 || edge > conn.edge_count() || std::find(boundary.begin(), boundary.end(), edge) == boundary.end())
    return false;
  const int a = edge_end(conn, edge, 0);
  int path[3] = {edge, 0, 0};
  // Edge path[i] joins ends[i] and ends[i + 1]. Edges 1-2, 2-3 and 1-3 give ends 1, 2, 3, 1, and
  // the loop is closed when the last equals the first.
  int ends[4] = {a, edge_end(conn, edge, 1), 0, 0};
  // Two more steps, each along an unused boundary edge from the last end reached.
  for (int step = 1; step < 3; ++step) {
    const int at = ends[step];
    int next = 0, other = 0;
    for (int e : boundary) {
      // In the first step path[1] is still 0, which matches no edge number.
      if (e == path[0] || e == path[1]) continue;
      const int lo = edge_end(conn, e, 0), hi = edge_end(conn, e, 1);
      if (lo == at || hi == at) {
        next = e;
        other = lo == at ? hi : lo;
        break;
      }
    }
    if (next == 0) return false;
    path[step] = next;
    ends[step + 1] = other;
    if (step == 1 && other == a) return false;  // a two-edge loop
  }
  if (ends[3] != a) return false;
  // The new triangle runs against its neighbour along the first edge.
  const int neighbour = edge_first(conn, edge);
  const int ia = corner_with(mesh.indices, neighbour, a), ib = corner_with(mesh.indices, neighbour, ends[1]);
  if (ia < 0 || ib < 0) return false;
  // If the neighbour is (7, 1, 2) and the picked edge joins 1 and 2, it runs 1 to 2, so the new
  // triangle starts 2, 1. Opposite directions are what fix_color treats as the same side.
  const bool neighbour_runs_ab = (ia + 1) % 3 == ib;
  const int v0 = neighbour_runs_ab ? ends[1] : a, v1 = neighbour_runs_ab ? a : ends[1];
  out.edges[0] = path[0];
  out.edges[1] = path[1];
  out.edges[2] = path[2];
  out.vertices[0] = uint16_t(v0);
  out.vertices[1] = uint16_t(v1);
  out.vertices[2] = uint16_t(ends[2]);
  return true;
}

bool fill_hole(std::vector<float>& m, std::vector<uint16_t>& indices, model::Connectivity& conn, const Hole& hole) {
  const int nt = triangle_count(m);
  // The new triangle becomes number NT + 1 in all three arrays, so they must have equal triangle
  // counts beforehand.
  if (conn.triangle_edges.size() != size_t(nt) * 3 || indices.size() != size_t(nt) * 3) return false;
  // Built in a local buffer so that a failed corner search leaves the model untouched and growing
  // the array cannot invalidate the source.
  float rec[kTriangleFloats];
  for (int k = 0; k < 3; ++k) {
    const int v = hole.vertices[k];
    // A corner at v of one of the hole's neighbouring triangles.
    int from_t = 0, from_k = -1;
    for (int e : hole.edges) {
      const int t = edge_first(conn, e);
      if (!live(m, t)) continue;
      const int c = corner_with(indices, t, v);
      if (c >= 0) {
        from_t = t;
        from_k = c;
        break;
      }
    }
    if (from_k < 0) return false;
    const float* src = record(m, from_t);
    std::copy_n(src + 3 * from_k, 3, rec + 3 * k);
    std::copy_n(src + kNormalOffset + 3 * from_k, 3, rec + kNormalOffset + 3 * k);
    std::copy_n(src + kUvOffset + 2 * from_k, 2, rec + kUvOffset + 2 * k);
  }
  const int t = nt + 1;
  // Cuts off anything stored beyond NT; otherwise the appended record would not land at number NT
  // + 1.
  m.resize(size_t(kHeaderFloats) + size_t(nt) * kTriangleFloats);
  m.insert(m.end(), rec, rec + kTriangleFloats);
  m[model::kNtIndex] = float(t);
  indices.insert(indices.end(), hole.vertices, hole.vertices + 3);
  for (int k = 0; k < 3; ++k) {
    // Edge k must join corners k and k + 1, the order fix_color relies on. Vertices 2, 1, 3 list
    // edges 2-1, 1-3 and 3-2, with either end stored first.
    const int p = hole.vertices[k], q = hole.vertices[(k + 1) % 3];
    int number = 0;
    for (int e : hole.edges) {
      const int lo = edge_end(conn, e, 0), hi = edge_end(conn, e, 1);
      if ((lo == p && hi == q) || (lo == q && hi == p)) number = e;
    }
    conn.triangle_edges.push_back(number);
  }
  // With a second triangle set, these edges no longer count as boundary, but a list collected
  // earlier still names them and has to be gathered again.
  for (int e : hole.edges) conn.edges[4 * size_t(e - 1) + 3] = t;
  return true;
}

std::vector<uint8_t> model_file_bytes(const float header[4], std::span<const float> vertices,
                                      std::span<const uint16_t> indices, std::span<const float> aux,
                                      bool version2) {
  base::ByteWriter w;
  // One allocation covers the file: three vertices of three floats and one triangle take 16 + 36 +
  // 6 = 58 bytes without the auxiliary block.
  w.data().reserve(16 + vertices.size() * 4 + indices.size() * 2 + aux.size() * 4);
  for (int k = 0; k < 4; ++k) w.f32(header[k]);
  for (float f : vertices) w.f32(f);
  for (uint16_t i : indices) w.u16(i);
  if (version2)
    for (float f : aux) w.f32(f);
  return std::move(w.data());
}

}  // namespace models::edit
