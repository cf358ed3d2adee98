// Fixture of the interaction tests: a headless view whose drawing area is W x H
// with the menu strip beside it, painted white, an empty message queue and no
// dispatcher. The interaction layer's hooks are put back after each test.
#pragma once

#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "support/headless.h"
#include "support/restore.h"
#include "ui/ui_hooks.h"

namespace qortest {

template <int W, int H>
class HeadlessViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application(false);
    core::reset_state();
    platform::clear_messages();
    platform::set_dispatcher({});
    platform::Surface& s = platform::view_surface();
    s.resize(W + platform::kMenuStripWidth, H);
    s.fill_rect(0, 0, W + platform::kMenuStripWidth, H, {255, 255, 255});
    set_drawing_area();
  }
  void TearDown() override { platform::set_dispatcher({}); }

  Restore<ui::UiHooks> keep_hooks_{ui::hooks()};

  // The drawing area the fixture was made for (again after a state reset).
  static void set_drawing_area() {
    core::writable_state().shell.drawing_width = W;
    core::writable_state().shell.drawing_height = H;
  }
  // Posts a command message whose handling sets request to value, as a menu
  // command of the frame raises an abort or redraw request.
  static void post_command_raising(int& request, int value) {
    platform::set_dispatcher([&request, value](const platform::Message& m) {
      if (m.type == platform::MsgType::kCommand) request = value;
    });
    platform::Message cmd;
    cmd.type = platform::MsgType::kCommand;
    platform::post_message(cmd);
  }
  static ui::UiState& u() { return core::writable_state().ui; }
  static platform::Rgb px(int x, int y) { return platform::view_surface().pixel(x, y); }
};

}  // namespace qortest
