// A fresh state, the application offscreen, a model window inside a view of
// 400 x 300 pixels plus the menu strip, and a dispatcher that passes command
// records to the command handler the way the shell does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/frame_commands.h"
#include "core/state.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/model_window.h"
#include "platform/surface.h"
#include "support/headless.h"
#include "ui/message_catalogue.h"

namespace commands_test {

using platform::MsgType;

// Drawing area; the model window lies 2 pixels inside it. Drag waits accept
// model window points 10 <= x <= 380 and 10 <= y <= 290.
constexpr int kW = 400, kH = 300;

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(false);
    core::reset_state();
    platform::clear_messages();
    platform::view_surface().resize(kW + platform::kMenuStripWidth, kH);
    core::writable_state().shell.drawing_width = kW;
    core::writable_state().shell.drawing_height = kH;
    ASSERT_TRUE(platform::create_model_window(2, 2, kW - 4, kH - 4));
    render::ViewState& v = view();
    v.window_width = v.last_width = kW;
    v.window_height = v.last_height = kH;
    v.model_scale = 2.0f;
    ui().model_open = 1;
    ui().pixel_unit = 0.5f;
    platform::set_dispatcher([](const platform::Message& m) {
      if (m.type == MsgType::kCommand) commands::handle_command(m.command);
    });
    platform::set_message_box_hook([this](const platform::MessageBoxRequest& r) -> std::optional<int> {
      boxes_.push_back(r.text);
      return answer_;
    });
  }
  void TearDown() override {
    platform::set_message_box_hook({});
    platform::set_dispatcher({});
    platform::clear_messages();
    core::writable_state().view.model = nullptr;
    platform::destroy_model_window();
  }

  static render::ViewState& view() { return core::writable_state().view; }
  static ui::UiState& ui() { return core::writable_state().ui; }
  static commands::CommandsState& cmds() { return core::writable_state().commands; }

  // The catalogue texts of the message boxes shown, in order.
  std::vector<std::string> boxes_;
  int answer_ = platform::kIdOk;
};

// Input records in view pixels.
inline void post(MsgType type, int x = 0, int y = 0, int key = 0) {
  platform::Message m;
  m.type = type;
  m.x = x;
  m.y = y;
  m.key = key;
  m.target = platform::MsgTarget::kModelWindow;
  platform::post_message(m);
}

inline void post_command(int id) {
  platform::Message m;
  m.type = MsgType::kCommand;
  m.command = id;
  platform::post_message(m);
}

// An arrow key pressed and released.
inline void post_arrow(int vk) {
  post(MsgType::kKeyDown, 0, 0, vk);
  post(MsgType::kKeyUp, 0, 0, vk);
}

// A right click without movement: ends every navigation.
inline void post_right_click(int x = 200, int y = 150) {
  post(MsgType::kRightDown, x, y);
  post(MsgType::kRightUp, x, y);
}

}  // namespace commands_test
