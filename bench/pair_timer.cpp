// popr-bench-pairs: times two commands as whole processes, in turn (A B A B
// ...), each with its standard input and output on /dev/null, and prints the
// median wall time of each and the median of the pairwise ratios A/B. A ratio
// of two runs taken side by side holds while the machine's speed drifts, so
// only ratios are worth comparing between machines.
//
//   popr-bench-pairs [-n PAIRS] [--warmup N] [--bytes N] NAME_A NAME_B -- A ARGS... -- B ARGS...
//
// With --bytes, the size of the input, it also prints A's time per megabyte
// and how much of it lies beyond B's.
// Exits 1 when a run fails to start or does not exit with 0.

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
  double wall;  // seconds
  double cpu;   // user + system seconds
};

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

bool RunOnce(const std::vector<char*>& argv, Sample& sample) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child;
  int failure = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    std::fprintf(stderr, "popr-bench-pairs: cannot start %s: %s\n", argv[0], std::strerror(failure));
    return false;
  }
  int status;
  rusage usage;
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("popr-bench-pairs: wait4");
    return false;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "popr-bench-pairs: %s did not exit with 0 (status %d)\n", argv[0], status);
    return false;
  }
  sample.wall = Seconds(end) - Seconds(start);
  sample.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Usage() {
  std::fputs("usage: popr-bench-pairs [-n PAIRS] [--warmup N] [--bytes N] NAME_A NAME_B -- A ARGS... -- B ARGS...\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 41;
  int warmup = 2;
  double bytes = 0;
  int k = 1;
  for (; k + 1 < argc && argv[k][0] == '-' && std::strcmp(argv[k], "--") != 0; k += 2) {
    if (std::strcmp(argv[k], "-n") == 0) {
      pairs = std::atoi(argv[k + 1]);
    } else if (std::strcmp(argv[k], "--warmup") == 0) {
      warmup = std::atoi(argv[k + 1]);
    } else if (std::strcmp(argv[k], "--bytes") == 0) {
      bytes = std::atof(argv[k + 1]);
    } else {
      return Usage();
    }
  }
  if (pairs < 1 || warmup < 0 || bytes < 0 || k + 2 >= argc) return Usage();
  std::string nameA = argv[k], nameB = argv[k + 1];
  k += 2;
  std::vector<char*> commands[2];
  for (int which = 0; which < 2; ++which) {
    if (k >= argc || std::strcmp(argv[k], "--") != 0) return Usage();
    for (++k; k < argc && std::strcmp(argv[k], "--") != 0; ++k) commands[which].push_back(argv[k]);
    if (commands[which].empty()) return Usage();
    commands[which].push_back(nullptr);
  }

  Sample sample;
  for (int run = 0; run < warmup; ++run) {
    if (!RunOnce(commands[0], sample) || !RunOnce(commands[1], sample)) return 1;
  }
  std::vector<double> wall[2], cpu[2], ratios, cpuRatios;
  for (int pair = 0; pair < pairs; ++pair) {
    Sample samples[2];
    for (int which = 0; which < 2; ++which) {
      if (!RunOnce(commands[which], samples[which])) return 1;
      wall[which].push_back(samples[which].wall);
      cpu[which].push_back(samples[which].cpu);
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
  std::printf("  ratio %.3f (median of %d pairs; min %.3f, max %.3f)", Median(ratios), pairs,
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  if (!cpuRatios.empty()) std::printf("; cpu time ratio %.3f", Median(cpuRatios));
  std::printf("\n");
  return 0;
}
