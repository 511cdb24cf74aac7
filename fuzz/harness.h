// What the translator's harnesses share: a broken property aborts with its
// reason (libFuzzer then keeps the input, the replay fails), and a scratch
// directory of the process where whole runs create their files.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#define FUZZ_CHECK(condition, ...)                                                   \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: %s does not hold: ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                             \
      std::fputc('\n', stderr);                                                      \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)

namespace popr::fuzz {

// The bytes of the regular file at path; "" for anything else.
inline std::string ReadFile(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return bytes;
}

// A directory of this process under $TMPDIR (or /tmp), removed at exit.
class ScratchDir {
 public:
  static ScratchDir& Get() {
    static ScratchDir dir;
    return dir;
  }
  const std::string& Path() const { return path_; }

  // Creates or replaces the file name with bytes.
  void Write(const std::string& name, const std::string& bytes) const {
    std::string path = path_ + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FUZZ_CHECK(fd >= 0, "cannot create %s", path.c_str());
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      FUZZ_CHECK(n > 0, "cannot write %s", path.c_str());
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  }

  // Every entry of the directory by name, with the bytes of the regular
  // files (a directory or anything else maps to "").
  std::map<std::string, std::string> Entries() const {
    std::map<std::string, std::string> entries;
    DIR* dir = ::opendir(path_.c_str());
    FUZZ_CHECK(dir != nullptr, "cannot list %s", path_.c_str());
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries[name] = Read(name);
    }
    ::closedir(dir);
    return entries;
  }

  std::string Read(const std::string& name) const { return ReadFile(path_ + "/" + name); }

  // Removes every entry but the names in keep (files and empty directories).
  void RemoveAllBut(const std::map<std::string, std::string>& keep) const {
    for (const auto& [name, bytes] : Entries()) {
      if (keep.count(name) != 0) continue;
      std::string path = path_ + "/" + name;
      if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
    }
  }

 private:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/popr-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make %s", pattern.c_str());
    path_ = pattern;
  }
  ~ScratchDir() {
    RemoveAllBut({});
    ::rmdir(path_.c_str());
  }

  std::string path_;
};

// Runs the current directory in dir for as long as it lives.
class InDir {
 public:
  explicit InDir(const std::string& dir) : saved_(::open(".", O_RDONLY | O_DIRECTORY)) {
    FUZZ_CHECK(saved_ >= 0 && ::chdir(dir.c_str()) == 0, "cannot enter %s", dir.c_str());
  }
  ~InDir() {
    if (::fchdir(saved_) != 0) std::abort();
    ::close(saved_);
  }
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;

 private:
  int saved_;
};

// Points the standard output at target for as long as it lives.
class StdoutTo {
 public:
  explicit StdoutTo(int target) : saved_(::dup(1)) {
    std::fflush(stdout);
    FUZZ_CHECK(saved_ >= 0 && ::dup2(target, 1) == 1, "cannot redirect the standard output");
  }
  ~StdoutTo() {
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  StdoutTo(const StdoutTo&) = delete;
  StdoutTo& operator=(const StdoutTo&) = delete;

 private:
  int saved_;
};

}  // namespace popr::fuzz
