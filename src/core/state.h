// The program's global state record: one plain struct per subsystem, each
// declared (data only) in that subsystem's header and given its initial values
// by its constructor, as the view's constructor resets them at start-up. A
// field belongs to the subsystem that declares it; others only read it.
#pragma once

#include "background/background_state.h"
#include "commands/commands_state.h"
#include "render/view_state.h"
#include "models/models_state.h"
#include "shell/shell_state.h"
#include "ui/batch_state.h"
#include "ui/ui_state.h"

namespace core {

struct State {
  shell::ShellState shell;
  ui::UiState ui;
  ui::BatchState batch;
  models::ModelsState models;
  render::ViewState view;
  commands::CommandsState commands;
  background::BackgroundState background;
};

// The process-wide record.
State& state();

// Gives every field its initial value again (a fresh start; tests use it).
void reset_state();

}  // namespace core
