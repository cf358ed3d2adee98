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

// What the commands called `name` take, from their usage lines ("info FILE.tri ..."
// gives "FILE.tri"): "FILE.tri, FILE.gea".
std::string accepted_by(const char* name) {
  std::string list;
  for (const tools::ToolCommand& c : tools::tool_commands()) {
    if (std::strcmp(c.name, name) != 0) continue;
    std::string usage = c.usage;
    const size_t start = usage.find(' ');
    if (start == std::string::npos) continue;
    const size_t end = usage.find(' ', start + 1);
    list += (list.empty() ? "" : ", ") + usage.substr(start + 1, end == std::string::npos ? end : end - start - 1);
  }
  return list;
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
  if (!known) {
    std::fprintf(stderr, "qortool: unknown command '%s' (qortool --help lists them)\n", argv[1]);
    return 2;
  }
  // Every handler declined: the file is of a kind this command does not read.
  const std::string what = args.size() == 1 ? args[0] + ": not a kind of file " + argv[1] + " reads" : "wrong arguments";
  std::fprintf(stderr, "qortool %s: %s; it takes %s\n", argv[1], what.c_str(), accepted_by(argv[1]).c_str());
  return 2;
}
