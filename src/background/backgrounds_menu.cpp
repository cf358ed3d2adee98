/*
 * Runs the Backgrounds menu as a loop between enter_workspace and leave_workspace, and holds the
 * file commands it calls, plus Import Background. The commands share the BackgroundState from
 * own_state(): a shown picture leaves its name there, and Save and 3D Effects read it back.
 * Entering stores the view rotation and pixel unit in that state and leaving restores them, so the
 * two calls must come in pairs. A file command stops at the first cancelled dialog or failed step
 * and returns kFileNotDone.
 */
#include "background/backgrounds_menu.h"

#include <filesystem>
#include <vector>

#include "background/background.h"
#include "background/background_hooks.h"
#include "background/depth_polygons.h"
#include "base/le_io.h"
#include "base/paths.h"
#include "base/safe_write.h"
#include "core/state.h"
#include "image/image_file.h"
#include "models/open_flow.h"
#include "platform/dialogs.h"
#include "platform/model_window.h"
#include "render/view_changes.h"
#include "ui/file_dialog.h"
#include "ui/menu.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"

namespace background {

namespace {

BackgroundState& st() { return own_state(); }

// Nine rotation terms followed by a zero offset, the layout screen_to_world reads as r[0..8] and
// r[9..11].
constexpr std::array<float, 12> kIdentityRotation{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Shows a chosen picture as the background (its name becomes the background's).
void show_as_background(const std::string& path) {
  st().file_name = path;
  load_picture(path, kLoadFitDraw);
}

// The view after an operation: the picture in memory, else a white drawing area.
void redraw_view() {
  ui::clear_drawing_area();
  draw_background();
}

// Writes bytes to path, asking first when path exists. False when not written.
bool write_confirmed(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (file_exists(path) && ui::show_message(kMessageReplaceFile) != platform::kIdOk) return false;
  if (!base::safe_write(path, bytes)) {
    ui::show_message(kMessageFileOpenFailed, path);
    return false;
  }
  return true;
}

void open_item() {
  // The repaint that follows the closing dialog would draw the old picture once more.
  render::skip_next_repaint();
  // Skipping the repaint leaves the view to this function, so it redraws when no new picture was
  // opened.
  if (open_background_interactive() != kOpened) redraw_view();
}

void effects_item() {
  if (!background_loaded()) {
    ui::show_message(kMessageOpenBackgroundFirst);
    if (open_background_interactive() != kOpened) return;
  }
  hooks().effects_menu(st().file_name);
}

}  // namespace

// Not nestable: a second call before leave_workspace would save the identity rotation and the
// workspace unit over the user's own values.
void enter_workspace() {
  BackgroundState& s = st();
  s.workspace = true;
  s.saved_rotation = core::state().view.rotation;
  s.saved_pixel_unit = core::state().ui.pixel_unit;
  render::set_rotation(kIdentityRotation);
  ui::set_pixel_unit(kWorkspacePixelUnit);
  s.path_overlay = 1;
  render::set_background_only_operation(true);
  allocate_depth_polygons();
}

void leave_workspace() {
  BackgroundState& s = st();
  render::set_rotation(s.saved_rotation);
  ui::set_pixel_unit(s.saved_pixel_unit);
  s.path_overlay = 0;
  render::set_background_only_operation(false);
  s.workspace = false;
  close_background();
  ui::clear_drawing_area();
}

int backgrounds_menu(std::string& name_buffer) {
  if (models::model_arrays_exist()) {
    // Refusing returns kItemBack before the workspace is entered, so there is nothing to restore.
    if (ui::show_message(kMessageModelWillClose) != platform::kIdOk) return kItemBack;
    models::close_model(name_buffer);
  }
  enter_workspace();
  if (background_loaded()) {
    draw_background();
    // Comes after enter_workspace because the polygons are fitted to the current pixel unit and
    // their world list is derived from the current rotation.
    load_depth_polygons(st().file_name);
  }
  int item = kItemBack;
  for (;;) {
    item = ui::menu_call_abortable(kBackgroundsTitle, kBackgroundsCount, kBackgroundsItems);
    // A negative result also breaks out of the loop, so the workspace is left before the caller
    // sees it.
    if (item < 0 || item == kItemBack) break;
    switch (item) {
      case kItemOpen: open_item(); break;
      case kItemClose:
        free_background();
        redraw_view();
        break;
      case kItemEffects: effects_item(); break;
      case kItemCopyImage: copy_image(); break;
      case kItemSave: save_background(); break;
      default: break;
    }
  }
  leave_workspace();
  return item;
}

// With source "a.tga" and destination "b.bmp" the copy goes to "b.tga": the bytes are not
// converted, so the extension has to follow the source. A source without an extension leaves the
// destination as chosen.
std::string copy_destination(const std::string& source, const std::string& destination) {
  const std::string ext = base::extension_of(source);
  return ext.empty() ? destination : base::change_extension(destination, ext);
}

int copy_image() {
  std::string source;
  ui::file_dialog(source, ui::kFilePicture);
  if (source.empty()) return kFileNotDone;
  show_as_background(source);
  if (background_loaded() && platform::model_window_exists()) ui::delay(kCopyShowMs);

  std::vector<uint8_t> bytes;
  // The whole file is in memory before a destination is asked for, so choosing the source itself
  // as the destination still writes its full contents.
  if (!base::read_file(source, bytes)) {
    ui::show_message(kMessageFileOpenFailed, source);
    return kFileNotDone;
  }
  std::string destination;
  ui::file_dialog(destination, -ui::kFilePicture);
  if (destination.empty()) return kFileNotDone;
  // The name is settled before it is checked, so the file asked about is the file written.
  if (!write_confirmed(copy_destination(source, destination), bytes)) return kFileNotDone;
  ui::show_message(kMessageImageCopied);
  return kFileDone;
}

int import_background() {
  std::string source;
  ui::file_dialog(source, ui::kFilePicture);
  if (source.empty()) {
    ui::show_message(image::kMessageMissingTexture);
    return kFileNotDone;
  }
  show_as_background(source);
  std::string destination;
  ui::file_dialog(destination, -ui::kFilePicture);
  if (destination.empty()) return kFileNotDone;
  // A name turned into .bmp may be another file than the one the dialog offered to replace.
  const std::string target = image::bmp_name_for(destination);
  if (target != destination && file_exists(target) && ui::show_message(kMessageReplaceFile) != platform::kIdOk)
    return kFileNotDone;
  // target serves only for the question above; the conversion gets the name as chosen, so
  // bmp_name_for must arrive at the same .bmp name as the conversion does.
  return image::convert_picture_to_bmp(source, destination) == 0 ? kFileDone : kFileNotDone;
}

int save_background() {
  BackgroundState& s = st();
  if (s.file_name.empty()) {
    ui::show_message(kMessageNoBackgroundName);
    return kFileNotDone;
  }
  if (!depth_polygons_present()) {
    ui::show_message(kMessageNoPolygons);
    return kFileNotDone;
  }
  // A failed write says why and leaves the old polygon file as it was.
  base::Status why;
  if (save_depth_polygons(s.file_name, &why) != 0) {
    base::report(kMessageFileOpenFailed, why, why.file);
    return kFileNotDone;
  }
  ui::show_message(kMessageDataSaved);
  return kFileDone;
}

}  // namespace background
