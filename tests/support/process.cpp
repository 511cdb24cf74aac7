/*
 * Starts a program with fork and execv, waits for it, and turns its wait status and captured
 * output into a RunResult.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::testkit {

RunResult RunProcess(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& dir, const std::string& stdoutPath) {
  // The console file lies outside dir, so the run's directory holds only
  // what the program left there.
  TempDir consoleDir;
  std::string consolePath = stdoutPath.empty() ? consoleDir.Path("console") : stdoutPath;
  // Built before the fork, so the child only has system calls left to make. The pointers borrow
  // from binary and args, which outlive the execv.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output was opened before chdir, so a relative stdoutPath is taken from the caller's
    // directory, while a relative binary is looked up from dir.
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the parent's exit handlers and buffered output.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  RunResult result;
  // A child killed by signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (stdoutPath.empty()) result.console = ReadFile(consolePath);
  return result;
}

}  // namespace popr::testkit
