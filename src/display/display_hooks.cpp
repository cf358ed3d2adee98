/*
 * Holds the one shared hook table, built on first use.
 */
#include "display/display_hooks.h"

namespace display {

DisplayHooks& hooks() {
  static DisplayHooks h;
  return h;
}

}  // namespace display
