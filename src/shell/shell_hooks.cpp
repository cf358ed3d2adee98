#include "shell/shell_hooks.h"

namespace shell {

ShellHooks& hooks() {
  static ShellHooks h;
  return h;
}

}  // namespace shell
