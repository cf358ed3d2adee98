/*
 * Creates the one shared hook table on the first call.
 */
#include "ui/ui_hooks.h"

namespace ui {

UiHooks& hooks() {
  static UiHooks h;
  return h;
}

}  // namespace ui
