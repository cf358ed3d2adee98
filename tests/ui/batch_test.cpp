/*
 * Exercises the recording and replay of user input as a byte stream that starts with "<" and ends
 * with ">" and a carriage return. Recording tests call batch_start, append points, menu choices
 * and texts in order, then batch_finish, and compare the bytes written. Playback tests load such
 * bytes and must read them back in the same order, because the records carry no type mark. The run
 * in progress lives in core::writable_state().batch, so tests that start several runs call
 * core::reset_state between them. The fixture's reply and answer stand in for the user at dialogs
 * and message boxes.
 */
#include "ui/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/state.h"
#include "dialog_fixture.h"
#include "platform/app.h"
#include "platform/dialogs.h"
#include "support/headless.h"
#include "ui/file_dialog.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the carriage returns and zero bytes of a run as they are. A file that cannot
// be opened gives an empty string, so a missing file shows up as a failed comparison.
std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces the whole content. The temporary stream is closed at the end of the statement, so the
// file can be read straight afterwards.
void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class BatchTest : public qortest::DialogHooksTest {
 protected:
  // A folder of its own as the current folder, as the program finds it at start-up.
  std::string enter_temp(const std::string& name) {
    // The canonical path has its symbolic links resolved, so paths built from root can be compared
    // with paths derived from the current folder. The folder must also be current before
    // batch_start, because the tests write qormode.txt under a relative name.
    std::string root = fs::canonical(qortest::temp_folder(name)).string();
    fs::current_path(root);
    return root;
  }
  void append_point(int x, int y, int code) {
    const int p[2] = {x, y};
    ui::batch_append_point(p, code);
  }
  // Records and writes root/session.txt: four clicks with their menu choices (one
  // the Backup button, one ended by an abort), a typed value, a name and a file.
  void record_session(const std::string& root) {
    // An ASSERT inside this helper only leaves the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    ui::batch_start({ui::BatchStart::kRecord, root + "/session.txt", 0});
    ASSERT_TRUE(ui::batch_recording());
    append_point(512, 304, 1);
    ui::batch_store_menu_choice(3);
    append_point(100, 200, 1);
    ui::batch_store_menu_choice(-1);  // Backup button
    append_point(10, 20, 2);
    ui::batch_store_menu_choice(-3);  // an abort is not a choice
    ui::batch_append_text(true, "12 5 ");
    ui::batch_append_text(false, "car ");
    // The dialog hook returns this path, and file_dialog adds it to the recording as a text.
    reply = root + "/car.tri";
    std::string chosen;
    ui::file_dialog(chosen, ui::kFileModel);
    append_point(1024, 768, 1);
    ui::batch_store_menu_choice(10);
    ASSERT_EQ(ui::batch_finish(), 0);
  }
};

// Built by count because a string made from the literal "\0" would stop at the zero byte and be
// empty.
const std::string kNul(1, '\0');

TEST_F(BatchTest, RecordedSessionIsWrittenByteForByte) {
  std::string root = enter_temp("batch_record");
  ASSERT_NO_FATAL_FAILURE(record_session(root));
  EXPECT_FALSE(ui::batch_recording());

  // A click is first stored as " 512 304 1 ", then the menu choice 3 overwrites the digit 1 with
  // the byte 3. Choice -1 becomes the byte 0xff, and choice 10 the line feed near the end. The
  // aborted choice leaves the 2 of " 10 20 2 " in place. The value "12 5 " ends in a carriage
  // return instead of its last blank, while the name keeps its blank and ends in a zero byte.
  const std::string expected = "< 512 304 \x03  100 200 \xff  10 20 2 12 5\rcar " + kNul + root + "/car.tri" +
                               kNul + " 1024 768 \n >\r";
  EXPECT_EQ(read_all(root + "/session.txt"), expected);
}

TEST_F(BatchTest, RecordedSessionReplaysTheSameChoicesAndValues) {
  std::string root = enter_temp("batch_replay");
  ASSERT_NO_FATAL_FAILURE(record_session(root));

  // Playback has to work from the file alone, so the state left by the recording is dropped, and
  // with it the dialog request the recording caused.
  core::reset_state();
  dialogs.clear();
  ui::batch_start({ui::BatchStart::kPlay, root + "/session.txt", 0});
  ASSERT_TRUE(ui::batch_playing());
  int p[2] = {0, 0}, code = -1;
  ASSERT_EQ(ui::batch_read_point(p, code), 0);
  EXPECT_EQ(p[0], 512);
  EXPECT_EQ(p[1], 304);
  EXPECT_EQ(ui::batch_replayed_choice_byte(), 3);
  ASSERT_EQ(ui::batch_read_point(p, code), 0);
  EXPECT_EQ(ui::batch_replayed_choice_byte(), ui::kBatchBackupChoice);
  ASSERT_EQ(ui::batch_read_point(p, code), 0);
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(code, 2);
  // With no menu choice stored over it, the byte is still the digit of the click code, here the
  // character '2' and not the number 2.
  EXPECT_EQ(ui::batch_replayed_choice_byte(), '2');
  std::string text;
  // The result counts the bytes used up including the terminator: "12 5" and the carriage return
  // make 5. The terminator comes back as a blank, which restores the text as it was typed.
  EXPECT_EQ(ui::batch_read_text(true, text), 5);
  EXPECT_EQ(text, "12 5 ");
  EXPECT_EQ(ui::batch_read_text(false, text), 5);
  EXPECT_EQ(text, "car ");
  std::string chosen;
  ui::file_dialog(chosen, ui::kFileModel);
  EXPECT_EQ(chosen, root + "/car.tri");
  // The fixture's reply still holds the same path from the recording, so the matching name alone
  // proves little. The empty list shows that the name came from the file.
  EXPECT_TRUE(dialogs.empty());
  ASSERT_EQ(ui::batch_read_point(p, code), 0);
  EXPECT_EQ(p[0], 1024);
  EXPECT_EQ(p[1], 768);
  EXPECT_EQ(ui::batch_replayed_choice_byte(), 10);
  // The run is used up: playback ends and input goes live.
  EXPECT_EQ(ui::batch_read_point(p, code), -1);
  EXPECT_FALSE(ui::batch_playing());
  EXPECT_TRUE(core::writable_state().batch.playback_stopped);
}

TEST_F(BatchTest, PointRecordsReplayWhateverTheirWidth) {
  struct Case { std::string record; int x, y, code, choice; };
  // The code and the choice are two views of one byte: '1' gives code 1 and choice '1', while a
  // line feed gives code 0 and choice 10. A carriage return or a blank in that place is a choice
  // as well, not a separator. Fractions are cut towards zero, so -0.5 gives 0 and 12.75 gives 12.
  const std::vector<Case> cases = {
      {" 1024 768 1 ", 1024, 768, 1, '1'},
      {" 5 6 \n ", 5, 6, 0, 10},
      {" 5 6 \r ", 5, 6, 0, 13},
      {" 5 6   ", 5, 6, 0, ' '},
      {" -0.5 12.75 0 ", 0, 12, 0, '0'},
      {"  1280  1024 2  ", 1280, 1024, 2, '2'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ui::batch_load_playback("<" + c.record + ">\r", 0);
    // Starting from -1 makes a value that was never written visible, since no case expects -1.
    int p[2] = {-1, -1}, code = -1;
    ASSERT_EQ(ui::batch_read_point(p, code), 0);
    EXPECT_EQ(p[0], c.x);
    EXPECT_EQ(p[1], c.y);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ui::batch_replayed_choice_byte(), c.choice);
  }
}

TEST_F(BatchTest, DamagedPointRecordsEndPlayback) {
  // The records fail for different reasons: the end mark or the end of the data comes too early,
  // the blank after the code is missing as in " 1 2 3", or a coordinate is no number or does not
  // fit an int, as with 99999999999. Each must end playback and not yield a click.
  for (const std::string record : {"", " 1 2 >\r", " 1 2", " 1 ", " abc ", " 1 2 3", " nan 2 1 ", " 1 inf 1 ",
                                   " 1e300 2 1 ", " 99999999999 2 1 ", " - 2 1 "}) {
    SCOPED_TRACE(record);
    ui::batch_load_playback("<" + record, 0);
    int p[2], code;
    EXPECT_EQ(ui::batch_read_point(p, code), -1);
    EXPECT_FALSE(ui::batch_playing());
  }
}

TEST_F(BatchTest, FileWithoutARunPlaysNothing) {
  // Without a "<" there is no start of a run, so even a well-formed point record is not read.
  ui::batch_load_playback(" 1 2 1 >\r", 0);
  EXPECT_FALSE(ui::batch_has_next_run());
  int p[2], code;
  EXPECT_EQ(ui::batch_read_point(p, code), -1);
  EXPECT_FALSE(ui::batch_playing());
  std::string text;
  EXPECT_EQ(ui::batch_read_text(false, text), -1);
}

TEST_F(BatchTest, TextsNeedTheirTerminatorWithin256Bytes) {
  struct Case { bool numeric; std::string bytes; int result; std::string text; };
  // The limit of 256 includes the terminator: 255 letters and a zero byte pass, 256 letters and a
  // zero byte do not. Values end in a carriage return and names in a zero byte, and the wrong one
  // counts as missing. Leading blanks of a value are skipped and not counted, so "   3.5" with its
  // carriage return gives 4. A lone zero byte is a valid empty name with result 1.
  const std::vector<Case> cases = {
      {false, std::string(255, 'n') + kNul, 256, std::string(255, 'n')},
      {false, std::string(256, 'n') + kNul, -1, ""},
      {true, "   3.5\r", 4, "3.5 "},
      {true, "3.5" + kNul, -1, ""},
      {false, "name\r", -1, ""},
      {false, kNul, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    ui::batch_load_playback("<" + c.bytes, 0);
    std::string text;
    EXPECT_EQ(ui::batch_read_text(c.numeric, text), c.result);
    if (c.result > 0) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(ui::batch_playing(), c.result > 0);
  }
}

TEST_F(BatchTest, AppendedTextsKeepTheLimitAndTheirTerminator) {
  std::string root = enter_temp("batch_texts");
  ui::batch_start({ui::BatchStart::kRecord, root + "/t.txt", 0});
  ui::batch_append_text(true, "7");
  ui::batch_append_text(false, std::string(300, 'n'));
  ui::batch_append_text(false, "");  // a cancelled entry
  // The 300 letters are cut to 255, so that with the zero byte the record fits the 256 bytes
  // playback accepts. The empty text adds nothing, not even a terminator.
  EXPECT_EQ(core::writable_state().batch.buffer, "<7\r" + std::string(255, 'n') + kNul);
}

TEST_F(BatchTest, TwoAppendedRunsPlayOneAfterTheOther) {
  std::string root = enter_temp("batch_append");
  write_all("qormode.txt", "a");
  // The file must exist beforehand, because append mode stays off for a missing one. The reply
  // leaves out the extension, and .txt is added to it.
  write_all(root + "/jobs.txt", "");
  reply = root + "/jobs";
  for (int run = 0; run < 2; ++run) {
    core::reset_state();
    ui::batch_start();
    ASSERT_EQ(core::writable_state().batch.mode, ui::kBatchRecordAppend);
    EXPECT_EQ(dialogs.back().title, "Open Batch Data");
    append_point(run + 1, 2, 1);
    ui::batch_store_menu_choice(5);  // only a new recording keeps choices
    ASSERT_EQ(ui::batch_finish(), 0);
  }
  EXPECT_EQ(read_all(root + "/jobs.txt"), "< 1 2 1 >\r< 2 2 1 >\r");

  core::reset_state();
  // The whole word selects playback just as the single letter p does.
  write_all("qormode.txt", "play");
  ui::batch_start();
  ASSERT_TRUE(ui::batch_playing());
  int p[2], code;
  ASSERT_EQ(ui::batch_read_point(p, code), 0);
  EXPECT_EQ(p[0], 1);
  EXPECT_TRUE(ui::batch_continue_job());
  EXPECT_EQ(messages, std::vector<std::string>{"Continue the batch job?"});
  // Playback is off while the question is shown, so the user answers it and not the recorded
  // input. It is on again once the answer is OK.
  EXPECT_EQ(asked_while_playing, std::vector<bool>{false});
  EXPECT_TRUE(ui::batch_playing());
  ASSERT_EQ(ui::batch_read_point(p, code), 0);
  EXPECT_EQ(p[0], 2);
  // The last run: the program ends without asking.
  EXPECT_FALSE(ui::batch_continue_job());
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(BatchTest, DecliningToContinueEndsTheJob) {
  ui::batch_load_playback("< 1 2 1 >\r< 3 4 1 >\r", 0);
  int p[2], code;
  ASSERT_EQ(ui::batch_read_point(p, code), 0);
  answer = platform::kIdCancel;
  EXPECT_FALSE(ui::batch_continue_job());
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(BatchTest, ModeFileChoosesTheMode) {
  std::string root = enter_temp("batch_mode_file");
  write_all(root + "/old.txt", "< 1 2 1 >\r");
  struct Case { std::optional<std::string> mode_file; std::optional<std::string> chosen; int answer; int mode; };
  // Only r, a and p lead to a dialog. Append and play need an existing file, whereas recording
  // needs consent to replace one. In all cases batch_start returns 1, so the mode is the only sign
  // of whether a run began.
  const std::vector<Case> cases = {
      {std::nullopt, root + "/new.txt", platform::kIdOk, ui::kBatchOff},
      {"x", root + "/new.txt", platform::kIdOk, ui::kBatchOff},
      {"", root + "/new.txt", platform::kIdOk, ui::kBatchOff},
      {"r", std::nullopt, platform::kIdOk, ui::kBatchOff},
      {"r", root + "/new.txt", platform::kIdOk, ui::kBatchRecordNew},
      {"r", root + "/old.txt", platform::kIdCancel, ui::kBatchOff},
      {"a", root + "/missing.txt", platform::kIdOk, ui::kBatchOff},
      {"p", root + "/missing.txt", platform::kIdOk, ui::kBatchOff},
      {"p", root + "/old.txt", platform::kIdOk, ui::kBatchPlay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mode_file ? *c.mode_file : "(none)") << " "
                                    << (c.chosen ? *c.chosen : "(cancel)"));
    core::reset_state();
    dialogs.clear();
    // Removes the file of the previous case, so that the case without a mode file really has none.
    // The chosen paths all lie in root, so the relative name stays valid even if a dialog changes
    // the current folder.
    fs::remove("qormode.txt");
    if (c.mode_file) write_all("qormode.txt", *c.mode_file);
    reply = c.chosen;
    answer = c.answer;
    EXPECT_EQ(ui::batch_start(), 1);
    EXPECT_EQ(core::writable_state().batch.mode, c.mode);
    EXPECT_EQ(dialogs.size(), c.mode_file && !c.mode_file->empty() && *c.mode_file != "x" ? 1u : 0u);
  }
  // Neither the declined replacement nor the playback may alter the file.
  EXPECT_EQ(read_all(root + "/old.txt"), "< 1 2 1 >\r");
}

TEST_F(BatchTest, ExistingFileIsReplacedOnlyAfterMessage70) {
  std::string root = enter_temp("batch_replace");
  write_all(root + "/old.txt", "< 1 2 1 >\r");
  write_all("qormode.txt", "r");
  reply = root + "/old.txt";
  ui::batch_start();
  EXPECT_EQ(dialogs.at(0).title, "Save User Inputs");
  EXPECT_EQ(messages, std::vector<std::string>{"File already exists! Replace?"});
  ASSERT_TRUE(ui::batch_recording());
  append_point(9, 9, 0);
  ASSERT_EQ(ui::batch_finish(), 0);
  EXPECT_EQ(read_all(root + "/old.txt"), "< 9 9 0 >\r");
}

TEST_F(BatchTest, BatchFileGetsTheTextExtensionOnItsFileNamePart) {
  std::string root = enter_temp("batch_name");
  fs::create_directories(root + "/v1.2");
  write_all(root + "/v1.2/session.txt", "< 7 8 1 >\r");
  write_all("qormode.txt", "p");
  // The dot in the folder name v1.2 must not be taken for the start of the extension: only
  // session.data becomes session.txt.
  reply = root + "/v1.2/session.data";
  ui::batch_start();
  ASSERT_TRUE(ui::batch_playing());
  EXPECT_EQ(core::writable_state().batch.file, root + "/v1.2/session.txt");
  int p[2], code;
  ASSERT_EQ(ui::batch_read_point(p, code), 0);
  EXPECT_EQ(p[0], 7);
}

TEST_F(BatchTest, CommandLinePlaybackNeedsNoModeFileOrDialog) {
  std::string root = enter_temp("batch_command_line");
  write_all(root + "/job.bat", "noise< 3 4 1 >\r");
  ui::batch_start({ui::BatchStart::kPlay, root + "/job.bat", 250});
  EXPECT_TRUE(dialogs.empty());
  ASSERT_TRUE(ui::batch_playing());
  EXPECT_EQ(core::writable_state().batch.delay_ms, 250);
  // The five letters of "noise" are skipped and "<" is at index 5, so reading starts at 6. The
  // name job.bat is used as given, without a change to .txt.
  EXPECT_EQ(core::writable_state().batch.position, 6u);
}

TEST_F(BatchTest, RecordingInterruptedByClosingIsWrittenAtShutDown) {
  std::string root = enter_temp("batch_interrupted");
  std::string file = root + "/cut.txt";
  // The block runs in a child process, so only the file carries the result back. Nothing in it
  // calls batch_finish, yet the end mark must be there after exit_process.
  EXPECT_EXIT(
      {
        ui::batch_start({ui::BatchStart::kRecord, file, 0});
        append_point(4, 5, 1);
        platform::exit_process(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_all(file), "< 4 5 1 >\r");
}

}  // namespace
