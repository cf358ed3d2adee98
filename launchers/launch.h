// What the launchers share: the maker's web address and handing a document or
// address to the desktop's opener.
#pragma once

#include <string>

namespace launch {

// The maker's web site, ending in '/': the QOR_MAKER_SITE environment variable,
// else "MakerSite" in the [Web] section of the program's settings file, else a
// neutral default.
std::string maker_site();

// Replaces this process with the desktop's opener (xdg-open, found on PATH)
// for target, passed as one argument; returns only when that fails (exit code).
int exec_opener(const std::string& target);

// Turns a qorexec argument into the folder to change to and the file to open:
// every '?' becomes a space (the main program writes spaces that way), at most
// 256 characters are used, and the path is split at its last '/' or '\'.
struct ExecTarget {
  std::string folder;  // empty: stay in the current folder
  std::string file;
};
ExecTarget parse_exec_argument(const std::string& arg);

}  // namespace launch
