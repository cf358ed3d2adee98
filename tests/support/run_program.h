// Runs one of the built programs (bin/qor, bin/qortool) the way a user would:
// an argument vector, no shell, offscreen, in a given folder, ended after 300 s
// if it hangs. Needs QOR_BIN_DIR.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qortest {

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string log;     // standard error, and standard output when asked for
};

inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::string& cwd, bool with_stdout = false) {
  const std::string log_path = cwd + "/" + program + ".log";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    alarm(300);  // SIGALRM survives exec: a hang ends the run, not the suite
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (with_stdout) dup2(fd, 1);
    dup2(fd, 2);
    std::string exe = std::string(QOR_BIN_DIR) + "/" + program;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{exe.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  ProgramRun r;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  std::ifstream f(log_path);
  r.log.assign(std::istreambuf_iterator<char>(f), {});
  return r;
}

}  // namespace qortest
