// What the in-process shell tests share: played runs that choose main menu
// items, and a fresh session in this process for each test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/state.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/messages.h"
#include "platform/model_window.h"
#include "shell/program_folder.h"
#include "shell/shell.h"
#include "shell/shell_hooks.h"
#include "support/headless.h"
#include "ui/message_catalogue.h"

namespace shell_test {

// A played run choosing the given main menu items in turn: a point outside the
// item column followed by the choice byte selects that item whatever the window size.
inline std::string run_choosing(std::initializer_list<int> items) {
  std::string run = "<";
  for (int item : items) run += std::string(" 10 10 ") + char(item) + " ";
  return run + ">\r";
}

// The application with its frame, a reset state, the shell's dispatcher and
// the shipped program folder; hooks and the model window are cleared afterwards.
class Session : public testing::Test {
 protected:
  void SetUp() override {
    qortest::ensure_application(true);
    core::reset_state();
    platform::set_dispatcher(&shell::dispatch);
    platform::document() = {};
    ui::install_message_catalogue();
    core::writable_state().shell.program_folder = shell::find_program_folder();
  }
  void TearDown() override {
    shell::hooks() = {};
    platform::set_message_box_hook({});
    if (platform::model_window_exists()) platform::destroy_model_window();
  }
};

}  // namespace shell_test
