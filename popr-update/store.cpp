#include "popr-update/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/zone_names.h"
#include "fileio/syscalls.h"
#include "popr-update/checksum.h"
#include "popr-update/disk.h"
#include "popr-update/new_set.h"
#include "records/kinds.h"

namespace popr::update {

namespace {

constexpr char ManifestFile[] = "manifest.toml";
constexpr char NewSuffix[] = ".new";
// A generation being removed, out of the names first.
constexpr char GoneSuffix[] = ".gone";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The number of a generation's name ("0002" or "0002.new"), or -1.
long NumberOf(const std::string& name) {
  std::string digits = EndsWith(name, NewSuffix) ? name.substr(0, name.size() - 4) : name;
  if (digits.empty() || digits.size() > 9) return -1;
  long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

bool IsSealedName(const std::string& name) { return NumberOf(name) >= 0 && !EndsWith(name, NewSuffix); }

// The zones' names of a set found in use, from the zones table found beside
// it (as the old routine kept it), when the table names as many zones as
// the zone records file holds; none when it does not, for a table edited
// since would name the zones wrongly.
std::vector<std::string> ZonesOf(const std::string& table, size_t zoneRecords) {
  std::vector<std::string> zones;
  std::vector<std::string> headers = cli::ZoneHeadersOf(table);
  if (headers.size() != zoneRecords) return zones;
  for (const std::string& header : headers) zones.push_back(cli::ZoneName(header));
  return zones;
}

// The record files a serial can have: a zones file of either kind, and the
// summer file.
std::vector<std::string> SerialFiles(const std::string& serial) {
  std::vector<std::string> names;
  for (RecordKind kind : {RecordKind::Tmz, RecordKind::Tzn, RecordKind::Som}) {
    names.push_back("popr_" + serial + "." + KindName(kind));
  }
  return names;
}

}  // namespace

Store::Store(const Site& site) : site_(site) {
  state_ = site.layout == Layout::Files ? site.folder + "/.popr-update" : site.folder + ".popr-update";
}

std::string Store::LinkTargetOf(const std::string& name) const {
  return BaseName(state_) + "/generations/" + name;
}

bool Store::Exists() const { return Look(state_).has_value(); }

void Store::Create() const {
  RefuseMountPoint();
  if (site_.layout == Layout::Files && !LookThrough(site_.folder)) {
    MakeFolder(site_.folder);
    SyncFolder(FolderOf(site_.folder));
  }
  if (!Exists()) {
    MakeFolder(state_);
    SyncFolder(FolderOf(state_));
  }
  CheckDevice();
  if (!Look(Generations())) {
    MakeFolder(Generations());
    SyncFolder(state_);
  }
}

void Store::RefuseMountPoint() const {
  if (site_.layout != Layout::Link) return;
  std::optional<struct stat> folder = Look(site_.folder);
  if (!folder || !S_ISDIR(folder->st_mode)) return;
  std::optional<struct stat> parent = LookThrough(FolderOf(site_.folder));
  if (parent && parent->st_dev != folder->st_dev) {
    throw Failure(site_.folder + ": a mount point, which the link layout cannot replace by a link to a " +
                  "generation: layout = \"files\" puts each file in place inside it");
  }
}

void Store::CheckDevice() const {
  RefuseMountPoint();
  // The files layout renames within FOLDER; the link layout renames the
  // link in FOLDER's own folder, and the real folder into the state folder.
  std::string beside = site_.layout == Layout::Files ? site_.folder : FolderOf(site_.folder);
  std::optional<struct stat> there = LookThrough(beside);
  std::optional<struct stat> state = LookThrough(state_);
  if (!there) throw FileFailure(beside, ENOENT);
  if (!state) throw FileFailure(state_, ENOENT);
  if (there->st_dev != state->st_dev) {
    throw Failure(state_ + ": on another file system than " + beside +
                  ": a set cannot be put in place by rename from there");
  }
}

std::vector<std::string> Store::Names() const {
  std::vector<std::string> names;
  for (const std::string& name : List(Generations())) {
    if (IsSealedName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NumberOf(a) < NumberOf(b); });
  return names;
}

Manifest Store::ReadManifest(const std::string& name) const {
  std::string path = GenerationPath(name) + "/" + ManifestFile;
  return ManifestOf(ReadBytes(path), path);
}

void Store::WriteManifest(const Manifest& manifest) const {
  ReplaceWhole(GenerationPath(manifest.name) + "/" + ManifestFile, ToToml(manifest));
}

State Store::ReadState() const {
  if (!Look(StateFile())) return State{};
  return StateOf(ReadBytes(StateFile()), StateFile());
}

void Store::WriteState(const State& state) const { ReplaceWhole(StateFile(), ToToml(state)); }

std::string Store::NextName() const {
  long last = 0;
  for (const std::string& name : List(Generations())) last = std::max(last, NumberOf(name));
  char name[24];
  std::snprintf(name, sizeof name, "%04ld", last + 1);
  return name;
}

std::optional<Manifest> Store::PendingPlan() const {
  State state = ReadState();
  long current = state.current.empty() ? -1 : NumberOf(state.current);
  std::vector<std::string> names = Names();
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (NumberOf(*name) <= current) break;
    Manifest manifest = ReadManifest(*name);
    if (manifest.origin == "plan" && manifest.applied.empty() && manifest.baseName == state.current) return manifest;
  }
  return std::nullopt;
}

Checksums Store::RecordFilesIn(const std::string& folder) const {
  Checksums sums;
  for (const std::string& name : SerialFiles(site_.serial)) {
    std::string path = folder + "/" + name;
    if (LookThrough(path)) sums[name] = Sha256(ReadBytes(path));
  }
  return sums;
}

void Store::Seal(Manifest& manifest, const std::vector<std::string>& recordFiles, std::optional<mode_t> mode) const {
  std::string made = GenerationPath(manifest.name) + NewSuffix;
  for (const std::string& name : List(made)) Sync(made + "/" + name, mode);
  manifest.files.clear();
  for (const std::string& name : recordFiles) {
    std::string path = made + "/" + name;
    std::string bytes = ReadBytes(path);
    std::optional<struct stat> status = Look(path);
    if (!status) throw FileFailure(path, ENOENT);
    manifest.files.push_back(
        RecordFileEntry{name, static_cast<int64_t>(bytes.size()), status->st_mode & 07777, Sha256(bytes)});
  }
  WriteNew(made + "/" + ManifestFile, ToToml(manifest), Ownership{0644, std::nullopt, std::nullopt});
  SyncFolder(made);
  Rename(made, GenerationPath(manifest.name));
  SyncFolder(Generations());
}

Manifest Store::Adopt(const Checksums& inUse) const {
  Manifest manifest;
  manifest.name = NextName();
  manifest.made = Now();
  manifest.origin = "adopted";
  manifest.serial = site_.serial;
  manifest.format = inUse.count("popr_" + site_.serial + ".tzn") != 0 ? "tzn" : "tmz";
  std::string made = GenerationPath(manifest.name) + NewSuffix;
  MakeFolder(made);
  // A set that cannot be kept whole (a full disk) leaves no half of it.
  try {
    std::vector<std::string> names;
    for (const auto& [name, sum] : inUse) names.push_back(name);
    std::vector<std::string> copied = names;
    RecordKind zoneKind = manifest.format == "tzn" ? RecordKind::Tzn : RecordKind::Tmz;
    std::string zoneFile = "popr_" + site_.serial + "." + KindName(zoneKind);
    size_t zoneRecords = 0;
    for (const char* table : {ZonesTableFile, SummerTableFile}) {
      if (LookThrough(site_.folder + "/" + table)) copied.push_back(table);
    }
    for (const std::string& name : copied) {
      std::string from = site_.folder + "/" + name;
      std::optional<struct stat> status = LookThrough(from);
      if (!status) throw FileFailure(from, ENOENT);
      // Its owner and group too: in the link layout a rollback puts this very
      // folder in place, for TALVIK to read as it read the files found.
      Ownership kept{status->st_mode & 07777, std::nullopt, std::nullopt};
      if (status->st_uid != geteuid()) kept.owner = status->st_uid;
      if (status->st_gid != getegid()) kept.group = status->st_gid;
      std::string bytes = ReadBytes(from);
      WriteNew(made + "/" + name, bytes, kept);
      if (name == zoneFile) zoneRecords = bytes.size() / RecordSize(zoneKind);
      if (name == ZonesTableFile) manifest.zones = ZonesOf(bytes, zoneRecords);
    }
    Seal(manifest, names);
  } catch (const Failure&) {
    RemoveTreeAfterFailure(made);
    throw;
  }
  State state = ReadState();
  WriteState(State{manifest.name, state.current});
  return manifest;
}

std::vector<std::string> Store::Prune() const {
  State state = ReadState();
  std::vector<std::string> names = Names();
  std::vector<std::string> removed;
  size_t left = names.size();
  for (const std::string& name : names) {
    if (left <= static_cast<size_t>(site_.keep)) break;
    if (name == state.current || name == state.predecessor) continue;
    removed.push_back(name);
    --left;
  }
  if (removed.empty()) return removed;
  // Each is renamed out of the names, and that synced, before anything in
  // it goes: a run stopped half way leaves no generation without its
  // manifest, only a folder that the next run's TidyUp removes.
  for (const std::string& name : removed) Rename(GenerationPath(name), GenerationPath(name) + GoneSuffix);
  SyncFolder(Generations());
  for (const std::string& name : removed) RemoveTree(GenerationPath(name) + GoneSuffix);
  SyncFolder(Generations());
  return removed;
}

void Store::TidyUp() const {
  if (!Look(Generations())) return;
  bool removed = false;
  for (const std::string& name : List(Generations())) {
    if (EndsWith(name, NewSuffix) || EndsWith(name, GoneSuffix)) {
      RemoveTree(GenerationPath(name));
      removed = true;
    } else if (IsSealedName(name)) {
      RemoveFile(GenerationPath(name) + "/" + ManifestFile + NewSuffix);
    }
  }
  if (removed) SyncFolder(Generations());
  for (const std::string& file : {StateFile(), JournalFile()}) RemoveFile(file + NewSuffix);
}

Lock::Lock(const std::string& path, int waitSeconds, bool (*stopped)(), bool lookOnly) {
  // Locked through a handle that writes nothing; the holder's number is
  // written through another, closed at once.
  int pid = -1;
  auto unwritable = [](int err) { return err == EROFS || err == EACCES || err == EPERM; };
  fd_ = OsOpen(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0 && lookOnly && unwritable(errno)) {
    shared_ = true;
    fd_ = OsOpen(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    // No lock file that cannot be made: no run has changed anything here.
    if (fd_ < 0 && errno == ENOENT) return;
  }
  if (fd_ < 0) throw FileFailure(path, errno);
  if (lookOnly && !shared_) {
    // Whether this run may write here, found before it locks: one that may
    // not shares the lock with other readers.
    pid = OsOpen(path.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (pid < 0 && !unwritable(errno)) {
      int err = errno;
      OsClose(fd_);
      throw FileFailure(path, err);
    }
    shared_ = pid < 0;
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (OsFlock(fd_, (shared_ ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) break;
    int err = errno;
    if (err != EWOULDBLOCK && err != EINTR) {
      if (pid >= 0) OsClose(pid);
      OsClose(fd_);
      throw FileFailure(path, err);
    }
    if (stopped()) {
      if (pid >= 0) OsClose(pid);
      OsClose(fd_);
      throw Failure(path + ": interrupted while waiting for the lock");
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= waitSeconds) {
      std::string holder;
      char text[32];
      ssize_t got = OsRead(fd_, text, sizeof text - 1);
      if (got > 0) holder.assign(text, static_cast<size_t>(got));
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
      if (pid >= 0) OsClose(pid);
      OsClose(fd_);
      throw Failure(path + ": held by process " + (holder.empty() ? "(unknown)" : holder) +
                    (waitSeconds > 0 ? ", after " + std::to_string(waitSeconds) + " s" : "") +
                    " (--wait SECONDS waits for it)");
    }
    timespec pause{0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (shared_) return;
  auto fail = [&](int err) {
    OsClose(fd_);
    throw FileFailure(path, err);
  };
  if (pid < 0) pid = OsOpen(path.c_str(), O_WRONLY | O_CLOEXEC, 0);
  if (pid < 0) fail(errno);
  // Readable by all whatever the umask, for the runs that only look.
  if (OsFtruncate(pid, 0) != 0 || OsFchmod(pid, 0644) != 0) {
    int err = errno;
    OsClose(pid);
    fail(err);
  }
  try {
    WriteAllOf(pid, path, std::to_string(getpid()) + "\n");
  } catch (const Failure&) {
    OsClose(fd_);
    throw;
  }
  if (OsClose(pid) != 0) fail(errno);
}

Lock::~Lock() {
  if (fd_ >= 0) OsClose(fd_);
}

}  // namespace popr::update
