// Where popr-update keeps the sets it made and found: the state folder,
// beside or inside the folder TALVIK reads and on its file system, with
//
//   generations/NAME/   a set and how it was made (manifest.toml), NAME a
//                       sequence number (0001, 0002, ...); complete and
//                       synced before it is named, and never changed after
//                       but for its manifest's time of being put in place
//   state.toml          which generation is in use, and which was before it
//   journal.toml        only while a switch is under way
//   lock                held by the one run that may change any of it
//
// For layout "files" it is FOLDER/.popr-update; for "link" it is
// FOLDER.popr-update beside the link FOLDER, which names one of its
// generations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "popr-update/manifest.h"
#include "popr-update/site.h"

namespace popr::update {

class Store {
 public:
  explicit Store(const Site& site);

  const Site& SiteOf() const { return site_; }
  const std::string& Folder() const { return site_.folder; }
  const std::string& StateFolder() const { return state_; }
  std::string Generations() const { return state_ + "/generations"; }
  std::string GenerationPath(const std::string& name) const { return Generations() + "/" + name; }
  std::string StateFile() const { return state_ + "/state.toml"; }
  std::string JournalFile() const { return state_ + "/journal.toml"; }
  std::string LockFile() const { return state_ + "/lock"; }
  // The link layout's link to a generation, from FOLDER's own folder.
  std::string LinkTargetOf(const std::string& name) const;
  // Where the link layout's first switch keeps the folder it replaced.
  std::string FolderBeforeLink() const { return state_ + "/folder-before-link"; }

  // Whether the state folder is there; Create makes it (and FOLDER, for
  // layout files, when there is none). Both refuse a state folder on
  // another file system than the folder TALVIK reads, where no rename
  // could put a file in place.
  bool Exists() const;
  void Create() const;
  void CheckDevice() const;
  // The link layout cannot rename a link over a folder that is a mount
  // point (the first switch would fail on it): refused before anything is
  // made.
  void RefuseMountPoint() const;

  // The names of the sealed generations, oldest first.
  std::vector<std::string> Names() const;
  Manifest ReadManifest(const std::string& name) const;
  void WriteManifest(const Manifest& manifest) const;
  State ReadState() const;
  void WriteState(const State& state) const;
  // The name the next generation gets.
  std::string NextName() const;
  // The plan made last that was never put in place, is newer than the
  // generation in use and was made against it, if there is one.
  std::optional<Manifest> PendingPlan() const;

  // The serial's record files in folder, with their checksums.
  Checksums RecordFilesIn(const std::string& folder) const;
  // Those of the folder TALVIK reads.
  Checksums InUse() const { return RecordFilesIn(site_.folder); }

  // Names the generation being made in GenerationPath(manifest.name) +
  // ".new": its files synced, manifest.files filled from them (the given
  // names), the manifest written, the folder synced, renamed to its name,
  // and the generations folder synced.
  // Given a mode, every file takes it first (a plan's, written with the
  // umask, which would narrow what TALVIK may read); else they keep theirs.
  void Seal(Manifest& manifest, const std::vector<std::string>& recordFiles,
            std::optional<mode_t> mode = std::nullopt) const;
  // The set in FOLDER kept as a generation of its own, with its zones and
  // summer tables when they are there, and made the one in use.
  Manifest Adopt(const Checksums& inUse) const;
  // Removes generations beyond the site's keep, oldest first, never the
  // one in use or its predecessor.
  std::vector<std::string> Prune() const;
  // Removes what a run that was stopped left half made or half removed:
  // generation folders not yet named or no longer named, and files written
  // beside the state's files.
  void TidyUp() const;

 private:
  Site site_;
  std::string state_;
};

// The lock of a state folder, held for as long as the object lives; the
// system releases it when the process ends, however it ends.
class Lock {
 public:
  // Takes the lock, waiting up to waitSeconds for a holder to let it go;
  // stopped says whether to stop waiting (a break). Throws a Failure naming
  // the process that holds it. For a run that only looks (lookOnly), where
  // the lock file cannot be written (a read-only medium, an operator who may
  // only read the state folder), it is shared instead, with other such runs
  // and with no run that changes anything; Shared() says so.
  Lock(const std::string& path, int waitSeconds, bool (*stopped)(), bool lookOnly = false);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  bool Shared() const { return shared_; }

 private:
  int fd_ = -1;
  bool shared_ = false;
};

}  // namespace popr::update
