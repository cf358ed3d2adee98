// The program's input queue. Window events arrive as plain records; program
// loops fetch them (blocking or peeking), look at them, and pass them on, which
// runs whatever the record stands for (a pull-down command, a close request...).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class MsgType {
  kNone,
  kMouseMove,
  kLeftDown,
  kLeftUp,
  kRightDown,
  kRightUp,
  kKeyDown,
  kKeyUp,
  kPaint,    // the view was uncovered or resized and must be drawn again
  kClose,    // the frame's close box
  kCommand,  // a pull-down menu or toolbar command; `command` holds its id
};

// Which window a record belongs to.
enum class MsgTarget { kView, kModelWindow, kFrame };

// Windows virtual-key codes the program compares against.
inline constexpr int kVkBack = 8;
inline constexpr int kVkReturn = 13;
inline constexpr int kVkShift = 16;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkSpace = 32;
inline constexpr int kVkLeft = 37;
inline constexpr int kVkUp = 38;
inline constexpr int kVkRight = 39;
inline constexpr int kVkDown = 40;
inline constexpr int kVkDelete = 46;
inline constexpr int kVkMinus = 189;
inline constexpr int kVkPeriod = 190;

struct Message {
  MsgType type = MsgType::kNone;
  MsgTarget target = MsgTarget::kView;
  int x = 0, y = 0;                // view client coordinates
  int screen_x = 0, screen_y = 0;  // desktop coordinates
  int key = 0;                     // virtual-key code for key records
  std::string text;                // the character typed, for key-down records
  bool left_held = false, right_held = false;
  int command = 0;                 // command id for kCommand
  uint32_t time = 0;               // milliseconds clock when the record was made
};

// Waits for the next record (window events are handled meanwhile, without spinning).
Message get_message();

// Handles pending window events once; pops the next record into out if there is one.
bool peek_message(Message& out);

// Appends a record to the queue (window events, tests, batch playback).
void post_message(const Message& m);

// Number of records waiting.
size_t pending_messages();

// Drops every waiting record.
void clear_messages();

// Passes a record on: runs the installed dispatcher (commands, close, paint).
void dispatch_message(const Message& m);

// Installs the function that passing a record on runs.
void set_dispatcher(std::function<void(const Message&)> d);

// Handles pending window events without taking records from the queue.
void process_events();

}  // namespace platform
