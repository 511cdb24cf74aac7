#include "popr-update/new_set.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "charts/page.h"
#include "cli/input.h"
#include "cli/streams.h"
#include "cli/zone_names.h"
#include "fileio/errors.h"
#include "fileio/syscalls.h"
#include "popr-check/check.h"
#include "popr-diff/differences.h"
#include "popr-diff/report.h"
#include "popr-diff/review_page.h"
#include "popr-tzdb/database.h"
#include "popr-tzdb/summer_table.h"
#include "popr-tzdb/zones_table.h"
#include "records/record_set.h"
#include "translator/driver.h"

namespace popr::update {

namespace {

// The database of the site's tzdir for as long as the tables are made: the
// database, CCTZ among it, reads $TZDIR. The variable is given back as it
// was.
class DatabaseDir {
 public:
  explicit DatabaseDir(const std::string& tzdir) : set_(!tzdir.empty()) {
    if (!set_) return;
    const char* was = std::getenv("TZDIR");
    if (was != nullptr) saved_ = was;
    setenv("TZDIR", tzdir.c_str(), 1);
  }
  ~DatabaseDir() {
    if (!set_) return;
    if (saved_) {
      setenv("TZDIR", saved_->c_str(), 1);
    } else {
      unsetenv("TZDIR");
    }
  }
  DatabaseDir(const DatabaseDir&) = delete;
  DatabaseDir& operator=(const DatabaseDir&) = delete;

 private:
  bool set_;
  std::optional<std::string> saved_;
};

// The build's folder as the working folder, entered and left: popr's run
// writes its record files into the working folder, and the check opens the
// tables by the names that popr's run takes (at most 255 characters), so
// both are given the names within the folder. The folder the process was
// in is held open and returned to.
class InFolder {
 public:
  ~InFolder() {
    if (previous_ >= 0) Leave();
  }

  // 0, or the errno of what failed: holding the working folder (then
  // Held() is false), or entering folder.
  int Enter(const std::string& folder) {
    previous_ = OsOpen(".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (previous_ < 0) return errno;
    held_ = true;
    if (OsChdir(folder.c_str()) == 0) return 0;
    int error = errno;
    OsClose(previous_);
    previous_ = -1;
    return error;
  }
  bool Held() const { return held_; }
  // 0, or the errno of the return. A break does not keep the process in
  // the build's folder.
  int Leave() {
    int result;
    while ((result = OsFchdir(previous_)) != 0 && errno == EINTR) {
    }
    int error = result == 0 ? 0 : errno;
    OsClose(previous_);
    previous_ = -1;
    return error;
  }

 private:
  int previous_ = -1;
  bool held_ = false;
};

// "2024a" before "2025b", "2025z" before "2025za"; false when either is no
// version of the database's form (a year and letters).
bool OlderVersion(const std::string& version, const std::string& than) {
  auto split = [](const std::string& v) -> std::optional<std::pair<int, std::string>> {
    if (v.size() < 4 || !std::all_of(v.begin(), v.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    std::string letters = v.substr(4);
    if (!std::all_of(letters.begin(), letters.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return std::nullopt;
    return std::pair{std::stoi(v.substr(0, 4)), letters};
  };
  auto a = split(version), b = split(than);
  if (!a || !b) return false;
  if (a->first != b->first) return a->first < b->first;
  if (a->second.size() != b->second.size()) return a->second.size() < b->second.size();
  return a->second < b->second;
}

class Builder {
 public:
  Builder(const Site& site, const SetInUse& inUse, const std::string& folder, BuiltSet& built,
          std::vector<std::string>& trouble)
      : site_(site), inUse_(inUse), folder_(folder), built_(built), trouble_(trouble) {}

  bool Build() {
    built_ = BuiltSet{};
    trouble_.clear();
    bool built = Tables() && !BreakPending() && InTheFolder() && !BreakPending() && Review() && !BreakPending();
    // A break ends the build with nothing to show: the program says it was interrupted.
    if (BreakPending()) trouble_.clear();
    return built;
  }

 private:
  std::string InFolderPath(const std::string& name) const { return folder_ + "/" + name; }

  void Failed(const std::string& file, const std::string& reason) {
    if (!BreakPending()) trouble_.push_back(file + ": " + reason);
  }

  // The two tables, written into the folder.
  bool Tables() {
    std::string zones, summer;
    std::vector<std::string> notes;
    const std::string command = "popr-update for " + site_.file;
    if (!site_.zones.empty() || !site_.summerZone.empty()) {
      DatabaseDir dir(site_.tzdir);
      try {
        tzdb::Database db = tzdb::Database::Open();
        built_.database = db.Version();
        if (!site_.zones.empty()) {
          tzdb::ZonesRequest request{site_.zones, site_.format, site_.since, command};
          zones = tzdb::ZonesTable(db, request, notes);
        }
        if (!site_.summerZone.empty()) {
          tzdb::SummerRequest request;
          request.zone = site_.summerZone;
          request.command = command;
          summer = tzdb::SummerTable(db, request, notes);
        }
      } catch (const tzdb::Failure& failure) {
        for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
          end = failure.message.find('\n', start);
          trouble_.push_back(failure.message.substr(start, end - start));
        }
        return false;
      }
    }
    for (const std::string& note : notes) built_.findings.push_back("popr-tzdb: " + note);
    return Copied(site_.zonesTable, zones) && Copied(site_.summerTable, summer) &&
           Written(ZonesTableFile, zones) && Written(SummerTableFile, summer);
  }

  // A hand-kept table's bytes, when the site keeps one.
  bool Copied(const std::string& path, std::string& bytes) {
    if (path.empty()) return true;
    cli::FileRead read = cli::ReadRegularFile(path.c_str(), bytes);
    if (read.Ok()) return true;
    Failed(path, read.Why());
    return false;
  }

  bool Written(const char* name, const std::string& bytes) {
    int error = cli::WriteFile(InFolderPath(name).c_str(), bytes);
    if (error != 0) Failed(InFolderPath(name), std::strerror(error));
    return error == 0;
  }

  // The check and the compilation, which take the names within the folder.
  bool InTheFolder() {
    InFolder in;
    if (int error = in.Enter(folder_); error != 0) {
      Failed(in.Held() ? folder_ : "the working folder", std::strerror(error));
      return false;
    }
    bool done = Check() && !BreakPending() && Compile();
    if (int error = in.Leave(); error != 0) {
      Failed("the working folder", std::string("cannot be returned to: ") + std::strerror(error));
      return false;
    }
    return done;
  }

  // popr-check's reading of both tables, in the folder. A hand-kept
  // table's findings name the site's table, which the operator edits.
  bool Check() {
    bool clean = true;
    for (auto [name, kind, kept] : {std::tuple{ZonesTableFile, TableKind::Zones, &site_.zonesTable},
                                    std::tuple{SummerTableFile, TableKind::Summer, &site_.summerTable}}) {
      check::TableReport report = check::CheckTable(name, kind);
      if (report.readError == error::KeyboardBreak) return false;
      if (report.readError != 0) {
        Failed(InFolderPath(name),
               std::string("cannot be read: ") + ErrorText(static_cast<int16_t>(report.readError)));
        return false;
      }
      std::string shown = kept->empty() ? name : *kept;
      bool errors = std::any_of(report.diagnostics.begin(), report.diagnostics.end(),
                                [](const check::Diagnostic& d) { return d.severity == check::Severity::Error; });
      for (const check::Diagnostic& diagnostic : report.diagnostics) {
        (errors ? trouble_ : built_.findings).push_back(check::FormatDiagnostic(shown, diagnostic));
      }
      clean = clean && !errors;
      if (kind == TableKind::Zones && !errors && report.format != site_.format) {
        trouble_.push_back(shown + ": its first line makes it a " + KindUpper(report.format) +
                           " table, and the site's format is " + KindName(site_.format));
        clean = false;
      }
    }
    if (!clean) return false;
    std::string why;
    if (!cli::ReadZoneHeaders(ZonesTableFile, newHeaders_, why)) {
      Failed(InFolderPath(ZonesTableFile), why);
      return false;
    }
    for (const std::string& header : newHeaders_) built_.zones.push_back(cli::ZoneName(header));
    return true;
  }

  static std::string KindUpper(RecordKind kind) {
    std::string name = KindName(kind);
    for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
    return name;
  }

  // popr's compilation, in the folder.
  bool Compile() {
    std::vector<std::string> files = site_.RecordFiles();
    const char* argv[] = {"popr", site_.serial.c_str(), ZonesTableFile, SummerTableFile, nullptr};
    int code = RunPopr(4, argv, RunConsole::Discarded);
    if (code == error::KeyboardBreak) return false;
    if (code != 0) {
      std::string file;
      switch (FileOfPlace(ExitPlace)) {
        case RunFile::ZonesTable: file = ZonesTableFile; break;
        case RunFile::ZoneRecords: file = files[0]; break;
        case RunFile::SummerTable: file = SummerTableFile; break;
        case RunFile::SummerRecords: file = files[1]; break;
        case RunFile::None: break;
      }
      std::string what = "popr stopped with error " + std::to_string(code) + " (" +
                         ErrorText(static_cast<int16_t>(code)) + ")";
      trouble_.push_back(file.empty() ? what : InFolderPath(file) + ": " + what);
      return false;
    }
    // The one failure popr takes silently: a summer table it cannot open
    // is no summer pass, and no .som.
    struct stat status;
    if (OsStat(files[1].c_str(), &status) == 0) return true;
    if (errno == ENOENT) {
      Failed(InFolderPath(SummerTableFile), "popr could not open it, and wrote no " + files[1]);
    } else {
      Failed(InFolderPath(files[1]), std::strerror(errno));
    }
    return false;
  }

  // A record file of either set; false after the trouble.
  bool ReadSet(const std::string& path, RecordKind kind, RecordSet& set) {
    std::string why;
    bool impossible = false;
    if (ReadRecordSet(path.c_str(), kind, set, why, impossible)) return true;
    Failed(path, impossible ? why + ": popr cannot have made it" : why);
    return false;
  }

  // Whether the set in use has the file name; false after the trouble when
  // that cannot be told.
  bool InUseHas(const std::string& name, bool& has) {
    struct stat status;
    std::string path = inUse_.folder + "/" + name;
    has = OsStat(path.c_str(), &status) == 0;
    if (!has && errno != ENOENT) {
      Failed(path, std::strerror(errno));
      return false;
    }
    return true;
  }

  // The pair of files of one kind, as popr-diff compares two folders' and
  // draws them; a first set against nothing.
  bool Compare(RecordKind kind, const std::string& name, const diff::Names& names, std::vector<std::string>& listing,
               charts::Page& page) {
    RecordSet old, now;
    old.kind = kind;
    std::string oldPath = inUse_.folder.empty() ? "" : inUse_.folder + "/" + name;
    if (!oldPath.empty() && !ReadSet(oldPath, kind, old)) return false;
    if (!ReadSet(InFolderPath(name), kind, now)) return false;
    std::vector<diff::Difference> differences = diff::CompareSets(old, now, names, oldPath, name);
    for (const diff::Difference& d : differences) Count(d);
    if (kind == RecordKind::Som && now.years.empty() && !old.years.empty()) SecondLook(SummerEmptied);
    std::string against = oldPath.empty() ? "no set in use" : oldPath;
    std::vector<std::string> lines = diff::FolderListingLines(against, name, differences);
    listing.insert(listing.end(), lines.begin(), lines.end());
    diff::DrawComparison(page, old, now, names, against, name, differences, false);
    return true;
  }

  void Count(const diff::Difference& d) {
    if (diff::IsNote(d.change)) return;
    ++built_.differences;
    if (d.change == diff::Change::Renumbered) SecondLook(Renumbered);
    if (d.change == diff::Change::ZoneOnlyOld) SecondLook(Removed);
  }

  void SecondLook(const char* item) {
    if (std::find(built_.secondLook.begin(), built_.secondLook.end(), item) == built_.secondLook.end()) {
      built_.secondLook.push_back(item);
    }
  }

  static diff::Difference OnlyIn(diff::Change change, RecordKind kind, const std::string& old, const std::string& now) {
    diff::Difference d;
    d.change = change;
    d.kind = kind;
    d.oldFile = old;
    d.newFile = now;
    return d;
  }

  // The review against the set in use, as popr-diff compares two folders
  // named by both zones tables: review.txt and review.html.
  bool Review() {
    std::vector<std::string> files = site_.RecordFiles();
    std::vector<std::string> oldHeaders;
    diff::Names names;
    names.now = &newHeaders_;
    if (inUse_.folder.empty()) SecondLook(FirstSet);
    if (!inUse_.zonesTable.empty()) {
      std::string why;
      if (!cli::ReadZoneHeaders(inUse_.zonesTable.c_str(), oldHeaders, why)) {
        Failed(inUse_.zonesTable, why);
        return false;
      }
      names.old = &oldHeaders;
    }
    if (!inUse_.database.empty() && OlderVersion(built_.database, inUse_.database)) SecondLook(OlderDatabase);

    std::vector<std::string> listing;
    std::vector<diff::Difference> oneSide;  // files on one side only, listed after the pairs
    charts::Page page("popr-update: the new set of " + site_.folder, charts::Today());
    // The set in use may hold the zones of the other format, when the site
    // changed it: the two files are then on one side each.
    RecordKind other = site_.format == RecordKind::Tmz ? RecordKind::Tzn : RecordKind::Tmz;
    std::string otherName = "popr_" + site_.serial + "." + KindName(other);
    bool same = true, hasOther = false, hasSummer = true;
    if (!inUse_.folder.empty() &&
        (!InUseHas(files[0], same) || !InUseHas(otherName, hasOther) || !InUseHas(files[1], hasSummer))) {
      return false;
    }
    if (same || inUse_.folder.empty()) {
      if (!Compare(site_.format, files[0], names, listing, page)) return false;
    } else {
      if (hasOther) oneSide.push_back(OnlyIn(diff::Change::FileOnlyOld, other, inUse_.folder + "/" + otherName, ""));
      oneSide.push_back(OnlyIn(diff::Change::FileOnlyNew, site_.format, "", files[0]));
    }
    if (hasSummer) {
      if (!Compare(RecordKind::Som, files[1], {}, listing, page)) return false;
    } else {
      oneSide.push_back(OnlyIn(diff::Change::FileOnlyNew, RecordKind::Som, "", files[1]));
    }
    if (!oneSide.empty()) {
      for (const diff::Difference& d : oneSide) Count(d);
      std::vector<std::string> lines = diff::ListingLines(oneSide);
      listing.insert(listing.end(), lines.begin(), lines.end());
      page.Listing(lines);
    }
    built_.review = listing;
    std::string text;
    for (const std::string& line : listing) text += line + "\n";
    return Written(ReviewText, text) && Written(ReviewPage, page.Html());
  }

  const Site& site_;
  const SetInUse& inUse_;
  const std::string& folder_;
  BuiltSet& built_;
  std::vector<std::string>& trouble_;
  std::vector<std::string> newHeaders_;  // of the new zones table, record by record
};

}  // namespace

bool BuildSet(const Site& site, const SetInUse& inUse, const std::string& folder, BuiltSet& built,
              std::vector<std::string>& trouble) {
  return Builder(site, inUse, folder, built, trouble).Build();
}

}  // namespace popr::update
