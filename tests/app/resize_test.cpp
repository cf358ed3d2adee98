// The program follows the frame's size in every state: the main menu, a
// submenu, an open value entry and a plain pointer wait. The frame is resized
// through Qt while the program waits; the strip must then be drawn at its new
// place and clicks there must reach the items.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QToolBar>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/state.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/model_window.h"
#include "platform/qt_frame.h"
#include "platform/surface.h"
#include "shell/fit_window.h"
#include "shell/main_loop.h"
#include "shell/model_window_ops.h"
#include "shell/program_folder.h"
#include "shell/shell.h"
#include "shell/shell_hooks.h"
#include "support/headless.h"
#include "ui/pointer_wait.h"
#include "ui/value_entry.h"

namespace {

using platform::MsgType;
using platform::Rgb;

// A command id no menu uses: the test's next step.
constexpr int kStep = 1;
constexpr Rgb kGrey{192, 192, 192}, kRed{255, 0, 0}, kWhite{255, 255, 255}, kLightGrey{200, 200, 200};

// Top of item i's square in a menu whose title is one line: 45, then 20 apart
// for one-line items.
constexpr int kFirstItemTop = 45, kItemStep = 20;
// Top of "12 Previous Menu" in the Models menu, whose items 4, 7, 8 and 9 carry hints.
constexpr int kModelsPreviousTop = 321;

class Resize : public testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(true);
    core::reset_state();
    platform::clear_messages();
    app::install_subsystems();
    core::writable_state().shell.program_folder = shell::find_program_folder();
    platform::set_message_box_hook([this](const platform::MessageBoxRequest& r) -> std::optional<int> {
      boxes.push_back(r.text);
      return platform::kIdOk;
    });
    platform::set_dispatcher([this](const platform::Message& m) {
      if (m.type == MsgType::kCommand && m.command == kStep) {
        if (next_step >= steps.size()) throw std::runtime_error("the click at the new place was not taken");
        steps[next_step++]();
        return;
      }
      shell::dispatch(m);
    });
    resize_frame(900, 700);
  }
  void TearDown() override {
    platform::set_dispatcher({});
    platform::set_message_box_hook({});
    platform::clear_messages();
    if (platform::model_window_exists()) platform::destroy_model_window();
    if (!main_frame()->toolbar()->isVisible()) platform::default_command(platform::cmd::kViewToolbar);
  }

  static void resize_frame(int w, int h) {
    main_frame()->resize(w, h);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  static void post_step() {
    platform::Message m;
    m.type = MsgType::kCommand;
    m.command = kStep;
    platform::post_message(m);
  }
  static void click(int x, int y) {
    qortest::post_mouse(MsgType::kLeftDown, x, y);
    qortest::post_mouse(MsgType::kLeftUp, x, y);
  }
  // The drawing area as the view now measures it, and the strip's left x0 = W - 4.
  static int view_w() { return main_frame()->view()->width() - platform::kMenuStripWidth; }
  static int view_h() { return main_frame()->view()->height(); }
  static int x0() { return view_w() - 4; }
  static Rgb px(int x, int y) { return platform::view_surface().pixel(x, y); }

  // The strip as it must look at the current size: grey to its bottom, the
  // rule on its left, the red square of item 1 of the menu shown, and the
  // program's drawing area the same size as the view's.
  void expect_strip_at_new_place(const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(core::writable_state().shell.drawing_width, view_w());
    EXPECT_EQ(core::writable_state().shell.drawing_height, view_h());
    EXPECT_EQ(platform::view_surface().width(), view_w() + platform::kMenuStripWidth);
    EXPECT_EQ(px(x0() + 120, view_h() - 10), kGrey);
    EXPECT_EQ(px(x0() + 2, view_h() / 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(px(x0() + 15, kFirstItemTop + 5), kRed);
    EXPECT_EQ(platform::model_window_rect().width(), view_w() - 4);
  }

  std::vector<std::function<void()>> steps;
  size_t next_step = 0;
  std::vector<std::string> boxes;
};

TEST_F(Resize, MenusAreDrawnAndAnsweredAtTheirNewPlace) {
  int old_x0 = 0;
  steps = {
      [&] {  // the main menu waits: the frame grows
        old_x0 = x0();
        resize_frame(1100, 760);
        post_step();
      },
      [&] {
        expect_strip_at_new_place("main menu, larger");
        // Where the strip was, the model window shows now: hardly any strip grey is left.
        int grey = 0;
        for (int y = 0; y < view_h(); ++y) grey += px(old_x0 + 60, y) == kGrey ? 1 : 0;
        EXPECT_LT(grey, view_h() / 4);
        click(x0() + 40, kFirstItemTop + 5);  // Models
        post_step();
      },
      [&] {  // the Models menu waits: the frame shrinks
        resize_frame(760, 620);
        post_step();
      },
      [&] {
        expect_strip_at_new_place("Models menu, smaller");
        EXPECT_EQ(px(x0() + 15, kModelsPreviousTop + 5), kRed);
        click(x0() + 40, kModelsPreviousTop + 5);  // Previous Menu
        post_step();
      },
      [&] {  // back in the main menu: the toolbar is switched off, so the view grows taller
        platform::Message hide;
        hide.type = MsgType::kCommand;
        hide.command = platform::cmd::kViewToolbar;
        platform::post_message(hide);
        post_step();
      },
      [&] {
        expect_strip_at_new_place("main menu without the toolbar");
        click(x0() + 40, kFirstItemTop + 6 * kItemStep + 5);  // Exit QOR
        post_step();
      },
  };
  post_step();
  std::string name;
  EXPECT_NO_THROW(EXPECT_EQ(shell::main_loop(name, 1), shell::kMainLoopExit));
  EXPECT_EQ(next_step, steps.size());
  EXPECT_TRUE(boxes.empty());
}

// A value entry and a pointer wait have the model window of the current size under them.
class ResizeWhileWaiting : public Resize {
 protected:
  void SetUp() override {
    Resize::SetUp();
    shell::follow_view_size();
    ASSERT_TRUE(shell::model_window(shell::kCreateModelWindow));
  }
};

TEST_F(ResizeWhileWaiting, TheValueEntryBoxMovesWithTheStrip) {
  int old_w = 0, old_h = 0;
  steps = {
      [&] {
        old_w = view_w();
        old_h = view_h();
        resize_frame(1150, 800);
        post_step();
      },
      [&] {
        const int x = view_w() + 6, h = view_h();
        EXPECT_EQ(core::writable_state().shell.drawing_width, view_w());
        EXPECT_EQ(px(x + 60, h - 20), kWhite) << "the field";
        EXPECT_EQ(px(x - 4, h - 38), kLightGrey) << "the box as the entry draws it";
        // No repaint's red copy is left half covered beside it.
        int red = 0;
        for (int yy = h - 60; yy < h; ++yy)
          for (int xx = view_w() - 6; xx < view_w() + platform::kMenuStripWidth; ++xx) red += px(xx, yy) == kRed;
        EXPECT_EQ(red, 0);
        // Nothing of the box is left where it was.
        EXPECT_NE(px(old_w + 2, old_h - 38), kLightGrey);
        qortest::post_key('7', "7");
        qortest::post_key(platform::kVkReturn, "\r");
      },
  };
  post_step();
  std::string text = "3";
  float v[1] = {};
  EXPECT_EQ(ui::value_entry("Frames", text, 1, v, 1, {}), 0);
  EXPECT_FLOAT_EQ(v[0], 7.0f);
  EXPECT_EQ(next_step, steps.size());
}

TEST_F(ResizeWhileWaiting, APointerWaitReturnsForARedrawAtTheNewSize) {
  steps = {[&] { resize_frame(700, 560); }};
  post_step();
  int p[2] = {0, 0};
  EXPECT_EQ(ui::pointer_wait(platform::MsgTarget::kView, p, ui::kWaitClick), ui::kRedraw);
  EXPECT_EQ(core::writable_state().shell.drawing_width, view_w());
  EXPECT_EQ(core::writable_state().shell.drawing_height, view_h());
  EXPECT_EQ(platform::model_window_rect().height(), view_h() - 4);
}

}  // namespace
