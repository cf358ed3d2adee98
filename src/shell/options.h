// Command-line options of qor.
#pragma once

#include <string>
#include <vector>

namespace shell {

struct Options {
  std::string document;       // a file named on the command line
  std::string snapshot;       // --snapshot PNG: the view surface written at exit
  std::string play;           // --play BATCH: replay a recorded batch file
  std::string record;         // --record BATCH: record the session
  int batch_delay_ms = 1000;  // --batch-delay MS: pause between replayed records
  bool tour = false;          // --tour: play the shipped tour batch file
  std::vector<std::string> errors;
};

// Parses qor's arguments (argv[0] excluded).
Options parse_options(const std::vector<std::string>& args);

// The usage text printed for --help and bad arguments.
const char* usage_text();

}  // namespace shell
