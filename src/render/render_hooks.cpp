/*
 * Hands every caller the same hook table, built on first use.
 */
#include "render/render_hooks.h"

namespace render {

RenderHooks& hooks() {
  static RenderHooks h;
  return h;
}

}  // namespace render
