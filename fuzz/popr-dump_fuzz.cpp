// Random record files through popr-dump's in-process entry. The first byte
// chooses the kind (tmz, tzn, som), the form (listing, JSON, source) and
// whether the same bytes also serve as the --names zones table; the rest is
// the record file. Output goes to /dev/null.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "popr-dump/dump.h"

namespace {

// One file for the records, made once and rewritten for every input.
const std::string& RecordPath() {
  static const std::string path = [] {
    char name[] = "/tmp/popr-dump-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

bool WriteRecords(const uint8_t* data, size_t size) {
  int fd = open(RecordPath().c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written <= 0) break;
    data += written;
    size -= static_cast<size_t>(written);
  }
  close(fd);
  return size == 0;
}

// Points descriptor fd at /dev/null while it lives.
class Silenced {
 public:
  explicit Silenced(int fd) : fd_(fd), saved_(dup(fd)) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, fd);
    close(null);
  }
  ~Silenced() {
    dup2(saved_, fd_);
    close(saved_);
  }
  Silenced(const Silenced&) = delete;
  Silenced& operator=(const Silenced&) = delete;

 private:
  int fd_;
  int saved_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t choice = data[0];
  if (!WriteRecords(data + 1, size - 1)) return 0;
  static const char* const kinds[] = {"tmz", "tzn", "som", "TMZ"};
  static const char* const forms[] = {nullptr, "--json", "--source", "--json"};
  const char* argv[8];
  int argc = 0;
  argv[argc++] = "popr-dump";
  if (const char* form = forms[(choice >> 2) & 3]; form != nullptr) argv[argc++] = form;
  argv[argc++] = "--kind";
  argv[argc++] = kinds[choice & 3];
  if (choice & 0x10) {
    argv[argc++] = "--names";
    argv[argc++] = RecordPath().c_str();
  }
  argv[argc++] = RecordPath().c_str();
  argv[argc] = nullptr;
  std::fflush(nullptr);
  Silenced out(1), err(2);
  popr::RunDump(argc, argv);
  return 0;
}
