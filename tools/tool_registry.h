// Registry of qortool commands. Each command file defines one static
// ToolCommand registration: name, a one-line usage and the function to run.
#pragma once

#include <string>
#include <vector>

namespace tools {

// A command's entry point: args are the words after the command name; returns the exit code.
using ToolMain = int (*)(const std::vector<std::string>& args);

struct ToolCommand {
  const char* name;
  const char* usage;
  ToolMain run;
};

// All registered commands, in registration order.
std::vector<ToolCommand>& tool_commands();

// Adds a command at static-initialisation time: `static tools::Register r{{"info", "...", &run}};`
struct Register {
  explicit Register(ToolCommand c) { tool_commands().push_back(c); }
};

// Writes s as a JSON string literal (quotes and escapes included).
std::string json_string(const std::string& s);

}  // namespace tools
