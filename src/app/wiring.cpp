#include "app/wiring.h"

#include "base/notify.h"

#include <cstdio>

#include "background/background.h"
#include "background/background_hooks.h"
#include "background/depth_polygons.h"
#include "background/effects_menu.h"
#include "background/backgrounds_menu.h"
#include "commands/commands_hooks.h"
#include "commands/frame_commands.h"
#include "commands/navigation.h"
#include "core/state.h"
#include "demo/demo_menu.h"
#include "display/display_hooks.h"
#include "display/display_menu.h"
#include "display/effects_menu.h"
#include "game/game.h"
#include "model/model_state.h"
#include "models/edit_menu.h"
#include "models/open_flow.h"
#include "models/models_hooks.h"
#include "models/models_menu.h"
#include "motion/motion_hooks.h"
#include "motion/motion_menus.h"
#include "movie/movie_hooks.h"
#include "movie/movie_menus.h"
#include "movie/play_menus.h"
#include "movie/player.h"
#include "platform/app.h"
#include "platform/system.h"
#include "publish/companion.h"
#include "publish/publish_hooks.h"
#include "publish/publish_menu.h"
#include "platform/surface.h"
#include "render/passes.h"
#include "render/render_hooks.h"
#include "render/scene_setup.h"
#include "render/view_changes.h"
#include "render/window_size.h"
#include "shell/fit_window.h"
#include "shell/main_loop.h"
#include "shell/program_folder.h"
#include "shell/shell.h"
#include "shell/shell_hooks.h"
#include "shell/welcome.h"
#include "texture/frame_clip.h"
#include "texture/texture_images.h"
#include "texture/texture_menu.h"
#include "texture/texture_state.h"
#include "texture/textures.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/ui_hooks.h"
#include "video/video_writer.h"

namespace app {

namespace {

// Main menu items whose submenus exist; the others say they are not there yet.
int run_submenu(int item, std::string& name) {
  switch (item) {
    case 1: return models::models_menu(name);
    case 2: return models::import_menu(name);
    case 3: return background::backgrounds_menu(name);
    case 4: return motion::animations_menu(name);
    case 5: return publish::publish_menu(name);
    case 9: return demo::demo_menu(name);
    default: base::message(base::kMessageFuture); return 0;
  }
}

// The polygon display mode: every live triangle's outline, projected with the
// current view and drawn with the overlay pen (deleted triangles are skipped).
void draw_model_outlines() {
  const render::ViewState& v = core::state().view;
  if (!v.model) return;
  const size_t count = size_t(render::model_triangles(v));
  for (size_t t = 0; t < count; ++t) {
    const float* rec = v.model->model.data() + model::kHeaderFloats + t * model::kTriangleFloats;
    if (rec[0] == model::kUnset) continue;
    for (int k = 0; k < 3; ++k) ui::projected_segment(rec + 3 * k, rec + 3 * ((k + 1) % 3), ui::kPenCurrent);
  }
  platform::update_view();
}

void wire_shell() {
  shell::ShellHooks& h = shell::hooks();
  h.run_submenu = &run_submenu;
  h.handle_command = &commands::handle_command;
  h.model_arrays_exist = &models::model_arrays_exist;
  h.free_model_arrays = &models::free_model_arrays;
  h.close_model = &models::close_model_files;
  h.background_named = &background::background_named;
  h.redisplay_background = [] { background::fit_background(true); };
  h.draw_background = [] {
    if (!background::background_loaded()) return false;
    background::draw_background();
    return true;
  };
  h.mark_first_drawing = [] { render::mark_first_frame(); };
  h.model_window_created = [](int w, int height) { render::note_window_size(w, height); };
  h.repaint_model_window = [] { render::repaint_model_window(); };
}

void wire_ui() {
  ui::UiHooks& u = ui::hooks();
  // A menu's redraw shows the model as the display mode does: after Model >
  // Polygon the outlines, which a shaded frame would otherwise cover.
  u.redraw_scene = [](int kind) { render::redraw_in_display_mode(kind); };
  // The drawing area follows the view first, so the strip is drawn at its new place.
  u.check_window_size = [] {
    shell::follow_view_size();
    return render::check_window_size();
  };
  u.recreate_model_window = &shell::recreate_model_window;
  u.draw_picture = &shell::draw_picture_in_memory;
  u.draw_polygons = &draw_model_outlines;
  u.skip_next_repaint = [] { render::set_picture_shown(render::kShownSkipOnce); };
  // Without a screen, a batch run that cannot be replayed further would wait
  // forever for a user: it ends with a failure code instead.
  u.playback_stopped = [] {
    if (!platform::is_headless()) return;
    std::fprintf(stderr, "qor: batch playback stopped with nobody at the screen; ending\n");
    platform::exit_process(3);
  };
  u.texture_preview = [](int x, int y, int max_height) {
    if (const auto& preview = core::state().texture.preview) texture::draw_thumbnail(*preview, x, y, max_height);
  };
  // The depth polygon outlines while the 3D effects are shown.
  u.redraw_effects = &background::effects_overlay;
  u.evaluate_curve = &motion::evaluate_for_overlay;
  u.navigate_for_operation = [](int kind) { commands::navigate_for_operation(kind); };
}

void wire_render() {
  render::RenderHooks& r = render::hooks();
  r.paint_welcome = [] {
    shell::show_welcome_picture_if_due();
    return true;
  };
  r.redraw_menu = [] { ui::redraw_current_menu(); };
  r.draw_outlines = [] { ui::polygon_view(); };
  r.pixel_unit = [] { return core::state().ui.pixel_unit; };
  r.refit_background = [](int, int) { background::fit_background(false); };
  r.depth_polygons_exist = &background::depth_polygon_lists_exist;
  r.draw_depth_polygons = [] { background::draw_depth_polygons(); };
  r.texture_count = &texture::texture_count;
  r.textures_off = &texture::window_textures_off;
  r.textures_on = &texture::window_textures_on;
  r.draw_texture_slots = &texture::draw_slots;
  r.draw_material_slots = &texture::draw_material_slots;
  r.materials_loaded = [] { return !core::state().texture.set.materials.empty(); };
  r.colour_textures_only = &texture::colour_textures_only;
  r.default_texture_colour = &texture::refresh_default_picture;
  // The depth texts are drawn by one repaint only.
  r.after_repaint = [] {
    background::effects_overlay();
    if (core::state().commands.depth_display == 1) commands::depth_display_shown();
  };
}

void wire_models() {
  models::ModelsHooks& m = models::hooks();
  m.open_background = [] { background::open_background_interactive(); };
  m.import_background = [] { background::import_background(); };
  m.release_background = &background::release_background;
  m.background_loaded = &background::background_loaded;
  m.draw_background = &background::draw_background;
  m.edit_model = &models::edit_model_menu;
  m.texturing = &texture::texture_menu;
  m.transparent = &texture::transparency_menu;
  m.reload_textures = &texture::texture_on;
  m.texture_count = &texture::texture_count;
  m.set_texture_count = &texture::set_texture_count;
  m.release_textures = &texture::delete_all_textures;
  m.textured_geometry_changed = &texture::geometry_changed;
  m.display_options = [] { display::display_options_menu(); };
  m.save_quality_image = [] { display::save_quality_image(); };
  m.reset_per_model.not_built();
  m.save_display_settings.not_built();
  m.restore_display_settings.not_built();
}

void wire_background() {
  background::BackgroundHooks& b = background::hooks();
  b.fit_window = &shell::fit_window_to_picture;
  // The model window shows pictures itself.
  b.show_picture.not_built();
  b.load_depth_polygons = [](const std::string& file) { return background::load_depth_polygons(file); };
  b.save_depth_polygons = [](const std::string& file) { return background::save_depth_polygons(file); };
  b.refit_depth_polygons = [] { background::refit_depth_polygons(); };
  b.effects_menu = &background::effects_menu;
}

void wire_motion() {
  motion::MotionHooks& m = motion::hooks();
  m.clear_stop_request = &commands::clear_stop_request;
  // A textured model's clip data and slot lists turn with the frame.
  m.rotate_clip_data = &texture::turn_clip_data;
  m.restore_clip_data = &texture::restore_clip_data;
  m.zoom_with_pointer = [] { commands::zoom_view(commands::kZoomInteractive); };
  m.movie_motion_menu = &movie::movie_motion_menu;
  m.play_motions_menu = &movie::play_motions_menu;
  movie::hooks().show_movie = [](movie::Movie& mv, bool textured) { return movie::show_movie(mv, textured); };
  movie::hooks().set_play_effects = &movie::set_play_effects;
  movie::PlayerHooks& p = movie::player_hooks();
  p.play_sound = &platform::play_wav;
  p.stop_sound = &platform::stop_sound;
  // Launchers are started from the program folder with an argument vector, never a shell.
  p.start_launcher = [](const std::string& launcher, const std::vector<std::string>& args) {
    const std::string& folder = core::state().shell.program_folder;
    return platform::start_program(shell::launcher_path(folder, launcher), args, folder);
  };
  p.reset_workspace = &shell::workspace_reset;
  p.clear_stop_request = &commands::clear_stop_request;
  p.clear_pause_request = &commands::clear_pause_request;
  p.clear_texture_request = &commands::clear_texture_request;
}

void wire_commands() {
  commands::CommandsHooks& c = commands::hooks();
  // Stop Motion and Skip reach Show Motion and the movie player while they play;
  // the Pause Movie menu ignores Skip and Pause.
  c.movie_running = [] { return motion::show_running() || movie::player_state().running; };
  c.skip_allowed = [] { return !movie::player_state().menu_shown; };
  c.pause_allowed = [] { return !movie::player_state().menu_shown; };
  // The item being drawn loses its textures; the next item sets its own count.
  c.clear_movie_textures = [] {
    if (movie::player_state().running) texture::set_texture_count(0);
  };
  c.model_has_textures = &texture::model_has_texture_record;
  c.textures_loaded = [] { return texture::texture_count() > 0; };
  c.load_textures = &texture::texture_on;
  c.added_textures_saved = [] { return !core::state().texture.added_unsaved; };
  c.unload_textures = &texture::texture_off;
  c.file_operation_running.not_built();
  c.hide_depth_polygons = &background::hide_depth_polygons;
  c.load_depth_polygons = [] { background::load_depth_polygons(core::state().background.file_name); };
  c.reproject_depth_polygons = [] { background::reproject_depth_polygons(); };
  c.redraw_curve = [] {
    if (core::state().motion.editing) motion::draw_working_path();
  };
  // A view command during the motion editor keeps the path on the picture: the
  // screen points stay, the world points and the curve follow the new view.
  c.reproject_path = [] {
    if (core::state().motion.editing) motion::refit_working_path();
  };
  c.save_screen_menu = [] { display::save_screen_menu(); };
}

void wire_display() {
  // The colour texture, texture slot 0 and the material table belong to the texture set.
  display::DisplayHooks& d = display::hooks();
  // "default.bmp" goes into the open model's folder, which is the folder asked for.
  d.write_colour_texture = [](const std::string&, std::array<int, 3> rgb) {
    base::Result<std::string> written = texture::write_colour_texture_file(rgb, 1, "");
    if (!written) base::explain(written.status());
  };
  d.rebuild_default_slot = [] {
    texture::refresh_default_picture();
    render::redraw_in_display_mode(render::kRedrawColour);
  };
  // The texture set reads its material table with the record (imported colours are
  // drawn from it), sized from the stored entry; it lives as long as the set.
  d.load_material_table = [] {
    return int(core::state().texture.set.materials.size() / texture::kMaterialFloats);
  };
  d.release_material_table = [] {};
}

void wire_publish() {
  publish::PublishHooks& p = publish::hooks();
  // The launcher starts from the program folder with the document as its one argument.
  p.open_document = [](const std::string& argument) {
    const std::string& folder = core::state().shell.program_folder;
    return platform::start_program(shell::launcher_path(folder, publish::kExecLauncher), {argument}, folder);
  };
  // The movie record picker of Edit MV files, with the caller's title.
  p.pick_movie = [](const movie::MovieFiles& files, const std::string& title) {
    return movie::pick_movie(title, files);
  };
  p.reset_workspace = &shell::workspace_reset;
  p.release_model_display = [] {
    if (models::model_arrays_exist()) models::free_model_arrays();
  };
  p.play_game = &game::play_game;
}

}  // namespace

void install_subsystems() {
  // Frame capture with a .mp4 or .webm name encodes one video.
  video::install_video_capture();
  ui::install_message_catalogue();
  wire_shell();
  wire_ui();
  wire_render();
  wire_models();
  wire_background();
  wire_commands();
  wire_display();
  wire_motion();
  wire_publish();
}

}  // namespace app
