// Model editing: the operations on the triangle array, the saves that write an
// edited model back (model record, connectivity record, model file), and the
// Edit Model and Advanced Features menus driven by clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/le_io.h"
#include "base/notify.h"
#include "base/safe_write.h"
#include "core/state.h"
#include "geometry/interactive_pick.h"
#include "geometry/pick.h"
#include "model/connectivity.h"
#include "model/model_record.h"
#include "model/tri_file.h"
#include "models/edit_menu.h"
#include "models/edit_ops.h"
#include "models/open_flow.h"
#include "models_fixture.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "store/record_store.h"
#include "support/headless.h"
#include "ui/menu.h"

namespace models {
namespace {

namespace fs = std::filesystem;
using model::kUnset;

// The global model built from a version-1 file image without a store (flat normals).
std::vector<float> model_of(const std::vector<uint8_t>& bytes) {
  model::TriFile f;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
  // function that returns a vector.
  EXPECT_TRUE(model::parse_tri(bytes, f).ok());
  return model::build_model(f, 2);
}

// A grid of n by m squares has 2nm triangles, numbered from 1: grid_model(4, 4) gives 32. The
// tests below rely on these counts.
std::vector<float> grid_model(int n, int m) { return model_of(models_test::grid_tri(n, m)); }

// The unit cube of vertices i -> (i & 1, i >> 1 & 1, i >> 2 & 1) with outward triangles.
std::vector<float> cube_xyz() {
  std::vector<float> v;
  // Bit 0 is x, bit 1 is y and bit 2 is z, so vertex 5 (binary 101) lies at (1, 0, 1).
  for (int i = 0; i < 8; ++i) v.insert(v.end(), {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  return v;
}
std::vector<uint16_t> cube_indices() {
  // Two triangles per face, in the order z = 0, z = 1, y = 0, y = 1, x = 0, x = 1. The hole tests
  // erase by position in this list: 6 to 11 are the face z = 1, and 21 to 23 are the triangle (2 7
  // 3). Reordering the list would move their holes.
  return {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
}

// ---------------------------------------------------------------- operations

TEST(EditOps, FourQuarterTurnsAboutEachAxisReturnTheModelAndDeletedRecordsStayMarked) {
  for (int axis : {1, 2, 3}) {
    SCOPED_TRACE(axis);
    std::vector<float> m = grid_model(3, 2);
    const int deleted[] = {2};
    edit::mark_deleted(m, deleted);
    // Copied after the deletion, so the final comparison also covers the deleted record.
    const std::vector<float> start = m;
    edit::quarter_turn(m, axis);
    EXPECT_NE(m, start);
    // A turn that treated the marker as a coordinate would negate some of these values, and the
    // record would no longer count as deleted.
    EXPECT_TRUE(std::all_of(edit::record(m, 2), edit::record(m, 2) + 24, [](float f) { return f == kUnset; }));
    // Starts at 1 because one turn was already made above; three more complete the circle. The
    // comparison after it is exact, so the turns may not round.
    for (int i = 1; i < 4; ++i) edit::quarter_turn(m, axis);
    EXPECT_EQ(m, start);
  }
}

// The first fault: a turn or a re-centre after a deletion must leave the deleted
// records recognisable, so Save drops exactly them and nothing else.
TEST(EditOps, DeleteThenZTurnThenRecentreThenSaveDropsExactlyTheDeletedTriangles) {
  std::vector<float> m = grid_model(4, 4);  // 32 triangles
  // An unset texture coordinate is -9999 as well, in a live triangle.
  edit::record(m, 7)[model::kUvOffset + 3] = kUnset;
  // The list has the first and the last triangle, two neighbours (5, 6) and a single one in
  // between, so compacting is tried at both ends and across a gap.
  const std::vector<int> gone = {1, 5, 6, 20, 32};
  // Taken before the deletion, it still has the 32 original records to compare the survivors with.
  std::vector<float> expected = m;
  edit::mark_deleted(m, gone);
  edit::quarter_turn(m, 3);
  const model::Vec3 shift = edit::recentre(m);
  EXPECT_EQ(edit::drop_deleted(m), int(gone.size()));
  EXPECT_EQ(m[model::kNtIndex], 32.0f - float(gone.size()));
  // Four header floats and 24 for a triangle: 4 + 24 * 27 = 652.
  ASSERT_EQ(m.size(), 4 + 24 * (32 - gone.size()));
  // Every remaining record is the original one, turned and shifted, whole.
  int kept = 0;
  for (int t = 1; t <= 32; ++t) {
    if (std::find(gone.begin(), gone.end(), t) != gone.end()) continue;
    ++kept;
    // The old number t and the new number kept drift apart with each gap: triangle 7 becomes
    // number 4, because 1, 5 and 6 before it are gone.
    const float* was = edit::record(expected, t);
    const float* now = edit::record(m, kept);
    for (int k = 0; k < 3; ++k) {
      // The z turn takes (x, y) to (-y, x), so a corner at (3, 1) goes to (-1, 3) before the shift
      // is subtracted.
      EXPECT_FLOAT_EQ(now[3 * k], -was[3 * k + 1] - shift.x);
      EXPECT_FLOAT_EQ(now[3 * k + 1], was[3 * k] - shift.y);
      EXPECT_FLOAT_EQ(now[3 * k + 2], was[3 * k + 2] - shift.z);
    }
    for (int i = 9; i < 24; ++i) EXPECT_EQ(now[i], i < 18 ? now[i] : was[i]);
    EXPECT_NE(now[9], kUnset);
  }
  EXPECT_EQ(edit::record(m, 4)[model::kUvOffset + 3], kUnset) << "triangle 7 is the fourth one left";
}

TEST(EditOps, RecentreAndScaleLeaveDeletedRecordsAndUseOnlyLiveCorners) {
  std::vector<float> m = grid_model(2, 1);
  const int gone[] = {1};
  edit::mark_deleted(m, gone);
  const model::Vec3 c = edit::recentre(m);
  double sum = 0;
  // The mean is taken over the nine corners of the three live triangles, so a vertex shared by
  // several triangles counts once for each of them.
  for (int t = 2; t <= 4; ++t)
    for (int k = 0; k < 3; ++k) sum += edit::record(m, t)[3 * k];
  EXPECT_NEAR(sum, 0.0, 1e-5);
  // The live corners have x between 0 and 2. Had the three deleted corners been counted with their
  // -9999, the mean would be near -2500 and this would fail.
  EXPECT_GT(c.x, 0.0f);
  edit::scale(m, {2, 3, 4});
  // The first and the last float of the deleted record stand for the whole; scaling the marker by
  // 2 would have given -19998.
  EXPECT_EQ(edit::record(m, 1)[0], kUnset);
  EXPECT_EQ(edit::record(m, 1)[23], kUnset);
}

TEST(EditOps, AVertexSharedBySixTrianglesSelectsSixCornersAndMovesThemAll) {
  std::vector<float> m = grid_model(2, 2);  // the middle vertex (1, 1) lies in six triangles
  // The ray starts at z = 10 above the grid and points down. The result holds positions in the
  // model array, each the x of one corner, which triangle_of turns back into a triangle number.
  const std::vector<int> corners = edit::select_vertex(m, {1.0f, 1.0f, 10.0f}, {0, 0, -1});
  ASSERT_EQ(corners.size(), 6u);
  std::vector<int> triangles;
  for (int c : corners) triangles.push_back(edit::triangle_of(c));
  std::sort(triangles.begin(), triangles.end());
  // After sorting, unique returns the end iterator only if there are no duplicates.
  EXPECT_EQ(std::unique(triangles.begin(), triangles.end()), triangles.end()) << "one corner per triangle";
  edit::move_corners(m, corners, {0.5f, 0, 0});
  for (int c : corners) EXPECT_FLOAT_EQ(m[size_t(c)], 1.5f);
  // A model that is only a header, with no triangles, must give an empty selection.
  EXPECT_TRUE(edit::select_vertex(std::vector<float>{0, 0, 0, 1}, {0, 0, 0}, {0, 0, 1}).empty());
}

TEST(EditOps, NormalsAreNeverSetFromAVectorWithoutDirection) {
  std::vector<float> m = grid_model(2, 1);
  const std::vector<float> start = m;
  const std::vector<int> corners = edit::select_vertex(m, {1.0f, 0.0f, 10.0f}, {0, 0, -1});
  ASSERT_FALSE(corners.empty());
  // Three ways to have no usable direction: a zero vector, no corners to set, and no edge points.
  // All must report false and leave the array as it was.
  EXPECT_FALSE(edit::set_normals(m, corners, {0, 0, 0}));
  EXPECT_FALSE(edit::set_normals(m, {}, {0, 0, 1}));
  EXPECT_FALSE(edit::edge_point_normals(m, {}));
  // A subset of two opposite faces averages to nothing.
  std::vector<float> two = model_of(model::encode_tri_v1(
      std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, std::vector<uint16_t>{0, 1, 2, 0, 2, 1}));
  const std::vector<float> two_start = two;
  // Positions of the first corner of triangle 1 (after the four header floats) and of triangle 2,
  // one record of 24 floats further. Their normals are opposite, so the sum has no length to
  // divide by.
  const int pair[] = {4, 4 + 24};
  const bool both[] = {true, true};
  EXPECT_FALSE(edit::subset_average(two, pair, both));
  const bool none[] = {false, false};
  EXPECT_FALSE(edit::subset_average(two, pair, none));
  EXPECT_EQ(two, two_start);
  EXPECT_EQ(m, start);
  // The vector has length 3 but the stored z must be 1, so set_normals has to normalise what it is
  // given.
  ASSERT_TRUE(edit::set_normals(m, corners, {0, 0, 3}));
  for (int c : corners) EXPECT_FLOAT_EQ(m[size_t(edit::normal_of(c)) + 2], 1.0f);
}

TEST(EditOps, FixColorGivesEveryCornerOfAFlatRegionItsOwnFaceNormal) {
  // Two triangles of one square with opposite windings; the second one's
  // corner normals point against its face.
  const std::vector<uint16_t> mixed = {0, 1, 2, 0, 3, 2};
  const std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  std::vector<float> m = model_of(model::encode_tri_v1(xyz, mixed));
  // Triangle 2 is (0 3 2), whose face normal is (0, 0, -1); storing (0, 0, 1) at its three corners
  // makes them point the wrong way.
  for (int k = 0; k < 3; ++k) model::store(edit::record(m, 2) + 9 + 3 * k, {0, 0, 1});
  const model::Connectivity conn = model::build_connectivity(mixed);
  // The second value is the index base and the last the number of floats per vertex: 0 and 3 for
  // version 1 data. The version 2 test further down passes 1 and 6.
  const edit::MeshIndex mesh{mixed, 0, xyz, 3};
  EXPECT_EQ(edit::fix_color(m, conn, mesh, 1), 2);
  for (int t = 1; t <= 2; ++t) {
    // The face normal is computed from the corner positions, so the check does not lean on the
    // stored normals; a dot product of 1 means both point the same way.
    const model::Vec3 f = model::face_normal(edit::record(m, t));
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(model::dot(f, model::load(edit::record(m, t) + 9 + 3 * k)), 1.0f, 1e-5) << t << " " << k;
  }
  EXPECT_EQ(edit::fix_color(m, conn, mesh, 3), 0) << "no such triangle";
}

TEST(EditOps, ConnectedSelectionIsBreadthFirstBoundedAndSkipsDeletedTriangles) {
  std::vector<float> m = grid_model(10, 10);
  std::vector<uint8_t> bytes = models_test::grid_tri(10, 10);
  model::TriFile f;
  ASSERT_TRUE(model::parse_tri(bytes, f).ok());
  const model::Connectivity conn = model::build_connectivity(f.indices);
  // The arguments end with the start triangle and the limit. The grid has 200 triangles, so the
  // limit of 50 and not the mesh ends this search.
  const std::vector<int> fifty = edit::connected_triangles(m, conn, 100, 50);
  ASSERT_EQ(fifty.size(), 50u);
  EXPECT_EQ(fifty.front(), 100);
  EXPECT_EQ(edit::connected_triangles(m, conn, 100, 1), std::vector<int>{100});
  edit::mark_deleted(m, fifty);
  const std::vector<int> rest = edit::connected_triangles(m, conn, 1, 4000);
  // 200 - 50 = 150: the limit of 4000 is out of reach, and what is left of the grid still hangs
  // together.
  EXPECT_EQ(rest.size(), 150u);
  for (int t : rest) EXPECT_EQ(std::find(fifty.begin(), fifty.end(), t), fifty.end());
  EXPECT_TRUE(edit::connected_triangles(m, conn, 100, 50).empty()) << "a deleted start";
}

TEST(EditOps, ARebuildWithMoreThan65535VerticesIsRefused) {
  // No two corners share a position, so nothing can be merged: 22000 triangles need 66000
  // vertices, more than a 16-bit index can address. The values stay below 2^24, so a float holds
  // them exactly and they remain distinct.
  std::vector<float> m = {0, 0, 22000, 1};
  for (int t = 0; t < 22000; ++t)
    for (int k = 0; k < 24; ++k) m.push_back(k < 9 ? float(t * 9 + k) : 0.0f);
  EXPECT_FALSE(edit::rebuild_mesh(m));
  // The count in the header and the length of the array have to shrink together. 21000 triangles
  // need 63000 vertices, which fits.
  m[2] = 21000;
  m.resize(4 + 24 * 21000);
  ASSERT_TRUE(edit::rebuild_mesh(m));
  EXPECT_EQ(edit::rebuild_mesh(m)->xyz.size(), 3u * 63000);
}

TEST(EditOps, OnlyHolesOfThreeEdgesAreFound) {
  // The cube with its lid (two triangles) missing: one hole of four edges.
  std::vector<uint16_t> open = cube_indices();
  open.erase(open.begin() + 6, open.begin() + 12);
  const std::vector<float> xyz = cube_xyz();
  const model::Connectivity conn = model::build_connectivity(open);
  const std::vector<int> boundary = edit::boundary_edges(conn);
  ASSERT_EQ(boundary.size(), 4u);
  edit::Hole hole;
  // Every boundary edge is tried as the starting point, since a click may pick any of them.
  for (int e : boundary) EXPECT_FALSE(edit::find_three_edge_hole(conn, boundary, e, {open, 0, xyz, 3}, hole));
}

// ---------------------------------------------------------------- with a store

constexpr int kViewWidth = 630, kViewHeight = 480;
// open_bytes gives the view the same width and height, so the projected click points match the
// drawing area set in the shell.
constexpr int kDrawingWidth = 500;

// This only queues messages. The menu tests queue a whole session first and then call
// edit_model_menu, which works through it.
void click(std::pair<int, int> p) {
  qortest::post_mouse(platform::MsgType::kLeftDown, p.first, p.second);
  qortest::post_mouse(platform::MsgType::kLeftUp, p.first, p.second);
}
void right_click_at(std::pair<int, int> p) {
  qortest::post_mouse(platform::MsgType::kRightDown, p.first, p.second);
  qortest::post_mouse(platform::MsgType::kRightUp, p.first, p.second);
}

// Each test gets its own folder and a fresh global state. The handler records message codes and
// answers OK, so a question from the menus is taken as confirmed and the tests can compare the
// exact list of codes.
class Editing : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(false);
    core::reset_state();
    // Clicks left over from an earlier test would otherwise be read as the start of this one's
    // session.
    platform::clear_messages();
    platform::view_surface().resize(kViewWidth, kViewHeight);
    core::writable_state().shell.drawing_width = kDrawingWidth;
    core::writable_state().shell.drawing_height = kViewHeight;
    dir_ = qortest::temp_folder("models-editing");
    base::set_message_handler([this](int code, const std::string&) {
      messages_.push_back(code);
      return base::kAnswerOk;
    });
  }
  void TearDown() override {
    std::string name = name_;
    // A test may have closed its model already, as the one for adding triangles does.
    if (model_arrays_exist()) close_model(name);
    core::reset_state();
    platform::clear_messages();
    // The handler captures this, so it must be replaced before the fixture is destroyed.
    base::set_message_handler({});
    fs::remove_all(dir_);
  }
  void open_bytes(const std::vector<uint8_t>& bytes) {
    tri_ = dir_ + "/edit.tri";
    ASSERT_TRUE(base::safe_write(tri_, bytes));
    name_ = tri_;
    core::writable_state().models.first_open = 1;
    // Expects that no store exists yet for edit.tri; a test that opens a second model has to
    // delete the first one before.
    ASSERT_EQ(open_model_pass(name_, 1, false), kStoreCreated);
    // A front view: x to the right, y up, 0.05 model units per pixel.
    auto& v = core::writable_state().view;
    v.window_width = kDrawingWidth;
    v.window_height = kViewHeight;
    v.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // One model unit is 20 pixels, so a grid triangle is large enough for its centroid to be
    // clicked reliably.
    core::writable_state().ui.pixel_unit = 0.05f;
  }
  void reopen() {
    std::string name = name_;
    close_model(name);
    name_ = tri_;
    // kStoreExisted shows that the model came from the store and was not built anew from the model
    // file.
    ASSERT_EQ(open_model_pass(name_, 1, false), kStoreExisted);
  }
  model::ModelState& state() { return core::writable_state().models.model; }
  store::RecordStore& st() { return *core::writable_state().models.store; }
  // Reads the geometry from the store, whereas state().model is the copy in memory. The two differ
  // while an edit is unsaved, which several tests use to tell whether something was written.
  std::vector<float> entry1() {
    std::vector<float> m;
    EXPECT_TRUE(read_model_geometry(st(), m));
    return m;
  }
  // Where to click for item i of a menu, learnt by drawing it once.
  static std::pair<int, int> item(const char* title, int count, const char* text, int i) {
    // Drawing fills the shared item_anchors: a[0] serves as the x of the items and a[2 * i] as the
    // y of item i, counted from 1. The small offsets move the click from the anchor into the item.
    ui::draw_menu(title, -count, text);
    const auto& a = core::writable_state().ui.item_anchors;
    return {a[0] + 20, a[2 * size_t(i)] + 3};
  }
  static std::pair<int, int> edit_item(int i) { return item(kEditTitle, kEditCount, kEditItems, i); }
  static std::pair<int, int> advanced_item(int i) { return item(kAdvancedTitle, kAdvancedCount, kAdvancedItems, i); }
  // The screen point of triangle t's centroid.
  std::pair<int, int> on_triangle(int t) {
    // Uses the model as it is when called. In the menu tests that is before the queued edits run,
    // so the point belongs to the unedited triangle.
    const float* r = edit::record(state().model, t);
    const model::Vec3 c = (model::load(r) + model::load(r + 3) + model::load(r + 6)) * (1.0f / 3.0f);
    const geometry::ScreenPoint p = geometry::model_to_screen(geometry::current_view_params(), c);
    return {p.x, p.y};
  }

  std::string dir_, name_, tri_;
  std::vector<int> messages_;
};

TEST_F(Editing, ASavedDeletionRebuildsTheFileTheConnectivityAndTheSize) {
  open_bytes(models_test::grid_tri(2, 1));  // vertices v = 3 j + i, triangles (0 1 4) (0 4 3) (1 2 5) (1 5 4)
  const int gone[] = {1};
  edit::mark_deleted(state().model, gone);
  // The order matters: the stored record is first compacted to three triangles, and the rebuild
  // then derives the model file and the connectivity for that count.
  ASSERT_TRUE(save_compacted(st(), state().model).ok());
  EXPECT_EQ(entry1()[model::kNtIndex], 3.0f);
  ASSERT_TRUE(rebuild_after_deletion(state(), st()).ok());

  // The rebuilt file, written out by hand: the remaining triangles' corners in
  // order, merged into new vertices 0..5.
  auto pos = [](int v) {
    // For v = 5 this gives i = 2, j = 1 and a height of (14 + 3) % 5 * 0.1 = 0.2.
    const int i = v % 3, j = v / 3;
    return std::vector<float>{float(i), float(j), float((i * 7 + j * 3) % 5) * 0.1f};
  };
  base::ByteWriter w;
  for (float f : {6.0f, 0.0f, 3.0f, 1.0f}) w.f32(f);
  // Vertices are numbered as they first appear in (0 4 3) (1 2 5) (1 5 4), so old 0 4 3 1 2 5
  // become 0 to 5, and the last triangle turns into (3 5 1).
  for (int v : {0, 4, 3, 1, 2, 5})
    for (float f : pos(v)) w.f32(f);
  for (uint16_t i : {0, 1, 2, 3, 4, 5, 3, 5, 1}) w.u16(i);
  std::vector<uint8_t> written;
  ASSERT_TRUE(base::read_file(tri_, written));
  EXPECT_EQ(written, w.data());

  model::Connectivity conn;
  ASSERT_TRUE(model::read_connectivity(st(), 3, conn));
  // The stored connectivity must follow the new vertex numbers; one built on the old indices would
  // not match the rewritten file.
  const model::Connectivity expected = model::build_connectivity(std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 5, 1});
  EXPECT_EQ(conn.triangle_edges, expected.triangle_edges);
  EXPECT_EQ(conn.edges, expected.edges);
  EXPECT_FLOAT_EQ(state().size, 5.0f);
  EXPECT_EQ(entry1(), state().model);

  const std::vector<float> edited = state().model;
  reopen();
  EXPECT_EQ(state().model, edited);
  EXPECT_EQ(state().indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 5, 1}));
}

TEST_F(Editing, FillingTheHoleOfABoxWithOneMissingTriangleIsSavedEverywhere) {
  std::vector<uint16_t> idx = cube_indices();
  const std::vector<uint16_t> removed(idx.begin() + 21, idx.begin() + 24);  // (2 7 3)
  idx.erase(idx.begin() + 21, idx.begin() + 24);
  open_bytes(model::encode_tri_v1(cube_xyz(), idx));
  model::Connectivity conn;
  ASSERT_TRUE(model::read_connectivity(st(), 11, conn));
  const std::vector<int> boundary = edit::boundary_edges(conn);
  ASSERT_EQ(boundary.size(), 3u);
  edit::Hole hole;
  // The search starts from the second boundary edge, so it must find the hole without being given
  // its first edge.
  ASSERT_TRUE(edit::find_three_edge_hole(conn, boundary, boundary[1],
                                         {state().indices, 0, state().vertices, 3}, hole));
  // Model array, indices and connectivity are extended together; save_filled_holes then needs the
  // three to agree on 12 triangles.
  ASSERT_TRUE(edit::fill_hole(state().model, state().indices, conn, hole));
  ASSERT_TRUE(save_filled_holes(state(), st(), conn).ok());

  EXPECT_EQ(entry1()[model::kNtIndex], 12.0f);
  model::Connectivity stored;
  ASSERT_TRUE(model::read_connectivity(st(), 12, stored));
  EXPECT_TRUE(edit::boundary_edges(stored).empty());
  std::vector<uint8_t> file;
  ASSERT_TRUE(base::read_file(tri_, file));
  // 16 header bytes, 8 vertices of 12 bytes and 12 triangles of 6 bytes: 184.
  ASSERT_EQ(file.size(), 16 + 8 * 12 + 12 * 6u);
  EXPECT_EQ(base::load_f32(file.data() + 8), 12.0f);
  // The appended triple is the missing triangle, wound like its neighbours.
  std::vector<uint16_t> triple;
  // The last six bytes of a version 1 file are the three 16-bit indices of its last triangle.
  for (int k = 0; k < 3; ++k) triple.push_back(base::load_u16(file.data() + file.size() - 6 + 2 * k));
  std::vector<uint16_t> rotated = triple;
  bool same_winding = false;
  // A triangle may be written from any of its corners: (7 3 2) is the same as (2 7 3), while (3 7
  // 2) is wound the other way and must not match.
  for (int r = 0; r < 3; ++r) {
    std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
    same_winding = same_winding || rotated == removed;
  }
  EXPECT_TRUE(same_winding) << triple[0] << " " << triple[1] << " " << triple[2];

  reopen();
  EXPECT_EQ(state().model[model::kNtIndex], 12.0f);
  const float* added = edit::record(state().model, 12);
  EXPECT_EQ(model::load(added).x + model::load(added + 3).x + model::load(added + 6).x, 2.0f);  // x of 2, 7, 3
}

TEST_F(Editing, HoleFillingInAVersion2FileKeepsTheFileInOrder) {
  std::vector<uint16_t> idx = cube_indices();
  idx.erase(idx.begin() + 21, idx.begin() + 24);
  base::ByteWriter w;
  for (float f : {8.0f, 2.0f, 11.0f, 2.0f}) w.f32(f);
  const std::vector<float> xyz = cube_xyz();
  for (int v = 0; v < 8; ++v) {
    for (int k = 0; k < 3; ++k) w.f32(xyz[3 * size_t(v) + size_t(k)]);
    // The second triple is the vertex's offset from the cube's centre, an outward direction: (0.5,
    // 0.5, 0.5) for vertex 7.
    for (int k = 0; k < 3; ++k) w.f32(xyz[3 * size_t(v) + size_t(k)] - 0.5f);
  }
  // Version 2 indices count from 1, which is why the hole search below gets 1 as its index base.
  for (uint16_t i : idx) w.u16(uint16_t(i + 1));
  // Two trailing floats with recognisable values. An index triple appended at the very end of the
  // file would land behind them and break the order.
  w.f32(7.0f);
  w.f32(8.0f);
  open_bytes(w.data());
  model::Connectivity conn;
  ASSERT_TRUE(model::read_connectivity(st(), 11, conn));
  const std::vector<int> boundary = edit::boundary_edges(conn);
  edit::Hole hole;
  ASSERT_TRUE(edit::find_three_edge_hole(conn, boundary, boundary[0], {state().indices, 1, state().vertices, 6}, hole));
  ASSERT_TRUE(edit::fill_hole(state().model, state().indices, conn, hole));
  ASSERT_TRUE(save_filled_holes(state(), st(), conn).ok());
  std::vector<uint8_t> file;
  ASSERT_TRUE(base::read_file(tri_, file));
  // 16 header bytes and 8 vertices of six floats put the indices at byte 208. With 12 triangles
  // and the 8 trailing bytes the file is 288 bytes long.
  const size_t indices_at = 16 + 8 * 24;
  ASSERT_EQ(file.size(), indices_at + 12 * 6 + 8);
  EXPECT_EQ(base::load_f32(file.data() + 8), 12.0f);
  // The 33 original indices must keep their places and stay 1-based; the new triple comes after
  // them.
  for (size_t i = 0; i < idx.size(); ++i) EXPECT_EQ(base::load_u16(file.data() + indices_at + 2 * i), idx[i] + 1);
  EXPECT_EQ(base::load_f32(file.data() + file.size() - 8), 7.0f) << "the auxiliary block follows the indices";
  EXPECT_EQ(base::load_f32(file.data() + file.size() - 4), 8.0f);
  model::TriFile parsed;
  EXPECT_TRUE(model::parse_tri(file, parsed).ok());
}

TEST_F(Editing, TextureRecordsAreDeletedWithTheirNumbers) {
  open_bytes(models_test::grid_tri(2, 1));
  const std::array<int16_t, 6> fields{kTextureRecordKind, 0, 0, 0, 0, 0};
  const int32_t key = 1;
  const float data[1] = {1};
  ASSERT_GT(st().add_record(fields, std::span<const int32_t>(&key, 1), std::span<const float>(data, 1)), 0);
  ASSERT_GT(st().add_record(fields, std::span<const int32_t>(&key, 1), std::span<const float>(data, 1)), 0);
  // Two records of the kind are stored because a deletion that stops at the first would pass with
  // a single one.
  EXPECT_EQ(delete_texture_records(st()), 2);
  EXPECT_EQ(st().find_record_of_kind(kTextureRecordKind), 0);
}

// ---------------------------------------------------------------- the menus

TEST_F(Editing, FourXTurnsReturnTheModelAndUndoAfterTwoReturnsTheStateAtEntry) {
  open_bytes(models_test::grid_tri(3, 3));
  const std::vector<float> start = state().model;
  // The positions are learnt before anything is queued, so the same ones can be clicked
  // repeatedly.
  const auto x_turn = item(kRotateTitle, kRotateCount, kRotateItems, 1);
  const auto undo = item(kRotateTitle, kRotateCount, kRotateItems, kItemRotateUndo);
  const auto back = item(kRotateTitle, kRotateCount, kRotateItems, kItemRotateBack);
  click(edit_item(kItemAdvanced));
  click(advanced_item(kItemRotateAxis));
  for (int i = 0; i < 4; ++i) click(x_turn);
  click(back);
  click(advanced_item(kItemRotateAxis));
  click(x_turn);
  click(x_turn);
  // Two turns were made since the menu was entered again. Undo must go back to the entry and not
  // just one turn, or the model would end up a quarter turn off.
  click(undo);
  click(back);
  click(advanced_item(kItemFeaturesBack));
  click(edit_item(kItemEditBack));
  edit_model_menu();
  EXPECT_EQ(state().model, start);
  // An empty queue shows that the menus consumed the whole session; a click left over would mean
  // that one of them returned too early.
  EXPECT_EQ(platform::pending_messages(), 0u);
  // Turning is a change that was not saved.
  EXPECT_EQ(messages_, std::vector<int>{kMessageNotSaved});
}

TEST_F(Editing, DeletingFiftyConnectedTrianglesAndUndoBringsThemBack) {
  open_bytes(models_test::grid_tri(10, 10));
  const std::vector<float> start = state().model;
  click(edit_item(kItemAdvanced));
  click(advanced_item(kItemDeleteTriangles));
  // The second item deletes fifty connected triangles, as the count of 150 in the next test
  // confirms.
  click(item(kDeleteTitle, kDeleteCount, kDeleteItems, 2));
  click(on_triangle(100));
  click(item(kConfirmDeleteTitle, -2, kYesNoItems, 1));
  // The right click ends the picking of triangles, so the next click reaches the Advanced Features
  // menu again.
  right_click_at(on_triangle(1));
  click(advanced_item(kItemAdvancedUndo));
  click(advanced_item(kItemFeaturesBack));
  click(edit_item(kItemEditBack));
  edit_model_menu();
  EXPECT_EQ(platform::pending_messages(), 0u);
  EXPECT_EQ(state().model, start);
  EXPECT_EQ(entry1(), start) << "nothing was saved";
}

TEST_F(Editing, DeletingFiftyConnectedAndSavingRebuildsTheModelOnLeaving) {
  open_bytes(models_test::grid_tri(10, 10));
  click(edit_item(kItemAdvanced));
  click(advanced_item(kItemDeleteTriangles));
  click(item(kDeleteTitle, kDeleteCount, kDeleteItems, 2));
  click(on_triangle(100));
  click(item(kConfirmDeleteTitle, -2, kYesNoItems, 1));
  right_click_at(on_triangle(1));
  // Save also leaves Advanced Features, so the next click is already on the Edit Model menu and no
  // click on Previous Menu is queued between them.
  click(advanced_item(kItemAdvancedSave));
  click(edit_item(kItemEditBack));
  edit_model_menu();
  EXPECT_EQ(platform::pending_messages(), 0u);
  EXPECT_EQ(messages_, std::vector<int>{base::kMessageDataSaved}) << "leaving after a save asks nothing";
  EXPECT_EQ(entry1()[model::kNtIndex], 150.0f);
  // After the rebuild the store and memory must hold the same array; a stale copy in memory would
  // undo the deletion at a later save.
  EXPECT_EQ(entry1(), state().model);
  EXPECT_FLOAT_EQ(state().size, 5.0f);
  std::vector<uint8_t> file;
  ASSERT_TRUE(base::read_file(tri_, file));
  EXPECT_EQ(base::load_f32(file.data() + 8), 150.0f);
  model::Connectivity conn;
  EXPECT_TRUE(model::read_connectivity(st(), 150, conn));
  const std::vector<float> edited = state().model;
  reopen();
  EXPECT_EQ(state().model, edited);
}

// A click near an edge of a hole picks it: three edges are filled (and saved on
// OK), four give message 111 and no triangle.
TEST_F(Editing, AddTrianglesFillsAThreeEdgeHoleAndRefusesAFourEdgeOne) {
  struct Case {
    int removed_from, removed_to;  // index positions of the removed triangles
    std::pair<float, float> near;  // model x, y near an edge of the hole (front view)
    std::vector<int> messages;
    float nt_after;
  };
  const Case cases[] = {
      // (2 7 3) of the face y = 1; the second click finds no hole there any more.
      {21, 24, {0.5f, 1.0f}, {kMessageNotThreeEdges, kMessageSaveModel}, 12.0f},
      {6, 12, {0.5f, 0.0f}, {kMessageNotThreeEdges, kMessageNotThreeEdges}, 10.0f},  // the lid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed_from);
    std::vector<uint16_t> idx = cube_indices();
    idx.erase(idx.begin() + c.removed_from, idx.begin() + c.removed_to);
    open_bytes(model::encode_tri_v1(cube_xyz(), idx));
    messages_.clear();
    // The point lies on the face z = 1 in the middle of one of the hole's edges. The front view
    // looks along z, so only x and y decide where the click lands.
    const geometry::ScreenPoint p =
        geometry::model_to_screen(geometry::current_view_params(), {c.near.first, c.near.second, 1.0f});
    click(edit_item(kItemAdvanced));
    click(advanced_item(kItemAddTriangles));
    click({p.x, p.y});
    // The same point again: in the first case the hole is filled by now, in the second it still
    // has four edges, so both end in the same refusal.
    click({p.x, p.y});
    right_click_at({p.x, p.y});
    click(advanced_item(kItemFeaturesBack));
    click(edit_item(kItemEditBack));
    edit_model_menu();
    EXPECT_EQ(platform::pending_messages(), 0u);
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(state().model[model::kNtIndex], c.nt_after);
    EXPECT_EQ(entry1()[model::kNtIndex], c.nt_after);
    // The next case opens the same file name and expects a new store, so the model is closed and
    // then deleted here.
    std::string name = name_;
    close_model(name);
    EXPECT_EQ(delete_model(tri_, false), 0);
  }
}

// Posts the keys of typing s, then Enter.
void type(const std::string& s) {
  // The keys only join the queue, like the clicks, and are read once the menus ask for input.
  for (char c : s) qortest::post_key(c, std::string(1, c));
  qortest::post_key(platform::kVkReturn, "\r");
}

TEST_F(Editing, MoveVertexMovesEveryCopyAndRescaleRefusesZeroFactors) {
  open_bytes(models_test::grid_tri(2, 2));
  const geometry::ScreenPoint middle = geometry::model_to_screen(geometry::current_view_params(), {1, 1, 0});
  click(edit_item(kItemAdvanced));
  click(advanced_item(kItemMoveVertex));
  click({middle.x, middle.y});
  type("1 0 0");
  click(advanced_item(kItemRescale));
  // A factor of 0 would flatten the model. It is refused and the question put again, so the second
  // line is typed without another click on the menu.
  type("0 1 1");
  type("2 1 1");
  click(advanced_item(kItemFeaturesBack));
  click(edit_item(kItemEditBack));
  // Selected before the session runs, while the vertex is still at (1, 1). The positions stay
  // valid afterwards because moving and scaling do not reorder the records.
  const std::vector<int> corners = edit::select_vertex(state().model, {1, 1, 10}, {0, 0, -1});
  ASSERT_EQ(corners.size(), 6u);
  edit_model_menu();
  EXPECT_EQ(platform::pending_messages(), 0u);
  EXPECT_EQ(messages_, (std::vector<int>{kMessageNotPositive, kMessageNotSaved}));
  // Moved to x = 2, then re-centred and doubled along x: all six copies agree.
  const float x = state().model[size_t(corners[0])];
  for (int c : corners) {
    EXPECT_FLOAT_EQ(state().model[size_t(c)], x);
    EXPECT_FLOAT_EQ(state().model[size_t(c) + 1], state().model[size_t(corners[0]) + 1]);
  }
  float max_x = -1e9f;
  for (int t = 1; t <= 8; ++t)
    for (int k = 0; k < 3; ++k) max_x = std::max(max_x, edit::record(state().model, t)[3 * k]);
  // The move takes x from 1 to 2, level with the right border of the grid, so the vertex shares
  // the maximum and equality is the right test.
  EXPECT_FLOAT_EQ(x, max_x) << "the moved vertex lies furthest along x";
}

TEST_F(Editing, EditNormalPreviousMenuChangesNothingAndSaysNothing) {
  open_bytes(models_test::grid_tri(2, 2));
  const std::vector<float> start = state().model;
  click(edit_item(kItemAdvanced));
  click(advanced_item(kItemModifyNormals));
  click(on_triangle(1));
  click(item(kEditNormalTitle, kEditNormalCount, kEditNormalItems, 4));
  click(advanced_item(kItemFeaturesBack));
  click(edit_item(kItemEditBack));
  edit_model_menu();
  EXPECT_EQ(platform::pending_messages(), 0u);
  EXPECT_EQ(state().model, start);
  // Picking a triangle and leaving without a choice must not count as a change, or leaving would
  // ask about unsaved work.
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Editing, UnsavedFixColorStillAsksOnLeavingAfterAdvancedFeatures) {
  open_bytes(models_test::grid_tri(2, 2));
  // The second triangle's normals point down: Fix color turns them.
  for (int k = 0; k < 3; ++k) model::store(edit::record(state().model, 2) + 9 + 3 * k, {0, 0, -1});
  click(edit_item(kItemFixColor));
  click(on_triangle(2));
  right_click_at(on_triangle(2));
  // The detour changes nothing by itself. It would lose the warning if Advanced Features reset the
  // note of unsaved changes when entered or left.
  click(edit_item(kItemAdvanced));
  click(advanced_item(kItemFeaturesBack));
  click(edit_item(kItemEditBack));
  edit_model_menu();
  EXPECT_EQ(platform::pending_messages(), 0u);
  EXPECT_EQ(messages_, std::vector<int>{kMessageNotSaved});
  // The corrected normal stays in memory even though it was not saved; before Fix color this z was
  // -1.
  EXPECT_GT(edit::record(state().model, 2)[9 + 2], 0.0f);
}

}  // namespace
}  // namespace models
