/*
 * Drives the background file commands and their menu through scripted input: each test queues
 * dialog answers, a message box answer or mouse clicks, runs one command, then checks its return
 * code, the messages shown and the files on disk. Tests that check for an untouched file first
 * write known bytes under the final name, not the name typed. The menu tests compare the view
 * state before, during and after the call, and the last test renders a model over a picture.
 * Everything works on the one writable program state, so values set here are what the commands
 * read.
 */
#include "background/backgrounds_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "background/background.h"
#include "background/background_fixture.h"
#include "base/le_io.h"
#include "base/safe_write.h"
#include "render/passes.h"
#include "render/scene_setup.h"

namespace {

using background_test::BackgroundTest;

render::ViewState& view() { return core::writable_state().view; }
background::BackgroundState& bg() { return core::writable_state().background; }

// A failed read is reported without ending the test, because a function that returns a value
// cannot use ASSERT_TRUE. The caller then goes on with whatever the vector holds.
std::vector<uint8_t> bytes_of(const std::string& path) {
  std::vector<uint8_t> b;
  EXPECT_TRUE(base::read_file(path, b)) << path;
  return b;
}

// The file commands show the source picture; without a model window there is
// nothing to look at, so they do not pause for it.
class FileCommandTest : public BackgroundTest {
 protected:
  void SetUp() override {
    BackgroundTest::SetUp();
    platform::destroy_model_window();
  }
};

struct CopyCase {
  const char* source;       // written into the test folder (sub-folders included)
  const char* sample;       // our sample picture it is a copy of
  const char* destination;  // the name typed into the save dialog
  const char* written;      // the name that must hold the copy
};

TEST_F(FileCommandTest, CopyImageGivesTheCopyTheSourcesExtension) {
  const CopyCase cases[] = {
      {"photo.jpeg", "meadow.jpg", "copy", "copy.jpeg"},
      {"dusk.bmp", "dusk.bmp", "plain", "plain.bmp"},
      {"v1.2/dusk.bmp", "dusk.bmp", "out", "out.bmp"},  // a dot in the folder is not an extension
      {"meadow.jpg", "meadow.jpg", "other.png", "other.jpg"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.source);
    // Without this, the message of an earlier round would satisfy the check in a later one.
    messages_.clear();
    // Creates v1.2 for the third case; for names without a folder the parent is the test folder
    // itself.
    std::filesystem::create_directories(std::filesystem::path(path(c.source)).parent_path());
    const std::string source = sample_copy(c.sample, c.source);
    // Answers are listed in the order the dialogs open: the picture to read, then the name to save
    // under.
    dialog_answers_ = {source, path(c.destination)};
    EXPECT_EQ(background::copy_image(), background::kFileDone);
    // Equal bytes mean the picture was copied as a file, not decoded and encoded again.
    EXPECT_EQ(bytes_of(path(c.written)), bytes_of(source));
    EXPECT_TRUE(shown(background::kMessageImageCopied));
    EXPECT_EQ(bg().file_name, source);  // shown as the background meanwhile
    EXPECT_TRUE(background::background_loaded());
  }
}

// The typed name "notes" is free, but the copy would go to notes.jpg, which exists. The question
// must therefore be about the completed name.
TEST_F(FileCommandTest, CopyImageAsksBeforeReplacingTheFileItWillWrite) {
  const std::string source = sample_copy("meadow.jpg", "meadow.jpg");
  const std::vector<uint8_t> unrelated{'k', 'e', 'e', 'p'};
  ASSERT_TRUE(base::safe_write(path("notes.jpg"), unrelated));

  answer_ = platform::kIdCancel;
  dialog_answers_ = {source, path("notes")};
  EXPECT_EQ(background::copy_image(), background::kFileNotDone);
  EXPECT_TRUE(shown(background::kMessageReplaceFile));
  EXPECT_FALSE(shown(background::kMessageImageCopied));
  EXPECT_EQ(bytes_of(path("notes.jpg")), unrelated);
  EXPECT_FALSE(std::filesystem::exists(path("notes")));

  // Same input with the other answer. The messages are not cleared, so this round is judged by its
  // result and the file's bytes alone.
  answer_ = platform::kIdOk;
  dialog_answers_ = {source, path("notes")};
  EXPECT_EQ(background::copy_image(), background::kFileDone);
  EXPECT_EQ(bytes_of(path("notes.jpg")), bytes_of(source));
}

// The typed extension gives way to .bmp: "stored.jpg" ends up as stored.bmp, and nothing is left
// under the typed name.
TEST_F(FileCommandTest, ImportBackgroundStoresAPictureAsBmp) {
  const std::string source = sample_copy("meadow.jpg", "meadow.jpg");
  dialog_answers_ = {source, path("stored.jpg")};
  EXPECT_EQ(background::import_background(), background::kFileDone);
  EXPECT_TRUE(shown(image::kMessageSavedAsBmp));
  const std::optional<image::Picture> pic = image::read_image_file(path("stored.bmp"));
  // Must stop the test on failure, since the picture is dereferenced next.
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->header.bit_count, 24);
  EXPECT_EQ(pic->header.width, 640);
  EXPECT_EQ(pic->header.height, 480);
  EXPECT_FALSE(std::filesystem::exists(path("stored.jpg")));
}

// The clash is with stored.bmp although stored.jpg was typed, so the check has to follow the
// change of extension.
TEST_F(FileCommandTest, ImportBackgroundKeepsAnExistingBmpUnlessAllowed) {
  const std::string source = sample_copy("meadow.jpg", "meadow.jpg");
  const std::vector<uint8_t> unrelated{'k', 'e', 'e', 'p'};
  ASSERT_TRUE(base::safe_write(path("stored.bmp"), unrelated));
  answer_ = platform::kIdCancel;
  dialog_answers_ = {source, path("stored.jpg")};
  EXPECT_EQ(background::import_background(), background::kFileNotDone);
  EXPECT_TRUE(shown(background::kMessageReplaceFile));
  EXPECT_EQ(bytes_of(path("stored.bmp")), unrelated);
}

TEST_F(FileCommandTest, ImportBackgroundWithoutAPictureShowsMessage57) {
  EXPECT_EQ(background::import_background(), background::kFileNotDone);
  EXPECT_TRUE(shown(image::kMessageMissingTexture));
}

TEST_F(FileCommandTest, SaveNeedsAFileNameThenPolygons) {
  EXPECT_EQ(background::save_background(), background::kFileNotDone);
  EXPECT_TRUE(shown(background::kMessageNoBackgroundName));
  // Only the name is set and no picture is written there; the save is refused for lack of polygons
  // all the same.
  bg().file_name = path("dusk.bmp");
  background::allocate_depth_polygons();
  EXPECT_EQ(background::save_background(), background::kFileNotDone);
  EXPECT_TRUE(shown(background::kMessageNoPolygons));
  // Messages pile up over both calls, so this covers the two refusals together.
  EXPECT_FALSE(shown(background::kMessageDataSaved));
}

// Top y of item i's square in the menu strip, and a click on it.
int item_top(int i) { return 45 + 20 * (i - 1); }

// x0 is the left edge of the strip. The point lies 14 right of it and 4 below the item's top: item
// 3 has its top at 85 and is clicked at y 89.
void click_item(int x0, int i) {
  qortest::post_mouse(platform::MsgType::kLeftDown, x0 + 14, item_top(i) + 4);
  qortest::post_mouse(platform::MsgType::kLeftUp, x0 + 14, item_top(i) + 4);
}

TEST_F(BackgroundTest, MenuRunsInTheWorkspaceAndLeavingClosesTheBackground) {
  // A quarter turn in the first nine values and a 5 in the last: both parts differ from the view
  // expected inside the menu, so a missing reset or restore shows up.
  const std::array<float, 12> turned{0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 5};
  view().rotation = turned;
  core::writable_state().ui.pixel_unit = 0.3f;
  bg().file_name = write_solid_bmp("plain.bmp", 8, 8, {9, 9, 9});
  ASSERT_EQ(background::load_picture(bg().file_name, background::kLoadFitDraw), background::kLoaded);

  // Save (no polygons: message 3), then Previous Menu.
  float unit_inside = 0;
  std::array<float, 12> rotation_inside{};
  // The menu puts the view back before it returns, so its own values can only be sampled while it
  // runs, here from the message that Save raises. The hook also records the text itself, which the
  // later check for the message needs.
  platform::set_message_box_hook([&](const platform::MessageBoxRequest& r) -> std::optional<int> {
    messages_.push_back(r.text);
    unit_inside = core::writable_state().ui.pixel_unit;
    rotation_inside = view().rotation;
    return platform::kIdOk;
  });
  // Both clicks are queued before the call because the menu handles them inside it; the second one
  // ends it.
  click_item(kWidth - 4, background::kItemSave);
  click_item(kWidth - 4, background::kItemBack);
  std::string name;
  EXPECT_EQ(background::backgrounds_menu(name), background::kItemBack);

  EXPECT_TRUE(shown(background::kMessageNoPolygons));
  EXPECT_FLOAT_EQ(unit_inside, background::kWorkspacePixelUnit);
  EXPECT_EQ(rotation_inside, (std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(view().rotation, turned);
  EXPECT_FLOAT_EQ(core::writable_state().ui.pixel_unit, 0.3f);
  EXPECT_FALSE(background::background_loaded());
  EXPECT_FALSE(background::background_named());
  EXPECT_FALSE(view().background_only_operation);
}

// No clicks are queued: refusing to close the model makes the call return at once with the same
// code as Previous Menu, the model and its name kept.
TEST_F(BackgroundTest, MenuLeftAloneWhenTheOpenModelMustStay) {
  core::writable_state().models.model_loaded = true;
  answer_ = platform::kIdCancel;
  std::string name = "car.tri";
  EXPECT_EQ(background::backgrounds_menu(name), background::kItemBack);
  EXPECT_TRUE(shown(background::kMessageModelWillClose));
  EXPECT_TRUE(core::writable_state().models.model_loaded);
  EXPECT_EQ(name, "car.tri");
  // The flag was set by hand with no model loaded, so it is taken back before the fixture's
  // teardown.
  core::writable_state().models.model_loaded = false;
}

TEST_F(BackgroundTest, ModelOverTheBackgroundMatchesBaseline) {
  ASSERT_EQ(background::load_picture(sample_copy("dusk.bmp", "dusk.bmp"), background::kLoadFitDraw),
            background::kLoaded);
  model::ModelState cube = render_test::make_model(render_test::cube());
  view().model = &cube;
  view().light = {0, 0, 1000};
  view().ambient_light = 1;
  // These rows are neither of unit length nor at right angles; orthonormalise turns them into a
  // rotation. Only the first nine of the view's twelve values are then replaced.
  std::array<float, 9> r{1, 0, 1, 0, 1, 0.6f, 0, 0, 0.3f};
  ASSERT_TRUE(render::orthonormalise(r));
  std::copy(r.begin(), r.end(), view().rotation.begin());
  render::scene_redraw(view(), render::kRedrawColour);

  // The corners show the picture (dusk sky at the top, water at the bottom), the middle the cube.
  const platform::Rgb sky = platform::view_surface().pixel(6, 6);
  const platform::Rgb water = platform::view_surface().pixel(6, kHeight - 6);
  // These rough colour checks do not depend on the stored image, so they help tell a missing
  // picture or cube from a small rendering difference.
  EXPECT_GT(sky.b, sky.g);
  EXPECT_NE(sky, water);
  EXPECT_NE(platform::view_surface().pixel(kWidth / 2, kHeight / 2), sky);
  render_test::expect_matches_baseline(QOR_BACKGROUND_BASELINES, "cube_over_dusk");
}

}  // namespace
