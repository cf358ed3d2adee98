/*
 * Keeps the one hook table in a function-local static, built on first use, and forwards common
 * questions to it.
 */
#include "shell/shell_hooks.h"

namespace shell {

ShellHooks& hooks() {
  static ShellHooks h;
  return h;
}

bool model_arrays_exist() { return hooks().model_arrays_exist(); }

bool background_named() { return hooks().background_named(); }

void free_model_arrays_if_any() {
  if (model_arrays_exist()) hooks().free_model_arrays();
}

}  // namespace shell
