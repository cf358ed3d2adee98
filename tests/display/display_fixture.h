// A fresh state, the application offscreen, a model window inside a drawing
// area of 400 x 300 pixels plus the menu strip, and a small grid model opened
// from a test folder with its model store; messages and dialogs are answered
// by the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/notify.h"
#include "base/safe_write.h"
#include "core/state.h"
#include "model/model_record.h"
#include "models/models_fixture.h"
#include "models/open_flow.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "store/record_store.h"
#include "support/headless.h"
#include "ui/batch.h"

namespace display_test {

using platform::MsgType;

constexpr int kW = 400, kH = 300;
// The view width W the slider panel is laid out from.
constexpr int kViewW = kW + platform::kMenuStripWidth;

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(false);
    core::reset_state();
    platform::clear_messages();
    platform::view_surface().resize(kViewW, kH);
    core::writable_state().shell.drawing_width = kW;
    core::writable_state().shell.drawing_height = kH;
    ASSERT_TRUE(platform::create_model_window(2, 2, kW - 4, kH - 4));
    render::ViewState& v = core::writable_state().view;
    v.window_width = v.last_width = kW;
    v.window_height = v.last_height = kH;
    dir_ = qortest::temp_folder("display");
    tri_ = dir_ + "/grid.tri";
    ASSERT_TRUE(base::safe_write(tri_, models_test::grid_tri(6, 4)));
    base::set_message_handler([this](int code, const std::string&) {
      messages_.push_back(code);
      return base::kAnswerOk;
    });
    platform::set_file_dialog_hook([this](const platform::FileDialogRequest&) -> std::optional<std::string> {
      return dialog_answer_;
    });
    platform::set_color_hook([this](platform::Rgb start) -> std::optional<platform::Rgb> {
      colour_starts_.push_back(start);
      return colour_answer_;
    });
  }
  void TearDown() override {
    std::string path = tri_;
    if (models::model_arrays_exist()) models::close_model(path);
    core::reset_state();
    base::set_message_handler({});
    platform::set_file_dialog_hook({});
    platform::set_color_hook({});
    platform::clear_messages();
    platform::destroy_model_window();
    std::filesystem::remove_all(dir_);
  }

  static const render::ViewState& view() { return core::state().view; }
  static render::ViewState& writable_view() { return core::writable_state().view; }

  // Opens the grid model as the Models menu does.
  void open() {
    std::string path = tri_;
    core::writable_state().models.first_open = 0;
    ASSERT_GE(models::open_model(path, false), 0);
    ASSERT_TRUE(models::model_arrays_exist());
  }
  void close() {
    std::string path = tri_;
    models::close_model(path);
  }

  // Entry `key` of the stored model record.
  std::vector<float> stored(int32_t key, size_t n) {
    std::vector<float> out(n, -12345.0f);
    // While the model is open its changes are in the store in use (a working copy).
    const auto& open_store = core::state().models.store;
    store::RecordStore closed;
    store::RecordStore* st = open_store && open_store->is_open() ? open_store.get() : &closed;
    if (st == &closed && closed.open(dir_ + "/grid.gea", store::OpenMode::kReadOnly) < 0) return {};
    if (st->read_sub_records(model::kModelRecord, key, std::span<float>(out)) < 0) return {};
    return out;
  }

  bool shown(int code) const { return std::find(messages_.begin(), messages_.end(), code) != messages_.end(); }

  std::string dir_, tri_;
  std::vector<int> messages_;
  std::optional<std::string> dialog_answer_;
  std::optional<platform::Rgb> colour_answer_;
  std::vector<platform::Rgb> colour_starts_;
};

// A mouse record at view pixels (the menu strip and the panel are in the view).
inline void post(MsgType type, int x, int y, bool left_held = false) {
  platform::Message m;
  m.type = type;
  m.x = x;
  m.y = y;
  m.left_held = left_held;
  m.target = platform::MsgTarget::kView;
  platform::post_message(m);
}

// A press at (x, y), moves through the given y values, and the release at the last one.
inline void post_drag(int x, int y, std::initializer_list<int> moves) {
  post(MsgType::kLeftDown, x, y);
  int last = y;
  for (int to : moves) {
    post(MsgType::kMouseMove, x, to, true);
    last = to;
  }
  post(MsgType::kLeftUp, x, last);
}

// A click (press and release) at (x, y).
inline void post_click(int x, int y) {
  post(MsgType::kLeftDown, x, y);
  post(MsgType::kLeftUp, x, y);
}

// A played batch: replayed menu choices, clicks and typed values.
struct Batch {
  std::string bytes = "<";
  Batch& choice(int item) {
    bytes += " 0 0 ";
    bytes += char(item);
    bytes += ' ';
    return *this;
  }
  Batch& click(int x, int y) { return point(x, y, 1); }
  // A point record with its button code (a drag's moves have 0).
  Batch& point(int x, int y, int button) {
    bytes += " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(button) + " ";
    return *this;
  }
  Batch& typed(const std::string& text) {
    bytes += text + "\r";
    return *this;
  }
  void play() { ui::batch_load_playback(bytes + ">\r", 0); }
};

}  // namespace display_test
