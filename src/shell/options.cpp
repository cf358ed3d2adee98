/*
 * Turns the command line into an Options value, then checks that the batch files it names can be
 * used. parse_options walks the arguments once and gathers complaints in errors instead of
 * stopping, so one run can report several. Its closing checks come after the walk because options
 * may stand in any order, and they also sort a movie out of play into movie. batch_problem expects
 * that sorting to be done, and asks the file system through unreadable and unwritable.
 */
#include "shell/options.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/paths.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// Why `path` cannot be read as a batch file, or "".
std::string unreadable(const std::string& path) {
  if (path.size() > base::kMaxPath) return "the path is longer than 255 characters";
  return base::file_read_problem(path);
}

// Why a new batch file cannot be written at `path`, or "". The recording is
// written at the end through a temporary beside it, so its folder must take new files.
std::string unwritable(const std::string& path) {
  if (path.size() > base::kMaxPath) return "the path is longer than 255 characters";
  std::error_code ec;
  // Tested first, since an existing folder at this path would pass the checks on its parent below.
  if (fs::is_directory(path, ec)) return "a folder, not a file";
  fs::path folder = fs::path(path).parent_path();
  // A bare name such as "out.bat" has no parent part, so the current folder is checked.
  if (folder.empty()) folder = ".";
  const fs::file_status st = fs::status(folder, ec);
  // Comes before the ec test because status can set ec for a missing folder too, and this wording
  // is clearer.
  if (st.type() == fs::file_type::not_found) return "the folder " + folder.string() + " does not exist";
  if (ec) return folder.string() + ": " + ec.message();
  if (st.type() != fs::file_type::directory) return folder.string() + " is not a folder";
  // Creating a file in a folder takes both write and search permission on it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder.string() + ": " + std::strerror(errno);
  return {};
}

// "WxH" with both in 16..kMaxDrawingSize.
bool parse_size(const std::string& v, int& w, int& h) {
  const size_t x = v.find_first_of("xX");
  if (x == std::string::npos) return false;
  // Requiring p == e refuses trailing characters: "640x480" gives 640 and 480, while "640x480x2"
  // fails because the second number stops at the second x. Since out is stored before the range
  // test, callers must go by the result, not by w and h.
  auto number = [](const char* b, const char* e, int& out) {
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && out >= 16 && out <= kMaxDrawingSize;
  };
  return number(v.data(), v.data() + x, w) && number(v.data() + x + 1, v.data() + v.size(), h);
}

// "ID@N": a pull-down command id (1..65535) and a replayed point number from 1.
bool parse_timed_command(const std::string& v, int& id, long& at) {
  const size_t sep = v.find('@');
  if (sep == std::string::npos) return false;
  auto [p, ec] = std::from_chars(v.data(), v.data() + sep, id);
  if (ec != std::errc() || p != v.data() + sep || id < 1 || id > 65535) return false;
  // With "32@5" the id is 32 and the point 5; "32@" fails because from_chars finds no digits.
  auto [q, ec2] = std::from_chars(v.data() + sep + 1, v.data() + v.size(), at);
  return ec2 == std::errc() && q == v.data() + v.size() && at >= 1;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value, so the loop doesn't read it again as an option. The next argument
    // is taken even when it starts with '-'. The reference a was bound before the step and still
    // names the option in the message.
    auto value = [&](std::string& out) {
      if (i + 1 < args.size()) out = args[++i];
      if (out.empty()) o.errors.push_back(a + " needs a value");
    };
    if (a == "--snapshot") {
      value(o.snapshot);
    } else if (a == "--play") {
      value(o.play);
    } else if (a == "--record") {
      value(o.record);
    } else if (a == "--batch-delay") {
      std::string v;
      value(v);
      int ms = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
      // "500ms" is refused because parsing stops before the end; 0 is accepted, and a refused
      // value leaves the default delay in place.
      if (ec != std::errc() || p != v.data() + v.size() || ms < 0) o.errors.push_back("--batch-delay needs milliseconds");
      else o.batch_delay_ms = ms;
    } else if (a == "--frames") {
      value(o.frames);
    } else if (a == "--entry") {
      std::string v;
      value(v);
      int n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || p != v.data() + v.size() || n < 1) o.errors.push_back("--entry needs a movie number from 1");
      else o.entry = n;
    } else if (a == "--size") {
      std::string v;
      value(v);
      if (!parse_size(v, o.width, o.height))
        o.errors.push_back("--size needs WIDTHxHEIGHT, each 16 to " + std::to_string(kMaxDrawingSize));
    } else if (a == "--command") {
      std::string v;
      value(v);
      int id = 0;
      long at = 0;
      if (!parse_timed_command(v, id, at)) o.errors.push_back("--command needs ID@N: a pull-down command id and a point number from 1");
      else o.commands.emplace_back(id, at);
    } else if (a == "--progress") {
      o.progress = true;
    } else if (a == "--tour") {
      // A lone "-" isn't an option and falls through to the document branch.
      o.tour = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      o.errors.push_back("unknown option " + a);
    } else if (o.document.empty()) {
      o.document = a;
    } else {
      o.errors.push_back("only one document can be opened: " + a);
    }
  }
  // Must run before the movie is moved out of play, so that a movie together with --record is
  // refused as well.
  if (!o.play.empty() && !o.record.empty()) o.errors.push_back("--play and --record exclude each other");
  // A movie file, or any file with --entry, is played as a movie rather than a batch file.
  if (!o.play.empty() && (o.entry > 0 || base::lower_extension_of(o.play) == "mv")) {
    o.movie = std::move(o.play);
    // A moved-from string has unspecified content, and later code tests play.empty() to tell
    // whether a batch file is to be played.
    o.play.clear();
    if (o.entry == 0) o.entry = 1;
    if (o.tour) o.errors.push_back("--tour and a movie to play exclude each other");
  } else if (o.entry > 0) {
    o.errors.push_back("--entry needs a movie: --play MOVIE.mv --entry N");
  }
  // By now a movie has left play empty, so --command beside a movie is refused too.
  if (!o.commands.empty() && o.play.empty()) o.errors.push_back("--command needs a batch file to play: --play BATCH");
  return o;
}

std::string batch_problem(const Options& options, const std::string& tour_file, const std::string& tour_folder) {
  // The tour returns before play and record are looked at, the same precedence as in
  // batch_options.
  if (options.tour) {
    if (std::string why = unreadable(tour_file); !why.empty()) return "cannot play the tour " + tour_file + ": " + why;
    std::string missing;
    for (const char* name : kTourInputs) {
      std::error_code ec;
      // A failed lookup counts as missing, and the loop goes on so that one message names all
      // absent files, as in "car.tri, dusk.bmp".
      if (fs::is_regular_file(fs::path(tour_folder) / name, ec)) continue;
      missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    if (!missing.empty())
      return "the tour opens " + missing + " from the current folder (" + tour_folder +
             "), which does not hold them; copy them there from the samples";
    return {};
  }
  if (!options.play.empty()) {
    if (std::string why = unreadable(options.play); !why.empty())
      return "cannot play the batch file " + options.play + ": " + why;
  }
  if (!options.record.empty()) {
    if (std::string why = unwritable(options.record); !why.empty())
      return "cannot record into " + options.record + ": " + why;
  }
  return {};
}

const char* usage_text() {
  return "usage: qor [FILE] [--play BATCH [--batch-delay MS] [--command ID@N]... | --record BATCH] [--snapshot PNG]\n"
         "           [--frames NAME] [--tour]\n"
         "  (--command: pull-down command ID chosen as the played batch reaches its N-th point)\n"
         "       qor --play MOVIE.mv [--entry N] [--frames NAME] [--size WxH] [--progress] [--snapshot PNG]\n"
         "  (plays one stored movie and ends; a NAME ending in .mp4 or .webm exports one video)\n";
}

}  // namespace shell
