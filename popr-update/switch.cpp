#include "popr-update/switch.h"

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "popr-update/checksum.h"
#include "popr-update/disk.h"

namespace popr::update {

namespace {

constexpr char Files[] = "files";
constexpr char Link[] = "link";
constexpr std::string_view CopySuffix = ".popr-new";

std::string Beside(const Store& store, const std::string& name) {
  return store.Folder() + "/." + name + std::string(CopySuffix);
}
std::string NewLink(const Store& store) { return store.Folder() + std::string(CopySuffix); }

// The checksum of the file name in the folder TALVIK reads, empty when
// there is none.
std::string InUseSum(const Store& store, const std::string& name) {
  std::string path = store.Folder() + "/" + name;
  return LookThrough(path) ? Sha256(ReadBytes(path)) : "";
}

// Writes file of generation into place: beside the file in use, synced,
// then renamed over it.
void PutInPlace(const Store& store, const std::string& generation, const JournalFile& file) {
  std::string beside = Beside(store, file.name);
  RemoveFile(beside);
  WriteNew(beside, ReadBytes(store.GenerationPath(generation) + "/" + file.name),
           Ownership{file.mode, file.owner, file.group});
  Rename(beside, store.Folder() + "/" + file.name);
}

// The state as it was before a switch that is undone. It may have been
// renamed into place before its sync failed; where it was not, it is left
// alone, for a rewrite needs room that a full disk may not have.
void PutBackState(const Store& store, const State& before) {
  State now = store.ReadState();
  if (now.current != before.current || now.predecessor != before.predecessor) store.WriteState(before);
}

void WriteJournal(const Store& store, const Journal& journal) {
  ReplaceWhole(store.JournalFile(), ToToml(journal));
}

// After the state names the new generation: its time of being put in place,
// and the journal gone.
void Finish(const Store& store, const Journal& journal) {
  Manifest manifest = store.ReadManifest(journal.to);
  manifest.applied = Now();
  store.WriteManifest(manifest);
  RemoveFile(store.JournalFile());
  SyncFolder(store.StateFolder());
}

// The copies beside the files in use that no switch will rename: true when
// there were any.
bool RemoveCopies(const Store& store) {
  bool removed = false;
  for (const std::string& name : List(store.Folder())) {
    if (name.size() > CopySuffix.size() + 1 && name[0] == '.' && name.ends_with(CopySuffix)) {
      removed = RemoveFile(store.Folder() + "/" + name) || removed;
    }
  }
  return removed;
}

Journal JournalOfFiles(const Store& store, const std::optional<Manifest>& from, const Manifest& to) {
  Journal journal{from ? from->name : "", to.name, Files, {}, {}, false};
  Checksums inUse = store.InUse();
  for (const RecordFileEntry& file : to.files) {
    JournalFile entry{file.name, "", file.sha256, 0644, std::nullopt, std::nullopt};
    std::string path = store.Folder() + "/" + file.name;
    if (std::optional<struct stat> status = LookThrough(path)) {
      entry.old = inUse[file.name];
      entry.mode = status->st_mode & 07777;
      if (status->st_uid != geteuid()) entry.owner = status->st_uid;
      if (status->st_gid != getegid()) entry.group = status->st_gid;
    }
    journal.files.push_back(entry);
  }
  Checksums next = to.Files();
  for (const auto& [name, sum] : inUse) {
    if (next.count(name) == 0) journal.remove.push_back(name);
  }
  return journal;
}

// Puts the files of journal.from back where the switch replaced or removed
// them, and removes the files the old set had not.
void UndoFiles(const Store& store, const Journal& journal) {
  std::optional<Manifest> from;
  if (!journal.from.empty()) from = store.ReadManifest(journal.from);
  for (const JournalFile& file : journal.files) {
    if (file.old.empty()) {
      RemoveFile(store.Folder() + "/" + file.name);
    } else if (InUseSum(store, file.name) != file.old) {
      PutInPlace(store, journal.from, file);
    }
  }
  for (const std::string& name : journal.remove) {
    if (!from || InUseSum(store, name) == from->Files()[name]) continue;
    for (const RecordFileEntry& entry : from->files) {
      if (entry.name == name) {
        PutInPlace(store, journal.from, JournalFile{name, "", entry.sha256, entry.mode, std::nullopt, std::nullopt});
      }
    }
  }
  RemoveCopies(store);
  SyncFolder(store.Folder());
}

// Finishes the files layout's switch of journal from wherever it stopped.
void CompleteFiles(const Store& store, const Journal& journal) {
  for (const JournalFile& file : journal.files) {
    if (InUseSum(store, file.name) != file.now) PutInPlace(store, journal.to, file);
  }
  for (const std::string& name : journal.remove) RemoveFile(store.Folder() + "/" + name);
  RemoveCopies(store);
  SyncFolder(store.Folder());
}

// Makes the link at the folder name generation: a new link beside it,
// renamed over it, or exchanged with it while the folder is a real folder.
void PointLink(const Store& store, const std::string& generation) {
  std::string link = NewLink(store);
  if (std::optional<struct stat> stale = Look(link); stale && !S_ISDIR(stale->st_mode)) RemoveFile(link);
  MakeLink(store.LinkTargetOf(generation), link);
  std::optional<struct stat> folder = Look(store.Folder());
  Rename(link, store.Folder(), folder && S_ISDIR(folder->st_mode) ? RENAME_EXCHANGE : 0);
  SyncFolder(FolderOf(store.Folder()));
}

bool PointsTo(const Store& store, const std::string& generation) {
  std::optional<struct stat> folder = Look(store.Folder());
  return folder && S_ISLNK(folder->st_mode) && LinkTarget(store.Folder()) == store.LinkTargetOf(generation);
}

// The real folder that the first switch exchanged for the link, kept in
// the state folder; a stale new link removed.
void PutAwayReplaced(const Store& store, const std::string& generation) {
  std::string link = NewLink(store);
  std::optional<struct stat> left = Look(link);
  if (!left) return;
  if (S_ISDIR(left->st_mode)) {
    Rename(link, store.StateFolder() + "/folder-replaced-by-" + generation);
    SyncFolder(store.StateFolder());
  } else {
    RemoveFile(link);
  }
  SyncFolder(FolderOf(store.Folder()));
}

void UndoLink(const Store& store, const Journal& journal) {
  std::string link = NewLink(store);
  std::optional<struct stat> folder = Look(store.Folder());
  std::optional<struct stat> beside = Look(link);
  if (journal.folderWasReal) {
    if (folder && S_ISLNK(folder->st_mode) && beside && S_ISDIR(beside->st_mode)) {
      Rename(link, store.Folder(), RENAME_EXCHANGE);
    }
    if (Look(link)) RemoveFile(link);
  } else if (!journal.from.empty()) {
    if (!PointsTo(store, journal.from)) PointLink(store, journal.from);
  } else {
    if (folder && S_ISLNK(folder->st_mode)) RemoveFile(store.Folder());
    if (beside && !S_ISDIR(beside->st_mode)) RemoveFile(link);
  }
  SyncFolder(FolderOf(store.Folder()));
}

// Undoes a switch that failed from its journal's rename on (its sync may
// fail after it): the files or the link as they were, the state as it was,
// the journal gone, since a journal left behind would have the next run
// finish the switch. Called within the handler of the failure, which it
// rethrows; if the undoing fails too, the failure says both.
[[noreturn]] void UndoSwitch(const Store& store, const Journal& journal, const State& before,
                             const Failure& failure) {
  try {
    if (journal.layout == Files) {
      UndoFiles(store, journal);
    } else {
      UndoLink(store, journal);
    }
    PutBackState(store, before);
    RemoveFile(store.JournalFile());
    SyncFolder(store.StateFolder());
  } catch (const Failure& again) {
    throw Failure(std::string(failure.what()) + "; undoing it: " + again.what() +
                  ": the next run of popr-update finishes the switch");
  }
  throw;
}

void SwitchFiles(const Store& store, const std::optional<Manifest>& from, const Manifest& to) {
  Journal journal = JournalOfFiles(store, from, to);
  State before = store.ReadState();
  try {
    for (const JournalFile& file : journal.files) {
      WriteNew(Beside(store, file.name), ReadBytes(store.GenerationPath(to.name) + "/" + file.name),
               Ownership{file.mode, file.owner, file.group});
    }
    SyncFolder(store.Folder());
  } catch (const Failure&) {
    try {
      RemoveCopies(store);
    } catch (const Failure&) {
      // The next run removes them before anything else.
    }
    throw;
  }
  try {
    WriteJournal(store, journal);
    for (const JournalFile& file : journal.files) Rename(Beside(store, file.name), store.Folder() + "/" + file.name);
    for (const std::string& name : journal.remove) RemoveFile(store.Folder() + "/" + name);
    SyncFolder(store.Folder());
    store.WriteState(State{to.name, journal.from});
  } catch (const Failure& failure) {
    UndoSwitch(store, journal, before, failure);
  }
  Finish(store, journal);
}

void SwitchLink(const Store& store, const std::optional<Manifest>& from, const Manifest& to) {
  std::optional<struct stat> folder = Look(store.Folder());
  Journal journal{from ? from->name : "", to.name, Link, {}, {}, folder && S_ISDIR(folder->st_mode)};
  State before = store.ReadState();
  try {
    WriteJournal(store, journal);
    PointLink(store, to.name);
    store.WriteState(State{to.name, journal.from});
  } catch (const Failure& failure) {
    UndoSwitch(store, journal, before, failure);
  }
  PutAwayReplaced(store, to.name);
  Finish(store, journal);
}

}  // namespace

void Switch(const Store& store, const std::optional<Manifest>& from, const Manifest& to) {
  if (store.SiteOf().layout == Layout::Files) {
    SwitchFiles(store, from, to);
  } else {
    SwitchLink(store, from, to);
  }
}

std::optional<Journal> Recover(const Store& store) {
  store.TidyUp();
  if (!Look(store.JournalFile())) {
    if (store.SiteOf().layout == Layout::Files) {
      if (LookThrough(store.Folder()) && RemoveCopies(store)) SyncFolder(store.Folder());
    } else {
      State state = store.ReadState();
      PutAwayReplaced(store, state.current.empty() ? "none" : state.current);
    }
    return std::nullopt;
  }
  Journal journal = JournalOf(ReadBytes(store.JournalFile()), store.JournalFile());
  if (journal.layout == Files) {
    CompleteFiles(store, journal);
  } else {
    if (!PointsTo(store, journal.to)) PointLink(store, journal.to);
  }
  store.WriteState(State{journal.to, journal.from});
  if (journal.layout != Files) PutAwayReplaced(store, journal.to);
  Finish(store, journal);
  return journal;
}

}  // namespace popr::update
