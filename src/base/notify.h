// How code without a window reaches the user: numbered catalogue messages,
// short progress texts and the reason of a failure. The interaction layer
// installs the real handlers; until then (command-line tools, tests) messages
// go to standard error and every question takes its default answer.
#pragma once

#include <functional>
#include <string>

#include "base/status.h"

namespace base {

// Answers a message box returns: OK 1, Cancel 2, Yes 6, No 7.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Catalogue codes that more than one part of the program shows; the other
// codes live beside the one part that shows them.
inline constexpr int kMessageDataSaved = 6;          // "Data saved"
inline constexpr int kMessageOpenFailed = 14;        // "File open failed. File is either read only or missing."
// "This option will be supported in the future.": a part of the program that is not built yet.
inline constexpr int kMessageFuture = 21;
inline constexpr int kMessageBackgroundMissing = 40;  // "Background file missing."
inline constexpr int kMessageMemoryLow = 46;          // "Memory space low.": the data does not fit in memory
inline constexpr int kMessageAdvancedModules = 98;    // the advanced modules notice (and the low-memory start-up text)
inline constexpr int kMessageMissingFile = 101;       // "Missing file/document."
inline constexpr int kMessageTextureType = 121;       // "Texture file type can only be BMP or JPG..."
inline constexpr int kMessageTextureInvalid = 122;    // "Invalid or missing Texture file!... Import...?"
inline constexpr int kMessageWrongInput = 138;        // "Wrong input data."

// Shows catalogue message `code` and returns the user's answer.
int message(int code);

// Shows catalogue message `code` with a file name or detail appended where the message takes one.
int message(int code, const std::string& detail);

// Writes a one-line progress text ("processing 3/20") where the user can see it.
void progress(const std::string& text);

// Puts a failure's one-line reason in the status line and on standard error, for a
// failure whose message the user has already seen.
void explain(const Status& why);

// Tells the user about a failure: the reason's one line goes to the status line
// and to standard error, then message `code` is shown with detail. Returns the answer.
int report(int code, const Status& why, const std::string& detail = {});

using MessageHandler = std::function<int(int code, const std::string& detail)>;
using ProgressHandler = std::function<void(const std::string& text)>;
using StatusLineHandler = std::function<void(const std::string& text)>;

// Installs the handlers; an empty function restores the default (for the status
// line: none, the reason then reaches standard error only).
void set_message_handler(MessageHandler h);
void set_progress_handler(ProgressHandler h);
void set_status_line_handler(StatusLineHandler h);

}  // namespace base
