/*
 * Swaps the real message box for a hook that records each request and returns a preset button id,
 * so no test waits for a user. A test calls ui::show_message or base::message, then compares the
 * recorded requests and the returned number with what the catalogue should give. Application state
 * is reset before each test, while the box hook and the base message handler are global and are
 * removed after it. A loaded batch playback bypasses the box, which one test proves by finding no
 * recorded request.
 */
#include "ui/message_catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "base/notify.h"
#include "core/state.h"
#include "platform/dialogs.h"
#include "support/headless.h"
#include "ui/batch.h"

namespace {

using platform::Buttons;
using platform::Icon;

class MessageCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::reset_state();
    platform::set_message_box_hook([this](const platform::MessageBoxRequest& r) -> std::optional<int> {
      shown.push_back(r);
      return answer;
    });
  }
  // The hook captures this fixture's address, so it must be removed before the object is
  // destroyed. The base handler goes too, because a test may have installed the catalogue there.
  void TearDown() override {
    platform::set_message_box_hook({});
    base::set_message_handler({});
  }
  // Requests in the order they were made. They accumulate within a test, so one that shows several
  // boxes has to clear the list itself.
  std::vector<platform::MessageBoxRequest> shown;
  // Button id the hook hands back as the user's choice; set it before the call that opens the box.
  int answer = platform::kIdOk;
};

struct Expected {
  int code;
  const char* title;
  Buttons buttons;
  Icon icon;
  const char* text;
};

// Copied from the catalogue as users know it, including its odd pairings (55: an
// error title with the information icon).
const Expected kSample[] = {
    {1, "QOR Message", Buttons::kOk, Icon::kInformation, "Right click to quit edit first."},
    {2, "Hint", Buttons::kOk, Icon::kInformation, "Select a vertex, then enter value. Or right click to quit."},
    {7, "QOR Warning", Buttons::kOkCancel, Icon::kWarning, "Data not saved."},
    {9, "QOR Question", Buttons::kOkCancel, Icon::kQuestion, "Close current background file?"},
    {14, "QOR Error", Buttons::kOk, Icon::kError, "File open failed. File is either read only or missing."},
    {55, "QOR Error", Buttons::kOk, Icon::kInformation, "File is empty."},
    {66, "QOR Error", Buttons::kOk, Icon::kError, "QOR Internal Error.  open_fl:Unknown File Type"},
    {74, "QOR Warning", Buttons::kOk, Icon::kWarning,
     "Window width/height ratio too large. Please reduce the window width."},
    {77, "QOR Message", Buttons::kOkCancel, Icon::kInformation, "Select a point on the model."},
    {82, "QOR Message", Buttons::kOkCancel, Icon::kInformation,
     "Large gap at the vertices.  Make it a closed path anyway?"},
    {92, "QOR Message", Buttons::kOkCancel, Icon::kInformation, "Continue the batch job?"},
    {113, "QOR Message", Buttons::kYesNo, Icon::kInformation, "Is this line parallel to a missing edge?"},
    {118, "QOR Message", Buttons::kYesNo, Icon::kInformation, "Over write the last image?"},
    {119, "Message", Buttons::kOk, Icon::kInformation, "File Compressed."},
    {122, "QOR Message", Buttons::kYesNo, Icon::kInformation,
     "Invalid or missing Texture file! Make sure file is there & the color depth is 24 bits. Import the "
     "texture anyway?"},
    {127, "QOR Error", Buttons::kOk, Icon::kError,
     "Fold name(s) in the path contains '.' character. Please remove the '.'"},
    {144, "Hint", Buttons::kOk, Icon::kInformation, "Use 'Add/Insert Movie' function to select a movie first."},
    {150, "Hint", Buttons::kOk, Icon::kInformation,
     "'Direction of Travel' is not defined!'. Motion may look wrong(see help file)."},
    {156, "Hint", Buttons::kOk, Icon::kInformation,
     "This file can not be used for 'moving background'. The last 3 characters of the file must be a "
     "numerical number such as 001, 002, 003 etc."},
};

TEST_F(MessageCatalogueTest, ShowsEachMessageWithItsTitleButtonsIconAndText) {
  for (const Expected& e : kSample) {
    SCOPED_TRACE(e.code);
    // Without this the size check below would fail from the second row on.
    shown.clear();
    ui::show_message(e.code);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, e.title);
    EXPECT_EQ(shown[0].buttons, e.buttons);
    EXPECT_EQ(shown[0].icon, e.icon);
    EXPECT_EQ(shown[0].text, e.text);
  }
}

TEST_F(MessageCatalogueTest, EveryCodeUpTo156HasAnEntryExceptTheRetiredOnes) {
  // Comparing the two conditions works both ways: a lost entry fails, and so does a retired code
  // that gains one. With 11 codes absent, 145 of the 156 must be found.
  const std::set<int> absent = {36, 67, 87, 88, 89, 90, 91, 94, 95, 124, 126};
  for (int code = 1; code <= 156; ++code)
    EXPECT_EQ(ui::find_message(code) != nullptr, absent.count(code) == 0) << code;
}

TEST_F(MessageCatalogueTest, ReturnsTheButtonPressed) {
  // The expected results are plain numbers, not the platform constants, so a change in the values
  // of those constants is noticed: Yes is 6, No 7, Cancel 2 and OK 1.
  struct Case { int code; int answer; int result; };
  const Case cases[] = {
      {113, platform::kIdYes, 6}, {113, platform::kIdNo, 7}, {13, platform::kIdCancel, 2},
      {13, platform::kIdOk, 1},   {6, platform::kIdOk, 1},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    EXPECT_EQ(ui::show_message(c.code), c.result) << c.code;
  }
}

// The hook answers OK, which other messages return as 1, yet this code comes back as 119 although
// its box was shown.
TEST_F(MessageCatalogueTest, FileCompressedAnswersWithItsOwnCodeAfterTheBox) {
  EXPECT_EQ(ui::show_message(119), 119);
  EXPECT_EQ(shown.size(), 1u);
}

// Covers both kinds of unknown code: retired ones inside the range (36, 67, 91) and ones outside 1
// to 156 (0, 157, -5).
TEST_F(MessageCatalogueTest, UnknownCodeReturnsItselfWithoutABox) {
  for (int code : {0, 36, 67, 91, 157, -5}) EXPECT_EQ(ui::show_message(code), code);
  EXPECT_TRUE(shown.empty());
}

// The hook is set to Cancel, so a box that did open would give 2 for code 13. Playback also
// overrides the codes that otherwise return themselves: 119 and the retired 67 both give 1 here.
TEST_F(MessageCatalogueTest, PlaybackAnswersOkWithoutABox) {
  ui::batch_load_playback("< 1 2 1 >\r", 0);
  answer = platform::kIdCancel;
  for (int code : {13, 113, 119, 67}) EXPECT_EQ(ui::show_message(code), 1) << code;
  EXPECT_TRUE(shown.empty());
}

TEST_F(MessageCatalogueTest, DetailGoesOnALineUnderTheText) {
  ui::show_message(40, "/data/back/sky.jpg");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Background file missing.\n/data/back/sky.jpg");
}

TEST_F(MessageCatalogueTest, InstalledCatalogueAnswersBaseMessages) {
  ui::install_message_catalogue();
  answer = platform::kIdNo;
  // Code 118 has Yes and No buttons, so the preset No travels back through base::message as 7.
  EXPECT_EQ(base::message(118), 7);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Over write the last image?");
}

// Only the fixed opening of each text is compared. The closing sentence just has to add more than
// 10 characters, so its wording can change without breaking the test.
TEST_F(MessageCatalogueTest, SupportAndWebPageMessagesCloseWithASentence) {
  qortest::ensure_application(false);
  const std::string poly = "Too many vertices in POLY file. Some vertices lost. ";
  const std::string modules = "animated gift cards.  ";
  std::string t79 = ui::message_text(79), t98 = ui::message_text(98);
  EXPECT_EQ(t79.substr(0, poly.size()), poly);
  EXPECT_GT(t79.size(), poly.size() + 10);
  // Has to be an ASSERT: the next line does arithmetic on the position found, which would be
  // meaningless for npos.
  ASSERT_NE(t98.find(modules), std::string::npos);
  EXPECT_GT(t98.size(), t98.find(modules) + modules.size() + 10);
}

TEST_F(MessageCatalogueTest, MotionBlurHintKeepsItsTextAndPointsToTheRender) {
  const std::string t = ui::message_text(155);
  // Calling rfind with position 0 can match only at the very start, which makes this a prefix
  // test.
  EXPECT_EQ(t.rfind("Motion Blur is not designed for real-time animation. The produced images should be saved and "
                    "then used to generate a GIF or MPEG file. ", 0), 0u) << t;
  EXPECT_NE(t.find("qortool render MOVIE.mv --entry N --out MOVIE.mp4"), std::string::npos) << t;
}

// The lower-case title and the missing icon set this box apart from the sampled catalogue rows.
TEST_F(MessageCatalogueTest, OpenFilesNoticeIsOutsideTheCatalogue) {
  EXPECT_EQ(ui::show_open_files_notice(), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "QOR message");
  EXPECT_EQ(shown[0].text, "Use QOR function to open files");
  EXPECT_EQ(shown[0].buttons, Buttons::kOk);
  EXPECT_EQ(shown[0].icon, Icon::kNone);
}

}  // namespace
