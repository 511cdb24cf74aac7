/*
 * Gives end-to-end tests a temporary directory, a way to run the program in it, and builders for
 * the bytes its files should hold. A test writes inputs, calls Run, then compares Read or Files
 * with strings made by the record builders. Those builders rest on Le32 and Single and share no
 * code with the encoders they help to check.
 */
#include "tests/cli_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace popr::cli {

Workspace::Workspace() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/popr-cli-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in a null
  // character.
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = buffer.data();
}

Workspace::~Workspace() {
  // With an error code, remove_all reports a failure to delete without throwing from the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void Workspace::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

bool Workspace::Exists(const std::string& name) const {
  struct stat status;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(Path(name).c_str(), &status) == 0;
}

// A file that cannot be opened gives an empty string, just as an empty file does; Exists tells the
// two apart.
std::string Workspace::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> Workspace::Files() const {
  std::map<std::string, std::string> files;
  DIR* directory = opendir(dir_.c_str());
  if (directory == nullptr) return files;
  while (dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    struct stat status;
    if (lstat(Path(name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) files[name] = Read(name);
  }
  closedir(directory);
  return files;
}

RunResult Workspace::Run(const std::vector<std::string>& args, const std::string& stdoutPath) const {
  // The console file lies beside the directory, not in it, so that Files() does not list it.
  std::string consolePath = stdoutPath.empty() ? dir_ + "/../" + dir_.substr(dir_.rfind('/') + 1) + ".console"
                                               : stdoutPath;
  // The pointers refer to the strings in args, which outlive the call to execv; the null pointer
  // marks the end of the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(POPR_BINARY));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    // This open comes before chdir, so a relative stdoutPath is resolved from the test's own
    // directory.
    int out = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(dir_.c_str()) != 0) _exit(127);
    execv(POPR_BINARY, argv.data());
    // _exit skips the exit handlers and stream buffers copied from the parent, which exit would
    // run and flush a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  RunResult result;
  // Death by a signal is reported as a shell does: signal 11 gives 139.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (stdoutPath.empty()) {
    std::ifstream in(consolePath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    result.console = bytes.str();
    unlink(consolePath.c_str());
  }
  return result;
}

std::string Le32(int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  std::string out(4, '\0');
  for (int k = 0; k < 4; ++k) out[k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
  return out;
}

std::string Single(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Le32(static_cast<int32_t>(bits));
}

// The year is counted from March so that a leap day comes last. For 1 January 2010, y = 2009, era
// = 5, yoe = 9, mp = 10 and doy = 306, so doe = 3593, days = 734078 and the result is 55197.
int32_t Mjd(int year, int month, int day) {
  // Days from 1 March of year 0 of the proleptic Gregorian calendar.
  int y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so 399 is taken off first for negative years: y = -1 gives era
  // -1 and yoe 399.
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int mp = (month + 9) % 12;
  // The fraction yields the days before each month counted from March: 0 for March, 31 for April,
  // 61 for May.
  int doy = (153 * mp + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int32_t days = era * 146097 + doe;
  return days - 678881;  // 17 November 1858 is day 678881 of that count
}

std::string TmzRecord(const std::vector<TmzEntry>& entries) {
  std::string out;
  // Entries beyond the twentieth are ignored, so the result stays at 160 bytes.
  for (size_t k = 0; k < 20; ++k) {
    TmzEntry e = k < entries.size() ? entries[k] : TmzEntry{MaxDate, 0.0f};
    out += Le32(e.dat) + Single(e.popr);
  }
  return out;
}

std::string TznRecord(const std::vector<TznEntry>& entries) {
  std::string out;
  for (size_t k = 0; k < 10; ++k) {
    TznEntry e = k < entries.size() ? entries[k] : TznEntry{MaxDate, 0};
    out += Le32(e.dat) + std::string(1, static_cast<char>(e.popr));
  }
  return out;
}

std::string SomRecord(int32_t year, int8_t value, int32_t summerDate, int32_t summerTime,
                      uint8_t keys, int32_t winterDate, int32_t winterTime, uint8_t keyw) {
  return Le32(year) + std::string(1, static_cast<char>(value)) + Le32(summerDate) + Le32(summerTime) +
         std::string(1, static_cast<char>(keys)) + Le32(winterDate) + Le32(winterTime) +
         std::string(1, static_cast<char>(keyw));
}

std::string OpeningSentinel() { return SomRecord(MinDate, 0, MinDate, 0, 0, MinDate, 0, 0); }
std::string ClosingSentinel() { return SomRecord(MaxDate, 0, MaxDate, 86399, 0, MaxDate, 86399, 0); }

}  // namespace popr::cli
