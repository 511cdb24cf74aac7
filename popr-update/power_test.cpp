// apply and rollback with the power lost at every step. From the calls a
// clean run made (with the bytes of its writes), every state the disk may
// be in after a crash there is built in a temporary folder: what was not
// synced may be missing, each on its own (the data of a file written since
// its last fsync, each creation, rename or removal in a folder not synced
// since). On each, the next run (status) must find the folder TALVIK reads
// holding exactly the old set or exactly the new one, and the switch
// resolved.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "popr-update/fixture_test.h"
#include "popr-update/store.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/fault_fake.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr::update {
namespace {

using namespace fixture;
using testkit::Call;
using testkit::Op;

// A file, folder or link as the disk holds it, in the run and on the
// platter.
struct Inode {
  enum Kind { File, Folder, Link } kind = File;
  std::string data, durableData;  // a file's bytes
  mode_t mode = 0644;
  std::string target;                         // a link's
  std::map<std::string, int> entries;         // a folder's, as the run sees them
  std::map<std::string, int> durableEntries;  // and as they last were synced
};

// A change of names not yet synced: in folder (and to, for a rename).
struct Change {
  enum Kind { Make, Remove, Move, Exchange } kind;
  int folder, toFolder = -1;
  std::string name, toName;
  int inode = -1;  // what Make makes
};

class Disk {
 public:
  // The tree under root as it is now, all of it synced.
  explicit Disk(const std::string& root) : root_(root) { rootInode_ = Load(root); }

  // Replays call, as the system made it.
  void Replay(const Call& call) {
    if (call.result < 0) return;
    switch (call.op) {
      case Op::Open: {
        if (call.path == root_) {
          fds_[static_cast<int>(call.result)] = rootInode_;
          return;
        }
        if (!Inside(call.path)) return;
        auto [folder, name] = Parent(call.path);
        auto there = inodes_[folder].entries.find(name);
        int inode;
        if (there == inodes_[folder].entries.end()) {
          inode = New(Inode::File);
          inodes_[inode].mode = static_cast<mode_t>(0600);
          Apply(Change{Change::Make, folder, -1, name, "", inode}, false);
          pending_.push_back(Change{Change::Make, folder, -1, name, "", inode});
        } else {
          inode = Resolve(there->second, folder);
          if (call.flags & O_TRUNC) inodes_[inode].data.clear();
        }
        fds_[static_cast<int>(call.result)] = inode;
        return;
      }
      case Op::Write:
        if (auto fd = fds_.find(call.fd); fd != fds_.end()) inodes_[fd->second].data += call.bytes;
        return;
      case Op::Ftruncate:
        if (auto fd = fds_.find(call.fd); fd != fds_.end()) inodes_[fd->second].data.resize(call.count);
        return;
      case Op::Fchmod:
        if (auto fd = fds_.find(call.fd); fd != fds_.end()) inodes_[fd->second].mode = static_cast<mode_t>(call.flags);
        return;
      case Op::Close: fds_.erase(call.fd); return;
      case Op::Fsync: {
        auto fd = fds_.find(call.fd);
        if (fd == fds_.end()) return;
        Inode& inode = inodes_[fd->second];
        if (inode.kind == Inode::Folder) {
          // The folder's changes last now, in their order, with the others'
          // before them that touch it.
          std::vector<Change> left;
          for (const Change& change : pending_) {
            if (change.folder == fd->second || change.toFolder == fd->second) {
              Apply(change, true);
            } else {
              left.push_back(change);
            }
          }
          pending_ = left;
        } else {
          inode.durableData = inode.data;
        }
        return;
      }
      case Op::Mkdir:
      case Op::Symlink: {
        if (!Inside(call.path)) return;
        auto [folder, name] = Parent(call.path);
        int inode = New(call.op == Op::Mkdir ? Inode::Folder : Inode::Link);
        inodes_[inode].target = call.to;
        Change change{Change::Make, folder, -1, name, "", inode};
        Apply(change, false);
        pending_.push_back(change);
        return;
      }
      case Op::Unlink:
      case Op::Rmdir: {
        if (!Inside(call.path)) return;
        auto [folder, name] = Parent(call.path);
        Change change{Change::Remove, folder, -1, name, "", -1};
        Apply(change, false);
        pending_.push_back(change);
        return;
      }
      case Op::Rename: {
        if (!Inside(call.path)) return;
        auto [folder, name] = Parent(call.path);
        auto [toFolder, toName] = Parent(call.to);
        Change change{call.flags & RENAME_EXCHANGE ? Change::Exchange : Change::Move, folder, toFolder, name, toName};
        Apply(change, false);
        pending_.push_back(change);
        return;
      }
      default: return;
    }
  }

  // The number of crash states: each pending change and each file whose
  // data is not synced, there or not.
  size_t Unsynced() const { return pending_.size() + UnsyncedFiles().size(); }

  // Builds crash state `which` (a bit for each of Unsynced()) under root.
  void Build(unsigned long which, const std::string& root) const {
    Disk copy = *this;
    size_t bit = 0;
    for (const Change& change : pending_) {
      if (which & (1ul << bit++)) copy.Apply(change, true);
    }
    for (int file : UnsyncedFiles()) {
      if (which & (1ul << bit++)) copy.inodes_[file].durableData = copy.inodes_[file].data;
    }
    copy.Make(copy.rootInode_, root);
  }

 private:
  bool Inside(const std::string& path) const { return path.rfind(root_ + "/", 0) == 0; }

  int New(Inode::Kind kind) {
    Inode inode;
    inode.kind = kind;
    inodes_.push_back(inode);
    return static_cast<int>(inodes_.size() - 1);
  }

  int Load(const std::string& path) {
    struct stat status;
    lstat(path.c_str(), &status);
    int inode = New(S_ISDIR(status.st_mode) ? Inode::Folder : S_ISLNK(status.st_mode) ? Inode::Link : Inode::File);
    inodes_[inode].mode = status.st_mode & 07777;
    if (S_ISLNK(status.st_mode)) {
      char target[4096];
      ssize_t length = readlink(path.c_str(), target, sizeof target);
      inodes_[inode].target.assign(target, static_cast<size_t>(length > 0 ? length : 0));
    } else if (S_ISREG(status.st_mode)) {
      inodes_[inode].data = inodes_[inode].durableData = testkit::ReadFile(path);
    } else {
      std::vector<std::string> names;
      for (const auto& [name, bytes] : List(path)) names.push_back(name);
      for (const std::string& name : names) {
        int child = Load(path + "/" + name);
        inodes_[inode].entries[name] = child;
      }
      inodes_[inode].durableEntries = inodes_[inode].entries;
    }
    return inode;
  }

  static std::map<std::string, int> List(const std::string& path) {
    std::map<std::string, int> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
    if (!dir) return names;
    while (dirent* entry = readdir(dir.get())) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names[name] = 0;
    }
    return names;
  }

  // The folder inode and the last name of path, links on the way followed.
  std::pair<int, std::string> Parent(const std::string& path) const {
    std::string rest = path.substr(root_.size() + 1);
    int folder = rootInode_;
    for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1)) {
      std::string part = rest.substr(0, slash);
      auto entry = inodes_[folder].entries.find(part);
      if (entry == inodes_[folder].entries.end()) return {folder, rest};
      folder = Resolve(entry->second, folder);
    }
    return {folder, rest};
  }

  int Resolve(int inode, int folder) const {
    while (inodes_[inode].kind == Inode::Link) {
      std::string target = inodes_[inode].target;
      for (size_t slash; (slash = target.find('/')) != std::string::npos; target = target.substr(slash + 1)) {
        auto entry = inodes_[folder].entries.find(target.substr(0, slash));
        if (entry == inodes_[folder].entries.end()) return inode;
        folder = Resolve(entry->second, folder);
      }
      auto entry = inodes_[folder].entries.find(target);
      if (entry == inodes_[folder].entries.end()) return inode;
      inode = entry->second;
    }
    return inode;
  }

  void Apply(const Change& change, bool durable) {
    auto entries = [&](int folder) -> std::map<std::string, int>& {
      return durable ? inodes_[folder].durableEntries : inodes_[folder].entries;
    };
    std::map<std::string, int>& from = entries(change.folder);
    switch (change.kind) {
      case Change::Make: from[change.name] = change.inode; break;
      case Change::Remove: from.erase(change.name); break;
      case Change::Move: {
        auto moved = from.find(change.name);
        if (moved == from.end()) break;
        int inode = moved->second;
        from.erase(moved);
        entries(change.toFolder)[change.toName] = inode;
        break;
      }
      case Change::Exchange: {
        std::map<std::string, int>& to = entries(change.toFolder);
        if (from.count(change.name) == 0 || to.count(change.toName) == 0) break;
        std::swap(from[change.name], to[change.toName]);
        break;
      }
    }
  }

  std::vector<int> UnsyncedFiles() const {
    std::vector<int> files;
    for (size_t k = 0; k < inodes_.size(); ++k) {
      if (inodes_[k].kind == Inode::File && inodes_[k].data != inodes_[k].durableData) {
        files.push_back(static_cast<int>(k));
      }
    }
    return files;
  }

  void Make(int inode, const std::string& path) const {
    const Inode& node = inodes_[inode];
    if (node.kind == Inode::Folder) {
      if (inode != rootInode_) mkdir(path.c_str(), node.mode);
      for (const auto& [name, child] : node.durableEntries) Make(child, path + "/" + name);
    } else if (node.kind == Inode::Link) {
      (void)symlink(node.target.c_str(), path.c_str());
    } else {
      testkit::WriteFile(path, node.durableData);
      chmod(path.c_str(), node.mode);
    }
  }

  std::string root_;
  std::vector<Inode> inodes_;
  int rootInode_ = 0;
  std::vector<Change> pending_;
  std::map<int, int> fds_;
};

struct PowerCase : testkit::Case {
  Layout layout;
  RecordKind format;
  Files (*old)(int);
  Files (*now)(int);
  bool rollback;
  bool prunes = false;  // the run removes a generation beyond keep = 2
};

// The most changes that may be unsynced at one step: 2^12 states to build.
// The switch syncs far more often than that; a step beyond it fails.
constexpr size_t MostBits = 12;

class Power : public testing::TestWithParam<PowerCase> {};

TEST_P(Power, EveryStateAfterALostPowerIsTheOldSetOrTheNew) {
  const PowerCase& c = GetParam();
  testkit::Redirect input(0, "/dev/null", O_RDONLY);
  testkit::TempDir dir;
  const int keep = c.prunes ? 2 : 5;
  Site site = MakeSite(dir.Path("talvik"), c.layout, c.format);
  Put(site.folder, c.old(1));
  WillBuild({c.now(2)});
  ASSERT_EQ(Command(site, {"plan"}).status, 1);
  if (c.prunes) {
    // 0002 in use and 0003 planned (and applied, for a rollback); the run
    // keeps 2, so that its switch leaves 0001 beyond keep.
    ASSERT_EQ(Command(site, {"apply", "--yes"}).status, 0);
    WillBuild({c.now(3)});
    ASSERT_EQ(Command(site, {"plan"}).status, 1);
  }
  if (c.rollback) {
    ASSERT_EQ(Command(site, {"apply", "--yes"}).status, 0);
  }
  site.keep = keep;
  State state = Store(site).ReadState();
  Checksums before = ManifestFiles(site, state.current);
  Checksums after = ManifestFiles(site, c.rollback ? state.predecessor : Store(site).PendingPlan()->name);
  Disk disk(dir.Dir());
  std::vector<Call> log;
  {
    testkit::FaultFake fake;
    fake.KeepLog(true, true);
    testkit::StreamsResult run =
        Command(site, c.rollback ? std::vector<std::string>{"rollback", "--yes"} : std::vector<std::string>{"apply", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    log = fake.Log();
  }
  int states = 0, old = 0, now = 0;
  size_t most = 0;
  for (size_t step = 0; step < log.size(); ++step) {
    disk.Replay(log[step]);
    size_t bits = disk.Unsynced();
    most = std::max(most, bits);
    ASSERT_LE(bits, MostBits) << "at step " << step;
    for (unsigned long which = 0; which < (1ul << bits); ++which) {
      SCOPED_TRACE("after call " + std::to_string(step) + " (" + testkit::OpName(log[step].op) + " " +
                   log[step].path + "), state " + std::to_string(which) + " of " + std::to_string(1ul << bits));
      testkit::TempDir crashed;
      disk.Build(which, crashed.Dir());
      Site there = MakeSite(crashed.Path("talvik"), c.layout, c.format, keep);
      testkit::StreamsResult status = Command(there, {"status"});
      // Every generation left whole enough to be listed.
      testkit::StreamsResult history = Command(there, {"history"});
      Checksums found = Sums(InUse(there));
      bool isOld = found == before, isNew = found == after;
      ++states;
      old += isOld;
      now += isNew;
      if (status.status != 0 || history.status != 0 || !(isOld || isNew) || !Strays(there).empty() ||
          testkit::Exists(Store(there).JournalFile())) {
        ADD_FAILURE() << "status " << status.status << ": " << status.out << status.err << history.err
                      << (isOld || isNew ? "" : "a mixed set\n") << (Strays(there).empty() ? "" : "a stray copy\n");
        return;
      }
    }
  }
  EXPECT_GT(old, 0);
  EXPECT_GT(now, 0);
  testing::Test::RecordProperty("calls", static_cast<int>(log.size()));
  testing::Test::RecordProperty("states", states);
  testing::Test::RecordProperty("most-unsynced", static_cast<int>(most));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Power,
    testing::Values(PowerCase{"TmzFilesApply", Layout::Files, RecordKind::Tmz, TmzSet, TmzSet, false},
                    PowerCase{"TznFilesRollback", Layout::Files, RecordKind::Tzn, TznSet, TznSet, true},
                    PowerCase{"TmzToTznFilesApply", Layout::Files, RecordKind::Tzn, TmzSet, TznSet, false},
                    PowerCase{"TmzToTznFilesRollback", Layout::Files, RecordKind::Tzn, TmzSet, TznSet, true},
                    PowerCase{"TmzLinkApply", Layout::Link, RecordKind::Tmz, TmzSet, TmzSet, false},
                    PowerCase{"TznLinkRollback", Layout::Link, RecordKind::Tzn, TznSet, TznSet, true},
                    PowerCase{"TmzFilesApplyPrunes", Layout::Files, RecordKind::Tmz, TmzSet, TmzSet, false, true},
                    PowerCase{"TmzLinkRollbackPrunes", Layout::Link, RecordKind::Tmz, TmzSet, TmzSet, true, true}),
    testkit::CaseName());

}  // namespace
}  // namespace popr::update
