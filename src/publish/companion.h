// The companion file of a publish file (same name, extension "bk"): one line
// naming a document relative to the publish file's folder, usually its web
// page. Review opens that document through the qorexec launcher, which gets
// the document's full path as one argument (never through a shell).
#pragma once

#include <string>

#include "base/status.h"

namespace publish {

// The launcher that opens a document with the desktop's program for it.
inline constexpr const char* kExecLauncher = "qorexec";

// The companion file's path: the publish file with extension "bk".
std::string companion_file_for(const std::string& pub);

// Writes the companion file naming `document` (a name in the publish folder).
base::Status write_companion(const std::string& pub, const std::string& document);

// The document a companion file names, resolved against the publish folder.
// `present` is false when there is no companion file (nothing to open). A first
// line that is empty, absolute, leaves the folder (".."), holds control or shell
// characters or '?', is over 255 characters, or names a file that is missing, is
// refused with the reason.
struct Companion {
  bool present = false;
  std::string document;   // the full path to open
  base::Status problem;
};
Companion resolve_companion(const std::string& pub);

// The launcher's argument for a full path: every space written as '?'.
std::string launcher_argument(const std::string& path);

}  // namespace publish
