/*
 * Passes text to the installed handlers, looked up at each call, so a newly set one takes effect
 * at once. Without a handler, message() prints and answers kAnswerOk, while progress() drops its
 * text. explain() prints to standard error whether or not a status line exists.
 */
#include "base/notify.h"

#include <cstdio>

namespace base {

namespace {
MessageHandler& message_handler() {
  static MessageHandler h;
  return h;
}
ProgressHandler& progress_handler() {
  static ProgressHandler h;
  return h;
}
StatusLineHandler& status_line_handler() {
  static StatusLineHandler h;
  return h;
}
}  // namespace

int message(int code) { return message(code, std::string()); }

int message(int code, const std::string& detail) {
  if (message_handler()) return message_handler()(code, detail);
  // Code 14 with detail "a.bmp" prints "QOR message 14: a.bmp".
  std::fprintf(stderr, "QOR message %d%s%s\n", code, detail.empty() ? "" : ": ", detail.c_str());
  return kAnswerOk;
}

void progress(const std::string& text) {
  if (progress_handler()) progress_handler()(text);
}

void explain(const Status& why) {
  const std::string line = why.to_text();
  std::fprintf(stderr, "QOR: %s\n", line.c_str());
  if (status_line_handler()) status_line_handler()(line);
}

int report(int code, const Status& why, const std::string& detail) {
  // The reason goes out first, since a message handler may wait for the user's answer.
  explain(why);
  return message(code, detail);
}

void set_message_handler(MessageHandler h) { message_handler() = std::move(h); }
void set_progress_handler(ProgressHandler h) { progress_handler() = std::move(h); }
void set_status_line_handler(StatusLineHandler h) { status_line_handler() = std::move(h); }

}  // namespace base
