// popr-bench-pairs: times two sides as whole processes, in turn (A B A B
// ...), and prints the median wall time of each and the median of the
// pairwise ratios A/B. A ratio of two runs taken side by side holds while the
// machine's speed drifts, so only ratios are worth comparing between
// machines.
//
//   popr-bench-pairs [-n PAIRS] [--warmup N] [--bytes N] [--goal RATIO [--summary FILE --row TEXT]]
//                    NAME_A NAME_B -- A... -- B...
//
// A side is a command, or several joined by --then, which run one after
// the other and are timed as one: a program against the sum of the steps
// it takes the place of. A command is [--status N] PROGRAM ARGS...: each
// runs with its standard input, output and error on /dev/null and must exit
// with N (0 when not given; 1 for a companion that finds what it looks
// for).
// With --bytes, the size of the input, it also prints A's time per megabyte
// and how much of it lies beyond B's. With --goal it says whether the median
// ratio is within the goal, and with --summary appends a line
// "TEXT<TAB>RATIO<TAB>GOAL<TAB>pass|fail" to FILE, for a table of every row
// at the end of a benchmark. The exit status never depends on a time.
// Exits 1 when a run fails to start or does not exit as it must.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds
};

struct Command {
  int status = 0;           // the exit status it must end with
  std::vector<char*> argv;  // null-terminated
};

using Side = std::vector<Command>;

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

bool RunCommand(const Command& command, double& cpu) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child;
  const char* program = command.argv[0];
  int failure = posix_spawn(&child, program, &actions, nullptr, command.argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    std::fprintf(stderr, "popr-bench-pairs: cannot start %s: %s\n", program, std::strerror(failure));
    return false;
  }
  int status;
  rusage usage;
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("popr-bench-pairs: wait4");
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != command.status) {
    std::fprintf(stderr, "popr-bench-pairs: %s did not exit with %d (wait status %d)\n", program,
                 command.status, status);
    return false;
  }
  cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return true;
}

bool RunSide(const Side& side, Sample& sample) {
  sample = Sample{};
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (const Command& command : side) {
    if (!RunCommand(command, sample.cpu)) return false;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  sample.wall = Seconds(end) - Seconds(start);
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Usage() {
  std::fputs(
      "usage: popr-bench-pairs [-n PAIRS] [--warmup N] [--bytes N] [--goal RATIO [--summary FILE --row TEXT]]\n"
      "                        NAME_A NAME_B -- A... -- B...\n"
      "       (a side: [--status N] PROGRAM ARGS... [--then [--status N] PROGRAM ARGS...]...)\n",
      stderr);
  return 2;
}

// Reads the side that starts at argv[k], "--" included, up to the next "--"
// or the end; false when it is empty or malformed.
bool ReadSide(int argc, char** argv, int& k, Side& side) {
  if (k >= argc || std::strcmp(argv[k], "--") != 0) return false;
  ++k;
  for (;;) {
    Command command;
    if (k + 1 < argc && std::strcmp(argv[k], "--status") == 0) {
      command.status = std::atoi(argv[k + 1]);
      k += 2;
    }
    for (; k < argc && std::strcmp(argv[k], "--") != 0 && std::strcmp(argv[k], "--then") != 0; ++k) {
      command.argv.push_back(argv[k]);
    }
    if (command.argv.empty()) return false;
    command.argv.push_back(nullptr);
    side.push_back(command);
    if (k >= argc || std::strcmp(argv[k], "--then") != 0) return true;
    ++k;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 41;
  int warmup = 2;
  double bytes = 0;
  double goal = 0;
  const char* summary = nullptr;
  const char* row = nullptr;
  int k = 1;
  for (; k + 1 < argc && argv[k][0] == '-' && std::strcmp(argv[k], "--") != 0; k += 2) {
    if (std::strcmp(argv[k], "-n") == 0) {
      pairs = std::atoi(argv[k + 1]);
    } else if (std::strcmp(argv[k], "--warmup") == 0) {
      warmup = std::atoi(argv[k + 1]);
    } else if (std::strcmp(argv[k], "--bytes") == 0) {
      bytes = std::atof(argv[k + 1]);
    } else if (std::strcmp(argv[k], "--goal") == 0) {
      goal = std::atof(argv[k + 1]);
    } else if (std::strcmp(argv[k], "--summary") == 0) {
      summary = argv[k + 1];
    } else if (std::strcmp(argv[k], "--row") == 0) {
      row = argv[k + 1];
    } else {
      return Usage();
    }
  }
  if (pairs < 1 || warmup < 0 || bytes < 0 || goal < 0 || k + 2 >= argc) return Usage();
  if ((summary != nullptr) != (row != nullptr) || (summary != nullptr && goal == 0)) return Usage();
  std::string nameA = argv[k], nameB = argv[k + 1];
  k += 2;
  Side sides[2];
  for (Side& side : sides) {
    if (!ReadSide(argc, argv, k, side)) return Usage();
  }

  Sample sample;
  for (int run = 0; run < warmup; ++run) {
    if (!RunSide(sides[0], sample) || !RunSide(sides[1], sample)) return 1;
  }
  std::vector<double> wall[2], ratios, cpuRatios;
  for (int pair = 0; pair < pairs; ++pair) {
    Sample samples[2];
    for (int which = 0; which < 2; ++which) {
      if (!RunSide(sides[which], samples[which])) return 1;
      wall[which].push_back(samples[which].wall);
    }
    ratios.push_back(samples[0].wall / samples[1].wall);
    if (samples[1].cpu > 0) cpuRatios.push_back(samples[0].cpu / samples[1].cpu);
  }
  double medianA = Median(wall[0]), medianB = Median(wall[1]);
  std::printf("  %s %.3f ms, %s %.3f ms (medians of wall time)\n", nameA.c_str(), medianA * 1e3,
              nameB.c_str(), medianB * 1e3);
  if (bytes > 0) {
    double megabytes = bytes / 1e6;
    std::printf("  %s %.3f ms per MB, %.3f ms per MB beyond %s\n", nameA.c_str(),
                medianA * 1e3 / megabytes, (medianA - medianB) * 1e3 / megabytes, nameB.c_str());
  }
  double ratio = Median(ratios);
  std::printf("  ratio %.3f (median of %d pairs; min %.3f, max %.3f)", ratio, pairs,
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  if (!cpuRatios.empty()) std::printf("; cpu time ratio %.3f", Median(cpuRatios));
  std::printf("\n");
  if (goal > 0) {
    const char* verdict = ratio <= goal ? "pass" : "fail";
    std::printf("  goal %.2f: %s\n", goal, verdict);
    if (summary != nullptr) {
      std::FILE* out = std::fopen(summary, "a");
      if (out == nullptr || std::fprintf(out, "%s\t%.3f\t%.2f\t%s\n", row, ratio, goal, verdict) < 0 ||
          std::fclose(out) != 0) {
        std::perror(summary);
        return 1;
      }
    }
  }
  return 0;
}
