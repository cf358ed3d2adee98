// Fixture of the dialog and batch tests: message boxes and file dialogs are
// answered by the fixture and kept for checking; the current folder is restored
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/dialogs.h"
#include "ui/batch.h"

namespace qortest {

class DialogHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::reset_state();
    start_folder = std::filesystem::current_path();
    platform::set_message_box_hook([this](const platform::MessageBoxRequest& r) -> std::optional<int> {
      messages.push_back(r.text);
      asked_while_playing.push_back(ui::batch_playing());
      return answer;
    });
    platform::set_file_dialog_hook([this](const platform::FileDialogRequest& r) {
      dialogs.push_back(r);
      return reply;
    });
  }
  void TearDown() override {
    std::filesystem::current_path(start_folder);
    platform::set_message_box_hook({});
    platform::set_file_dialog_hook({});
  }

  std::filesystem::path start_folder;
  std::vector<std::string> messages;         // texts of the message boxes shown
  std::vector<bool> asked_while_playing;     // whether playback was on for each of them
  std::vector<platform::FileDialogRequest> dialogs;
  std::optional<std::string> reply;          // the file dialogs' answer (nullopt: cancelled)
  int answer = platform::kIdOk;              // the message boxes' answer
};

}  // namespace qortest
