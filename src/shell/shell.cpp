#include "shell/shell.h"

#include "platform/app.h"
#include "platform/frame.h"
#include "platform/surface.h"
#include "platform/system.h"

namespace shell {

namespace {

// The first screen: the drawing area white, the menu strip light grey.
void draw_first_screen() {
  platform::Surface& s = platform::view_surface();
  platform::Rect view = platform::view_client_rect();
  s.resize(view.width(), view.height());
  int drawing_width = view.width() - platform::kMenuStripWidth;
  s.fill_rect(0, 0, drawing_width, view.height(), {255, 255, 255});
  s.fill_rect(drawing_width, 0, platform::kMenuStripWidth, view.height(), {200, 200, 200});
  platform::update_view();
}

}  // namespace

void dispatch(const platform::Message& m) {
  switch (m.type) {
    case platform::MsgType::kClose:
      shut_down();
    case platform::MsgType::kCommand:
      if (m.command == platform::cmd::kAppExit) shut_down();
      platform::default_command(m.command);
      return;
    case platform::MsgType::kPaint:
      draw_first_screen();
      return;
    default:
      return;
  }
}

void shut_down() {
  platform::stop_sound();
  platform::exit_process(0);
}

void run_program(const Options& options) {
  platform::set_dispatcher(&dispatch);
  draw_first_screen();
  if (options.tour) {
    // Let the first screen settle, then leave as a user closing the window would.
    platform::process_events();
    platform::Message close;
    close.type = platform::MsgType::kClose;
    close.target = platform::MsgTarget::kFrame;
    platform::post_message(close);
  }
  for (;;) platform::dispatch_message(platform::get_message());
}

}  // namespace shell
