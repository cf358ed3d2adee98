/*
 * Checks the file dialog, the texture file test and the colour dialog through hooks that take the
 * place of the real windows. A request passes from the kind number to a title, filter and start
 * folder, and the fixture's reply comes back as the chosen path. The file and colour dialogs also
 * work with the batch code: a recording stores what was chosen, and playback supplies it without
 * asking. The texture tests replace picture reading with a table of depths, so no image files are
 * needed.
 */
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "core/state.h"
#include "dialog_fixture.h"
#include "platform/dialogs.h"
#include "support/headless.h"
#include "ui/batch.h"

namespace {

namespace fs = std::filesystem;

using FileDialogTest = qortest::DialogHooksTest;

// The sign of the kind selects open or save and its absolute value the filter. The title need not
// differ between the two: 2 and -2 are both "Import Model".
TEST_F(FileDialogTest, KindChoosesFilterTitleAndOpenOrSave) {
  struct Case { int kind; bool save; const char* title; const char* filter; };
  const Case cases[] = {
      {1, false, "Open Model", "*.tri|*.tri||"},
      {-1, true, "Save Model", "*.tri|*.tri||"},
      {2, false, "Import Model", "*.wrl|*.wrl||"},
      {-2, true, "Import Model", "*.wrl|*.wrl||"},
      {3, false, "Open Texture/Background", "(*.jpg, *.bmp)|*.bmp;*.jpg||"},
      {-3, true, "Save Texture/Background", "(*.jpg, *.bmp)|*.bmp;*.jpg||"},
      {4, false, "Open Model Database", "*.gea|*.gea||"},
      {5, false, "Open Movie", "*.mv|*.mv||"},
      {-6, true, "Save Publish File", "*.pub|*.pub||"},
      {7, false, "Open QOR Frames", "*.bmp|*.bmp||"},
      {8, false, "Open Batch Data", "*.txt|*.txt||"},
      {-8, true, "Save User Inputs", "*.txt|*.txt||"},
      {-9, true, "Save Sound File", "*.wav|*.wav||"},
      {10, false, "Open HTHL File", "(*.htm, *.html)|*.htm;*.html||"},
      {-10, true, "", "(*.htm, *.html)|*.htm;*.html||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    dialogs.clear();
    // No reply is set, so each dialog counts as cancelled. The old path must then be emptied, as
    // the result 0 does not tell a cancel from a choice.
    std::string path = "stale";
    EXPECT_EQ(ui::file_dialog(path, c.kind), 0);
    EXPECT_EQ(path, "");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].save, c.save);
    EXPECT_EQ(dialogs[0].title, c.title);
    EXPECT_EQ(dialogs[0].filter, c.filter);
    EXPECT_EQ(dialogs[0].file_name, "");
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(FileDialogTest, UnknownKindShowsMessage66AndADialogWithoutFilterOrTitle) {
  for (int kind : {0, 11, -11, 99}) {
    SCOPED_TRACE(kind);
    dialogs.clear();
    messages.clear();
    std::string path;
    ui::file_dialog(path, kind);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "QOR Internal Error.  open_fl:Unknown File Type");
    ASSERT_EQ(dialogs.size(), 1u);
    // An unknown kind still opens a dialog after the message, and the sign still decides. Kind 0
    // is not negative and therefore opens.
    EXPECT_EQ(dialogs[0].save, kind < 0);
    EXPECT_EQ(dialogs[0].title, "");
    EXPECT_EQ(dialogs[0].filter, "");
  }
}

TEST_F(FileDialogTest, OpensInTheModelFolderBesideTheCurrentFolder) {
  std::string root = qortest::temp_folder("file_dialog_initial");
  fs::create_directories(fs::path(root) / "qor" / "textures");
  fs::current_path(fs::path(root) / "qor" / "textures");
  // The last part of the current folder is replaced by model, so qor/textures leads to qor/model.
  // The model folder does not exist here and is named all the same.
  std::string expected = fs::current_path().parent_path().string() + "/model";
  EXPECT_EQ(ui::initial_dialog_folder(), expected);
  std::string path;
  ui::file_dialog(path, 1);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].initial_folder, expected);
  // The root folder is its own parent, and the result must not begin with two slashes.
  fs::current_path("/");
  EXPECT_EQ(ui::initial_dialog_folder(), "/model");
}

TEST_F(FileDialogTest, ChosenFileBecomesThePathAndItsFolderTheCurrentFolder) {
  std::string root = qortest::temp_folder("file_dialog_chosen");
  fs::create_directories(fs::path(root) / "model");
  // Only the folder is created, not car.tri, so the path is taken over without the file being
  // there.
  reply = (fs::path(root) / "model" / "car.tri").string();
  std::string path;
  ui::file_dialog(path, 1);
  EXPECT_EQ(path, *reply);
  EXPECT_EQ(fs::current_path(), fs::canonical(fs::path(root) / "model"));
  // The next dialog opens in the model folder beside the one just used.
  dialogs.clear();
  ui::file_dialog(path, 3);
  // The current folder is now root/model, whose parent is root, so the start folder is root/model
  // again and not root/model/model.
  EXPECT_EQ(dialogs.at(0).initial_folder, fs::canonical(root).string() + "/model");
}

TEST_F(FileDialogTest, PathLongerThan255CharactersShowsMessage72AndCountsAsNothingChosen) {
  struct Case { size_t length; bool accepted; };
  for (const Case c : {Case{255, true}, Case{256, false}, Case{400, false}}) {
    SCOPED_TRACE(c.length);
    messages.clear();
    // The slash counts as one character, so the path has exactly the given length. Its folder is
    // "/", which exists, leaving the length as the only reason for a refusal.
    reply = "/" + std::string(c.length - 1, 'a');
    std::string path;
    ui::file_dialog(path, 1);
    EXPECT_EQ(path, c.accepted ? *reply : "");
    EXPECT_EQ(messages, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"File path name too long!"});
  }
}

TEST_F(FileDialogTest, RecordingKeepsChosenNamesButNotCancelledDialogs) {
  std::string root = qortest::temp_folder("file_dialog_record");
  ui::batch_start({ui::BatchStart::kRecord, root + "/run.txt", 0});
  ASSERT_TRUE(ui::batch_recording());
  const int point[2] = {5, 6};
  ui::batch_append_point(point, 1);
  std::string path;
  ui::file_dialog(path, 1);  // cancelled
  reply = root + "/car.tri";
  ui::file_dialog(path, 1);
  // Had the cancelled dialog been recorded as an empty name, a second zero byte would stand before
  // the path. The end mark is absent because the run has not been finished.
  EXPECT_EQ(core::writable_state().batch.buffer, "< 5 6 1 " + root + "/car.tri" + std::string(1, '\0'));
}

TEST_F(FileDialogTest, PlaybackGivesTheRecordedNameWithoutADialog) {
  std::string root = qortest::temp_folder("file_dialog_play");
  ui::batch_load_playback("< 5 6 1 " + root + "/car.tri" + std::string(1, '\0') + ">\r", 0);
  int point[2], code;
  // Records are read strictly in order, so the click has to be taken first to bring the position
  // to the file name.
  ASSERT_EQ(ui::batch_read_point(point, code), 0);
  std::string path;
  ui::file_dialog(path, 1);
  EXPECT_EQ(path, root + "/car.tri");
  EXPECT_TRUE(dialogs.empty());
  // A replayed name changes the current folder just as a live choice does, so later dialogs start
  // from the same place.
  EXPECT_EQ(fs::current_path(), fs::canonical(root));
  // Nothing more recorded: playback ends and the dialog asks the user.
  ui::file_dialog(path, 1);
  EXPECT_FALSE(ui::batch_playing());
  EXPECT_EQ(dialogs.size(), 1u);
}

class TextureFileTest : public FileDialogTest {
 protected:
  // The first function gives the colour depth of a picture, with 0 for a name not in the table,
  // and logs the attempt. The second collects status texts. Both refer to this fixture, so the
  // probe must not outlive the test.
  ui::TextureProbe probe() {
    return {[this](const std::string& name) {
              tried.push_back(name);
              auto it = depths.find(name);
              return it == depths.end() ? 0 : it->second;
            },
            [this](const std::string& text) { status.push_back(text); }};
  }
  // Colour depth by exact file name. Names are compared with their case, so wood.JPG and wood.jpg
  // are different entries.
  std::map<std::string, int> depths;
  std::vector<std::string> tried;
  std::vector<std::string> status;
};

TEST_F(TextureFileTest, OnlyBmpAndJpgSpellingsAreRead) {
  struct Case { const char* name; int result; };
  // Case does not matter, and the mixed spellings bpg and jmp pass too. A dot in a folder name, as
  // in tex.bmp/wood, does not give the file an extension.
  const Case cases[] = {
      {"tex/wood.bmp", 0}, {"tex/wood.JPG", 0}, {"wood.bpg", 0}, {"wood.jmp", 0},
      {"wood.png", -1},    {"wood.tga", -1},    {"wood", -1},     {"tex.bmp/wood", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every name is given a readable depth of 24, so a refusal can only come from its extension.
    depths = {{c.name, 24}};
    messages.clear();
    status.clear();
    std::string name = c.name;
    EXPECT_EQ(ui::texture_file_test(name, probe()), c.result);
    EXPECT_EQ(name, c.name);
    if (c.result == 0) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].substr(0, 38), "Texture file type can only be BMP or J");
      EXPECT_EQ(status, std::vector<std::string>{c.name});
    }
  }
}

TEST_F(TextureFileTest, UnreadableBitmapFallsBackToItsJpegNamesake) {
  depths = {{"tex/WOOD.jpg", 24}};
  std::string name = "tex/WOOD.BMP";
  EXPECT_EQ(ui::texture_file_test(name, probe()), 0);
  // The name is changed in place to the file found. Only the extension is replaced, in lower case,
  // and the capitals of WOOD stay.
  EXPECT_EQ(name, "tex/WOOD.jpg");
  EXPECT_EQ(tried, (std::vector<std::string>{"tex/WOOD.BMP", "tex/WOOD.jpg"}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(TextureFileTest, UnusablePictureAsksMessage122) {
  struct Case { const char* name; int depth; int answer; int result; const char* final_name; };
  // Depth 8 is readable but not accepted without asking, and it causes no switch to the JPEG.
  // Depth 0 on a bitmap does: wood.jpg is tried, is missing as well, and the name stays wood.jpg
  // even so. Yes gives 0 and keeps the name, No gives -1.
  const Case cases[] = {
      {"wood.bmp", 8, platform::kIdYes, 0, "wood.bmp"},
      {"wood.bmp", 8, platform::kIdNo, -1, "wood.bmp"},
      {"wood.jpg", 0, platform::kIdNo, -1, "wood.jpg"},
      {"wood.bmp", 0, platform::kIdYes, 0, "wood.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " depth " << c.depth << " answer " << c.answer);
    depths = {{c.name, c.depth}};
    answer = c.answer;
    messages.clear();
    status.clear();
    std::string name = c.name;
    EXPECT_EQ(ui::texture_file_test(name, probe()), c.result);
    EXPECT_EQ(name, c.final_name);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, 25), "Invalid or missing Textur");
    EXPECT_EQ(status, std::vector<std::string>{c.final_name});
  }
}

}  // namespace

namespace {

TEST_F(FileDialogTest, ColourChoicesAreReplayedAndRecordedAsValueRecords) {
  const struct {
    const char* record;
    std::optional<platform::Rgb> colour;
  } cases[] = {
      {"255 0 0", platform::Rgb{255, 0, 0}},
      {"300 -5 7", platform::Rgb{255, 0, 7}},  // clamped to 0..255
      {"12 34", std::nullopt},                  // too few numbers: nothing chosen
  };
  for (const auto& c : cases) {
    ui::batch_load_playback(std::string("< 5 6 1 ") + c.record + "\r>\r", 0);
    int point[2], code;
    ASSERT_EQ(ui::batch_read_point(point, code), 0);
    EXPECT_EQ(ui::colour_dialog({1, 2, 3}), c.colour) << c.record;
  }
  std::string root = qortest::temp_folder("colour_dialog_record");
  platform::set_color_hook([](platform::Rgb) { return std::optional<platform::Rgb>(platform::Rgb{10, 20, 30}); });
  ui::batch_start({ui::BatchStart::kRecord, root + "/run.txt", 0});
  const int point[2] = {5, 6};
  ui::batch_append_point(point, 1);
  EXPECT_EQ(ui::colour_dialog({1, 2, 3}), (platform::Rgb{10, 20, 30}));
  // The fixture's TearDown resets only the message box and file dialog hooks, so this one has to
  // be removed here or it would stay set for later tests.
  platform::set_color_hook(nullptr);
  EXPECT_EQ(core::writable_state().batch.buffer, "< 5 6 1 10 20 30\r");
}

}  // namespace
