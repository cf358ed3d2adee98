#include "core/state.h"

namespace core {

State& state() {
  static State s;
  return s;
}

void reset_state() { state() = State(); }

}  // namespace core
