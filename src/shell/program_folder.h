// The program folder: where the shipped data files (welcome picture and sound,
// tour batch file, web-page template, placeholder model) are found.
// Installed, the layout under the prefix is bin/ (qor, qortool), share/qor/ (the
// program folder) and libexec/qor/ (the launchers); in a build tree all of them
// sit in one folder.
#pragma once

#include <filesystem>
#include <string>

namespace shell {

// The data folder for an executable in exe_folder: <prefix>/share/qor when the
// program is installed beside one, else the executable's own folder (a build tree).
std::filesystem::path program_folder_for(const std::filesystem::path& exe_folder);

// The folder of the helper programs (the launchers) for an executable in
// exe_folder: <prefix>/libexec/qor when installed beside one, else the program
// folder (a build tree, where they sit beside the data).
std::filesystem::path launcher_folder_for(const std::filesystem::path& exe_folder,
                                          const std::filesystem::path& program_folder);

// The path of the launcher `name` of the running executable; where it should be
// even when it is missing, so a failed start can name it.
std::string launcher_path(const std::string& program_folder, const std::string& name);

// Finds the program folder of the running executable, with a trailing '/'.
// The current folder plays no part.
std::string find_program_folder();

// The path of a file of the program folder. The name is matched exactly first,
// then without regard to case, so "qorWelcome.jpg" finds "qorwelcome.jpg";
// when neither exists the exact path is returned.
std::string program_file(const std::string& folder, const std::string& name);

}  // namespace shell
