/*
 * Turns menu and toolbar command ids into actions. handle_command picks a helper by id; the
 * helpers change switches or call subsystem hooks, and raise a redraw request where the waiting
 * code has to draw again. Texture changes during a movie, and Stop, Skip and Pause, leave a value
 * in the commands state, which stays until the matching clear function is called. Rotation, pan
 * and zoom go to the navigation functions, which may run a whole input loop before handle_command
 * returns.
 */
#include "commands/frame_commands.h"

#include <filesystem>

#include "background/background.h"
#include "commands/navigation.h"
#include "commands/commands_hooks.h"
#include "core/state.h"
#include "models/open_flow.h"
#include "platform/frame.h"
#include "platform/model_window.h"
#include "platform/system.h"
#include "base/notify.h"
#include "render/frame_capture.h"
#include "render/passes.h"
#include "render/view_changes.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/ui_changes.h"

namespace commands {

namespace {

namespace cmd = platform::cmd;

const ui::UiState& uis() { return core::state().ui; }
CommandsState& cs() { return own_state(); }

bool movie_running() { return hooks().movie_running(); }

// Code 10 keeps these requests apart from those of navigation (1 to 3) and the drawing mode change
// (4).
void request_redraw() { ui::request_redraw(kRedrawRequestCommand); }

// Redraws the scene when there is a model window to draw into.
void redraw_scene() {
  if (platform::model_window_exists()) render::scene_redraw(render::kRedrawPlain);
}

// Save Frame Images: turns frame capture on (the name is asked for when the
// first frame is shown) or off; a video that cannot be completed says why.
void toggle_frame_capture() {
  if (render::frame_capture_on()) {
    const base::Status s = render::stop_frame_capture();
    if (!s) base::report(base::kMessageOpenFailed, s);
  } else {
    render::start_frame_capture();
  }
  // The check mark is read back from the capture state, so it shows what the start or stop really
  // left on.
  platform::set_command_checked(cmd::kViewSaveFrames, render::frame_capture_on());
}

void texture_on() {
  if (!uis().model_open || uis().operation_code >= kFirstTextureLockedOperation) return;
  if (movie_running()) {
    // A running movie gets only the request; shaded mode and the textures are not touched here.
    cs().texture_request = kTexturesOnRequest;
    return;
  }
  // Shaded mode is set before the texture check, so a model without textures still ends up shaded
  // and redrawn after the message.
  render::set_shaded_mode(1);
  if (!hooks().model_has_textures()) ui::show_message(kMessageNoTextures);
  else if (!hooks().textures_loaded()) hooks().load_textures();
  request_redraw();
}

void texture_off() {
  if (uis().operation_code >= kFirstTextureLockedOperation) return;
  if (movie_running()) {
    cs().texture_request = kTexturesOffRequest;
    return;
  }
  if (hooks().textures_loaded()) {
    // The question is asked only when added textures are unsaved, and any answer but OK keeps them
    // loaded. The redraw request follows either way.
    const bool keep = !hooks().added_textures_saved() &&
                      ui::show_message(kMessageTextureOffUnsaved) != platform::kIdOk;
    if (!keep) hooks().unload_textures();
  }
  request_redraw();
}

void background_on() {
  if (background::background_named() && !background::background_loaded()) background::fit_background(true);
  hooks().redraw_curve();
  request_redraw();
}

void background_off() {
  // The welcome picture is not a background: it stays until the first menu choice.
  if (background::background_loaded() && core::state().shell.welcome_dismissed) background::free_background();
  // The scene is drawn before the curve, which it could otherwise paint over.
  redraw_scene();
  hooks().redraw_curve();
  request_redraw();
}

void close_background() {
  if (movie_running()) return;
  if (hooks().file_operation_running()) {
    ui::show_message(kMessageFileFunctionsDisabled);
    return;
  }
  background::close_background();
  request_redraw();
}

void show_3d_effects(bool on) {
  // A navigation that runs sets this switch back to 0 at its start, so the effects must be turned
  // on again afterwards.
  cs().effects_3d = on ? 1 : 0;
  if (on) {
    // An empty list (a model allocates one) is filled from the background's polygon file.
    if (!background::depth_polygons_present()) hooks().load_depth_polygons();
    // Runs after the load so that newly read polygons are projected for the current view too.
    hooks().reproject_depth_polygons();
  }
  request_redraw();
}

void display_depths(bool on) {
  cs().depth_display = on ? 1 : 0;
  hooks().reproject_depth_polygons();
  request_redraw();
}

void set_grid(bool on) {
  if (!movie_running()) render::set_grid(on);
}

void abort_menus(int request) {
  if (movie_running()) return;
  // A navigation loop ended by the abort clears both this request and the redraw request raised
  // next.
  ui::request_abort(request);
  request_redraw();
}

// The detail of message 101 when the desktop's opener cannot be started for `what`.
std::string opener_missing(const std::string& what) {
  return std::string("The desktop opener (") + platform::kDesktopOpener + ") cannot be started for " + what;
}

// Stop, Skip and Pause: the player also drops its texture count and transparency list.
void movie_request(int& field, int value) {
  // The latest command wins: Skip (2) followed by Stop (1) before the player looks leaves 1.
  field = value;
  request_redraw();
  hooks().clear_movie_textures();
}

}  // namespace

void clear_stop_request() { cs().stop_request = kStopNone; }
void clear_pause_request() { cs().pause_request = 0; }
void clear_texture_request() { cs().texture_request = kTexturesNoRequest; }

void handle_command(int id) {
  switch (id) {
    case cmd::kRotateGeneral: rotate_view(render::kAxisFree); break;
    case cmd::kRotateX: rotate_view(render::kAxisX); break;
    case cmd::kRotateY: rotate_view(render::kAxisY); break;
    case cmd::kRotateZ: rotate_view(render::kAxisZ); break;
    case cmd::kPan: pan_view(); break;
    case cmd::kZoom: zoom_view(); break;
    case cmd::kPolygon: change_drawing_mode(kModePolygon); break;
    case cmd::kShaded: change_drawing_mode(kModeShaded); break;
    case cmd::kTextureOn: texture_on(); break;
    case cmd::kTextureOff: texture_off(); break;
    case cmd::kRestoreView: restore_view(); break;
    case cmd::kBackgroundOn: background_on(); break;
    case cmd::kBackgroundOff: background_off(); break;
    case cmd::kShow3dEffects: show_3d_effects(true); break;
    case cmd::kHide3dEffects: show_3d_effects(false); break;
    case cmd::kDisplayDepths: display_depths(true); break;
    case cmd::kHideDepths: display_depths(false); break;
    case cmd::kGridOn: set_grid(true); break;
    case cmd::kGridOff: set_grid(false); break;
    case cmd::kSaveScreen: {
      // The menu waiting underneath gets the strip back when Save Screen is left.
      const ui::KeptMenu waiting = ui::keep_menu();
      hooks().save_screen_menu();
      ui::restore_menu(waiting);
      break;
    }
    case cmd::kSaveModel:
      if (!movie_running()) models::save_model();
      break;
    case cmd::kCloseBackground: close_background(); break;
    case cmd::kGoToMainMenu: abort_menus(kAbortToMainMenu); break;
    case cmd::kGoToPreviousMenu: abort_menus(kAbortOneMenu); break;
    case cmd::kStopMotion: movie_request(cs().stop_request, kStopMovie); break;
    case cmd::kSkip:
      if (hooks().skip_allowed()) movie_request(cs().stop_request, kSkipMovie);
      break;
    case cmd::kPause:
      if (hooks().pause_allowed()) movie_request(cs().pause_request, 1);
      break;
    case cmd::kEditCopy: ui::show_message(kMessageCopy); break;
    case cmd::kViewSaveFrames: toggle_frame_capture(); break;
    case cmd::kAbout: platform::show_about_box(); break;
    case cmd::kHelpContents: open_help_contents(); break;
    case cmd::kWebsite: open_maker_site(); break;
    default: platform::default_command(id); break;
  }
}

// Drops the switch alone; unlike display_depths(false) it neither reprojects nor asks for another
// repaint.
void depth_display_shown() { cs().depth_display = 0; }

bool open_help_contents() {
  const std::filesystem::path page = std::filesystem::path(core::state().shell.program_folder) / kHelpPage;
  std::error_code ec;
  // An empty program folder counts as no page, since the bare file name would otherwise be looked
  // up in the current directory. The error_code overload gives false on a failed lookup instead of
  // throwing.
  const bool present = !core::state().shell.program_folder.empty() && std::filesystem::is_regular_file(page, ec);
  if (present && platform::open_with_desktop(page.string())) return true;
  // A missing page is named by its path alone; if the page is there, the opener failed and the
  // detail says so.
  ui::show_message(ui::kMessageMissingFile, present ? opener_missing(page.string()) : page.string());
  return false;
}

bool open_maker_site() {
  const std::string site = maker_site();
  if (platform::open_with_desktop(site)) return true;
  ui::show_message(ui::kMessageMissingFile, opener_missing(site));
  return false;
}

std::string maker_site() {
  // The default covers a missing setting, and the check below a setting that is present but empty,
  // so the opener gets an address either way.
  const std::string site = platform::profile_string(kWebSection, kMakerSiteKey, kDefaultMakerSite);
  return site.empty() ? kDefaultMakerSite : site;
}

}  // namespace commands
