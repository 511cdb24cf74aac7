// Runs the built popr in a temporary directory on fixture files and collects
// what it leaves: the console bytes, the exit code and every file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace popr::cli {

struct RunResult {
  int exitCode = -1;
  std::string console;
};

class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  bool Exists(const std::string& name) const;
  std::string Read(const std::string& name) const;
  // Every regular file of the directory by name, with its bytes.
  std::map<std::string, std::string> Files() const;

  // Runs popr with args in the directory, standard input from /dev/null and
  // standard output to a file (or to stdoutPath when given).
  RunResult Run(const std::vector<std::string>& args, const std::string& stdoutPath = "") const;

 private:
  std::string dir_;
};

// Independent encoders of the expected record bytes.
std::string Le32(int32_t value);
std::string Single(float value);
// Modified Julian Day of a Gregorian date.
int32_t Mjd(int year, int month, int day);

struct TmzEntry {
  int32_t dat;
  float popr;
};
struct TznEntry {
  int32_t dat;
  int8_t popr;
};
// A zone record: the entries given, then unfilled ones up to 20 (TMZ) or 10 (TZN).
std::string TmzRecord(const std::vector<TmzEntry>& entries);
std::string TznRecord(const std::vector<TznEntry>& entries);
std::string SomRecord(int32_t year, int8_t value, int32_t summerDate, int32_t summerTime,
                      uint8_t keys, int32_t winterDate, int32_t winterTime, uint8_t keyw);
std::string OpeningSentinel();
std::string ClosingSentinel();

inline constexpr int32_t MinDate = -2399270;
inline constexpr int32_t MaxDate = 782028;

inline const std::string Banner = "Local-Greenwich Time Corrections Translator For TALVIK\r\n";

}  // namespace popr::cli
