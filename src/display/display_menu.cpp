#include "display/display_menu.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <filesystem>
#include <span>

#include "base/notify.h"
#include "base/number_text.h"
#include "core/state.h"
#include "display/display_hooks.h"
#include "display/slider_panel.h"
#include "geometry/interactive_pick.h"
#include "model/model_record.h"
#include "models/open_flow.h"
#include "platform/dialogs.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/scene_setup.h"
#include "render/view_changes.h"
#include "ui/menu.h"
#include "ui/value_entry.h"

namespace display {

namespace {

// A typed direction that differs from the shown one by no more than this is no change.
constexpr float kDirectionSlack = 0.001f;

const render::ViewState& view() { return core::state().view; }

bool textured() { return render::texture_count(view()) > 0; }

std::array<int, 3> times_255(const std::array<float, 3>& c) {
  return {int(c[0] * 255.0f), int(c[1] * 255.0f), int(c[2] * 255.0f)};
}

// The colour chooser started from a 0..1 colour; the chosen colour as 0..255 integers.
std::optional<std::array<int, 3>> choose(const std::array<float, 3>& start) {
  const auto c = times_255(start);
  auto byte = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
  const auto chosen = platform::choose_color({byte(c[0]), byte(c[1]), byte(c[2])});
  if (!chosen) return std::nullopt;
  return std::array<int, 3>{chosen->r, chosen->g, chosen->b};
}

std::array<float, 3> over_255(const std::array<int, 3>& c) {
  return {float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f};
}

std::string numbers_text(std::span<const float> values) {
  std::string text;
  for (float v : values) text += base::number_text(v);
  return text;
}

// Asks for three numbers with the given defaults; false when the answer is not three numbers.
bool ask_three(std::string_view prompt, std::array<float, 3>& values) {
  std::string text = numbers_text(values);
  std::array<float, 3> answer = values;
  if (ui::value_entry(prompt, text, 3, answer, int(text.size()), {}) != 0) return false;
  for (float a : answer)
    if (!std::isfinite(a)) return false;
  values = answer;
  return true;
}

// The digital values of Set Digital View: the eye direction and, when it
// changed, the side direction; R is rebuilt from them. True when R changed.
bool edit_digital_view() {
  std::array<float, 12> r = view().rotation;
  std::array<float, 3> eye{r[2], r[5], r[8]};
  const std::array<float, 3> shown = eye;
  if (!ask_three("Eye direction", eye)) return false;
  bool differs = false;
  for (size_t k = 0; k < 3; ++k) differs = differs || std::fabs(eye[k] - shown[k]) > kDirectionSlack;
  if (!differs) return false;
  std::array<float, 3> side{r[1], r[4], r[7]};
  if (!ask_three("Side direction", side)) return false;
  std::array<float, 9> m;
  std::copy_n(r.begin(), 9, m.begin());
  for (size_t row = 0; row < 3; ++row) {
    m[3 * row + 1] = side[row];
    m[3 * row + 2] = eye[row];
  }
  if (!render::orthonormalise(std::span<float, 9>(m))) {
    base::message(base::kMessageWrongInput);
    return false;
  }
  std::copy(m.begin(), m.end(), r.begin());
  render::set_rotation(r);
  render::scene_redraw(render::kRedrawPlain);
  return true;
}

// Set light Location: a point picked in the unturned model, then typed over. True when the light changed.
bool set_light_location() {
  const std::array<float, 12> kept = view().rotation;
  std::array<float, 12> plain = kept;
  for (size_t k = 0; k < 9; ++k) plain[k] = k % 4 == 0 ? 1.0f : 0.0f;
  render::set_rotation(plain);
  render::scene_redraw(render::kRedrawPlain);
  const geometry::SurfacePick pick = geometry::pick_surface_point();
  bool changed = false;
  if (pick.code == geometry::kPicked) {
    std::array<float, 3> light{pick.hit.point.x, pick.hit.point.y, pick.hit.point.z};
    if (ask_three("light location (x,y,z)", light)) {
      render::set_light(light);
      render::textured_redraw(render::kRedrawLight);
      changed = true;
    }
  }
  render::set_rotation(kept);
  render::scene_redraw(render::kRedrawPlain);
  return changed;
}

}  // namespace

std::string model_folder(const std::string& model_path) {
  return std::filesystem::path(model_path).parent_path().string();
}

void choose_model_colour() {
  const bool with_textures = textured();
  if (with_textures) base::message(kMessageTextured);
  const auto chosen = choose(view().model_colour);
  if (!chosen) return;
  render::set_model_colour(over_255(*chosen));
  render::textured_redraw(render::kRedrawColour);
  // The colour texture belongs beside the model, never in whatever folder is current.
  hooks().write_colour_texture(model_folder(core::state().models.model.path), *chosen);
  models::save_model_entry(model::kColourKey, view().model_colour);
  if (with_textures) hooks().rebuild_default_slot();
}

void choose_background_colour() {
  const auto chosen = choose(view().background_colour);
  if (!chosen) return;
  render::set_background_colour(over_255(*chosen));
  render::textured_redraw(render::kRedrawColour);
  models::save_model_entry(model::kBackgroundKey, view().background_colour);
}

void spot_lighting() {
  // The spot light takes the main light's position; that position (never the
  // "not in use" mark) is what the model record keeps.
  const std::array<float, 3> position = view().light;
  render::set_spot_light(position);
  render::textured_redraw(render::kRedrawLight);
  models::save_model_entry(model::kSpotKey, position);
}

void normal_lighting() {
  render::set_spot_light(kNormalSpot);
  models::save_model_entry(model::kSpotKey, kNormalSpot);
  render::textured_redraw(render::kRedrawLight);
}

void toggle_ambient_light() {
  render::set_ambient_light(view().ambient_light ? 0 : 1);
  render::textured_redraw(render::kRedrawLight);
}

int display_options_menu() {
  if (!models::model_arrays_exist()) {
    base::message(kMessageOpenFirst);
    return -1;
  }
  for (;;) {
    const int item = ui::menu_call_abortable(kDisplayTitle, kDisplayCount, kDisplayItems);
    if (item < 0 || item == kItemDisplayBack) return item;
    switch (item) {
      case kItemModelColour: choose_model_colour(); break;
      case kItemBackgroundColour: choose_background_colour(); break;
      case kItemLightDirection: slider_panel(kPanelLight); break;
      case kItemSpot: spot_lighting(); break;
      case kItemNormalLighting: normal_lighting(); break;
      case kItemAmbient: toggle_ambient_light(); break;
      case kItemSaveView: models::save_model_view(); break;
      case kItemAdvanced: advanced_features_menu(); break;
      default: break;
    }
  }
}

int advanced_features_menu() {
  // The view counts as changed when it differs from the one the menu opened
  // with (turned or zoomed with the navigation commands meanwhile) or when
  // digital values were given.
  const std::array<float, 12> opening_view = view().rotation;
  const float opening_scale = view().model_scale;
  bool digital = false, light_changed = false;
  for (;;) {
    const int item = ui::menu_call_abortable(kAdvancedTitle, kAdvancedCount, kAdvancedItems);
    if (item < 0 || item == kItemAdvancedBack) return item;
    const bool right_click = core::state().ui.button_code == ui::kRightButton;
    if (right_click) {
      digital = edit_digital_view() || digital;
      continue;
    }
    switch (item) {
      case kItemDigitalView: base::message(kMessageUseNavigation); break;
      case kItemLightLocation: light_changed = set_light_location() || light_changed; break;
      case kItemCompressOn:
        models::set_compress(true);
        base::message(kMessageCompressOn);
        break;
      case kItemCompressOff:
        models::set_compress(false);
        base::message(kMessageCompressOff);
        break;
      case kItemAdvancedSave: {
        const bool view_changed =
            digital || view().rotation != opening_view || view().model_scale != opening_scale;
        if (view_changed) {
          const float scale = view().model_scale;
          const bool ok = models::save_model_entry(model::kViewKey, view().rotation) &&
                          models::save_model_entry(model::kScaleKey, std::span<const float>(&scale, 1));
          if (ok) base::message(base::kMessageDataSaved);
        }
        if (light_changed && models::save_model_entry(model::kLightKey, view().light))
          base::message(base::kMessageDataSaved);
        break;
      }
      default: break;
    }
  }
}

}  // namespace display
