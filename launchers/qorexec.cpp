// qorexec: opens one document with the program the desktop associates with it,
// from the document's own folder. The argument is a path whose spaces were
// written as '?'; it is never read by a shell.
#include <cstdio>
#include <unistd.h>

#include "launch.h"

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  launch::ExecTarget t = launch::parse_exec_argument(argv[1]);
  // A folder that does not exist leaves the current folder as it is; the
  // opener then reports the missing document itself.
  if (!t.folder.empty() && chdir(t.folder.c_str()) != 0) std::perror(t.folder.c_str());
  // A name starting with '-' would be read as an option of the opener.
  if (!t.file.empty() && t.file[0] == '-') t.file = "./" + t.file;
  return launch::exec_opener(t.file);
}
