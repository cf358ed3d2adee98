#include "shell/shell.h"

#include <cstdio>

#include "core/state.h"
#include "platform/app.h"
#include "platform/frame.h"
#include "render/window_size.h"
#include "platform/model_window.h"
#include "platform/system.h"
#include "shell/fit_window.h"
#include "shell/main_loop.h"
#include "shell/model_window_ops.h"
#include "shell/program_folder.h"
#include "shell/shell_hooks.h"
#include "shell/welcome.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"
#include "ui/ui_hooks.h"
#include "ui/value_entry.h"

namespace shell {

namespace {

// Start-up stages: start-up reading done, and the normal main loop entered.
constexpr int kStageStartedUp = 1;
constexpr int kStageMainLoop = 2;
// Document mode markers: a document's main loop runs, and it has ended.
constexpr int kDocumentLoopRunning = 0;
constexpr int kDocumentLoopDone = 1;
// Main loop creation argument of the normal start (any value above 0 creates the model window).
constexpr int kCreationNormal = 10;
constexpr int kCreationDocument = 1;

// The normal start: the main loop, again for every further run of a played
// batch file; the process ends when no run follows.
[[noreturn]] void run_main_loops() {
  ShellState& s = own_state();
  s.startup_stage = kStageMainLoop;
  platform::Rect r = platform::view_client_rect();
  s.drawing_width = r.width() - platform::kMenuStripWidth;
  s.drawing_height = r.height();
  std::string name;
  for (;;) {
    ui::enable_backup_option();
    int result = main_loop(name, kCreationNormal);
    if (result == kMainLoopDeclined || !ui::batch_playing()) {
      free_model_arrays_if_any();
      platform::exit_process(0);
    }
    // A played run has ended: the next recorded run, or the end of the job.
    if (!ui::batch_continue_job()) platform::exit_process(0);
  }
}

}  // namespace

ui::BatchOptions batch_options(const Options& options, const std::string& program_folder) {
  ui::BatchOptions b;
  b.delay_ms = options.batch_delay_ms;
  if (options.tour) {
    b.start = ui::BatchStart::kPlay;
    b.file = program_file(program_folder, kTourFile);
    b.delay_ms = 0;
  } else if (!options.play.empty()) {
    b.start = ui::BatchStart::kPlay;
    b.file = options.play;
    b.commands = options.commands;
  } else if (!options.record.empty()) {
    b.start = ui::BatchStart::kRecord;
    b.file = options.record;
  }
  return b;
}

void start_up(const Options& options) {
  ShellState& s = own_state();
  ++s.paint_counter;
  s.program_folder = find_program_folder();
  s.startup_stage = ui::batch_start(batch_options(options, s.program_folder));
  if (!platform::model_window_exists()) size_frame_for_welcome();
  if (apply_window_fit_request()) hooks().redisplay_background();
}

void recreate_model_window() {
  model_window(kDestroyModelWindow);
  hooks().mark_first_drawing();
  model_window(kCreateModelWindow);
}

bool draw_picture_in_memory() {
  const ShellState& s = own_state();
  if (!platform::model_window_exists()) return false;
  // The background when one is loaded, else the welcome picture.
  if (hooks().draw_background()) return true;
  if (!s.picture) return false;
  draw_picture_in_model_window(*s.picture);
  return true;
}

bool run_document_loop() {
  platform::DocumentState& doc = platform::document();
  if (doc.path.empty()) return false;
  ShellState& s = own_state();
  s.document_mode = kDocumentLoopRunning;
  // The document is taken into the main loop, so it needs no notice later.
  doc.opened = false;
  std::string name = doc.path;
  doc.path.clear();
  if (main_loop(name, kCreationDocument) == kMainLoopDeclined) platform::exit_process(0);
  release_model_memory(name, kKeepModelWindow);
  model_window(kDestroyModelWindow);
  s.document_mode = kDocumentLoopDone;
  return true;
}

void paint_view() {
  ShellState& s = own_state();
  ++s.paint_counter;
  const bool fitted = apply_window_fit_request();
  // The scene follows the view's size at every paint (a fit, a resize, a
  // maximised frame, a toolbar switched off): a replayed session or an open
  // value entry may not wait for input (where the size is checked otherwise)
  // before it draws again. The size check refits the background, draws the
  // model over it and the menu at its new place; the waiting menu, value entry
  // or operation then draws itself again.
  const bool resized = platform::model_window_exists() && ui::hooks().check_window_size();
  if (resized) ui::raise_redraw_request(ui::kRedrawWindowChange);
  if (fitted && !resized) hooks().redisplay_background();
  if (!platform::model_window_exists()) return;
  ui::redraw_current_menu();
  if (core::state().ui.main_menu_showing) ui::draw_main_menu_markers();
  // After a resize the value entry shows its box again itself, at the new place
  // (its editing is interrupted by the redraw request): a repaint's red copy
  // would be left half covered beside it.
  if (core::state().ui.value_entry_open && !resized) ui::redraw_value_entry();
  platform::DocumentState& doc = platform::document();
  if (doc.opened) {
    doc.opened = false;
    ui::show_open_files_notice();
  }
}

void dispatch(const platform::Message& m) {
  switch (m.type) {
    case platform::MsgType::kClose:
      shut_down();
    case platform::MsgType::kCommand:
      if (m.command == platform::cmd::kAppExit) shut_down();
      if (hooks().handle_command.wired()) hooks().handle_command(m.command);
      else platform::default_command(m.command);
      return;
    case platform::MsgType::kPaint:
      if (m.target == platform::MsgTarget::kModelWindow) paint_model_window();
      else paint_view();
      return;
    default:
      return;
  }
}

void shut_down() {
  ShellState& s = own_state();
  if (s.document_mode <= kDocumentLoopRunning) model_window(kDestroyModelWindow);
  if (model_arrays_exist()) close_model();
  s.picture.reset();
  platform::stop_sound();
  platform::exit_process(0);
}

void run_work(const Options& options, const std::function<int()>& work) {
  platform::set_dispatcher(&dispatch);
  start_up(options);
  if (options.width > 0 && !size_frame_for_model_window(options.width, options.height)) {
    const platform::Rect v = platform::view_window_rect();
    std::fprintf(stderr, "qor: --size %dx%d: the model window came out %dx%d\n", options.width, options.height,
                 v.width() - platform::kMenuStripWidth - 2 * render::kModelWindowMargin,
                 v.height() - 2 * render::kModelWindowMargin);
  }
  if (!begin_run(kCreationNormal)) platform::exit_process(0);
  platform::exit_process(work());
}

void run_program(const Options& options) {
  platform::set_dispatcher(&dispatch);
  start_up(options);
  run_document_loop();
  run_main_loops();
}

}  // namespace shell
