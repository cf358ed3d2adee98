/*
 * Draws three vertical sliders in the menu strip and runs the pointer loop that edits the model
 * colour or the light direction through them. Both modes share the view's single slider triple, so
 * the light mode borrows it: the colour values are copied first, light positions take their place,
 * and the colours go back at the end. A press picks a column, moves change its value and redraw
 * model and panel, and the release height picks a label. The ending then decides whether values
 * are put back, kept or also stored with the model.
 */
#include "display/slider_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/notify.h"
#include "core/state.h"
#include "model/model_record.h"
#include "models/open_flow.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/view_changes.h"
#include "ui/batch.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"
#include "ui/ui_changes.h"

namespace display {

namespace {

using platform::Rgb;

// Layout, relative to the view width W (the drawing area plus the menu strip).
constexpr int kFrameLeft = 138;  // E = W - 138
constexpr int kFrameWidth = 150, kFrameHeight = 300;
constexpr int kBoxLeft = 133, kBoxRight = 2, kBoxTop = 10, kBoxBottom = 290;
// The tracks start at W - 128, which is E + 10, so they coincide with the press columns below;
// move both together or presses will miss the drawn sliders.
constexpr int kTrackLeft = 128, kTrackWidth = 30, kTrackStep = 45, kTrackTop = 70, kTrackBottom = 230;
constexpr int kColumnOffset = 10, kColumnWidth = 30;  // press columns E + 10 + 45k .. E + 40 + 45k
constexpr int kKnobWidth = 26, kKnobHeight = 15;
constexpr int kTitleY = 20, kColumnLabelY = 52;
constexpr int kLabelX = 118, kSquare = 8;
// At this gain a single move of 116 pixels covers the whole range 0..255.
constexpr float kDragGain = 2.2f;

constexpr Rgb kPanelGrey{192, 192, 192};
constexpr Rgb kShadow{128, 128, 128};
constexpr Rgb kHighlight{255, 255, 255};
constexpr Rgb kInk{0, 0, 0};
constexpr Rgb kKnobColours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
constexpr Rgb kKnobGrey{211, 211, 211};

const char* const kColourLabels[3] = {" Red ", " Green ", " Blue "};
const char* const kLightLabels[3] = {"  X  ", "  Y    ", "  Z   "};

int view_width() { return ui::drawing_width() + platform::kMenuStripWidth; }

// This refers to the live state, so whoever needs the values from before a change must copy them.
const render::ViewState& view() { return core::state().view; }

// Without a model the size is 0, and the light conversions are then called with 0.
float model_size() { return view().model ? view().model->size : 0.0f; }

// A sunken rectangle: dark upper and left edges, light lower and right ones.
void sunken(platform::Surface& s, int x1, int y1, int x2, int y2, Rgb fill) {
  s.fill_rect(x1, y1, x2 - x1, y2 - y1, fill);
  s.line(x1, y1, x2, y1, kShadow);
  s.line(x1, y1, x1, y2, kShadow);
  s.line(x1, y2, x2, y2, kHighlight);
  s.line(x2, y1, x2, y2 + 1, kHighlight);
}

// The value a knob of slider k is drawn at (the third light slider runs upside down).
int knob_value(int mode, int k, int value) { return mode == kPanelLight && k == 2 ? 255 - value : value; }

void redraw_model(int mode) {
  render::textured_redraw(mode == kPanelColour ? render::kRedrawColour : render::kRedrawLight);
}

}  // namespace

// Both column edges count. With w = 1000, E is 862 and the columns are 872..902, 917..947 and
// 962..992; x = 910 falls in a gap and gives -1.
int panel_column(int x, int w) {
  const int e = w - kFrameLeft;
  for (int k = 0; k < 3; ++k) {
    const int left = e + kColumnOffset + kTrackStep * k;
    if (x >= left && x <= left + kColumnWidth) return k;
  }
  return -1;
}

// Only the height matters, so a drag begun in a column and released at y = 250 also chooses
// Restore. Rows 256 and 268 lie between labels and give 0, which leaves the panel running.
int panel_label(int y) {
  if (y >= kRestoreTop && y <= kRestoreTop + kLabelHeight) return kPanelRestored;
  if (y >= kSaveTop && y <= kSaveTop + kLabelHeight) return kPanelSaved;
  if (y >= kPreviousTop && y <= kPreviousTop + kLabelHeight) return kPanelLeft;
  return 0;
}

// The cast cuts toward zero on each move: 5 pixels up in one move add 11, but five moves of 1
// pixel add only 10.
int slider_after_move(int value, int previous_y, int y, bool reversed) {
  const int step = int(kDragGain * float(previous_y - y));
  return std::clamp(reversed ? value - step : value + step, 0, 255);
}

std::string knob_label(int mode, int value, float size) {
  char text[16];
  if (mode == kPanelColour) {
    std::snprintf(text, sizeof text, "%03d", std::clamp(value, 0, 999));
  } else {
    const float c = render::slider_to_light(value, size);
    const double mag = std::min(std::fabs(double(c)), 99999.0);
    std::snprintf(text, sizeof text, "%c%05d", c < 0 ? '-' : ' ', int(mag));
  }
  return text;
}

void draw_slider_panel(int mode) {
  platform::Surface& s = platform::view_surface();
  const int w = view_width(), e = w - kFrameLeft;
  s.fill_rect(e, 0, kFrameWidth, kFrameHeight, kPanelGrey);
  s.line(e, 0, e, kFrameHeight, kInk);
  s.line(e, kFrameHeight - 1, e + kFrameWidth, kFrameHeight - 1, kInk);
  sunken(s, w - kBoxLeft, kBoxTop, w - kBoxRight, kBoxBottom, kPanelGrey);
  const char* title = mode == kPanelColour ? "Model Color" : "Light Direction";
  s.text(w - kBoxLeft + (kBoxLeft - kBoxRight - s.text_width(title, platform::kTextNormal)) / 2, kTitleY, title,
         platform::kTextNormal, kInk);
  const auto& slider = view().slider;
  for (int k = 0; k < 3; ++k) {
    const int x1 = w - kTrackLeft + kTrackStep * k;
    sunken(s, x1, kTrackTop, x1 + kTrackWidth, kTrackBottom, kPanelGrey);
    s.text(x1 - 6, kColumnLabelY, mode == kPanelColour ? kColourLabels[k] : kLightLabels[k], platform::kTextSmall,
           kInk);
    const int value = slider[size_t(k)];
    // Only the position is mirrored: a third light slider at 200 is drawn where 55 would be, while
    // its label still uses 200. The drag reverses the same slider, so the two must agree.
    const int y = render::slider_knob_y(knob_value(mode, k, value));
    s.fill_rect(x1 + 2, y, kKnobWidth, kKnobHeight, mode == kPanelColour ? kKnobColours[k] : kKnobGrey);
    s.text(x1 + 2, y + 2, knob_label(mode, value, model_size()), platform::kTextSmall,
           mode == kPanelColour && k == 2 ? kHighlight : kInk, kKnobWidth);
  }
  const struct {
    int y;
    const char* text;
  } labels[] = {{kRestoreTop, "Restore"}, {kSaveTop, "Save"}, {kPreviousTop, "Previous Menu"}};
  for (const auto& l : labels) {
    s.fill_rect(w - kLabelX, l.y + 1, kSquare, kSquare, kInk);
    s.text(w - kLabelX + kSquare + 6, l.y - 2, l.text, platform::kTextSmall, kInk);
  }
  platform::update_view();
}

int slider_panel(int mode) {
  render::textured_redraw(render::kRedrawColour);
  render::set_slider_mode(mode);
  // These copies must be taken before the light positions overwrite the triple; Restore and the
  // clean-up at the end depend on them.
  const std::array<int, 3> kept = view().slider;
  const std::array<float, 3> kept_light = view().light;
  render::set_saved_sliders(kept);
  if (mode == kPanelLight) render::set_sliders(render::light_to_sliders(kept_light, model_size()));
  draw_slider_panel(mode);

  int events = 0, ending = 0;
  const int w = view_width();
  // Redraws the model and the panel after slider changes.
  auto show = [&] {
    redraw_model(mode);
    draw_slider_panel(mode);
  };
  // Every result counts toward the event limit, redraw requests included. A redraw is handled
  // here, and both loops then simply wait again.
  auto wait = [&](int wait_mode, int p[2]) {
    const int r = ui::pointer_wait(platform::MsgTarget::kView, p, wait_mode);
    ++events;
    if (r == ui::kRedraw) {
      ui::clear_redraw_request();
      show();
    }
    return r;
  };
  while (ending == 0) {
    int p[2] = {0, 0};
    int r = wait(ui::kWaitPress, p);
    if (r == ui::kAbort) {
      ending = kPanelLeft;
      break;
    }
    if (events >= kPanelEventLimit) break;
    if (r != ui::kWaitDone || core::state().ui.button_code != 1) continue;
    // A press outside the columns is followed too, with column -1, because the labels are chosen
    // by its release.
    const int column = panel_column(p[0], w);
    int previous_y = p[1];
    bool changed = false;
    // Follows the drag until the left button is released; the model is drawn
    // again once per batch of queued movements, not for every one of them.
    for (;;) {
      r = wait(-ui::kWaitDragLeft, p);
      if (r == ui::kAbort) {
        ending = kPanelLeft;
        break;
      }
      // A replayed run gives every point as an ordinary one (button code 0 for
      // moves and the release alike). Moves over the panel lie in the strip
      // and were recorded without a position; the release kept its position.
      if (r == ui::kWaitDone && ui::batch_playing() && p[0] != ui::kNoPoint) r = ui::kWaitLeftRelease;
      if (r == ui::kWaitLeftRelease) {
        ending = panel_label(p[1]);
        break;
      }
      if (events >= kPanelEventLimit) break;
      // A move without a position leaves previous_y alone, so the next real point is measured from
      // the last known height.
      if (r != ui::kWaitDone || column < 0 || p[1] == ui::kNoPoint) continue;
      std::array<int, 3> s = view().slider;
      const size_t k = size_t(column);
      s[k] = slider_after_move(s[k], previous_y, p[1], mode == kPanelLight && column == 2);
      // The height advances even when the value is held at 0 or 255, so turning back takes effect
      // at once.
      previous_y = p[1];
      if (s != view().slider) {
        render::set_sliders(s);
        changed = true;
      }
      if (changed && platform::pending_messages() == 0) {
        show();
        changed = false;
      }
    }
    // The drag may end while messages were still queued, leaving the last change undrawn.
    if (changed) show();
    if (ending == 0 && events >= kPanelEventLimit) break;
  }
  // Only the event limit gets here with no ending chosen.
  if (ending == 0) ending = mode == kPanelColour ? kPanelRestored : kPanelSaved;

  const float size = model_size();
  if (ending == kPanelRestored) {
    render::set_sliders(kept);
    // The kept light is set directly, since converting it through whole slider steps could alter
    // it.
    if (mode == kPanelLight) render::set_light(kept_light);
  } else if (mode == kPanelLight) {
    // Save and Previous Menu keep the light the sliders show.
    render::set_light(render::sliders_to_light(view().slider, size));
  }
  // Saving comes after set_light because it reads the light from the view. If the save fails, no
  // message appears here and the result is still kPanelSaved.
  if (ending == kPanelSaved) {
    const bool light = mode == kPanelLight;
    const auto values = light ? view().light : view().model_colour;
    if (models::save_model_entry(light ? model::kLightKey : model::kColourKey, values))
      base::message(base::kMessageDataSaved);
  }
  // Outside the panel the triple holds the model colour again.
  if (mode == kPanelLight) render::set_sliders(kept);
  // This has to follow the return of the colours to the triple, or light positions would be
  // recorded as the saved sliders.
  render::set_saved_sliders(view().slider);
  render::set_slider_mode(0);
  // The other endings need no redraw, as the last slider change is already on screen.
  if (ending == kPanelRestored) redraw_model(mode);
  return ending;
}

}  // namespace display
