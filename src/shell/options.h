// Command-line options of qor.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/app.h"

namespace shell {

struct Options {
  std::string document;       // a file named on the command line
  std::string snapshot;       // --snapshot PNG: the view surface written at exit
  std::string play;           // --play BATCH: replay a recorded batch file
  std::string record;         // --record BATCH: record the session
  int batch_delay_ms = 1000;  // --batch-delay MS: pause between replayed records
  bool tour = false;          // --tour: play the shipped tour batch file
  std::string frames;         // --frames NAME: save every shown frame (NAME001.bmp..., or one .mp4/.webm)
  std::string movie;          // --play MOVIE.mv [--entry N]: play one stored movie, then end
  int entry = 0;              // --entry N: the movie's entry in its file, from 1 (0: no movie)
  bool progress = false;      // --progress: "frame K of N" on standard output as frames are saved
  int width = 0, height = 0;  // --size WxH: the model window's drawing size at start (0: as it comes)
  // --command ID@N (repeatable): pull-down command ID chosen as the played batch reaches its N-th point.
  std::vector<std::pair<int, long>> commands;
  std::vector<std::string> errors;
};

// Parses qor's arguments (argv[0] excluded).
Options parse_options(const std::vector<std::string>& args);

// The usage text printed for --help and bad arguments.
const char* usage_text();

// Exit codes of qor besides 0 (ended normally).
inline constexpr int kExitNoWindow = 1;      // the main window could not be created
inline constexpr int kExitUsage = 2;         // bad command line
inline constexpr int kExitBatch = 3;         // a batch file cannot be used, or playback cannot go on headless
inline constexpr int kExitSnapshot = platform::kExitSnapshotFailed;  // the --snapshot PNG could not be written
inline constexpr int kExitMovie = 5;         // the movie named with --play cannot be read, or its playing failed
inline constexpr int kExitNotBuilt = 6;      // this build cannot play movies yet

// Largest --size accepted, pixels each way.
inline constexpr int kMaxDrawingSize = 8192;

// The files the shipped tour opens from the current folder (copies of the
// sample car and the dusk picture).
inline constexpr const char* kTourInputs[] = {"car.tri", "dusk.bmp"};

// Why the batch file, or the tour, that the options name cannot be used, as one
// line for the user ("cannot play the batch file x: no such file"); "" when it
// can or when no batch file is named. tour_file is the tour batch file's path,
// tour_folder the folder the tour plays in (the current folder).
std::string batch_problem(const Options& options, const std::string& tour_file, const std::string& tour_folder);

}  // namespace shell
