#include "ui/menu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/state.h"
#include "ui/ui_hooks.h"
#include "platform/frame.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "ui/batch.h"
#include "ui/overlay.h"

namespace ui {

namespace {

// Strip layout, relative to the strip's left x0 = drawing width - 4 (pixels).
constexpr int kSquareOffset = 10;   // item squares and title text
constexpr int kSquareSize = 10;
constexpr int kTextOffset = 22;     // item text
constexpr int kDotSize = 6;         // the selected item's white dot, 2 pixels inside its square
constexpr int kTitleTop = 5;
constexpr int kTitleLineStep = 20;
constexpr int kInstructionStep = 12;
constexpr int kInstructionIndent = 8;
constexpr int kItemLineStep = 12;
constexpr int kHintStartStep = 14;
constexpr int kHintLineStep = 9;
constexpr int kOneLineItemStep = 20;
constexpr int kLongItemStep = 17;
constexpr int kBackupLeft = 41;     // strip centre - 24
constexpr int kBackupWidth = 49, kBackupHeight = 24;
// Heading lines use the view's own font.
constexpr int kHeadingFont = platform::kTextNormal;

UiState& st() { return own_state(); }

// A label or title line as drawn, and whether it ended with "*".
struct Line {
  std::string text;
  bool starred = false;
};

// Splits s at backslashes up to the first "\n" (or its end); pos moves past the "\n".
std::vector<Line> split_lines(std::string_view s, size_t& pos, size_t max_line, size_t max_lines) {
  std::vector<Line> lines;
  Line cur;
  size_t scanned = 0;
  auto flush = [&] {
    if (!cur.text.empty() && cur.text.back() == '*') {
      cur.text.pop_back();
      cur.starred = true;
    }
    if (lines.size() < max_lines) lines.push_back(std::move(cur));
    cur = Line{};
    scanned = 0;
  };
  while (pos < s.size() && s[pos] != '\n') {
    char c = s[pos++];
    if (c == '\\') {
      flush();
    } else if (scanned < max_line) {
      cur.text.push_back(c);
      ++scanned;
    }
  }
  if (pos < s.size()) ++pos;
  flush();
  return lines;
}

// Lines of each item: the text after the item number up to its "\n".
std::vector<std::vector<Line>> parse_items(std::string_view text, int count) {
  std::vector<std::vector<Line>> items;
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    for (int d = 0; d < 2 && pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++d)
      ++pos;
    if (pos >= text.size()) {
      items.emplace_back();
      continue;
    }
    items.push_back(split_lines(text, pos, kMaxItemLine, kMaxItemLines));
  }
  return items;
}

bool has_ink(const std::string& s) { return s.find_first_not_of(' ') != std::string::npos; }

// Batch playback shows every menu, so that a replayed run can be watched.
bool menus_hidden() { return (st().menus_hidden || core::state().view.draw_mode < 0) && !batch_playing(); }

// In playback, a replayed point outside the item column carries the recorded
// choice in its last byte: '1' and '2' are plain button codes (keep waiting),
// anything else is the menu result (255 the Backup button).
bool replayed_choice(int& result) {
  if (!batch_playing()) return false;
  int b = batch_replayed_choice_byte();
  if (b < 0 || b == '1' || b == '2') return false;
  result = b == kBatchBackupChoice ? kMenuBackup : b;
  return true;
}

// Draws the kept title and the given number of items of the kept text.
void render(int items, bool backup) {
  UiState& u = st();
  platform::Surface& s = platform::view_surface();
  const int w = drawing_width(), h = drawing_height();
  const int x0 = w - 4;
  const platform::Rgb colour = u.value_entry_open ? colour_of(kBlack) : u.text_colour;

  // The grey reaches the view's right edge: a long item ("Advanced Modules")
  // would otherwise end in a glyph cut by a white band.
  const int strip_fill = std::max(platform::kMenuStripWidth, s.width() - (x0 + 1));
  if (!u.skip_background) fill_rect(Dc::kView, x0 + 1, 0, strip_fill, h - 3, kGrey);

  int x = x0 + kSquareOffset, y = kTitleTop;
  int font = kHeadingFont;
  bool instruction = false;
  size_t pos = 0;
  for (const Line& line : split_lines(u.menu_title, pos, kMaxTitleLine, kMaxItemLines)) {
    s.text(x, y, line.text, font, colour);
    if (instruction) {
      y += kInstructionStep;
    } else {
      y += kTitleLineStep;
      if (line.starred) {
        instruction = true;
        font = platform::kTextSmall;
        x += kInstructionIndent;
      }
    }
  }
  outline_rect(Dc::kView, {x0 + 3, y + 3, w + 124, y + 4});

  std::vector<int>& a = u.item_anchors;
  a.assign(2 + 2 * size_t(items), 0);
  a[0] = x0 + kSquareOffset;
  a[1] = platform::kMenuStripWidth;
  y += kTitleLineStep;
  const auto parsed = parse_items(u.menu_text, items);
  for (int i = 1; i <= items; ++i) {
    fill_rect(Dc::kView, x0 + kSquareOffset, y, kSquareSize, kSquareSize, kRed);
    a[2 * i] = y;
    a[2 * i + 1] = y - 1;  // no line with ink yet: the item cannot be hit
    if (i - 1 == u.marker_index) {
      u.marker_pos[0] = x0 + kSquareOffset;
      u.marker_pos[1] = y;
    }
    const auto& lines = parsed[size_t(i - 1)];
    int v = y - 3;
    int item_font = platform::kTextNormal;
    bool hint = false;
    for (size_t k = 0; k < lines.size(); ++k) {
      // Long labels ("Save Quality Image") are condensed rather than cut by the view's edge.
      s.text(x0 + kTextOffset, v, lines[k].text, item_font, colour, s.width() - (x0 + kTextOffset) - 1);
      if (has_ink(lines[k].text)) a[2 * i + 1] = v + 12;
      if (k + 1 == lines.size()) break;
      int step = kItemLineStep;
      if (hint) {
        step = kHintLineStep;
      } else if (lines[k].starred) {
        hint = true;
        item_font = platform::kTextSmall;
        step = kHintStartStep;
      }
      y += step;
      v += step;
    }
    y += lines.size() > 1 ? kLongItemStep : kOneLineItemStep;
  }

  int bottom = y + 2;
  if (backup) {
    auto& b = u.backup_rect;
    b = {x0 + kBackupLeft, y, x0 + kBackupLeft + kBackupWidth, y + kBackupHeight};
    outline_rect(Dc::kView, {b[0], b[1], b[2], b[3]});
    s.text(b[0] + 3, b[1] + 4, "Backup", platform::kTextNormal, colour, kBackupWidth - 6);
    fill_rect(Dc::kView, b[0] + 2, b[1] + 2, kBackupWidth - 4, kBackupHeight - 4, -1);
    bottom = y + kBackupHeight;
  }
  u.frame_bottom = bottom;
  u.skip_background = 0;
  outline_rect(Dc::kView, {x0 + 2, 0, x0 + 3, h});

  if (u.selected_item >= 1 && u.selected_item <= items)
    fill_rect(Dc::kView, a[0] + 2, a[2 * size_t(u.selected_item)] + 2, kDotSize, kDotSize, kWhite);
  for (int g : u.green_items) {
    if (g >= 1 && g <= items && g <= kMaxGreenItem)
      fill_rect(Dc::kView, a[0], a[2 * size_t(g)], kSquareSize, kSquareSize, kGreen);
  }

  if (u.texture_active) {
    hooks().texture_preview(x0 + kSquareOffset, bottom + 36, h - bottom - 36);
    s.text(x0 + 50, bottom + 4, "Active", platform::kTextNormal, colour);
    s.text(x0 + 50, bottom + 19, "Texture", platform::kTextNormal, colour);
  }
  platform::update_view();
}

// Keeps the menu for repaints and draws it unless the menus are hidden.
void show(std::string_view title, int kept_count, int items, bool backup, std::string_view text) {
  UiState& u = st();
  if (menus_hidden()) {
    if (kept_count != kTitleOnly) {
      u.menu_count = kept_count;
      u.menu_backup = backup ? 1 : 0;
      u.menu_text = std::string(text.substr(0, kMaxMenuText));
    }
    return;
  }
  u.menu_count = kept_count;
  u.menu_backup = backup ? 1 : 0;
  if (kept_count != kTitleOnly) u.menu_text = std::string(text.substr(0, kMaxMenuText));
  size_t end = title.find('\n');
  u.menu_title = std::string(title.substr(0, end == std::string_view::npos ? title.size() : end + 1))
                     .substr(0, kMaxTitle);
  render(items, backup);
}

bool in_rect(const std::array<int, 4>& r, int x, int y) {
  return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
}

// The item under (x, y), 0 when none; -1 when the point is outside the item column.
int hit_item(int x, int y, int items) {
  const std::vector<int>& a = st().item_anchors;
  if (x < a[0] || x > a[0] + a[1]) return -1;
  for (int i = 1; i <= items && 2 * size_t(i) + 1 < a.size(); ++i) {
    if (y >= a[2 * i] && y <= a[2 * i + 1]) return i;
  }
  return 0;
}

}  // namespace

void draw_menu(std::string_view title, int count, std::string_view text) {
  if (count == 0) return;
  if (count == kTitleOnly) {
    show(title, kTitleOnly, 0, false, text);
    return;
  }
  show(title, std::abs(count), std::abs(count), count < 0, text);
}

int menu_call(std::string_view title, int count, std::string_view text) {
  UiState& u = st();
  u.selected_item = 0;
  u.hit_window = 1;
  u.entry_prompt.clear();
  u.entry_default.clear();
  const int n = std::abs(count);
  const bool backup_allowed = count > 0;
  // Drawn directly so that a one-item menu with a Backup button is not taken for a title-only panel.
  show(title, n, n, backup_allowed, text);
  if (u.main_menu_showing) draw_main_menu_markers();

  int result = 0;
  for (;;) {
    int p[2] = {0, 0};
    int r = pointer_wait(platform::MsgTarget::kView, p, kWaitClick);
    if (r == kAbort) {
      result = kMenuAbort;
      break;
    }
    if (r == kRedraw) {
      if (u.caller_redraws || u.navigation_state > 0) {
        if (u.redraw_request == 3) hooks().redraw_scene(0);
        u.hit_window = 0;
        return kMenuRedraw;
      }
      if (u.model_open) hooks().redraw_scene(0);
      hooks().redraw_effects();
      u.redraw_request = 0;
      // Drawn again as it was, Backup button included: it stays clickable, so it stays visible.
      show(u.menu_title, n, n, backup_allowed, u.menu_text);
      if (u.main_menu_showing) draw_main_menu_markers();
      continue;
    }
    if (backup_allowed && in_rect(u.backup_rect, p[0], p[1])) {
      const auto& b = u.backup_rect;
      fill_rect(Dc::kView, b[0] + 2, b[1] + 2, b[2] - b[0] - 4, b[3] - b[1] - 4, -1);
      platform::update_view();
      result = kMenuBackup;
      break;
    }
    int item = hit_item(p[0], p[1], n);
    if (item > 0) {
      const std::vector<int>& a = u.item_anchors;
      fill_rect(Dc::kView, a[0] + 2, a[2 * size_t(item)] + 2, kDotSize, kDotSize, kWhite);
      platform::update_view();
      result = item;
      break;
    }
    if (item < 0 && replayed_choice(result)) break;
  }
  if (batch_recording() && (result >= 1 || result == kMenuBackup)) batch_store_menu_choice(result);
  u.selected_item = result;
  u.hit_window = 0;
  return result;
}

int menu_call_abortable(std::string_view title, int count, std::string_view text) {
  UiState& u = st();
  if (u.abort_request) return kMenuAbort;
  int r = menu_call(title, count, text);
  if (r == kMenuAbort && u.abort_request == 2) u.abort_request = 0;
  // Without a model the drawing area shows only what is still open: the picture
  // in memory, else nothing (a refused picture or a closed model leaves no trace).
  if (!u.model_open && platform::model_window_exists()) {
    clear_drawing_area();
    platform::update_view();
  }
  return r;
}

void redraw_current_menu() {
  UiState& u = st();
  if (u.menu_count == kTitleOnly) draw_menu(u.menu_title, kTitleOnly, {});
  else if (u.menu_count > 0) show(u.menu_title, u.menu_count, u.menu_count, u.menu_backup != 0, u.menu_text);
}

KeptMenu keep_menu() {
  UiState& u = st();
  KeptMenu k{u.menu_count, u.menu_backup, u.menu_text, u.menu_title, u.item_anchors, u.backup_rect,
             u.frame_bottom, u.selected_item, u.hit_window, u.main_menu_showing};
  u.main_menu_showing = 0;
  return k;
}

void restore_menu(const KeptMenu& kept) {
  UiState& u = st();
  u.menu_count = kept.count;
  u.menu_backup = kept.backup;
  u.menu_text = kept.text;
  u.menu_title = kept.title;
  u.main_menu_showing = kept.main_menu_showing;
  u.selected_item = kept.selected_item;
  u.hit_window = kept.hit_window;
  // The places the menu was drawn with; drawing it again (the window may have
  // changed meanwhile) puts them where they are now.
  u.item_anchors = kept.anchors;
  u.backup_rect = kept.backup_rect;
  u.frame_bottom = kept.frame_bottom;
  redraw_current_menu();
  if (u.main_menu_showing && u.menu_count > 0) draw_main_menu_markers();
}

void draw_main_menu_markers() {
  UiState& u = st();
  if (menus_hidden()) return;
  struct Marker { int dy, colour; };
  // Items 8 to 12 below the remembered square of item 8; item 11 takes two lines.
  static constexpr Marker kMarkers[] = {{0, kGrey}, {20, kBlack}, {40, kBlue}, {60, kBlue}, {89, kBlue}};
  for (const Marker& m : kMarkers)
    fill_rect(Dc::kView, u.marker_pos[0], u.marker_pos[1] + m.dy, kSquareSize, kSquareSize, m.colour);
  u.marker_index = 7;
  platform::update_view();
}

int menu_frame_bottom() { return st().frame_bottom; }

}  // namespace ui
