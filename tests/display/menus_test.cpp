// The Display Options items, the Advanced Features menu, the Save Screen
// effects (driven by a played batch, as a headless run replays a user) and the
// quality image file.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <span>

#include "base/le_io.h"
#include "base/number_text.h"
#include "display/display_fixture.h"
#include "display/display_hooks.h"
#include "display/display_menu.h"
#include "display/effects_menu.h"
#include "geometry/interactive_pick.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/render_hooks.h"
#include "render/view_changes.h"
#include "ui/batch.h"
#include "ui/menu.h"
#include "ui/ui_changes.h"

namespace {

using display_test::DisplayTest;
using display_test::kH;
using display_test::kW;

// Stored settings come back as vectors while the view keeps arrays, so this copy lets the two be
// compared directly.
std::vector<float> floats(const std::array<float, 3>& a) { return {a.begin(), a.end()}; }

// Colours pass through 0..255 integers: equal within a small part of one step.
void expect_colour(std::span<const float> got, const std::array<float, 3>& want) {
  // A failed ASSERT returns from this helper alone, which keeps the loop from indexing a short
  // span; the calling test carries on.
  ASSERT_EQ(got.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f) << k;
}

// Each test here starts with a model open, since the menu functions refuse to work without one.
// Hooks and batch playback are shared by the whole program, so TearDown has to undo what a test
// left in them.
class MenusTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal failure inside open() ends just that function. The wrapper passes it on, so that the
    // test body does not run without a model.
    ASSERT_NO_FATAL_FAILURE(open());
  }
  void TearDown() override {
    // The hooks set by the tests capture local variables by reference. Those are gone once the
    // body has returned, so the hooks are replaced before the base fixture closes down.
    display::hooks() = display::DisplayHooks{};
    // Records left over from a played batch must not feed the next test, so playback is loaded
    // again with a length of zero.
    ui::batch_load_playback("", 0);
    DisplayTest::TearDown();
  }
};

// Built on DisplayTest rather than MenusTest, so no model has been opened. The messages are
// cleared in between to show that each menu reports the refusal itself.
TEST_F(DisplayTest, DisplayOptionsNeedAModel) {
  EXPECT_EQ(display::display_options_menu(), -1);
  EXPECT_EQ(messages_, std::vector<int>{display::kMessageOpenFirst});
  messages_.clear();
  EXPECT_EQ(display::save_screen_menu(), -1);
  EXPECT_EQ(messages_, std::vector<int>{display::kMessageOpenFirst});
}

TEST_F(MenusTest, ModelColourStartsFromTheColourAndLandsBesideTheModel) {
  std::string folder;
  std::array<int, 3> written{};
  display::hooks().write_colour_texture = [&](const std::string& f, std::array<int, 3> rgb) {
    folder = f;
    written = rgb;
  };
  // Copied before the call, because choosing a colour changes the view that the start value is
  // checked against.
  const std::array<float, 3> c0 = view().model_colour;
  colour_answer_ = platform::Rgb{10, 200, 30};
  display::choose_model_colour();
  ASSERT_EQ(colour_starts_.size(), 1u);
  // The chooser starts from the channel times 255 with the fraction cut off: 0.9 would give 229,
  // not 230.
  EXPECT_EQ(colour_starts_[0].r, uint8_t(int(c0[0] * 255)));
  // Compared as paths, element by element, so a doubled separator makes no difference.
  EXPECT_EQ(std::filesystem::path(folder), std::filesystem::path(dir_));
  EXPECT_EQ(written, (std::array<int, 3>{10, 200, 30}));
  const std::array<float, 3> c{10 / 255.0f, 200 / 255.0f, 30 / 255.0f};
  expect_colour(view().model_colour, c);
  // The slider triple carries the same 0..255 integers as the chooser's answer, so the colour
  // panel can start from it without converting.
  EXPECT_EQ(view().slider, (std::array<int, 3>{10, 200, 30}));
  expect_colour(stored(model::kColourKey, 3), c);
  EXPECT_FALSE(shown(display::kMessageTextured));

  // A cancelled chooser changes nothing.
  colour_answer_.reset();
  // With an empty answer the call has to leave the colour from the first choice in place.
  display::choose_model_colour();
  expect_colour(view().model_colour, c);
}

TEST_F(MenusTest, ModelColourWithTexturesWarnsAndRebuildsTheDefaultSlot) {
  render::hooks().texture_count = [] { return 2; };
  // Counted rather than flagged, so that a second rebuild for one colour choice would fail the
  // test.
  int rebuilt = 0;
  display::hooks().rebuild_default_slot = [&] { ++rebuilt; };
  colour_answer_ = platform::Rgb{1, 2, 3};
  display::choose_model_colour();
  // TearDown in this fixture replaces the display hooks but not the render hooks, so this one is
  // emptied by hand.
  render::hooks().texture_count = {};
  EXPECT_TRUE(shown(display::kMessageTextured));
  EXPECT_EQ(rebuilt, 1);
}

// The channels 255, 0 and 51 cover both ends of the range and a middle value, 51 / 255 = 0.2. The
// view and the stored entry must agree on them.
TEST_F(MenusTest, BackgroundColourIsEntryFive) {
  colour_answer_ = platform::Rgb{255, 0, 51};
  display::choose_background_colour();
  const std::array<float, 3> c{1.0f, 0.0f, 51 / 255.0f};
  expect_colour(view().background_colour, c);
  expect_colour(stored(model::kBackgroundKey, 3), c);
}

TEST_F(MenusTest, SpotLightingStoresTheRealPositionNeverTheUnusedMark) {
  render::set_light({120, -40, 300});
  // The mark sits in the first coordinate while the light stands elsewhere. An entry copied from
  // the old spot would therefore differ from 120, -40, 300.
  writable_view().spot = {render::kUnset, 0, 0};
  display::spot_lighting();
  EXPECT_EQ(stored(model::kSpotKey, 3), (std::vector<float>{120, -40, 300}));
  EXPECT_EQ(view().spot, (std::array<float, 3>{120, -40, 300}));
  EXPECT_FALSE(view().spot_pending);  // the redraw's scene set-up switched it on
  display::normal_lighting();
  // Normal lighting writes to the same key, so the spot position saved above is replaced rather
  // than kept beside it.
  EXPECT_EQ(stored(model::kSpotKey, 3), floats(display::kNormalSpot));
}

// The GL position of light 0 after the last light redraw.
std::array<float, 4> gl_light_position() {
  std::array<float, 4> p{};
  // GL returns the position in eye coordinates, transformed by the modelview matrix in force when
  // it was set. A redraw under a different matrix would therefore show up here as well as a
  // changed light.
  glGetLightfv(GL_LIGHT0, GL_POSITION, p.data());
  return p;
}

TEST_F(MenusTest, AmbientToggleKeepsTheLightWhereItIs) {
  render::set_light({300, 200, 900});
  // The triple holds the model colour, which is no light position.
  render::set_sliders({211, 227, 207});
  // Brings GL up to date with the light set above, so that the position read next is a valid
  // starting point for the comparison.
  render::redraw_twice_for_light();
  const auto before = gl_light_position();
  // The light has to be sent again from its own coordinates. If the toggle turned the triple 211,
  // 227, 207 into a position, the comparison with the earlier reading would fail.
  display::toggle_ambient_light();
  EXPECT_EQ(view().ambient_light, 1);
  EXPECT_EQ(gl_light_position(), before);
  display::toggle_ambient_light();
  EXPECT_EQ(view().ambient_light, 0);
  EXPECT_EQ(gl_light_position(), before);
}

TEST_F(MenusTest, SavedSettingsComeBackAfterCloseAndReopen) {
  // The first nine values are a proper rotation that swaps the axes round, and 0.5 and 0.25 check
  // that the last three are kept too. Such numbers are exact in binary, so the checks after the
  // reopen can ask for equality.
  const std::array<float, 12> r{0, 1, 0, 0, 0, 1, 1, 0, 0, 0.5f, 0.25f, 0};
  render::set_rotation(r);
  render::set_model_scale(123.5f);
  render::set_pan({0.5f, -1.5f, 2});
  display::toggle_ambient_light();
  colour_answer_ = platform::Rgb{40, 80, 120};
  display::choose_model_colour();
  colour_answer_ = platform::Rgb{0, 0, 255};
  display::choose_background_colour();
  render::set_light({10, 20, 30});
  display::spot_lighting();
  EXPECT_EQ(models::save_model_view(), 0);  // Display Options item 7
  // The light has an entry of its own, apart from the saved view, and the comparison after the
  // reopen needs it written.
  ASSERT_TRUE(models::save_model_entry(model::kLightKey, view().light));
  // A copy, not a reference: the live view is overwritten below and then filled again by the
  // reopen.
  const render::ViewState kept = view();
  close();
  // Rotation, light and ambient are changed while no model is open, so a later match for these
  // three has to come from the model's entries and not from values left in memory.
  render::set_rotation(model::default_view());
  render::set_light({0, 0, 0});
  render::set_ambient_light(0);
  ASSERT_NO_FATAL_FAILURE(open());
  // A spot can stay pending until a redraw's scene set-up switches it on, so the view is drawn
  // once before the comparisons.
  render::scene_redraw(render::kRedrawColour);
  EXPECT_EQ(view().rotation, kept.rotation);
  EXPECT_EQ(view().model_scale, 123.5f);
  EXPECT_EQ(view().pan, kept.pan);
  EXPECT_EQ(view().ambient_light, 1);
  EXPECT_EQ(view().light, kept.light);
  EXPECT_EQ(view().spot, kept.spot);
  EXPECT_EQ(view().model_colour, kept.model_colour);
  EXPECT_EQ(view().background_colour, kept.background_colour);
  // No jump of the light when ambient is switched after the reopen.
  render::redraw_twice_for_light();
  const auto before = gl_light_position();
  display::toggle_ambient_light();
  EXPECT_EQ(gl_light_position(), before);
}

TEST_F(MenusTest, PerspectiveAdjustsWithinItsRangeAndLeavingRestoresTheModel) {
  // Perspective changes the model's own vertices, so the undistorted ones are copied first for the
  // final comparison.
  const std::vector<float> model0 = view().model->model;
  // While perspective is off the call reports it and returns without waiting for input; nothing
  // has been queued for it at this point.
  display::adjust_perspective();
  EXPECT_EQ(messages_, std::vector<int>{display::kMessagePerspectiveOff});
  render::set_perspective(render::kPerspectiveOn);
  render::scene_redraw(render::kRedrawColour);
  EXPECT_NE(view().model->model, model0);  // distorted
  auto arrows = [](int key, int n) {
    for (int i = 0; i < n; ++i) {
      qortest::post_key(key);
    }
  };
  // The keys and the right button release that ends the adjustment are queued before the call,
  // which then reads them in order. Posting them afterwards would be too late, as the call does
  // not return until it has its ending.
  arrows(platform::kVkUp, 20);
  display_test::post(platform::MsgType::kRightUp, 100, 100);
  display::adjust_perspective();
  EXPECT_EQ(view().perspective, render::kPerspectiveMax);
  // Sixty steps down start from the maximum, so they have to cross the whole range and then stop
  // exactly at its lower end.
  arrows(platform::kVkDown, 60);
  display_test::post(platform::MsgType::kRightUp, 100, 100);
  display::adjust_perspective();
  EXPECT_EQ(view().perspective, render::kPerspectiveMin);
  messages_.clear();
  display::leave_effects();
  EXPECT_EQ(messages_, std::vector<int>{display::kMessageEffectsOff});
  EXPECT_EQ(view().perspective, 0);
  // The sizes are checked first because the byte comparison below reads as many bytes as the first
  // copy holds.
  ASSERT_EQ(view().model->model.size(), model0.size());
  // Compared byte for byte, so the vertices must come back exactly. Undoing the distortion by
  // arithmetic could leave rounding differences, which this check would refuse.
  EXPECT_EQ(std::memcmp(view().model->model.data(), model0.data(), model0.size() * sizeof(float)), 0);
  // Nothing was on: leaving says nothing.
  messages_.clear();
  display::leave_effects();
  EXPECT_TRUE(messages_.empty());
}

// Without a table the finish reports that there are no materials and its flag stays clear. Once
// the load hook returns 3, the same call switches the flag on and off in turn.
TEST_F(MenusTest, SurfaceFinishWithoutMaterialsSaysSoAndStaysOff) {
  display::toggle_surface_finish();
  EXPECT_EQ(messages_, std::vector<int>{display::kMessageNoMaterials});
  EXPECT_EQ(view().effects_code, 0);
  int released = 0;
  display::hooks().load_material_table = [] { return 3; };
  display::hooks().release_material_table = [&] { ++released; };
  display::toggle_surface_finish();
  EXPECT_EQ(view().effects_code, render::kEffectFinish);
  display::toggle_surface_finish();
  EXPECT_EQ(view().effects_code, 0);
  display::toggle_surface_finish();
  display::leave_effects();
  EXPECT_EQ(view().effects_code, 0);
  // One release over on, off, on and leave: the material table must not be given back both by the
  // toggle and by leaving.
  EXPECT_EQ(released, 1);
}

// The flags are decimal digits of one number, not bits: mirror counts 1000, finish 10 and shadow
// 1. Mirror and shadow make 1001, adding finish makes 1011, and clearing mirror leaves 11.
TEST(EffectFlags, SetAndClearEachFlagAlone) {
  int code = 0;
  code = display::with_flag(code, render::kEffectMirror, true);
  code = display::with_flag(code, render::kEffectShadow, true);
  EXPECT_EQ(code, 1001);
  // Setting a flag that is already set must not add it again, which would turn 1001 into 1002.
  EXPECT_EQ(display::with_flag(code, render::kEffectShadow, true), 1001);
  code = display::with_flag(code, render::kEffectFinish, true);
  EXPECT_EQ(code, 1011);
  EXPECT_TRUE(display::has_flag(code, render::kEffectFinish));
  code = display::with_flag(code, render::kEffectMirror, false);
  EXPECT_EQ(code, 11);
  EXPECT_FALSE(display::has_flag(code, render::kEffectMirror));
}

TEST_F(MenusTest, PlaneActionsNeedAPlaneFirst) {
  // A plane that has not been picked yet. The action has to refuse it before asking for numbers,
  // since no typed input is waiting here.
  render::EffectPlane plane;
  EXPECT_EQ(display::type_plane_normal(plane), -1);
  EXPECT_EQ(messages_, std::vector<int>{display::kMessageNoPlane});
}

TEST_F(MenusTest, AZeroPlaneNormalIsAskedAgainAndTheOldOneStaysMeanwhile) {
  render::EffectPlane plane;
  plane.point = {1, 1, 0};
  plane.normal = {0, 0, 1};
  // With the identity rotation the typed directions and the model axes agree, so the result can be
  // worked out from the typed numbers alone.
  render::set_rotation({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  // The first line has no direction and is refused with one message; the second has length 5 and
  // is scaled to 0, 0.6, 0.8. Both lines are queued up front because the call asks again by
  // itself.
  display_test::Batch().typed(" 0 0 0").typed(" 0 3 4").play();
  EXPECT_EQ(display::type_plane_normal(plane), 0);
  EXPECT_EQ(messages_, std::vector<int>{base::kMessageWrongInput});
  EXPECT_NEAR(plane.normal.x, 0, 1e-6);
  EXPECT_NEAR(plane.normal.y, 0.6f, 1e-6);
  EXPECT_NEAR(plane.normal.z, 0.8f, 1e-6);
}

// The screen pixel of a model point in the current view.
geometry::ScreenPoint screen_of(model::Vec3 p) { return geometry::model_to_screen(geometry::current_view_params(), p); }

TEST_F(MenusTest, SaveScreenShowsShadowAndMirrorThenLeavesTheModelAsItWas) {
  render::set_background_colour({1, 1, 1});
  render::set_light({400, 300, 1000});
  render::redraw_twice_for_light();
  // Settles the window before screen_of is used, because the pixel to click is worked out from the
  // current view parameters.
  ui::model_window_size_check();
  const std::vector<float> model0 = view().model->model;
  // The grid lies in z 0..0.4 over x 0..6, y 0..4: pick near its middle.
  const geometry::ScreenPoint mid = screen_of({3.1f, 2.1f, 0.2f});
  const std::string snapshot = dir_ + "/effects.png";
  // The handler also records the codes, since the checks after the run look for them. Taking the
  // picture inside it matters: once the menu has returned, the effects are already off.
  base::set_message_handler([&](int code, const std::string&) {
    messages_.push_back(code);
    // What the user sees just before the effects are switched off.
    if (code == display::kMessageEffectsOff) platform::view_surface().save_png(snapshot);
    return base::kAnswerOk;
  });
  display_test::Batch b;
  // The shadow is set up first, and the early on/off choice shows that an effect without a plane
  // is refused while the menu stays usable. The order after that matters: the pick supplies the
  // plane that the normal and the offset then change.
  b.choice(display::kItemShadow)
      .choice(display::kItemEffectOnOff)  // no plane yet: message 140
      .choice(display::kItemPickPlane)
      .click(mid.x, mid.y)
      .choice(display::kItemPlaneNormal)
      .typed(" 0 0 1")  // facing the viewer
      .choice(display::kItemOffset)
      .typed(" -3")  // behind the model
      .choice(display::kItemEffectOnOff)
      .choice(display::kItemPlaneBack);
  // The mirror plane stands across the x axis. The pick is near the middle of a grid 6 wide, so an
  // offset of 3.5 is more than half the width.
  b.choice(display::kItemMirror)
      .choice(display::kItemPickPlane)
      .click(mid.x, mid.y)
      .choice(display::kItemPlaneNormal)
      .typed(" 1 0 0")
      .choice(display::kItemOffset)
      .typed(" 3.5")
      .choice(display::kItemStrength)
      .typed(" 60")
      .choice(display::kItemEffectOnOff)
      .choice(display::kItemPlaneBack);
  // The quality image is chosen while both effects are still on, and leaving the menu then
  // switches them off, which triggers the snapshot.
  b.choice(display::kItemQualityImage).choice(display::kItemSaveScreenBack);
  b.play();
  EXPECT_EQ(display::save_screen_menu(), display::kItemSaveScreenBack);
  EXPECT_TRUE(shown(display::kMessageNoPlane));
  EXPECT_TRUE(shown(display::kMessageEffectsOff));
  EXPECT_EQ(view().effects_code, 0);
  EXPECT_EQ(view().perspective, 0);
  ASSERT_EQ(view().model->model.size(), model0.size());
  EXPECT_EQ(std::memcmp(view().model->model.data(), model0.data(), model0.size() * sizeof(float)), 0);
  ASSERT_TRUE(std::filesystem::exists(snapshot));
  const qortest::ImageDiff d = qortest::compare_pngs(snapshot, std::string(QOR_DISPLAY_BASELINES) + "/save_screen.png", 4);
  // With QOR_UPDATE_BASELINES set to 1 the new snapshot replaces the baseline and the test ends
  // there, because the difference above was measured against the old picture.
  if (const char* u = std::getenv("QOR_UPDATE_BASELINES"); u && std::string(u) == "1") {
    std::filesystem::copy_file(snapshot, std::string(QOR_DISPLAY_BASELINES) + "/save_screen.png",
                               std::filesystem::copy_options::overwrite_existing);
    return;
  }
  // A share of differing pixels means something only for pictures of equal size, so this is
  // settled first.
  ASSERT_TRUE(d.same_size);
  // Up to 3 in every 1000 may differ, which leaves room for small differences in rasterising at
  // edges.
  EXPECT_LE(d.share_differing, 0.003) << d.max_channel_diff;
}

TEST_F(MenusTest, QualityImageIsWrittenAsA24BitBmpUnderTheChosenName) {
  struct Case {
    const char* chosen;
    const char* written;
  } cases[] = {{"shot.bmp", "shot.bmp"}, {"shot.BMP", "shot.BMP"}, {"still", "still.bmp"}, {"still.jpg", "still.bmp"}};
  // An ending of .bmp is kept in either case, a missing one is added, and another ending is
  // replaced rather than extended: still.jpg becomes still.bmp, not still.jpg.bmp.
  for (const Case& c : cases) EXPECT_EQ(display::bmp_name(c.chosen), c.written) << c.chosen;

  dialog_answer_ = dir_ + "/still.jpg";
  EXPECT_EQ(display::save_quality_image(), 0);
  std::vector<uint8_t> bmp;
  ASSERT_TRUE(base::read_file(dir_ + "/still.bmp", bmp));
  // A BMP starts with a 14-byte file header and a 40-byte information header. Having all 54 bytes
  // keeps the reads below inside the buffer.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  // The width lies 4 bytes into the information header, at 14 + 4 = 18, with the height after it
  // at 22. The image is 4 pixels smaller than the window each way.
  EXPECT_EQ(base::load_i32(bmp.data() + 18), kW - 4);
  EXPECT_EQ(base::load_i32(bmp.data() + 22), kH - 4);
  // 24 bits per pixel means the colours are stored directly, without a palette.
  EXPECT_EQ(base::load_u16(bmp.data() + 28), 24);

  // A cancelled dialog writes nothing.
  dialog_answer_.reset();
  EXPECT_EQ(display::save_quality_image(), -1);
}

TEST_F(MenusTest, AdvancedFeaturesCompressFlagAndSavingTheChangedView) {
  display_test::Batch()
      .choice(display::kItemCompressOn)
      .choice(display::kItemCompressOff)
      .choice(display::kItemCompressOn)
      .choice(display::kItemAdvancedSave)  // nothing changed: nothing saved
      .choice(display::kItemAdvancedBack)
      .play();
  display::advanced_features_menu();
  // Exactly three messages: the Save choice in the batch must add none, since the view had not
  // changed.
  EXPECT_EQ(messages_, (std::vector<int>{display::kMessageCompressOn, display::kMessageCompressOff,
                                         display::kMessageCompressOn}));
  EXPECT_EQ(core::state().models.compress, 1);
  // The compress flag lives in the shared program state, so it is put back for the tests that
  // follow.
  models::set_compress(false);

  messages_.clear();
  // The user turns and zooms with the navigation while the menu is shown (a
  // command record), then chooses Save and Previous Menu with the mouse.
  const std::array<float, 12> r{0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  // Stands in for navigation: clicks pass by untouched, and the one command record turns and
  // scales the view while the menu is waiting.
  platform::set_dispatcher([&](const platform::Message& m) {
    if (m.type != platform::MsgType::kCommand) return;
    render::set_rotation(r);
    render::set_model_scale(77);
  });
  // Drawing the menu once fills the item anchors, so the click positions can be read before the
  // menu runs and waits for input.
  ui::draw_menu(display::kAdvancedTitle, display::kAdvancedCount, display::kAdvancedItems);
  const std::vector<int> a = core::state().ui.item_anchors;
  // The anchors come in pairs: a[0] serves for x and a[2 * item] for the y of an item, so item 3
  // is found at a[6]. The size check keeps the last item's index in range.
  ASSERT_GE(a.size(), size_t(2 + 2 * display::kItemAdvancedBack));
  platform::Message command;
  command.type = platform::MsgType::kCommand;
  // Posted ahead of the clicks, so the view has already changed when Save is reached.
  platform::post_message(command);
  for (int item : {display::kItemAdvancedSave, display::kItemAdvancedBack}) {
    display_test::post(platform::MsgType::kLeftDown, a[0] + 4, a[size_t(2 * item)] + 4);
    display_test::post(platform::MsgType::kLeftUp, a[0] + 4, a[size_t(2 * item)] + 4);
  }
  EXPECT_EQ(display::advanced_features_menu(), display::kItemAdvancedBack);
  // The dispatcher refers to the local rotation, so it is removed before the test returns.
  platform::set_dispatcher({});
  EXPECT_EQ(stored(model::kViewKey, 12), std::vector<float>(r.begin(), r.end()));
  EXPECT_EQ(stored(model::kScaleKey, 1), std::vector<float>{77});
  // A single message shows that Save wrote the changed view once and that going back did not save
  // again.
  EXPECT_EQ(messages_, std::vector<int>{base::kMessageDataSaved});
}

}  // namespace

namespace {

// Posts the keys of typing s, then Enter.
void type_line(const std::string& s) {
  // Digits and the space have key codes equal to their characters. The period and the minus sign
  // do not: in the Windows numbering their character values are the Delete and Insert keys, so
  // they are mapped first.
  for (char c : s) {
    int vk = c;
    if (c == '.') vk = platform::kVkPeriod;
    if (c == '-') vk = platform::kVkMinus;
    qortest::post_key(vk, std::string(1, c));
  }
  qortest::post_key(platform::kVkReturn, "\r");
}

// Column k of the view rotation.
std::array<float, 3> rotation_column(int k) {
  // The nine values are stored row by row, so column 2 is made of elements 2, 5 and 8. The last
  // three of the twelve are not part of it.
  const auto& r = core::state().view.rotation;
  return {r[size_t(k)], r[size_t(3 + k)], r[size_t(6 + k)]};
}

}  // namespace

// A right click on Set Digital View asks the eye direction and then the side
// direction: the view looks along the eye, the side is made square to it, and
// the third axis completes a right-handed frame. A side along the eye gives no
// frame: the view stays and the input is refused.
TEST_F(MenusTest, TypedDigitalViewDirectionsTurnTheView) {
  struct Case {
    const char* eye;
    const char* side;
    std::array<float, 3> want_eye, want_side, want_x;
    bool refused;
  };
  // The third axis is side cross eye: for 1 0 0 and 0 0 -2 the side becomes 0 0 -1 and the product
  // is 0 -1 0. In the second row, 1 1 0 loses its part along the eye and leaves 1 0 0. The refused
  // row expects the columns of the identity it started from.
  const Case cases[] = {
      {"0 1 0", "1 0 0", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, false},
      {"0 3 0", "1 1 0", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, false},  // scaled eye, slanted side
      {"1 0 0", "0 0 -2", {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, false},
      {"0 1 0", "0 2 0", {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, true},  // side along the eye
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.eye) + " / " + c.side);
    messages_.clear();
    // Each case starts from the identity, so it cannot pass on the frame of the case before, and
    // the refused one has a known view to keep.
    render::set_rotation({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    ui::draw_menu(display::kAdvancedTitle, display::kAdvancedCount, display::kAdvancedItems);
    const std::vector<int> a = core::state().ui.item_anchors;
    ASSERT_GE(a.size(), size_t(2 + 2 * display::kItemAdvancedBack));
    const int item1 = a[2 * display::kItemDigitalView] + 4, back = a[2 * display::kItemAdvancedBack] + 4;
    display_test::post(platform::MsgType::kRightDown, a[0] + 4, item1);
    display_test::post(platform::MsgType::kRightUp, a[0] + 4, item1);
    type_line(c.eye);
    type_line(c.side);
    display_test::post_click(a[0] + 4, back);
    EXPECT_EQ(display::advanced_features_menu(), display::kItemAdvancedBack);
    // An empty queue shows that exactly two lines were read. A refused side must not make the menu
    // ask again, or the click on Previous Menu would be taken as input.
    EXPECT_EQ(platform::pending_messages(), 0u);
    // Eye, side and third axis are columns 2, 1 and 0, which is why the failure text below names
    // column 2 - k.
    const std::array<float, 3> got[3] = {rotation_column(2), rotation_column(1), rotation_column(0)};
    const std::array<float, 3>* want[3] = {&c.want_eye, &c.want_side, &c.want_x};
    for (int k = 0; k < 3; ++k)
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[k][i], (*want[k])[i], 1e-5) << "column " << 2 - k;
    EXPECT_EQ(messages_, c.refused ? std::vector<int>{base::kMessageWrongInput} : std::vector<int>{});
  }
}
