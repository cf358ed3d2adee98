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

// Why `path` cannot be read as an input file ("no such file", "a folder, not a
// file", the system's reason), or "" when it can.
std::string input_file_problem(const std::string& path);

// Why a new file cannot be made at `path` because of its folder ("the folder
// ... does not exist", "... is not a folder"), or "" when the folder is there.
std::string output_folder_problem(const std::string& path);

// Writes s as a JSON string literal (quotes and escapes included). The bytes are
// taken as UTF-8; a byte that is not part of a well-formed sequence becomes U+FFFD,
// so the literal is valid UTF-8 whatever s holds.
std::string json_string(const std::string& s);

// Writes v as a JSON number with 9 significant digits; NaN and infinities,
// which JSON cannot hold, become null.
std::string json_number(double v);

}  // namespace tools
