/*
 * Drives the blocking value prompt and its line editor by queueing input first and then calling
 * them, so each call finds its whole conversation waiting in the message queue. Where a test must
 * look at the screen mid-edit, it queues a paint message behind the keys. The dispatcher receives
 * that message while the call is still running, samples the view surface and posts the keys that
 * let the call finish. Settings and results are shared through the global UI and batch state,
 * which the fixture resets before each of its tests.
 */
#include "ui/value_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "support/headless.h"
#include "ui/batch.h"
#include "view_fixture.h"

namespace {

constexpr int kW = 500, kH = 480;

using ValueEntryTest = qortest::HeadlessViewTest<kW, kH>;

// Posts the key releases (and presses) of typing s; Enter at the end when asked.
void type(const std::string& s, bool enter = true) {
  // Digits, space and capitals have key codes equal to their ASCII values, so they pass through
  // unchanged. The rest need mapping: in Windows key numbering the ASCII values of '-' and '.' are
  // Insert and Delete, and those of small letters are other keys too.
  for (char c : s) {
    int vk = c;
    if (c >= 'a' && c <= 'z') vk = c - 'a' + 'A';
    if (c == '.') vk = platform::kVkPeriod;
    if (c == '-') vk = platform::kVkMinus;
    qortest::post_key(vk, std::string(1, c));
  }
  if (enter) qortest::post_key(platform::kVkReturn, "\r");
}

// A result of zero or more is a count, -1 means malformed number syntax and -2 a character that no
// number contains, such as 'a' or a comma. A lone unfinished token is not an error: "5" and "-"
// give 0, while "5 " gives 1.
TEST(NumericTextTest, CountsWellFormedNumbersAndRejectsTheRest) {
  struct Case { const char* text; int want; };
  const Case cases[] = {
      {"1 -2.5 3 ", 3},  {"1 2", 2},         {"5", 0},          {"5 ", 1},         {"  7   8 ", 2},
      {"1e5 ", 1},       {"-1.5E-3 ", 1},    {".5 ", 1},        {"-.5 ", 1},       {"", 0},
      {"1- ", -1},       {"--1 ", -1},       {"1.-2 ", -1},     {"1.2.3 ", -1},    {"1e5.0 ", -1},
      {"e5 ", -1},       {"-e5 ", -1},       {"1e5e2 ", -1},    {"- ", -1},        {". ", -1},
      {"1e ", -1},       {"1a ", -2},        {"1,5 ", -2},      {"e", -1},         {"-", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::numeric_text_test(c.text), c.want) << '"' << c.text << '"';
}

TEST_F(ValueEntryTest, ReadsTheTypedNumbers) {
  type("1 -2.5 3");
  std::string text = "0 0 0";
  float v[3] = {};
  EXPECT_EQ(ui::value_entry("Centre", text, 3, v, 5, {}), 0);
  EXPECT_EQ(text, "1 -2.5 3 ");
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1], -2.5f);
  EXPECT_FLOAT_EQ(v[2], 3.0f);
  EXPECT_EQ(u().value_entry_open, 0);
  EXPECT_EQ(u().entry_prompt, "Centre");
}

TEST_F(ValueEntryTest, WrongCountSaysDataErrorAndEditsAgainFromTheTypedText) {
  type("1 2");
  // A paint record behind the input: by the time the editor passes it on, the
  // entry was refused and editing resumed with "1 2" drawn in the field again.
  platform::Message paint;
  paint.type = platform::MsgType::kPaint;
  platform::post_message(paint);
  bool field_shows_text = false;
  // Messages are taken in order, so the handler runs after the Enter of "1 2" has been refused.
  platform::set_dispatcher([&field_shows_text](const platform::Message& m) {
    if (m.type != platform::MsgType::kPaint) return;
    const platform::Surface& s = platform::view_surface();
    // The sampled patch is 18 by 9 pixels at the start of the text line. The field is white, so a
    // red value below 128 counts as ink.
    for (int x = kW + 9; x < kW + 9 + 18; ++x)
      for (int y = kH - 32; y < kH - 23; ++y)
        if (s.pixel(x, y).r < 128) field_shows_text = true;
    // The replacement is posted from inside the handler, so it cannot be read before the refused
    // text has been sampled. The result "4 5 6 " shows that new typing replaces "1 2" rather than
    // extending it.
    type("4 5 6");
  });
  std::string text;
  float v[3] = {};
  EXPECT_EQ(ui::value_entry("", text, 3, v, 0, {}), 0);
  EXPECT_TRUE(field_shows_text);
  EXPECT_EQ(text, "4 5 6 ");
  EXPECT_FLOAT_EQ(v[2], 6.0f);
}

// Whether the field's text line shows exactly `text` (drawn at the line's start).
bool field_shows(const std::string& text) {
  const int tx = kW + 9, ty = kH - 32;
  // The expected text is drawn on a white surface of the same size and compared pixel by pixel
  // over 90 columns and 12 rows. Leftover ink from earlier text in that area therefore fails as
  // surely as missing ink.
  platform::Surface ref;
  ref.resize(kW + platform::kMenuStripWidth, kH);
  ref.fill_rect(0, 0, ref.width(), ref.height(), {255, 255, 255});
  ref.text(tx, ty, text, platform::kTextSmall, {});
  const platform::Surface& s = platform::view_surface();
  for (int y = ty; y < ty + 12; ++y)
    for (int x = tx; x < tx + 90; ++x)
      if (s.pixel(x, y) != ref.pixel(x, y)) return false;
  return true;
}

// A float ends near 3.4e38, so even the 254 characters the editor keeps elsewhere would be far too
// large.
TEST_F(ValueEntryTest, ANumberNoFloatCanHoldIsADataErrorThatStaysUntilTheNextKey) {
  // 300 digits read as infinity, which would make the model vanish.
  type(std::string(300, '9'));
  // Other records come before the next key: the notice must outlast them.
  for (int i = 0; i < 3; ++i) qortest::post_mouse(platform::MsgType::kMouseMove, 10, 10);
  platform::Message paint;
  paint.type = platform::MsgType::kPaint;
  platform::post_message(paint);
  bool notice_shown = false;
  platform::set_dispatcher([&notice_shown](const platform::Message& m) {
    if (m.type != platform::MsgType::kPaint) return;
    notice_shown = field_shows("Data error");
    type("5");
  });
  std::string text;
  float v[1] = {-1.0f};
  EXPECT_EQ(ui::value_entry("", text, 1, v, 0, {}), 0);
  EXPECT_TRUE(notice_shown);
  EXPECT_EQ(text, "5 ");
  EXPECT_FLOAT_EQ(v[0], 5.0f);
}

TEST_F(ValueEntryTest, LongInputScrollsSoTheCaretStaysInTheBox) {
  const std::string name = "a-name-much-longer-than-the-field-is-wide";
  type(name, false);
  platform::Message paint;
  paint.type = platform::MsgType::kPaint;
  platform::post_message(paint);
  // Starts at -1 so that the test fails if the paint handler never runs; a count of 0 would pass
  // unnoticed.
  int ink_outside = -1, ink_at_end = 0;
  platform::set_dispatcher([&](const platform::Message& m) {
    if (m.type != platform::MsgType::kPaint) return;
    const platform::Surface& s = platform::view_surface();
    // Right of the white field (x + 115) the box ends; nothing typed may show there.
    ink_outside = 0;
    for (int y = kH - 34; y < kH - 18; ++y) {
      for (int x = kW + 6 + 115; x < kW + platform::kMenuStripWidth; ++x) ink_outside += s.pixel(x, y).r < 128;
      for (int x = kW + 6 + 90; x < kW + 6 + 115; ++x) ink_at_end += s.pixel(x, y).r < 128;
    }
    // An empty string posts just Enter, which ends the entry that the name left open.
    type("");
  });
  std::string text;
  float none[1] = {};
  // A count of -1 asks for a name instead of numbers, and the result is then the text length: 41
  // characters plus the trailing space give 42.
  EXPECT_EQ(ui::value_entry("Name", text, -1, none, 0, {ui::kFrameLightGrey, -1}), int(name.size()) + 1);
  EXPECT_EQ(text, name + " ");
  EXPECT_EQ(ink_outside, 0);
  EXPECT_GT(ink_at_end, 0) << "the end of the text and the caret are shown";
}

TEST_F(ValueEntryTest, EnterAloneReturnsTheDefaultWithASpace) {
  type("");
  // The fifth argument of the entry is the length of the default, so with 2 only "25" is used and
  // "xyz" is dropped.
  std::string text = "25xyz";
  float v[1] = {};
  EXPECT_EQ(ui::value_entry("Frames", text, 1, v, 2, {}), 0);
  EXPECT_EQ(text, "25 ");
  EXPECT_FLOAT_EQ(v[0], 25.0f);
}

TEST_F(ValueEntryTest, LettersAndExponentCannotBeTypedInNumericMode) {
  type("1e2ax");
  std::string text;
  // Of "1e2ax" the editor keeps '1' and '2'; with the trailing space the length is 3.
  EXPECT_EQ(ui::line_editor(text, 10, 10, ui::kEditNumbers, 0), 3);
  EXPECT_EQ(text, "12 ");
}

TEST_F(ValueEntryTest, BackspaceRemovesTypedCharactersOnly) {
  // Backspace and Left come before any typing and must leave nothing behind. The default "old" is
  // not edited but replaced: "ab" loses its 'b', then 'c' makes "ac".
  qortest::post_key(platform::kVkBack);
  qortest::post_key(platform::kVkLeft);
  type("ab", false);
  qortest::post_key(platform::kVkBack);
  type("c");
  std::string text = "old";
  EXPECT_EQ(ui::line_editor(text, 10, 10, ui::kEditText, 3), 3);
  EXPECT_EQ(text, "ac ");
}

TEST_F(ValueEntryTest, EditorStopsAcceptingAt254Characters) {
  type(std::string(300, 'k'));
  std::string text;
  EXPECT_EQ(ui::line_editor(text, 10, 10, ui::kEditText, 0), 255);
  EXPECT_EQ(text, std::string(254, 'k') + " ");
}

TEST_F(ValueEntryTest, KeysWithoutACharacterTypeNothing) {
  qortest::post_key(platform::kVkShift);
  type("Ab", false);
  qortest::post_key(platform::kVkShift);
  type("");
  std::string text;
  EXPECT_EQ(ui::line_editor(text, 10, 10, ui::kEditText, 0), 3);
  EXPECT_EQ(text, "ab ");
}

TEST_F(ValueEntryTest, MouseReleaseEndsEditingWhenAsked) {
  qortest::post_mouse(platform::MsgType::kRightUp, 5, 5);
  std::string text = "abc";
  // The negative length asks for a mouse release to end editing. No Enter is queued, so the
  // release has to end it.
  EXPECT_EQ(ui::line_editor(text, 10, 10, ui::kEditText, -3), ui::kEditMouseEnded);
  EXPECT_EQ(u().button_code, 2);
  EXPECT_EQ(u().value_entry_open, 0);
}

TEST_F(ValueEntryTest, RedrawRequestInterruptsEditingAndTheBoxComesBack) {
  // Nothing is queued yet, so the pending request alone must make the editor return.
  u().redraw_request = 4;
  std::string text = "x";
  EXPECT_EQ(ui::line_editor(text, 10, 10, ui::kEditText, 1), ui::kEditInterrupted);
  // The value entry clears the request, shows the box again and goes on.
  type("7");
  float v[1] = {};
  std::string t2 = "3";
  EXPECT_EQ(ui::value_entry("", t2, 1, v, 1, {}), 0);
  EXPECT_FLOAT_EQ(v[0], 7.0f);
  EXPECT_EQ(u().redraw_request, 0);
}

TEST_F(ValueEntryTest, NameReturnsItsLengthWithTheTrailingSpace) {
  type("walk");
  std::string text;
  float none[1] = {};
  EXPECT_EQ(ui::value_entry("Name", text, -1, none, 0, {ui::kFrameLightGrey, -1}), 5);
  EXPECT_EQ(text, "walk ");
}

TEST_F(ValueEntryTest, DisplayOnlyShowsTheDefaultAndReturns) {
  std::string text = "42";
  float v[1] = {};
  // The 0 in the last argument makes the call return without input; the name tests pass -1 there
  // and wait for typing.
  EXPECT_EQ(ui::value_entry("Shown", text, 1, v, 2, {3, 0}), 0);
  EXPECT_EQ(u().entry_default, "42");
  // Red frame, white field.
  EXPECT_EQ(platform::view_surface().pixel(kW + 2, kH - 38), (platform::Rgb{255, 0, 0}));
  EXPECT_EQ(platform::view_surface().pixel(kW + 100, kH - 20), (platform::Rgb{255, 255, 255}));
}

TEST_F(ValueEntryTest, PlaybackSuppliesTheTextAndRecordingKeepsIt) {
  // No keys are posted here, so the numbers can come only from the playback text between '<' and
  // the carriage return.
  ui::batch_load_playback("<1.5 2\r>\r", 0);
  std::string text;
  float v[2] = {};
  EXPECT_EQ(ui::value_entry("", text, 2, v, 0, {}), 0);
  EXPECT_FLOAT_EQ(v[0], 1.5f);
  EXPECT_FLOAT_EQ(v[1], 2.0f);

  core::writable_state().batch.mode = ui::kBatchRecordNew;
  // Recording is set up by hand as if '<' had just been written, with the position behind it.
  // Enter is recorded as a carriage return, and the space the editor appends to its result stays
  // out of the buffer.
  core::writable_state().batch.buffer = "<";
  core::writable_state().batch.position = 1;
  type("8 9");
  EXPECT_EQ(ui::line_editor(text, 10, 10, ui::kEditNumbers, 0), 4);
  EXPECT_EQ(core::writable_state().batch.buffer, "<8 9\r");
}

TEST(NameUsed, NoOpenStoreMeansUnused) {
  // This test has no fixture, so it resets the state itself.
  core::reset_state();
  EXPECT_EQ(ui::name_used("walk "), 0);
}

}  // namespace
