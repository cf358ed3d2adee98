#include "shell/model_window_ops.h"

#include "core/state.h"
#include "platform/frame.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "render/window_size.h"
#include "shell/shell_hooks.h"
#include "shell/welcome.h"
#include "ui/ui_changes.h"

namespace shell {

namespace {

// Redraw request a model window paint leaves for the pointer wait.
constexpr int kRedrawAfterModelPaint = 4;

}  // namespace

bool model_window(ModelWindowOp op) {
  if (op == kDestroyModelWindow) {
    platform::destroy_model_window();
    return true;
  }
  if (platform::model_window_exists()) platform::destroy_model_window();
  platform::Rect view = platform::view_window_rect();
  int w = view.right - platform::kMenuStripWidth - view.left;
  int h = view.bottom - view.top;
  int m = render::kModelWindowMargin;
  if (!platform::create_model_window(m, m, w - 2 * m, h - 2 * m)) return false;
  // A new window starts empty: a closed model must not stay on screen when its
  // first paint is skipped (a click in the strip skips one).
  platform::view_surface().fill_rect(m, m, w - 2 * m, h - 2 * m, {255, 255, 255});
  hooks().model_window_created(w, h);
  // Showing a new window paints it at once, before any queued input is handled.
  paint_model_window();
  return true;
}

void paint_model_window() {
  if (!platform::model_window_exists()) return;
  if (hooks().repaint_model_window.wired()) hooks().repaint_model_window();
  else show_welcome_picture_if_due();
  ui::request_redraw_if_idle(kRedrawAfterModelPaint);
}

}  // namespace shell
