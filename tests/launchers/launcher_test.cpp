/*
 * Starts the launcher programs as child processes and checks what they hand to xdg-open, then
 * tests the argument parser directly. The fixture puts a recording script first on PATH, and run()
 * returns what that script wrote: its working folder, then one line per argument. The tests
 * compare those lines with the folder, file name or page address they expect.
 */
#include "launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

// A folder with a stand-in xdg-open that records its folder and arguments.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qor-launch-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    std::ofstream opener(root_ / "bin" / "xdg-open");
    // The folder line truncates the record and the arguments are appended, so lines[0] is the
    // folder and lines[1] the first argument. printf with %s keeps backslashes and dollar signs in
    // an argument as they are.
    opener << "#!/bin/sh\npwd > \"$QOR_TEST_RECORD\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$QOR_TEST_RECORD\"; done\n";
    opener.close();
    fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs a launcher in `cwd` with one optional argument; returns the recorded lines.
  std::vector<std::string> run(const std::string& launcher, const std::vector<std::string>& args,
                               const fs::path& cwd, const std::string& site = "") {
    fs::path record = root_ / "record.txt";
    // Without this, a launcher that never reaches the opener would return the lines of the
    // previous run in the same test.
    fs::remove(record);
    qortest::ProgramCall call;
    call.program = launcher;
    call.args = args;
    call.cwd = cwd.string();
    call.log_path = (root_ / "launcher.log").string();
    call.set_env = {{"PATH", (root_ / "bin").string() + ":/usr/bin:/bin"},
                    {"QOR_TEST_RECORD", record.string()},
                    {"XDG_CONFIG_HOME", root_.string()}};
    // A QOR_MAKER_SITE inherited from the caller's environment would otherwise decide the result
    // of tests that pass no site.
    if (site.empty()) call.unset_env = {"QOR_MAKER_SITE"};
    else call.set_env.emplace_back("QOR_MAKER_SITE", site);
    exit_code_ = qortest::run_program(call).exit_code;
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  fs::path root_;
  int exit_code_ = -1;
};

TEST_F(LauncherTest, QorexecOpensTheFileFromItsFolderWithQuestionMarksAsSpaces) {
  fs::create_directories(root_ / "my docs");
  auto lines = run("qorexec", {"my?docs/read?me.htm"}, root_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(fs::path(lines[0]), root_ / "my docs");
  EXPECT_EQ(lines[1], "read me.htm");
  EXPECT_EQ(exit_code_, 0);
}

TEST_F(LauncherTest, ShellCharactersReachTheOpenerVerbatimAndRunNothing) {
  const std::string name = "a;b $(touch x) `touch y`.htm";
  auto lines = run("qorexec", {name}, root_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(fs::path(lines[0]), root_);  // a bare name opens in the current folder
  EXPECT_EQ(lines[1], "a;b $(touch x) `touch y`.htm");
  // The launcher runs in root_, so a shell that expanded the name would have left x and y here.
  EXPECT_FALSE(fs::exists(root_ / "x"));
  EXPECT_FALSE(fs::exists(root_ / "y"));
}

TEST_F(LauncherTest, WebLaunchersOpenTheirPagesOnTheConfiguredSite) {
  struct Case { const char* launcher; const char* page; };
  for (Case c : {Case{"qormodel", "models.htm"}, Case{"qorback", "backgrounds.htm"}, Case{"qormovie", "movies.htm"}}) {
    auto lines = run(c.launcher, {}, root_, "https://site.test/qor");
    ASSERT_EQ(lines.size(), 2u) << c.launcher;
    EXPECT_EQ(lines[1], std::string("https://site.test/qor/") + c.page);
  }
  // run() sets XDG_CONFIG_HOME to root_, so this is where the settings are looked up. With no site
  // in the environment the file decides, and its trailing slash must not be doubled before
  // models.htm.
  fs::create_directories(root_ / "Brightvale");
  std::ofstream(root_ / "Brightvale" / "QOR.conf") << "[General]\nx=1\n[Web]\nMakerSite=https://from.settings/\n";
  auto lines = run("qormodel", {}, root_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "https://from.settings/models.htm");
}

TEST(ExecArgument, SplitsAtTheLastSeparatorOfEitherKind) {
  struct Case { const char* arg; const char* folder; const char* file; };
  // Backslashes come out as slashes. A file directly under the root keeps "/" as its folder, which
  // sets it apart from a bare name with an empty folder.
  const Case cases[] = {
      {"C:\\My?Movies\\intro.htm", "C:/My Movies", "intro.htm"},
      {"/srv/pub?files/page.htm", "/srv/pub files", "page.htm"},
      {"bare?name.htm", "", "bare name.htm"},
      {"/top.htm", "/", "top.htm"},
  };
  for (const Case& c : cases) {
    launch::ExecTarget t = launch::parse_exec_argument(c.arg);
    EXPECT_EQ(t.folder, c.folder) << c.arg;
    EXPECT_EQ(t.file, c.file) << c.arg;
  }
}

}  // namespace
