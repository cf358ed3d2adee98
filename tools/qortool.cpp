// qortool: the program's file inspectors and converters without a window.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tool_registry.h"

namespace {

void print_help() {
  std::printf("usage: qortool COMMAND [ARGS]\n\ncommands:\n");
  for (const tools::ToolCommand& c : tools::tool_commands()) std::printf("  %s\n", c.usage);
  std::printf("  --help\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    print_help();
    return argc < 2 ? 2 : 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  // Several commands may share a name (info for stores, models, movies...):
  // the first one that does not answer 125 ("not mine") wins.
  bool known = false;
  for (const tools::ToolCommand& c : tools::tool_commands()) {
    if (std::strcmp(c.name, argv[1]) != 0) continue;
    known = true;
    int rc = c.run(args);
    if (rc != 125) return rc;
  }
  std::fprintf(stderr, known ? "qortool: %s: no handler for these arguments\n" : "qortool: unknown command '%s'\n", argv[1]);
  return 2;
}
