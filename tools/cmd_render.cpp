// qortool render MOVIE.mv --entry N --out OUT.mp4|OUT.webm|DIR/name.bmp [--size WxH]:
// renders a stored movie without a screen. It starts the qor program found
// beside qortool (an argument vector, never a shell) offscreen with
// "--play MOVIE.mv --entry N --frames OUT [--size WxH] --progress" and shows its
// "frame K of N" lines as one progress line on a terminal (rewritten in place),
// or as plain lines otherwise. The exit code is qor's.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.h"
#include "tool_registry.h"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::fprintf(stderr, "usage: qortool render MOVIE.mv [--entry N] --out OUT.mp4|OUT.webm|DIR/name.bmp [--size WxH]\n");
  return 2;
}

// Returns 2, the same code as usage, so run can return the call directly. It also serves after qor
// has started, when a signal ended it and there is no exit code to pass on.
int refuse(const std::string& what) {
  std::fprintf(stderr, "qortool render: %s\n", what.c_str());
  return 2;
}

// The qor program in qortool's own folder.
std::string qor_beside_me() {
  std::error_code ec;
  // The link names the running executable itself, so the result depends neither on the current
  // folder nor on PATH. If it cannot be read, the result is empty and run refuses to start.
  const fs::path me = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (me.parent_path() / "qor").string();
}

// "WxH" with digits only on both sides.
bool size_text_ok(const std::string& v) {
  // The first x is the separator, so a second one fails the digit test: "640x480x2" and "640x" are
  // both refused. The size of the numbers is not checked here, and the text is handed to qor
  // unchanged.
  const size_t x = v.find('x');
  if (x == std::string::npos || x == 0 || x + 1 == v.size()) return false;
  for (size_t i = 0; i < v.size(); ++i)
    if (i != x && (v[i] < '0' || v[i] > '9')) return false;
  return true;
}

// Shows qor's progress lines: on a terminal one line rewritten in place.
class ProgressLine {
 public:
  ProgressLine() : tty_(::isatty(STDOUT_FILENO) == 1) {}
  void line(const std::string& text) {
    // The carriage return goes back to the start of the line, and the trailing spaces cover the
    // end of a slightly longer text shown before. Other text first ends the rewritten line so that
    // it gets a line of its own. The flush is needed because a line without a newline would
    // otherwise stay in the buffer.
    if (tty_ && text.rfind("frame ", 0) == 0) {
      std::printf("\rrendering %s   ", text.c_str());
      shown_ = true;
    } else {
      end();
      std::printf("%s\n", text.c_str());
    }
    std::fflush(stdout);
  }
  // Prints the missing newline only when a rewritten line is showing, so a second call does
  // nothing.
  void end() {
    if (shown_) std::printf("\n");
    shown_ = false;
  }

 private:
  bool tty_;
  bool shown_ = false;
};

int run(const std::vector<std::string>& args) {
  std::string movie, entry = "1", out, size;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i forward to the option's value, so the loop does not see that word again. It returns
    // false when the option is the last word. The value is taken as it stands, even if it begins
    // with a dash.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    if (a == "--entry") {
      if (!value(entry)) return usage();
    } else if (a == "--out") {
      if (!value(out)) return usage();
    } else if (a == "--size") {
      if (!value(size)) return usage();
    } else if (!a.empty() && a[0] == '-') {
      return refuse("unknown option " + a);
    } else if (movie.empty()) {
      movie = a;
    } else {
      return usage();
    }
  }
  if (movie.empty() || out.empty()) return usage();
  if (base::lower_extension_of(movie) != "mv") return refuse(movie + ": not a movie file (.mv)");
  if (const std::string p = tools::input_file_problem(movie); !p.empty()) return refuse(movie + ": " + p);
  int n = 0;
  auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), n);
  // The whole word must be a number: "3a" stops early at the a, "0" is below 1, and a value too
  // big for an int sets the error code.
  if (ec != std::errc() || end != entry.data() + entry.size() || n < 1) return refuse("--entry needs a movie number from 1");
  const std::string ext = base::lower_extension_of(out);
  if (ext != "mp4" && ext != "webm" && ext != "bmp") return refuse("--out " + out + " must end in .mp4, .webm or .bmp");
  if (const std::string p = tools::output_folder_problem(out); !p.empty()) return refuse("--out " + out + ": " + p);
  if (!size.empty() && !size_text_ok(size)) return refuse("--size needs WIDTHxHEIGHT");
  const std::string qor = qor_beside_me();
  if (qor.empty() || ::access(qor.c_str(), X_OK) != 0) return refuse("the qor program is not beside qortool (" + qor + ")");

  // The entry is written again from the parsed number, so "007" reaches qor as "7".
  std::vector<std::string> argv_words{qor, "--play", movie, "--entry", std::to_string(n), "--frames", out};
  if (!size.empty()) argv_words.insert(argv_words.end(), {"--size", size});
  argv_words.push_back("--progress");
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_words, so that vector must not change before
  // execv. The null pointer at the end marks the end of the list for execv.
  for (std::string& w : argv_words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec keeps the two pipe ends out of qor, while the copy that dup2 makes on stdout
  // stays open. The parent must close its own write end too, or the read loop would never see the
  // end of the output.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return refuse(std::string("cannot start qor: ") + std::strerror(errno));
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) return refuse(std::string("cannot start qor: ") + std::strerror(errno));
  // The child changes the environment only for itself. execv returns only when it fails; the child
  // then leaves through _exit, which skips the exit handlers and buffers inherited from the
  // parent, and 127 becomes the command's exit code.
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execv(qor.c_str(), argv.data());
    std::fprintf(stderr, "qortool render: cannot start %s: %s\n", qor.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  ProgressLine progress;
  std::string pending;
  char buf[512];
  for (;;) {
    const ssize_t got = ::read(pipe_fds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buf, size_t(got));
    // A read can end anywhere in a line, so only complete lines are taken out and the rest waits
    // for more. "frame 1 of 9" plus a newline and "fra" shows one line and keeps "fra".
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
      progress.line(pending.substr(0, nl));
  }
  // The last text may have come without a newline and would be lost otherwise.
  if (!pending.empty()) progress.line(pending);
  progress.end();
  ::close(pipe_fds[0]);
  int status = 0;
  // A signal can interrupt the wait. Without the retry, status would still be 0 and would read as
  // success.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return refuse(std::string("qor ended by signal ") + std::to_string(WTERMSIG(status)));
  const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  // The output path is printed only on success, after the progress line has been ended.
  if (rc == 0) std::printf("%s\n", out.c_str());
  return rc;
}

tools::Register reg{{"render", "render MOVIE.mv [--entry N] --out OUT.mp4|OUT.webm|DIR/name.bmp [--size WxH]", &run}};

}  // namespace
