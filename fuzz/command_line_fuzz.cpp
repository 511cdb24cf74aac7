// The command line: popr run in-process on fuzzed arguments, in a
// directory that holds a zones and a summer table.
//
// Input: the arguments, separated by bytes 0. Arguments with a "/" are
// skipped, so that the run reads only what the directory holds (a name
// such as /dev/zero would read for ever).
//
// The run creates no file but the record files of the serial it was given
// (the first argument as the run splits the command tail: runs of
// characters above code 32), and changes no fixture.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/descriptors.h"
#include "tests/support/fuzz_check.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace {

const std::map<std::string, std::string>& Fixtures() {
  static const std::map<std::string, std::string> fixtures = {
      {"zones.txt", "TZN\r\n#a\r\n1\r\n01.04.1981\r\n2\r\n#b\r\n-3\r\n"},
      {"z", "tmz\r\n#a\r\n1.5\r\n"},
      {"summer.txt", "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00\r\n"},
      {"s.txt", "\r\n"},
  };
  return fixtures;
}

// The arguments of the command tail: the program's arguments joined with
// blanks, split at every character of code 0 to 32.
std::vector<std::string> TailArguments(const std::vector<std::string>& args) {
  std::vector<std::string> split;
  std::string run;
  for (const std::string& arg : args) {
    for (char c : arg + " ") {
      if (static_cast<unsigned char>(c) > ' ') {
        run += c;
      } else if (!run.empty()) {
        split.push_back(run);
        run.clear();
      }
    }
  }
  return split;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t k = 0; k < size; ++k) {
    if (data[k] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[k]);
    }
  }
  if (size == 0) args.clear();
  for (const std::string& arg : args) {
    if (arg.find('/') != std::string::npos) return 0;
  }
  if (args.size() > 8) return 0;

  static const popr::testkit::TempDir dir;
  dir.Clear();
  for (const auto& [name, bytes] : Fixtures()) dir.Write(name, bytes);

  std::vector<const char*> argv = {"popr"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  int exitCode;
  {
    popr::testkit::WorkingDir in(dir.Dir());
    popr::testkit::Redirect out(1, "/dev/null", O_WRONLY);
    exitCode = popr::RunPopr(static_cast<int>(argv.size() - 1), argv.data());
  }
  FUZZ_CHECK(exitCode >= 0 && exitCode <= 255 && exitCode != 255, "exit code %d", exitCode);

  std::vector<std::string> tail = TailArguments(args);
  std::map<std::string, bool> asked;
  if (tail.size() >= 2) {
    for (const char* extension : {".tmz", ".tzn", ".som"}) asked["popr_" + tail[0] + extension] = true;
  }
  for (const auto& [name, bytes] : dir.Entries()) {
    auto fixture = Fixtures().find(name);
    if (fixture != Fixtures().end()) {
      FUZZ_CHECK(bytes == fixture->second, "the fixture %s changed", name.c_str());
      continue;
    }
    FUZZ_CHECK(asked.count(name) == 1, "created %s, not asked for", name.c_str());
  }
  return 0;
}
