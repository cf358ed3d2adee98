#include "shell/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "support/headless.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, IsTheExecutablesFolderNotTheCurrentFolder) {
  fs::path old = fs::current_path();
  std::string elsewhere = qortest::temp_folder("elsewhere");
  fs::current_path(elsewhere);
  std::string folder = shell::find_program_folder();
  fs::current_path(old);
  EXPECT_EQ(folder, base::executable_folder().string() + "/");
  // The build copies the shipped data there.
  EXPECT_TRUE(fs::exists(shell::program_file(folder, "qorWelcome.jpg")));
}

TEST(ProgramFolder, InstalledProgramsUseTheShareFolder) {
  fs::path root = qortest::temp_folder("installed");
  fs::create_directories(root / "bin");
  EXPECT_EQ(shell::program_folder_for(root / "bin"), root / "bin");
  fs::create_directories(root / "share" / "qor");
  EXPECT_EQ(shell::program_folder_for(root / "bin"), root / "share" / "qor");
}

TEST(ProgramFolder, InstalledProgramsStartTheirLaunchersFromLibexec) {
  fs::path root = qortest::temp_folder("installed-launchers");
  fs::create_directories(root / "bin");
  fs::create_directories(root / "share" / "qor");
  // A build tree: the launchers sit in the program folder, beside the data.
  EXPECT_EQ(shell::launcher_folder_for(root / "bin", root / "bin"), root / "bin");
  // Installed: the program folder holds data only, the launchers are in libexec/qor.
  fs::create_directories(root / "libexec" / "qor");
  EXPECT_EQ(shell::launcher_folder_for(root / "bin", root / "share" / "qor"), root / "libexec" / "qor");
  // The running tests are in a build tree; a missing launcher is named where it belongs.
  const std::string elsewhere = (root / "share" / "qor").string() + "/";
  EXPECT_EQ(shell::launcher_path(elsewhere, "qormodel"), (root / "share" / "qor" / "qormodel").string());
}

TEST(ProgramFolder, FilesAreFoundWithoutRegardToCaseInLongFolders) {
  // Far beyond the 255 characters of a Windows path buffer.
  fs::path folder = qortest::temp_folder("case");
  for (int i = 0; i < 6; ++i) folder /= std::string(50, char('a' + i));
  fs::create_directories(folder);
  std::ofstream(folder / "qorwelcome.wav") << "x";
  std::string f = folder.string() + "/";
  EXPECT_EQ(shell::program_file(f, "qorWelcome.wav"), (folder / "qorwelcome.wav").string());
  EXPECT_EQ(shell::program_file(f, "qorwelcome.wav"), (folder / "qorwelcome.wav").string());
  EXPECT_EQ(shell::program_file(f, "missing.jpg"), (folder / "missing.jpg").string());
}

}  // namespace
