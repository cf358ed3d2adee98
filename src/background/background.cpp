#include "background/background.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "background/background_hooks.h"
#include "background/backgrounds_menu.h"
#include "base/notify.h"
#include "base/paths.h"
#include "base/status.h"
#include "core/state.h"
#include "image/image_file.h"
#include "image/locate.h"
#include "platform/model_window.h"
#include "render/passes.h"
#include "render/view_changes.h"
#include "ui/file_dialog.h"
#include "ui/message_catalogue.h"
#include "ui/overlay.h"
#include "ui/ui_changes.h"
#include "ui/value_entry.h"

namespace background {

namespace {

// Each fade step dims by 1.6 times the previous one: 1.6, 2.56, 4.096, 6.5536.
constexpr double kFadeFactor = 1.6;
constexpr int kFadeSteps = 4;
// The last step of a fade out, nearly black, before the window is cleared.
constexpr double kFadeOutLast = 64.0;

BackgroundState& st() { return own_state(); }
const render::ViewState& view() { return core::state().view; }

// Where a moved picture is looked for: the background's folder and the open model's.
image::LocateContext locate_context() {
  image::LocateContext ctx;
  ctx.reference_path = st().file_name;
  if (core::state().models.model_loaded) ctx.model_path = core::state().models.model.path;
  ctx.show_missing = [](const std::string& name) { ui::status_text(name, ui::kStatusBand); };
  ctx.ask = [](const std::string&, int kind) -> std::optional<std::string> {
    std::string chosen;
    ui::file_dialog(chosen, kind);
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  return ctx;
}

// Reads path when it can be found; asking is for the last try.
base::Result<image::Picture> read_located(std::string path, bool ask) {
  if (image::locate_data_file(path, ask, ui::kFilePicture, locate_context()) == image::kLocateNotFound)
    return base::unreadable_file(path);
  return image::read_image_file(path);
}

// Of the reasons the two names tried for `name` gave, the one about a file that
// is there, else the one about the name as the user gave it.
base::Status telling_reason(const std::string& name, const base::Status& bmp, const base::Status& other) {
  std::error_code ec;
  if (std::filesystem::exists(other.file, ec)) return other;
  if (std::filesystem::exists(bmp.file, ec) || bmp.file == name) return bmp;
  return other;
}

render::BackgroundPicture as_background(image::Picture&& pic, bool bgr) {
  render::BackgroundPicture out;
  out.width = pic.header.width;
  out.height = pic.header.height;
  out.bgr = bgr;
  out.pixels = std::move(pic.pixels);
  return out;
}

bool can_draw() { return platform::model_window_exists(); }

void show(const render::BackgroundPicture& pic) {
  if (hooks().show_picture.wired()) {
    hooks().show_picture(pic);
  } else if (can_draw()) {
    render::draw_background_only();
  }
}

void clear_window() {
  if (!can_draw()) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void set_shown_flag(bool shown) { ui::note_background_shown(shown); }

// Whether the frame was last fitted around this picture with bands beside it
// (a very wide picture in a frame of the least height): it keeps its proportions.
bool letterboxed() {
  const platform::Point p = core::state().shell.letterboxed_picture;
  return st().picture_width > 0 && p.x == st().picture_width && p.y == st().picture_height;
}

}  // namespace

std::vector<double> fade_divisors(Fade direction) {
  std::vector<double> d;
  double divisor = kFadeFactor;
  for (int i = 0; i < kFadeSteps; ++i, divisor *= kFadeFactor) d.push_back(divisor);
  if (direction == Fade::kIn) std::reverse(d.begin(), d.end());
  else d.push_back(kFadeOutLast);
  return d;
}

std::vector<uint8_t> dimmed(const std::vector<uint8_t>& pixels, double divisor) {
  std::vector<uint8_t> out(pixels.size());
  std::transform(pixels.begin(), pixels.end(), out.begin(),
                 [divisor](uint8_t b) { return uint8_t(std::floor(double(b) / divisor)); });
  return out;
}

void fade_background(Fade direction) {
  const std::optional<render::BackgroundPicture>& shown = view().background;
  if (!shown) return;
  // Each step dims the displayed buffer, draws it, clears, and restores it from the copy.
  const std::vector<uint8_t> copy = shown->pixels;
  for (double divisor : fade_divisors(direction)) {
    render::set_background_pixels(dimmed(copy, divisor));
    show(*shown);
    clear_window();
    render::set_background_pixels(copy);
  }
  if (direction == Fade::kIn) show(*shown);
  else clear_window();
}

int load_picture(const std::string& file_name, int mode, base::Status* why) {
  BackgroundState& s = st();
  const render::ViewState& v = view();
  const bool load_only = mode == kLoadOnly;
  const bool keep_polygons = !load_only && (mode % kLoadNoDraw) >= kLoadKeepPolygons;
  const bool no_draw = !load_only && mode >= kLoadNoDraw;

  bool fade_in = false;
  if (v.background) {
    if (s.fade == 1) {
      fade_background(Fade::kOut);
      fade_in = true;
    }
    render::set_background_picture(std::nullopt);
    set_shown_flag(false);
    if (!keep_polygons) empty_depth_polygons();
  }

  const std::string name = file_name.substr(0, base::kMaxPath);
  base::Result<image::Picture> pic = read_located(base::change_extension(name, "bmp"), false);
  if (!pic) {
    const base::Status bmp = pic.status();
    // A JPEG name keeps its own spelling (".JPG", ".jpeg"): file names are case-sensitive here.
    pic = read_located(image::is_jpeg_name(name) ? name : base::change_extension(name, "jpg"), true);
    if (!pic) {
      if (why) *why = telling_reason(name, bmp, pic.status());
      return kLoadFailed;
    }
  }

  s.picture_width = pic->header.width;
  s.picture_height = pic->header.height;
  const std::string depth = std::to_string(pic->header.bit_count) + "-bit picture";
  if (pic->header.bit_count < kMinBitsPerPixel) {
    if (why) *why = base::Status::failure(name, depth + "; backgrounds need 24-bit colour");
    ui::show_message(kMessageNeedTrueColour);
    empty_depth_polygons();
    return kLoadRefused;
  }
  // A layout the reader could not convert (a 32-bit file with odd masks) has no pixels to show.
  if (!image::has_pixels(*pic)) {
    if (why) *why = base::Status::failure(name, depth + " in a layout that cannot be shown");
    return kLoadFailed;
  }

  if (load_only) {
    render::set_background_picture(as_background(std::move(*pic), true));
    set_shown_flag(true);
    return kLoaded;
  }
  // Fitting turns the file's blue-green-red into the red-green-blue the passes draw.
  const bool fitted = (letterboxed() ? image::fit_to_window_letterboxed(*pic, v.window_width, v.window_height)
                                     : image::fit_to_window(*pic, v.window_width, v.window_height)) >= 0;
  render::set_background_picture(as_background(std::move(*pic), !fitted));
  set_shown_flag(true);
  if (!no_draw && !fade_in && can_draw()) render::draw_background_only();
  if (fade_in) fade_background(Fade::kIn);
  return kLoaded;
}

int open_background(int mode, int fit_kind, const std::string& stored_name) {
  BackgroundState& s = st();
  s.fit_record[0] = kUnset;
  if (view().background) {
    if (mode == kOpenInteractive && ui::show_message(kMessageCloseBackground) != platform::kIdOk)
      return kNotOpened;
    free_background();
  }
  if (stored_name.empty()) {
    // Only the callers' stored names are loaded without the frame fit; there is nothing to ask for.
    if (mode >= kOpenWithoutFrameFit) return kNotOpened;
    std::string chosen;
    ui::file_dialog(chosen, ui::kFilePicture);
    s.file_name = chosen;
  } else {
    s.file_name = stored_name;
  }
  if (s.file_name.empty()) return kNotOpened;

  if (mode >= kOpenWithoutFrameFit) {
    return load_picture(s.file_name, kLoadFitDraw) == kLoaded ? kOpened : kNotOpened;
  }
  base::Status why;
  const int loaded = load_picture(s.file_name, kLoadOnly, &why);
  if (loaded == kLoaded) {
    // The frame takes the picture's proportions; its resize fits and draws the picture.
    if (hooks().fit_window.wired()) hooks().fit_window(s.picture_width, s.picture_height, fit_kind);
    else fit_background(true);
    return kOpened;
  }
  // A picture that was found but refused has had its own message; it is not missing.
  if (loaded == kLoadRefused) {
    base::explain(why);
    return kNotOpened;
  }
  std::string shown_name = s.file_name;
  ui::value_entry("File address:", shown_name, 1, {}, int(shown_name.size()), {.input = 0});
  base::report(kMessageBackgroundMissing, why);
  return kNotOpened;
}

int open_background_interactive() { return open_background(kOpenInteractive, kFitClientRect); }

bool fit_background(bool draw) {
  BackgroundState& s = st();
  if (s.file_name.empty()) return false;
  if (load_picture(s.file_name, kLoadKeepPolygons + (draw ? 0 : kLoadNoDraw)) != kLoaded) return false;
  if (depth_polygons_present()) hooks().refit_depth_polygons();
  return true;
}

bool background_loaded() { return view().background.has_value(); }

bool background_named() { return !st().file_name.empty(); }

void draw_background() {
  if (view().background && can_draw()) render::draw_background_only();
}

void free_background() {
  render::set_background_picture(std::nullopt);
  set_shown_flag(false);
  empty_depth_polygons();
}

void close_background() {
  free_background();
  st().file_name.clear();
}

void release_background() {
  render::set_background_picture(std::nullopt);
  set_shown_flag(false);
  st().depth_polygons.clear();
}

void allocate_depth_polygons() {
  std::vector<float>& p = st().depth_polygons;
  if (!p.empty()) return;
  p.assign(kDepthArrayFloats, 0.0f);
  empty_depth_polygons();
}

void empty_depth_polygons() {
  std::vector<float>& p = st().depth_polygons;
  if (p.size() != size_t(kDepthArrayFloats)) return;
  p[0] = kListEnd;
  p[kDepthListFloats] = kListEnd;
}

bool depth_polygon_lists_exist() { return !st().depth_polygons.empty(); }

bool depth_polygons_present() {
  const std::vector<float>& p = st().depth_polygons;
  return p.size() == size_t(kDepthArrayFloats) && p[kDepthListFloats] > 0.0f;
}

}  // namespace background
