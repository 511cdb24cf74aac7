#include "text/arguments.h"

#include <unistd.h>

#include <climits>

namespace popr {

namespace {

struct CommandLine {
  int argc = 0;
  const char* const* argv = nullptr;
  char programPath[PATH_MAX] = {};
  size_t programPathLength = 0;
};

CommandLine commandLine;

bool IsSeparator(unsigned char c) { return c <= 0x20; }

// Finds argument n (counted from 1) of the tail, or counts all of them when
// n is 0. Blanks join the program's arguments into the tail, and a blank is a
// separator, so splitting each argument on its own gives the same runs as
// splitting the joined tail.
int16_t ScanTail(int16_t n, const char*& start, size_t& length) {
  int16_t found = 0;
  for (int a = 1; a < commandLine.argc; ++a) {
    const char* p = commandLine.argv[a];
    while (*p != '\0') {
      while (*p != '\0' && IsSeparator(static_cast<unsigned char>(*p))) ++p;
      const char* run = p;
      while (*p != '\0' && !IsSeparator(static_cast<unsigned char>(*p))) ++p;
      if (p == run) break;
      if (found == INT16_MAX) return found;
      ++found;
      if (found == n) {
        start = run;
        length = static_cast<size_t>(p - run);
        return found;
      }
    }
  }
  return found;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  commandLine.argc = argc;
  commandLine.argv = argv;
  ssize_t length = readlink("/proc/self/exe", commandLine.programPath, sizeof commandLine.programPath);
  if (length > 0 && static_cast<size_t>(length) < sizeof commandLine.programPath) {
    commandLine.programPathLength = static_cast<size_t>(length);
  } else if (argc > 0 && argv[0] != nullptr) {
    size_t k = 0;
    while (k < sizeof commandLine.programPath && argv[0][k] != '\0') {
      commandLine.programPath[k] = argv[0][k];
      ++k;
    }
    commandLine.programPathLength = k;
  } else {
    commandLine.programPathLength = 0;
  }
}

int16_t ArgumentCount() {
  const char* start = nullptr;
  size_t length = 0;
  return ScanTail(0, start, length);
}

String ArgumentText(int16_t n) {
  if (n == 0) {
    return String(std::string_view(commandLine.programPath, commandLine.programPathLength));
  }
  const char* start = nullptr;
  size_t length = 0;
  if (n < 0 || ScanTail(n, start, length) != n) return String();
  return String(std::string_view(start, length));
}

}  // namespace popr
