/*
 * Reads, writes and probes files through the standard streams and lstat directly, not through the
 * table Sys, so a FaultFake neither counts nor fails these calls.
 */
#include "tests/support/files.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace popr::testkit {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Each search resumes just past the last match, so "aa" is found twice in "aaaa", not three
  // times.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace popr::testkit
