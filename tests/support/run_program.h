// Runs one of the built programs (bin/qor, bin/qortool, the launchers) or another
// program the way a user would: an argument vector, no shell, offscreen, in a given
// folder, ended after a time limit if it hangs. Needs QOR_BIN_DIR.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string log;     // standard error, and standard output when asked for
  std::string out;     // standard output when kept apart (ProgramCall::kSeparate)
};

// Everything one run needs; made before the fork, since the test process may have threads.
struct ProgramCall {
  enum class Stdout { kInherit, kIntoLog, kSeparate, kDiscard };
  std::string program;                // a name in QOR_BIN_DIR, or an absolute path
  std::vector<std::string> args;
  std::string cwd;                    // "" keeps the test's current folder
  std::string log_path;               // "" = CWD/NAME.log; the separate output goes to LOG.out
  Stdout stdout_to = Stdout::kInherit;
  std::vector<std::pair<std::string, std::string>> set_env;  // on top of QT_QPA_PLATFORM=offscreen
  std::vector<std::string> unset_env;
  unsigned timeout_s = 300;           // SIGALRM survives exec: a hang ends the run, not the suite
  bool remove_logs = false;           // delete the log files after reading them
};

inline std::string read_whole_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs the call and returns its exit code and what it wrote.
inline ProgramRun run_program(const ProgramCall& call) {
  const std::string exe =
      call.program.starts_with('/') ? call.program : std::string(QOR_BIN_DIR) + "/" + call.program;
  const std::string name = exe.substr(exe.rfind('/') + 1);
  const std::string log_path =
      !call.log_path.empty() ? call.log_path : (call.cwd.empty() ? std::string(".") : call.cwd) + "/" + name + ".log";
  const std::string out_path = log_path + ".out";
  std::vector<std::string> copy = call.args;
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const auto& [key, value] : call.set_env) setenv(key.c_str(), value.c_str(), 1);
    for (const std::string& key : call.unset_env) unsetenv(key.c_str());
    alarm(call.timeout_s);
    if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0) _exit(126);
    const int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    switch (call.stdout_to) {
      case ProgramCall::Stdout::kInherit: break;
      case ProgramCall::Stdout::kIntoLog: dup2(fd, 1); break;
      case ProgramCall::Stdout::kSeparate: {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) _exit(126);
        dup2(out, 1);
        break;
      }
      case ProgramCall::Stdout::kDiscard: {
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, 1);
        break;
      }
    }
    dup2(fd, 2);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  ProgramRun r;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  // A relative log path is relative to the child's folder.
  const std::string dir = call.cwd.empty() || log_path.starts_with('/') ? "" : call.cwd + "/";
  r.log = read_whole_file(dir + log_path);
  if (call.stdout_to == ProgramCall::Stdout::kSeparate) r.out = read_whole_file(dir + out_path);
  if (call.remove_logs) {
    std::remove((dir + log_path).c_str());
    std::remove((dir + out_path).c_str());
  }
  return r;
}

// The usual run of a built program: standard error (and output when asked) in CWD/NAME.log.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::string& cwd, bool with_stdout = false) {
  ProgramCall call;
  call.program = program;
  call.args = args;
  call.cwd = cwd;
  call.stdout_to = with_stdout ? ProgramCall::Stdout::kIntoLog : ProgramCall::Stdout::kInherit;
  return run_program(call);
}

}  // namespace qortest
