// A temporary directory that a test fills with fixture files and that is
// removed with everything in it when the test is done (a harness keeps one
// for its process, in a static), and a guard that runs a stretch of a test
// in another working directory. Neither needs GoogleTest.
#pragma once

#include <map>
#include <string>

namespace popr::testkit {

class TempDir {
 public:
  // A new empty directory under $TMPDIR, or /tmp when it is not set.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes the file name with exactly bytes; gives back its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The bytes of the file name, empty when there is none.
  std::string Read(const std::string& name) const;
  // True when name exists, whatever it is (a dangling link too).
  bool Exists(const std::string& name) const;
  // Makes the directory name; gives back its path.
  std::string MakeDir(const std::string& name) const;
  // Every regular file of the directory by name, with its bytes.
  std::map<std::string, std::string> Files() const;
  // Every entry of the directory by name, with the bytes of the regular
  // files ("" for anything else).
  std::map<std::string, std::string> Entries() const;
  // Removes everything in the directory.
  void Clear() const;

 private:
  std::string dir_;
};

// Makes dir the working directory until the guard goes.
class WorkingDir {
 public:
  explicit WorkingDir(const std::string& dir);
  ~WorkingDir();
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

 private:
  std::string previous_;
};

}  // namespace popr::testkit
