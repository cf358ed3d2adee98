// qor: the application. Creates the frame, then runs the program's own loop,
// which never returns: the program ends through platform::exit_process.
#include <cstdio>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "platform/app.h"
#include "platform/frame.h"
#include "shell/options.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(shell::usage_text(), stdout);
      return 0;
    }
  }
  shell::Options options = shell::parse_options(args);
  if (!options.errors.empty()) {
    for (const std::string& e : options.errors) std::fprintf(stderr, "qor: %s\n", e.c_str());
    std::fputs(shell::usage_text(), stderr);
    return 2;
  }
  if (!platform::create_application(argc, argv)) {
    std::fprintf(stderr, "qor: the main window could not be created\n");
    return 1;
  }
  platform::set_snapshot_path(options.snapshot);
  app::install_subsystems();
  if (!options.document.empty()) platform::open_document_through_frame(options.document);
  shell::run_program(options);
}
