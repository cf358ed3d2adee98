// Batch recording and playback: the inputs of a main-loop run (clicks, menu
// choices, typed values and names, chosen files) written to a text file and
// replayed from it later, one input per pause, with nobody at the keyboard.
//
// File layout (plain bytes): one or more runs, each "<" ... ">" CR; bytes between
// runs are ignored. Inside a run, in the order the program asked for them:
//   point       " x y b " (number text; b the button code 0, 1 or 2). In a new
//               recording a menu choice replaces the digit b by one byte holding
//               the chosen item (255 for the Backup button).
//   typed value the accepted text with its trailing space turned into CR
//   name, file  the text and a zero byte
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ui {

// Batch modes.
inline constexpr int kBatchOff = 0;
inline constexpr int kBatchRecordNew = 1;
inline constexpr int kBatchRecordAppend = 2;
inline constexpr int kBatchPlay = 3;

// Pause before each replayed input unless the command line sets another.
inline constexpr int kBatchDefaultDelayMs = 1000;
// Choice byte that stands for the menu's Backup button (menu result -1).
inline constexpr int kBatchBackupChoice = 255;
// Results of the replay readers when no input could be read (playback has ended).
inline constexpr int kBatchReadFailed = -1;
// "File already exists! Replace?" and "Continue the batch job?".
inline constexpr int kMessageFileExists = 70;
inline constexpr int kMessageContinueBatch = 92;
// The start-up mode file in the current folder: its first byte chooses the mode.
inline constexpr const char* kModeFileName = "qormode.txt";

// Where the mode and the batch file come from at start-up.
enum class BatchStart {
  kModeFile,  // the start-up mode file and the batch file dialog
  kRecord,    // record a new file named on the command line (--record)
  kPlay,      // play a file named on the command line (--play)
};

struct BatchOptions {
  BatchStart start = BatchStart::kModeFile;
  std::string file;                     // kRecord and kPlay: the batch file, used as given
  int delay_ms = kBatchDefaultDelayMs;  // --batch-delay; 0 replays without pausing
  // kPlay: pull-down commands (id, point number from 1) chosen as the played
  // batch reaches that point, as if picked from the frame's menu at that moment.
  std::vector<std::pair<int, long>> commands;
};

// Chooses the batch mode and prepares the batch buffer; returns 1 (the start-up stage).
int batch_start(const BatchOptions& options = {});

// Playback from bytes already in memory (the position goes just past the first "<").
void batch_load_playback(std::string bytes, int delay_ms);

// True in batch mode 3.
bool batch_playing();

// True in batch modes 1 and 2.
bool batch_recording();

// Playback: the next recorded point and button code; 0, or -1 when playback has ended.
int batch_read_point(int point[2], int& button_code);

// Recording: appends a point record.
void batch_append_point(const int point[2], int button_code);

// Recording of a new file: puts the menu result (an item, or -1 as 255) over the
// button digit of the point record just written.
void batch_store_menu_choice(int result);

// Playback: the byte before the position (the last byte of the replayed point
// record), which a menu takes as its choice unless it is '1' or '2'; -1 when none.
int batch_replayed_choice_byte();

// Playback: the next typed value (numeric, returned with a trailing space) or name;
// the length read including its terminator, or -1 when playback has ended.
int batch_read_text(bool numeric, std::string& out);

// Recording: appends a typed value (its trailing space becomes CR) or a name (ended
// by a zero byte), at most 255 characters; an empty text records nothing.
void batch_append_text(bool numeric, const std::string& text);

// Ends the run ("> CR") and writes it: a new file is replaced, an existing one gets
// the run appended; then batch mode is off. 0, or -1 when the file cannot be written.
int batch_finish();

// True when the buffer holds another run after the position.
bool batch_has_next_run();

// Moves the position just past the next "<"; 1, or 0 when there is none.
int batch_next_run();

// After a played run: false when there is no further run (end the program);
// otherwise asks "Continue the batch job?" with playback paused and, on OK, moves
// to the next run and returns true.
bool batch_continue_job();

}  // namespace ui
