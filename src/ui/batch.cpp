/*
 * Keeps a run of user input in one byte buffer, with a position in it that the append functions
 * move while recording and the read functions move during playback. batch_start settles the mode
 * and the file first; recorded bytes then stay in memory until batch_finish closes the run and
 * writes it out. For playback the whole file is loaded at once, and the readers must ask for
 * records in the order they were written. A record that cannot be parsed turns the mode off, so
 * later reads fail at once.
 */
#include "ui/batch.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/le_io.h"
#include "base/number_text.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "core/state.h"
#include "platform/app.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "ui/file_dialog.h"
#include "ui/message_catalogue.h"
#include "ui/pointer_wait.h"
#include "ui/ui_hooks.h"

namespace ui {

namespace {

constexpr char kRunStart = '<';
// Written by batch_finish but not searched for: a point read that meets it finds no digit and ends
// playback.
constexpr char kRunEnd = '>';
constexpr char kValueEnd = '\r';
constexpr char kNameEnd = '\0';
// Longest text record: a 255-character text and its terminator.
constexpr size_t kMaxTextRecord = base::kMaxPath + 1;
// Spaces skipped before a replayed text or number.
constexpr size_t kMaxSkippedSpaces = 100;
// Replayed coordinates beyond this are damage, not screen positions.
constexpr double kMaxReplayedValue = 1e9;

BatchState& batch() { return own_batch_state(); }

// Let a pending resize of the frame finish, then pause so the replay can be watched.
void settle_before_replay() {
  pump_until_fitted();
  if (batch().delay_ms > 0) platform::sleep_ms(batch().delay_ms);
}

// The pull-down commands due before the next replayed point, each once and in
// order; a command may wait for replayed points itself (Save Screen's menu), and
// those waits see the commands due at the same point that are still to run.
void run_timed_commands() {
  const long next = batch().points + 1;
  for (size_t i = 0; i < batch().commands.size(); ++i) {
    BatchState::TimedCommand& c = batch().commands[i];
    if (c.done || c.at_point != next) continue;
    // Marked before dispatching, because the command may itself read replayed points and enter
    // this function again with the same next point; without the mark it would start a second time.
    c.done = true;
    platform::Message m;
    m.type = platform::MsgType::kCommand;
    m.command = c.id;
    platform::dispatch_message(m);
  }
}

// Playback cannot go on: the rest of the session takes input from the user.
int stop_playback(const char* why) {
  std::fprintf(stderr, "QOR batch: playback ended at byte %zu: %s\n", batch().position, why);
  // The mode goes off before the hook runs, so code called from there already sees playback as
  // ended.
  batch().mode = kBatchOff;
  batch().playback_stopped = true;
  hooks().playback_stopped();
  return kBatchReadFailed;
}

void skip_spaces(const std::string& b, size_t& i) {
  for (size_t n = 0; n < kMaxSkippedSpaces && i < b.size() && b[i] == ' '; ++n) ++i;
}

// Reads a number written as number text ("-12", "0.5", "-0.25") at i.
bool read_number(const std::string& b, size_t& i, double& v) {
  if (i >= b.size()) return false;
  // The digit test turns away forms such as "inf" or ".5" that from_chars would take. i moves only
  // on success, so a caller can still treat the byte there as something else.
  size_t digit = i + (b[i] == '-' ? 1 : 0);
  if (digit >= b.size() || !std::isdigit(static_cast<unsigned char>(b[digit]))) return false;
  const char* first = b.data() + i;
  auto [end, ec] = std::from_chars(first, b.data() + b.size(), v, std::chars_format::fixed);
  // The bound also keeps the later casts to int in range.
  if (ec != std::errc() || !std::isfinite(v) || std::fabs(v) > kMaxReplayedValue) return false;
  i += size_t(end - first);
  return true;
}

// Registered once per process: closing the window mid-recording still writes the run.
void finish_at_exit() {
  static bool added = false;
  if (added) return;
  added = true;
  platform::add_exit_hook([] {
    // batch_finish turns the mode off, so a run already written is not written again here.
    if (batch_recording()) batch_finish();
  });
}

// Start-up mode letter from the first byte of the mode file; 0 without the file.
int mode_from_file() {
  // Opening for reading and writing does not create the file, and a write-protected one counts as
  // absent.
  std::fstream f(kModeFileName, std::ios::in | std::ios::out | std::ios::binary);
  if (!f) return kBatchOff;
  char first = 0;
  if (!f.read(&first, 1)) return kBatchOff;
  switch (first) {
    case 'r': return kBatchRecordNew;
    case 'a': return kBatchRecordAppend;
    case 'p': return kBatchPlay;
    default: return kBatchOff;
  }
}

bool open_recording(int mode, const std::string& file) {
  if (mode == kBatchRecordNew) {
    if (std::ifstream(file, std::ios::binary) && show_message(kMessageFileExists) != platform::kIdOk) return false;
    // Creating the empty file now shows, before any input is recorded, whether the path can be
    // written; batch_finish later replaces it with the run.
    if (!base::safe_write(file, std::span<const uint8_t>())) return false;
  } else if (!std::fstream(file, std::ios::in | std::ios::out | std::ios::binary)) {
    return false;
  }
  // State changes only after the checks have passed, so a refusal leaves the mode off as
  // batch_start set it.
  BatchState& s = batch();
  s.mode = mode;
  s.file = file;
  s.buffer.assign(1, kRunStart);
  s.position = 1;
  finish_at_exit();
  return true;
}

bool open_playback(const std::string& file, int delay_ms) {
  std::vector<uint8_t> bytes;
  if (!base::read_file(file, bytes)) return false;
  batch().file = file;
  batch_load_playback(std::string(bytes.begin(), bytes.end()), delay_ms);
  return true;
}

}  // namespace

int batch_start(const BatchOptions& options) {
  BatchState& s = batch();
  // Position 1 makes batch_run_started in the file dialog false, so the dialog opened below
  // neither takes its answer from a replay nor records it.
  s.position = 1;
  s.delay_ms = options.delay_ms < 0 ? 0 : options.delay_ms;
  int mode = kBatchOff;
  std::string file = options.file;
  if (options.start == BatchStart::kRecord) mode = kBatchRecordNew;
  if (options.start == BatchStart::kPlay) mode = kBatchPlay;
  if (options.start == BatchStart::kModeFile) {
    mode = mode_from_file();
    s.mode = mode;
    if (mode == kBatchOff) return 1;
    // A negative kind asks for the save dialog; appending and playing need an existing file and
    // use the open dialog.
    file_dialog(file, mode == kBatchRecordNew ? -kFileBatch : kFileBatch);
    // Batch files are text files; the extension is put on the file-name part only.
    if (!file.empty()) file = base::change_extension(file, "txt");
  }
  // Off again until the file has been opened: an empty or overlong name, or a failed open, leaves
  // the session without batch input and still returns 1.
  s.mode = kBatchOff;
  s.commands.clear();
  s.points = 0;
  if (mode == kBatchPlay)
    for (const auto& [id, at] : options.commands) s.commands.push_back({id, at, false});
  if (file.empty() || file.size() > base::kMaxPath) return 1;
  bool opened = mode == kBatchPlay ? open_playback(file, s.delay_ms) : open_recording(mode, file);
  if (!opened) std::fprintf(stderr, "QOR batch: cannot use the batch file %s\n", file.c_str());
  return 1;
}

void batch_load_playback(std::string bytes, int delay_ms) {
  BatchState& s = batch();
  s.mode = kBatchPlay;
  s.buffer = std::move(bytes);
  size_t start = s.buffer.find(kRunStart);
  // Without a "<" the position lands beyond the end, so the first read fails and no further run is
  // found.
  s.position = start == std::string::npos ? s.buffer.size() + 1 : start + 1;
  s.delay_ms = delay_ms < 0 ? 0 : delay_ms;
  s.playback_stopped = false;
  s.points = 0;
}

bool batch_playing() { return batch().mode == kBatchPlay; }

bool batch_recording() { return batch().mode == kBatchRecordNew || batch().mode == kBatchRecordAppend; }

int batch_read_point(int point[2], int& button_code) {
  if (!batch_playing()) return kBatchReadFailed;
  run_timed_commands();
  // A command just run may have ended playback, so the mode is tested again.
  if (!batch_playing()) return kBatchReadFailed;
  settle_before_replay();
  const std::string& b = batch().buffer;
  size_t i = batch().position;
  double x = 0, y = 0;
  skip_spaces(b, i);
  if (!read_number(b, i, x)) return stop_playback("no point record");
  skip_spaces(b, i);
  if (!read_number(b, i, y)) return stop_playback("point record without y");
  // The third field is the button digit, or in a new recording the menu choice
  // byte that replaced it: any byte, even a space or a line feed, with a space after it.
  if (i + 2 >= b.size() || b[i] != ' ') return stop_playback("point record without a button");
  ++i;
  double code = 0;
  // A byte that is not a digit is stepped over and leaves the code at 0.
  if (!std::isdigit(static_cast<unsigned char>(b[i])) || !read_number(b, i, code)) ++i;
  if (i >= b.size() || b[i] != ' ') return stop_playback("point record not ended by a space");
  point[0] = int(x);
  point[1] = int(y);
  button_code = int(code);
  // The position stops on the closing space, not after it, so that batch_replayed_choice_byte
  // finds the button byte just before it. For "< 10 20 0 " it stops at 9 and that byte is at 8.
  // The next reader skips the space.
  batch().position = i;
  ++batch().points;
  return 0;
}

void batch_append_point(const int point[2], int button_code) {
  if (!batch_recording()) return;
  BatchState& s = batch();
  s.buffer += " " + base::number_digits(point[0]) + " " + base::number_digits(point[1]) + " " +
              base::number_digits(button_code) + " ";
  s.position = s.buffer.size();
}

// Must come straight after batch_append_point, since only then is position - 2 the button digit:
// for "< 10 20 0 " the position is 10 and byte 8 is overwritten. A result outside 1..255, other
// than -1, leaves the digit standing.
void batch_store_menu_choice(int result) {
  BatchState& s = batch();
  if (s.mode != kBatchRecordNew || s.position < 3 || s.position > s.buffer.size()) return;
  if (result == -1) result = kBatchBackupChoice;
  if (result < 1 || result > kBatchBackupChoice) return;
  s.buffer[s.position - 2] = char(result);
}

int batch_replayed_choice_byte() {
  const BatchState& s = batch();
  if (s.position < 1 || s.position > s.buffer.size()) return -1;
  // The unsigned cast returns the Backup byte as 255, apart from the -1 that means there is no
  // byte.
  return static_cast<unsigned char>(s.buffer[s.position - 1]);
}

int batch_read_text(bool numeric, std::string& out) {
  if (!batch_playing()) return kBatchReadFailed;
  settle_before_replay();
  const std::string& b = batch().buffer;
  size_t i = batch().position;
  skip_spaces(b, i);
  if (i > b.size()) return stop_playback("no text record");
  size_t end = b.find(numeric ? kValueEnd : kNameEnd, i);
  // The limit counts the terminator: 255 characters before it pass, 256 end playback.
  if (end == std::string::npos || end - i >= kMaxTextRecord) return stop_playback("text record without its end");
  out.assign(b, i, end - i);
  if (numeric) out += ' ';
  batch().position = end + 1;
  return int(end - i + 1);
}

void batch_append_text(bool numeric, const std::string& text) {
  if (!batch_recording() || text.empty()) return;
  const char terminator = numeric ? kValueEnd : kNameEnd;
  // A terminator inside the text would end the record early on replay, so the text is cut there.
  // When find gives npos, only the length limit applies.
  std::string t = text.substr(0, std::min(text.find(terminator), base::kMaxPath));
  // "12.5 " is stored as "12.5" and CR; batch_read_text puts the space back.
  if (numeric && !t.empty() && t.back() == ' ') t.pop_back();
  BatchState& s = batch();
  s.buffer += t;
  s.buffer += terminator;
  s.position = s.buffer.size();
}

int batch_finish() {
  BatchState& s = batch();
  int mode = s.mode;
  s.mode = kBatchOff;
  if (mode != kBatchRecordNew && mode != kBatchRecordAppend) {
    // After playback this also drops any runs not yet played.
    s.buffer.clear();
    return 0;
  }
  s.buffer.resize(s.position);
  s.buffer += kRunEnd;
  s.buffer += kValueEnd;
  bool written = false;
  if (mode == kBatchRecordNew) {
    written = base::safe_write(
        s.file, {reinterpret_cast<const uint8_t*>(s.buffer.data()), s.buffer.size()}).ok();
  } else {
    std::ofstream f(s.file, std::ios::binary | std::ios::app);
    // The stream is tested after the flush, because a buffered write may fail only when it reaches
    // the file.
    written = bool(f.write(s.buffer.data(), std::streamsize(s.buffer.size())).flush());
  }
  if (!written) std::fprintf(stderr, "QOR batch: cannot write the batch file %s\n", s.file.c_str());
  s.buffer.clear();
  return written ? 0 : -1;
}

bool batch_has_next_run() {
  const BatchState& s = batch();
  return s.position < s.buffer.size() && s.buffer.find(kRunStart, s.position) != std::string::npos;
}

int batch_next_run() {
  BatchState& s = batch();
  if (!batch_has_next_run()) return 0;
  // The count of points is not reset here, so the point number of a timed command runs on through
  // all runs of the loaded file.
  s.position = s.buffer.find(kRunStart, s.position) + 1;
  return 1;
}

bool batch_continue_job() {
  if (!batch_has_next_run()) return false;
  BatchState& s = batch();
  // With the mode off the replay readers refuse to read, so the question cannot use up recorded
  // input. The mode returns to playback whatever the answer; only OK moves the position.
  s.mode = kBatchOff;
  int answer = show_message(kMessageContinueBatch);
  s.mode = kBatchPlay;
  if (answer != platform::kIdOk) return false;
  return batch_next_run() == 1;
}

}  // namespace ui
