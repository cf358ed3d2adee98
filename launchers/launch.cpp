/*
 * Works out which web address or document the launchers open and hands it to xdg-open. The address
 * comes from a chain of fallbacks, each tried only while the result is still empty. Because the
 * opener replaces the process, callers must change folder first.
 */
#include "launch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "base/paths.h"
#include "commands/frame_commands.h"

namespace launch {

namespace {

std::string settings_file() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string base = xdg && *xdg ? xdg : (home ? std::string(home) + "/.config" : std::string());
  // With neither variable set the path is empty, so the stream fails to open and the lookup yields
  // an empty site.
  return base.empty() ? std::string() : base + "/Brightvale/QOR.conf";
}

std::string site_from_settings() {
  std::ifstream in(settings_file());
  const std::string key = std::string(commands::kMakerSiteKey) + "=";
  std::string line, section;
  while (std::getline(in, line)) {
    // With CRLF endings, the CR would defeat the ']' test and end up in the address.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (section == commands::kWebSection && line.rfind(key, 0) == 0) {
      // The first match wins; an empty value makes maker_site use its default.
      return line.substr(key.size());
    }
  }
  return {};
}

}  // namespace

std::string maker_site() {
  std::string site;
  if (const char* env = std::getenv("QOR_MAKER_SITE"); env && *env) site = env;
  if (site.empty()) site = site_from_settings();
  if (site.empty()) site = commands::kDefaultMakerSite;
  if (site.back() != '/') site += '/';
  return site;
}

int exec_opener(const std::string& target) {
  std::string arg = target;
  char opener[] = "xdg-open";
  char* argv[] = {opener, arg.data(), nullptr};
  execvp(opener, argv);
  std::perror("xdg-open");
  return 1;
}

ExecTarget parse_exec_argument(const std::string& arg) {
  std::string path = arg.substr(0, 256);
  for (char& c : path) if (c == '?') c = ' ';
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return {"", path};
  std::string folder = base::to_local_path(path.substr(0, cut));
  // "/name" lives in the root folder.
  if (folder.empty()) folder = "/";
  // For "a/my?file.txt" cut is 1, so file becomes "my file.txt".
  return {folder, path.substr(cut + 1)};
}

}  // namespace launch
