// Connects the subsystems: each lower subsystem calls the ones above it through
// hooks, and this is the one place that fills them in for the program.
#pragma once

namespace app {

// Installs every subsystem's hooks; run once after the frame exists and before
// the program's loop starts.
void install_subsystems();

}  // namespace app
