// Batch recording and playback of user input (fields of the global state record).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

struct BatchState {
  int mode = 0;              // 0 off, 1 recording a new file, 2 recording appended to a file, 3 playback
  std::string buffer;        // the batch bytes: recording, the run so far from its "<"; playback, the whole file
  size_t position = 1;       // index of the next byte to read or write
  std::string file;          // path of the batch file
  int delay_ms = 1000;       // pause before each replayed input, milliseconds
  bool playback_stopped = false;  // a replayed input could not be read; input went live
  // Pull-down commands chosen during playback (--command ID@N): each runs once,
  // just before the N-th replayed point is read; points counts the points read so far.
  struct TimedCommand {
    int id = 0;
    long at_point = 0;
    bool done = false;
  };
  std::vector<TimedCommand> commands;
  long points = 0;
};

// This subsystem's own part of the global state record, to write; only code
// of this subsystem calls it (everyone reads through core::state()).
BatchState& own_batch_state();

}  // namespace ui
