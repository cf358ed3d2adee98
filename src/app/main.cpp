// qor: the application. Creates the frame, then runs the program's own loop,
// which never returns: the program ends through platform::exit_process.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/play_movie.h"
#include "app/wiring.h"
#include "movie/movie_hooks.h"
#include "platform/app.h"
#include "platform/dialogs.h"
#include "platform/frame.h"
#include "platform/frame.h"
#include "render/frame_capture.h"
#include "shell/options.h"
#include "shell/program_folder.h"
#include "shell/shell.h"

namespace {

// A batch file named on the command line that cannot be used ends the program
// before it starts: headless nobody could step in, and on a screen a session
// that silently neither plays nor records is worse than a clear refusal.
void refuse_unusable_batch(const shell::Options& options) {
  std::error_code ec;
  const std::string tour = shell::program_file(shell::find_program_folder(), shell::kTourFile);
  const std::string problem = shell::batch_problem(options, tour, std::filesystem::current_path(ec).string());
  if (problem.empty()) return;
  std::fprintf(stderr, "qor: %s\n", problem.c_str());
  if (!platform::is_headless())
    platform::message_box({"QOR", problem, platform::Buttons::kOk, platform::Icon::kError});
  platform::exit_process(shell::kExitBatch);
}

}  // namespace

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
    return shell::kExitUsage;
  }
  // A stored movie is read before anything is shown: a file or entry that cannot
  // be read ends the program at once with its reason.
  std::optional<movie::Movie> movie_to_play;
  if (!options.movie.empty()) {
    movie_to_play = app::read_stored_movie(options);
    if (!movie_to_play) return shell::kExitMovie;
  }
  if (!platform::create_application(argc, argv)) {
    std::fprintf(stderr, "qor: the main window could not be created\n");
    return shell::kExitNoWindow;
  }
  refuse_unusable_batch(options);
  platform::set_snapshot_path(options.snapshot);
  app::install_subsystems();
  if (!options.frames.empty()) {
    const std::string name = render::frame_name_for(options.frames);
    if (name.empty()) {
      std::fprintf(stderr, "qor: --frames %s: the frame names would pass 255 characters\n", options.frames.c_str());
      return shell::kExitUsage;
    }
    render::start_frame_capture(name);
    platform::set_command_checked(platform::cmd::kViewSaveFrames, true);
  }
  if (movie_to_play) {
    if (!movie::hooks().show_movie.wired()) {
      std::fprintf(stderr, "qor: this build cannot play movies yet\n");
      return shell::kExitNotBuilt;
    }
    app::play_stored_movie(options, std::move(*movie_to_play));
  }
  if (!options.document.empty()) platform::open_document_through_frame(options.document);
  shell::run_program(options);
}
