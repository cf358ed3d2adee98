/*
 * Checks the platform services around the program: starting another program, answering dialogs
 * through hooks, translating file filters and sleeping. The start test launches argv_recorder,
 * which writes the arguments it received to a file, and wait_for_lines polls for that file. The
 * dialog tests install a hook, make one call and remove the hook again, so later calls do not meet
 * it.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "support/headless.h"

namespace {

std::vector<std::string> wait_for_lines(const std::string& path) {
  // The program runs detached: give it up to ten seconds to write its file.
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) platform::sleep_ms(10);
  // The file exists as soon as it is opened, before its lines are written, hence the extra pause.
  // If it never appears, the result is an empty list.
  platform::sleep_ms(50);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(StartProgram, PassesArgumentsVerbatimAndRunsNoShell) {
  qortest::ensure_application(false);
  std::string dir = qortest::temp_folder("argv");
  std::string out = dir + "/args.txt";
  const std::vector<std::string> args = {"a b;$(touch x)'\"c", "`touch y` && touch z", "*"};
  // argv_recorder takes its first argument as the output path and does not record it, so the lines
  // read back must equal args alone.
  std::vector<std::string> argv = {out};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_TRUE(platform::start_program(std::string(QOR_BIN_DIR) + "/argv_recorder", argv, dir));
  EXPECT_EQ(wait_for_lines(out), args);
  // A shell reading these arguments would have run the touch commands and created these files.
  for (const char* f : {"x", "y", "z"}) EXPECT_FALSE(std::filesystem::exists(dir + "/" + f)) << f;
}

TEST(Dialogs, HooksAnswerInsteadOfAWindow) {
  qortest::ensure_application(false);
  platform::MessageBoxRequest seen;
  platform::set_message_box_hook([&](const platform::MessageBoxRequest& r) -> std::optional<int> {
    seen = r;
    return platform::kIdNo;
  });
  int answer = platform::message_box({"QOR message", "Continue?", platform::Buttons::kYesNo, platform::Icon::kQuestion});
  // The hook holds a reference to the local `seen`, so it must be removed before this test
  // returns.
  platform::set_message_box_hook({});
  EXPECT_EQ(answer, platform::kIdNo);
  EXPECT_EQ(seen.text, "Continue?");

  // Building the answer from the request shows that the folder reached the hook: "/models" gives
  // "/models/car.tri".
  platform::set_file_dialog_hook([](const platform::FileDialogRequest& r) -> std::optional<std::string> {
    return r.initial_folder + "/car.tri";
  });
  auto path = platform::file_dialog({false, "Open Model", "Model Files (*.tri)|*.tri||", "/models", ""});
  platform::set_file_dialog_hook({});
  EXPECT_EQ(path, std::optional<std::string>("/models/car.tri"));
}

TEST(Dialogs, WindowsFiltersBecomeQtFilters) {
  // The pattern list after the bar replaces the one in the description, and "*.*" becomes "*".
  EXPECT_EQ(platform::qt_filter_from_windows("Model Files (*.tri)|*.tri|All Files (*.*)|*.*||"),
            "Model Files (*.tri);;All Files (*)");
  EXPECT_EQ(platform::qt_filter_from_windows("Pictures (*.bmp;*.jpg)|*.bmp;*.jpg||"), "Pictures (*.bmp *.jpg)");
  // A description that is only a list of patterns is kept as given: the dialog shows it alone.
  EXPECT_EQ(platform::qt_filter_from_windows("(*.jpg, *.bmp)|*.bmp;*.jpg||"), "(*.jpg, *.bmp) (*.bmp *.jpg)");
}

TEST(Clock, SleepWaitsAtLeastTheAskedTime) {
  uint32_t t0 = platform::milliseconds();
  platform::sleep_ms(30);
  // Unsigned subtraction gives the right difference even if the counter wraps between the two
  // readings.
  EXPECT_GE(platform::milliseconds() - t0, 30u);
}

}  // namespace
