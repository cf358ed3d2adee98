// The program's global state record: one plain struct per subsystem, each
// declared (data only) in that subsystem's header and given its initial values
// by its constructor, as the view's constructor resets them at start-up.
//
// Ownership: a field belongs to the subsystem that declares it. Everyone reads
// the record through state(), which is read-only; a subsystem writes only its
// own struct, through the own_state() accessor its state header declares, and
// offers a named function for each change others need. A test of the source
// tree (tests/app/ownership_test.cpp) checks that no subsystem reaches for
// another's accessor.
#pragma once

#include "background/background_state.h"
#include "commands/commands_state.h"
#include "render/view_state.h"
#include "models/models_state.h"
#include "motion/motion_state.h"
#include "shell/shell_state.h"
#include "texture/texture_state.h"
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
  texture::TextureState texture;
  motion::MotionState motion;
};

// The process-wide record, to read.
const State& state();

// The same record to write: only the subsystems' own accessors use it, and
// tests that set up a situation.
State& writable_state();

// Gives every field its initial value again (a fresh start; tests use it).
void reset_state();

}  // namespace core
