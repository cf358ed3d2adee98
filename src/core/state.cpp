#include "core/state.h"

namespace core {

State& writable_state() {
  static State s;
  return s;
}

const State& state() { return writable_state(); }

void reset_state() { writable_state() = State(); }

}  // namespace core

// Each subsystem's own part of the record.
namespace shell {
ShellState& own_state() { return core::writable_state().shell; }
}  // namespace shell

namespace ui {
UiState& own_state() { return core::writable_state().ui; }
BatchState& own_batch_state() { return core::writable_state().batch; }
}  // namespace ui

namespace models {
ModelsState& own_state() { return core::writable_state().models; }
}  // namespace models

namespace render {
ViewState& own_state() { return core::writable_state().view; }
}  // namespace render

namespace commands {
CommandsState& own_state() { return core::writable_state().commands; }
}  // namespace commands

namespace background {
BackgroundState& own_state() { return core::writable_state().background; }
}  // namespace background

namespace texture {
TextureState& own_state() { return core::writable_state().texture; }
}  // namespace texture
namespace motion {
MotionState& own_state() { return core::writable_state().motion; }
}  // namespace motion
