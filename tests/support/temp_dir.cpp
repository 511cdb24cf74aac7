/*
 * Gives each test a directory of its own, fills and inspects it, and deletes it at the end. The
 * constructor fixes the path in dir_, and the other methods build their paths from it. Setting up
 * throws on failure, while listing and cleaning up swallow errors, since the latter also happen in
 * destructors.
 */
#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tests/support/files.h"

namespace popr::testkit {

namespace {

// $TMPDIR, or /tmp, made absolute the first time it is asked for: a test
// changes the working folder, and a relative TMPDIR would then name another
// folder.
const std::string& TemporaryFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string path = base != nullptr && *base != '\0' ? base : "/tmp";
    return path.front() == '/' ? path : std::filesystem::current_path().string() + "/" + path;
  }();
  return folder;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = TemporaryFolder() + "/popr-test-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable, null-terminated
  // copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  dir_ = buffer.data();
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string path = Path(name);
  WriteFile(path, bytes);
  return path;
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(Path(name)); }

bool TempDir::Exists(const std::string& name) const { return testkit::Exists(Path(name)); }

std::string TempDir::MakeDir(const std::string& name) const {
  std::string path = Path(name);
  // Makes one level only: the parent must exist, and a name already taken throws.
  if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make directory " + path);
  return path;
}

std::map<std::string, std::string> TempDir::Files() const {
  std::map<std::string, std::string> files;
  DIR* directory = opendir(dir_.c_str());
  if (directory == nullptr) return files;
  while (dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    struct stat status;
    // lstat does not follow links, so a link to a regular file is left out, as are subdirectories
    // and the entries "." and "..".
    if (lstat(Path(name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) files[name] = Read(name);
  }
  closedir(directory);
  return files;
}

std::map<std::string, std::string> TempDir::Entries() const {
  std::map<std::string, std::string> entries;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
    std::string name = entry.path().filename();
    // Unlike Files(), this follows links: a link to a regular file is listed with the bytes of its
    // target, a dangling one with "".
    entries[name] = entry.is_regular_file(ignored) ? Read(name) : "";
  }
  return entries;
}

void TempDir::Clear() const {
  std::error_code ignored;
  // Goes entry by entry so that the directory itself stays and dir_ remains usable.
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// The old directory is saved before the change. If the change throws, no guard exists and the
// working directory is as it was.
WorkingDir::WorkingDir(const std::string& dir) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

WorkingDir::~WorkingDir() {
  std::error_code ignored;
  // Nested guards must end in reverse order, which scopes give, for each to restore the directory
  // it found.
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace popr::testkit
