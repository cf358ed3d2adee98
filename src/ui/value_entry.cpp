#include "ui/value_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/notify.h"
#include "core/state.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "store/record_store.h"
#include "ui/batch.h"
#include "ui/overlay.h"
#include "ui/pointer_wait.h"

namespace ui {

namespace {

using platform::Message;
using platform::MsgType;

// Box layout relative to x = drawing width + 6 and the drawing height H (pixels).
constexpr int kBoxLeft = 6;
constexpr int kFrameWidth = 125, kFrameHeight = 35, kFrameTop = 40, kFrameInset = 5;
constexpr int kFieldWidth = 115, kFieldHeight = 25, kFieldTop = 35;
constexpr int kBandWidth = 125, kBandHeight = 12, kBandTop = 57;
constexpr int kTextTop = 32, kTextInset = 3;
constexpr int kCharWidth = 6;          // the field shows one character per 6 pixels
constexpr int kCharCellHeight = 9;
// Characters the field shows with the caret after them; longer text scrolls left.
constexpr int kFieldChars = 17;
// The field's text line as the editor clears it: every character it shows and the caret.
constexpr int kLineWidth = (kFieldChars + 1) * kCharWidth, kLineHeight = 15;
constexpr int kPromptShown = 500;      // milliseconds the new box is shown before typing starts
// The box drawn again by a repaint, relative to x = drawing width + 2.
constexpr int kRepaintLeft = 2;
constexpr int kRepaintShown = 30;      // characters of prompt and default text drawn
constexpr int kMsgNameUsed = 53;

// What the field shows when an entry of numbers is refused.
constexpr std::string_view kDataError = "Data error";

UiState& st() { return own_state(); }

platform::Surface& surface() { return platform::view_surface(); }

// The line editor; a non-empty notice is shown in the field instead of the
// default text until the first key.
int edit_line(std::string& text, int x, int y, int mode, int length, std::string_view notice);

void draw_chars(std::string_view s, int x, int y, platform::Rgb colour) {
  for (size_t i = 0; i < s.size(); ++i)
    surface().text(x + kCharWidth * int(i), y, s.substr(i, 1), platform::kTextSmall, colour);
}

// The character a released key types, or 0 for keys that type nothing.
char typed_char(int key) {
  if (key >= 'A' && key < 'a') key += 'a' - 'A';
  if (key == platform::kVkPeriod) return '.';
  if (key == platform::kVkMinus) return '-';
  // Keys without a printable character (Shift, Ctrl, function keys...) would
  // put control bytes into names: they type nothing.
  if (key < ' ' || key > '~') return 0;
  return char(key);
}

// The part of s the field shows: its last characters when it is too long.
std::string_view field_tail(std::string_view s) {
  return s.size() > size_t(kFieldChars) ? s.substr(s.size() - size_t(kFieldChars)) : s;
}

// Reads up to count numbers of text into values; how many were read, or -1 when
// one is not a number a float can hold (300 digits would read as infinity).
int parse_numbers(const std::string& text, int count, std::span<float> values) {
  const char* p = text.c_str();
  int read = 0;
  for (; read < count && size_t(read) < values.size(); ++read) {
    char* end = nullptr;
    float v = std::strtof(p, &end);
    if (end == p) break;
    if (!std::isfinite(v)) return -1;
    values[size_t(read)] = v;
    p = end;
  }
  return read;
}

// Draws the frame, the field and the prompt band of a new box.
void draw_box(std::string_view prompt, EntryOptions options) {
  const int x = drawing_width() + kBoxLeft, h = drawing_height();
  int frame = options.frame_colour == kFrameLightGrey ? kLightGrey : options.frame_colour;
  fill_rect(Dc::kView, x - kFrameInset, h - kFrameTop, kFrameWidth, kFrameHeight, frame);
  fill_rect(Dc::kView, x, h - kFieldTop, kFieldWidth, kFieldHeight, kWhite);
  fill_rect(Dc::kView, x, h - kBandTop, kBandWidth, kBandHeight, kGrey);
  surface().text(x, h - kBandTop, prompt, platform::kTextNormal, st().text_colour);
  platform::update_view();
}

// One showing of the box; kEditInterrupted or kEditMouseEnded make the caller show it again.
int entry_once(std::string_view prompt, std::string& text, int count, std::span<float> values,
               int default_length, EntryOptions options) {
  UiState& u = st();
  default_length = std::clamp(default_length, 0, int(text.size()));
  u.entry_prompt = std::string(prompt.substr(0, kMaxPrompt));
  u.entry_default = text.substr(0, size_t(default_length));
  draw_box(u.entry_prompt, options);
  delay(kPromptShown);

  const int x = drawing_width() + kBoxLeft, h = drawing_height();
  const int tx = x + kTextInset, ty = h - kTextTop;
  if (options.input == 0) {
    surface().text(tx, ty, core::state().view.draw_mode < 0 ? std::string_view("Wait") : std::string_view(u.entry_default),
                   platform::kTextSmall, u.text_colour);
    platform::update_view();
    return 0;
  }

  if (count < 0) {
    for (;;) {
      int r = line_editor(text, tx, ty, kEditText, default_length);
      if (r == kEditInterrupted) {
        u.redraw_request = 0;
        clear_area(Dc::kView, tx, ty, 100, 18);
        continue;
      }
      if (options.input > 0 && r > 0 && name_used(text)) {
        base::message(kMsgNameUsed);
        clear_area(Dc::kView, tx, ty, 100, 18);
        continue;
      }
      return r;
    }
  }

  int length = default_length;
  std::string_view notice;
  std::vector<float> parsed(values.size());
  for (;;) {
    int r = edit_line(text, tx, ty, kEditNumbers, length, notice);
    if (r < 0) return r;
    const int read = numeric_text_test(text) == count ? parse_numbers(text, count, parsed) : -1;
    if (read < 0) {
      // Refused (a wrong count, a malformed or an infinite number): the notice
      // stays in the field until the next key, and editing resumes from the text.
      notice = kDataError;
      length = std::max(r - 1, 0);
      continue;
    }
    clear_area(Dc::kView, tx, ty, kLineWidth, kLineHeight);
    surface().text(x + 6, ty, field_tail(text), platform::kTextSmall, colour_of(kBlack));
    platform::update_view();
    std::copy_n(parsed.begin(), read, values.begin());
    return read > 0 ? 0 : kEditMouseEnded;
  }
}

}  // namespace

int value_entry(std::string_view prompt, std::string& text, int count, std::span<float> values,
                int default_length, EntryOptions options) {
  UiState& u = st();
  const platform::Rgb saved_colour = u.text_colour;
  if (options.frame_colour == kRed) u.text_colour = colour_of(kRed);
  int r = 0;
  for (;;) {
    r = entry_once(prompt, text, count, values, default_length, options);
    if (r >= 0) break;
    u.redraw_request = 0;
  }
  u.text_colour = saved_colour;
  return r;
}

int value_entry_over_model(std::string_view title, std::string& text, int count, std::span<float> values,
                           int default_length) {
  UiState& u = st();
  const int w = drawing_width(), h = drawing_height();
  grey_strip();
  const platform::Point o = dc_origin(Dc::kModel);
  surface().text(w - 130 + o.x, 10 + o.y, title, platform::kTextNormal, u.text_colour);
  outline_rect(Dc::kModel, {w - 115, 35, w - 63, 55});
  surface().text(w - 113 + o.x, 37 + o.y, "Backup", platform::kTextNormal, u.text_colour);
  fill_rect(Dc::kModel, w - 113, 37, 48, 16, -1);
  outline_rect(Dc::kView, {w - 6, 0, w - 5, h});
  EntryOptions options{u.backup_option ? kRed : kFrameLightGrey, 1};
  return value_entry("", text, count, values, default_length, options);
}

int line_editor(std::string& text, int x, int y, int mode, int length) {
  return edit_line(text, x, y, mode, length, {});
}

namespace {

int edit_line(std::string& text, int x, int y, int mode, int length, std::string_view notice) {
  UiState& u = st();
  if (batch_playing()) {
    std::string replayed;
    // The length is that of the text with its trailing space, as typed input gives.
    if (batch_read_text(mode == kEditNumbers, replayed) >= 0) {
      text = replayed;
      return int(text.size());
    }
  }
  u.value_entry_open = 1;
  const bool mouse_ends = length < 0;
  const size_t n = std::min(size_t(std::abs(length)), text.size());
  const std::string shown = text.substr(0, n);
  // The first key clears what the field showed: the default text or the notice.
  int shown_width = int(field_tail(shown).size()) * kCharWidth;
  if (notice.empty()) {
    draw_chars(field_tail(shown), x, y, u.text_colour);
  } else {
    clear_area(Dc::kView, x, y, kLineWidth, kLineHeight);
    surface().text(x, y, notice, platform::kTextSmall, u.text_colour);
    shown_width = kLineWidth;
  }
  std::string typed;
  int insertion = x;
  bool first_key = true;
  u.button_code = 0;
  // Shows the end of the typed text when it no longer fits; the caret follows it.
  auto scroll = [&] {
    clear_area(Dc::kView, x, y, kLineWidth, kCharCellHeight + 2);
    draw_chars(field_tail(typed), x, y, u.text_colour);
    insertion = x + int(field_tail(typed).size()) * kCharWidth;
  };
  for (;;) {
    // The caret waits under a notice until the next key clears it.
    if (!first_key || notice.empty()) surface().text(insertion, y + 1, "_", platform::kTextSmall, u.text_colour);
    platform::update_view();
    if (u.redraw_request) {
      u.value_entry_open = 0;
      return kEditInterrupted;
    }
    Message m = platform::get_message();
    if (m.type == MsgType::kNone) continue;
    if (m.type == MsgType::kKeyUp) {
      u.button_code = 3;
      if (m.key == platform::kVkReturn) {
        platform::dispatch_message(m);
        break;
      }
      if (first_key) {
        clear_area(Dc::kView, x, y, shown_width, notice.empty() ? kCharCellHeight : kLineHeight);
        first_key = false;
      }
      if (m.key == platform::kVkBack || m.key == platform::kVkLeft) {
        if (typed.size() > size_t(kFieldChars)) {
          typed.pop_back();
          scroll();
        } else if (!typed.empty()) {
          clear_area(Dc::kView, insertion - kCharWidth, y, 2 * kCharWidth, kCharCellHeight + 2);
          typed.pop_back();
          insertion -= kCharWidth;
        }
      } else if (char c = typed_char(m.key); c != 0 && int(typed.size()) < kMaxEntryChars) {
        bool accepted = mode != kEditNumbers || numeric_text_test(std::string_view(&c, 1)) >= 0;
        if (accepted && typed.size() >= size_t(kFieldChars)) {
          typed.push_back(c);
          scroll();
        } else if (accepted) {
          clear_area(Dc::kView, insertion, y, 9, 20);
          surface().text(insertion, y, std::string_view(&c, 1), platform::kTextSmall, u.text_colour);
          typed.push_back(c);
          insertion += kCharWidth;
        }
      }
    } else if (mouse_ends && (m.type == MsgType::kLeftUp || m.type == MsgType::kRightUp)) {
      if (m.type == MsgType::kRightUp) u.button_code = 2;
      platform::dispatch_message(m);
      u.value_entry_open = 0;
      return kEditMouseEnded;
    }
    platform::dispatch_message(m);
  }
  text = (typed.empty() ? shown : typed) + " ";
  if (batch_recording()) batch_append_text(mode == kEditNumbers, text);
  u.value_entry_open = 0;
  return int(text.size());
}

}  // namespace

int numeric_text_test(std::string_view text) {
  enum class At { kBetween, kDigit, kMinus, kDot, kExponent };
  At at = At::kBetween;
  int count = 0, digits = 0, minuses = 0, dots = 0, exponents = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      at = At::kDigit;
      ++digits;
    } else if (c == ' ') {
      if (at != At::kBetween) {
        if (digits == 0 || at == At::kExponent || at == At::kMinus) return kMalformedNumber;
        ++count;
        digits = minuses = dots = exponents = 0;
        at = At::kBetween;
      }
    } else if (c == '-') {
      if (at == At::kDigit || at == At::kMinus || at == At::kDot || minuses >= 2) return kMalformedNumber;
      ++minuses;
      at = At::kMinus;
    } else if (c == '.') {
      if (dots > 0 || exponents > 0) return kMalformedNumber;
      ++dots;
      at = At::kDot;
    } else if (c == 'e' || c == 'E') {
      if (at == At::kMinus || at == At::kBetween || exponents > 0 || digits == 0) return kMalformedNumber;
      ++exponents;
      at = At::kExponent;
    } else {
      return kBadCharacter;
    }
  }
  // A last number without its trailing space counts only after another number.
  if (at != At::kBetween && count > 0) ++count;
  return count;
}

int name_used(std::string_view name, store::RecordStore* store) {
  if (!store || !store->is_open()) return 0;
  return store->find_motion_name(name) > 0 ? 1 : 0;
}

int name_used(std::string_view name) { return name_used(name, st().model_store); }

void redraw_value_entry() {
  UiState& u = st();
  if (!u.value_entry_open) return;
  const int x = drawing_width() + kRepaintLeft, h = drawing_height();
  fill_rect(Dc::kView, x - kFrameInset, h - kFrameTop, 130, kFrameHeight, kRed);
  fill_rect(Dc::kView, x, h - kFieldTop, 120, kFieldHeight, kWhite);
  fill_rect(Dc::kView, x, h - 30, 110, 15, kWhite);
  fill_rect(Dc::kView, x, h - 52, kBandWidth, kBandHeight, kGrey);
  const platform::Rgb red = colour_of(kRed);
  surface().text(x, h - 52, std::string_view(u.entry_prompt).substr(0, kRepaintShown), platform::kTextNormal,
                 red);
  surface().text(x + 4, h - 30, field_tail(std::string_view(u.entry_default).substr(0, kRepaintShown)),
                 platform::kTextSmall, red);
  platform::update_view();
}

}  // namespace ui
