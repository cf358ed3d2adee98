// The program's start-up, main loop and shut-down.
#pragma once

#include "platform/messages.h"
#include "shell/options.h"

namespace shell {

// Runs the program inside the frame created by the platform; never returns.
[[noreturn]] void run_program(const Options& options);

// What passing a record on does: pull-down commands, the close box, repaints.
void dispatch(const platform::Message& m);

// The shut-down: releases what is open and ends the process with exit code 0.
[[noreturn]] void shut_down();

}  // namespace shell
