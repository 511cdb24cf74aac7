#include "tests/support/capture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

#include "fileio/run.h"
#include "tests/support/descriptors.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::testkit {

namespace {

RunResult CaptureToFile(const std::function<int()>& run) {
  TempDir dir;
  std::string path = dir.Path("stdout");
  RunResult result;
  {
    Redirect out(1, path, O_WRONLY | O_CREAT | O_TRUNC);
    result.exitCode = run();
  }
  result.console = ReadFile(path);
  return result;
}

// The run writes to the terminal side of a pseudo-terminal; a second thread
// drains the other side as it goes, so that no amount of output can block
// the run. After the run an end mark is written to the terminal side, and
// the reader stops when it has read it: closing the terminal side instead
// lets the reader see the hang-up before text still on its way.
RunResult CaptureToTerminal(const std::function<int()>& run) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    if (master >= 0) close(master);
    throw std::runtime_error("no pseudo-terminal");
  }
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (terminal < 0) {
    close(master);
    throw std::runtime_error("cannot open the terminal side of a pseudo-terminal");
  }
  // Raw: no line-end translation, the bytes arrive as written.
  struct termios mode;
  tcgetattr(terminal, &mode);
  cfmakeraw(&mode);
  tcsetattr(terminal, TCSANOW, &mode);

  static constexpr char endText[] = "\xFF\0end of the captured run\0\xFF";
  static const std::string endMark(endText, sizeof endText - 1);
  RunResult result;
  std::thread reader([master, &result] {
    char buffer[4096];
    for (;;) {
      ssize_t count = read(master, buffer, sizeof buffer);
      if (count > 0) {
        result.console.append(buffer, static_cast<size_t>(count));
        if (result.console.size() >= endMark.size() &&
            result.console.compare(result.console.size() - endMark.size(), endMark.size(), endMark) == 0) {
          result.console.resize(result.console.size() - endMark.size());
          break;
        }
      } else if (count < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // EIO: the terminal side is gone
      }
    }
  });
  int exitCode = -1;
  std::exception_ptr failure;
  {
    Redirect out(1, terminal);
    try {
      exitCode = run();
    } catch (...) {
      failure = std::current_exception();  // passed on once the reader is done
    }
  }
  for (size_t done = 0; done < endMark.size();) {
    ssize_t count = write(terminal, endMark.data() + done, endMark.size() - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
    } else if (count < 0 && errno != EINTR) {
      break;
    }
  }
  reader.join();
  close(terminal);
  close(master);
  if (failure) std::rethrow_exception(failure);
  result.exitCode = exitCode;
  return result;
}

}  // namespace

RunResult Capture(const std::function<int()>& run, Console console) {
  return console == Console::File ? CaptureToFile(run) : CaptureToTerminal(run);
}

namespace {

// The state of a run of a test's flow: the flow to call.
struct FlowState {
  const std::function<void()>* flow;
};

void CallFlow(FlowState& state) { (*state.flow)(); }

}  // namespace

int RunFlow(const std::function<void()>& flow) {
  FlowState state{&flow};
  const char* const argv[] = {"popr", nullptr};
  return ExecuteRun<CallFlow>(1, argv, state);
}

RunResult CaptureFlow(const std::function<void()>& flow, Console console) {
  return Capture([&flow] { return RunFlow(flow); }, console);
}

RunResult CaptureProgram(int (*entry)(int, const char* const*), const std::vector<std::string>& args,
                         Console console) {
  std::vector<const char*> argv = {"popr"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return Capture([entry, &argv] { return entry(static_cast<int>(argv.size() - 1), argv.data()); },
                 console);
}

StreamsResult CaptureStreams(const std::function<int()>& run, int outFd) {
  TempDir dir;
  StreamsResult result;
  {
    constexpr int Flags = O_WRONLY | O_CREAT | O_TRUNC;
    Redirect err(2, dir.Path("err"), Flags);
    if (outFd >= 0) {
      Redirect out(1, outFd);
      result.status = run();
    } else {
      Redirect out(1, dir.Path("out"), Flags);
      result.status = run();
    }
  }
  result.out = dir.Read("out");
  result.err = dir.Read("err");
  return result;
}

StreamsResult RunCompanion(int (*entry)(int, const char* const*), const char* name,
                           const std::vector<std::string>& args, int outFd) {
  std::vector<const char*> argv = {name};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return CaptureStreams(
      [entry, &argv] { return entry(static_cast<int>(argv.size() - 1), argv.data()); }, outFd);
}

std::string RuntimeError(int number, uint16_t place) {
  char message[64];
  std::snprintf(message, sizeof message, "Runtime error %03d at 0000:%04X.\r\n", number, place);
  return message;
}

}  // namespace popr::testkit
