// The program's start-up, the view's paint and the shut-down.
#pragma once

#include <functional>

#include "platform/messages.h"
#include "shell/options.h"
#include "ui/batch.h"

namespace shell {

// The batch file the tour plays, in the program folder.
inline constexpr const char* kTourFile = "qortour.txt";

// Runs the program inside the frame created by the platform; never returns.
[[noreturn]] void run_program(const Options& options);

// Runs one piece of work instead of the main menu (a stored movie played from the
// command line): the start-up, the frame sized for a --size model window, the
// model window created, then `work`; the program ends with work's exit code.
[[noreturn]] void run_work(const Options& options, const std::function<int()>& work);

// Where the batch mode comes from: --play, --record and --tour name the file;
// otherwise the start-up mode file and its dialog decide.
ui::BatchOptions batch_options(const Options& options, const std::string& program_folder);

// The first paint's start-up reading: the program folder, the batch mode, the
// frame sized for the welcome picture and resized at once. Start-up stage 1.
void start_up(const Options& options);

// Destroys and re-creates the model window (after a size change); the next
// scene drawing is then the first.
void recreate_model_window();

// Draws the picture in memory (the background when one is loaded, else the
// welcome picture) in the model window; false when there is none or no model window.
bool draw_picture_in_memory();

// The main loop run for a document named before the main loop started (the
// command line); the workspace is reset afterwards. False when there was none.
bool run_document_loop();

// The view's paint: a pending window fit, then, while the main loop runs, the
// current menu drawn again and the notice for a document opened meanwhile.
void paint_view();

// What passing a record on does: pull-down commands, the close box, repaints.
void dispatch(const platform::Message& m);

// The shut-down: releases what is open and ends the process with exit code 0.
[[noreturn]] void shut_down();

}  // namespace shell
