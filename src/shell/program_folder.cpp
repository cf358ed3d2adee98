/*
 * Finds the shipped data files and launchers relative to the running executable, preferring the
 * installed layout over a single shared folder. Nothing is cached: each call asks the file system
 * again.
 */
#include "shell/program_folder.h"

#include <system_error>

#include "base/paths.h"

namespace shell {

namespace fs = std::filesystem;

fs::path program_folder_for(const fs::path& exe_folder) {
  std::error_code ec;
  // For an executable in /opt/bin this tests /opt/share/qor.
  fs::path share = exe_folder.parent_path() / "share" / "qor";
  if (fs::is_directory(share, ec)) return share;
  return exe_folder;
}

fs::path launcher_folder_for(const fs::path& exe_folder, const fs::path& program_folder) {
  std::error_code ec;
  fs::path libexec = exe_folder.parent_path() / "libexec" / "qor";
  if (fs::is_directory(libexec, ec)) return libexec;
  return program_folder;
}

std::string launcher_path(const std::string& program_folder, const std::string& name) {
  return program_file(launcher_folder_for(base::executable_folder(), program_folder).string(), name);
}

std::string find_program_folder() {
  std::string folder = program_folder_for(base::executable_folder()).string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string program_file(const std::string& folder, const std::string& name) {
  fs::path exact = fs::path(folder) / name;
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact.string();
  const std::string wanted = base::to_lower(name);
  // Stepping with increment(ec) keeps a folder that can't be read from throwing; the scan ends and
  // the exact path is returned. Directory order is unspecified, so among names differing only in
  // case either may be found.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (base::to_lower(it->path().filename().string()) == wanted) return it->path().string();
  }
  return exact.string();
}

}  // namespace shell
