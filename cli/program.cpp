#include "cli/program.h"

#include <cerrno>
#include <cstring>

#include "cli/version.h"
#include "fileio/syscalls.h"

namespace popr::cli {

Program::Program(const char* name) : name_(name), out_(1), err_(2) { InstallProgramSignals(); }

Program::~Program() { RestoreProgramSignals(); }

void Program::Message(std::string_view text) { err_.Line(std::string(name_) + ": " + std::string(text)); }

void Program::FileTrouble(std::string_view file, std::string_view reason) {
  Message(std::string(file) + ": " + std::string(reason));
  Note(Trouble);
}

int Program::UsageMistake(std::string_view text) {
  Message(text);
  err_.Line(std::string("Try '") + name_ + " --help' for more information.");
  Note(Trouble);
  return Trouble;
}

void Program::Note(int status) {
  // The status can rise but not fall: Found after Trouble leaves Trouble.
  if (status > status_) status_ = status;
}

std::string Program::VersionLine() const { return std::string(name_) + " " + Version + "\n"; }

bool Program::BreakCame() const { return BreakPending(); }

int Program::Finish(int status) {
  // Short output may still be wholly in the buffer, so its write error shows up here at the
  // earliest.
  out_.Flush();
  if (BreakPending()) {
    // What was made before the break is not the whole of it.
    Message("interrupted");
    return Interrupted;
  }
  if (out_.Failed() && out_.Error() != EPIPE) {
    Message(std::string("standard output: ") + std::strerror(out_.Error()));
    return Trouble;
  }
  if (err_.Failed() && err_.Error() != EPIPE) return Trouble;
  return status;
}

int CloseStandardStreams(const char* program, int status) {
  // EBADF: the stream was not open (`>&-`), and whatever was written to it
  // has failed already; EPIPE: the reader has gone, as a failed write
  // takes it in Finish.
  if (OsClose(1) != 0 && errno != EBADF && errno != EPIPE) {
    std::string line = std::string(program) + ": standard output: " + std::strerror(errno) + "\n";
    WriteAll(2, line.data(), line.size());
    status = Trouble;
  }
  if (OsClose(2) != 0 && errno != EBADF && errno != EPIPE) status = Trouble;
  return status;
}

}  // namespace popr::cli
