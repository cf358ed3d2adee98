/*
 * Keeps one shared hook table, built on the first call so static initialisation order cannot
 * matter.
 */
#include "background/background_hooks.h"

namespace background {

BackgroundHooks& hooks() {
  static BackgroundHooks h;
  return h;
}

}  // namespace background
