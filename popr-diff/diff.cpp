/*
 * Compares two record files, or two folders of them, and reports what changed as a listing, as
 * JSON lines, on a page of charts or by the exit status alone. RunDiff checks the command line as
 * a whole and then drives one Diff object in a fixed order: find the pairs, read the zone names,
 * begin the page, compare each pair, add the files that one folder alone has, write the page.
 * Output goes out pair by pair, while the page is written once at the end. A pair that cannot be
 * read is told as trouble and does not stop the others.
 */
#include "popr-diff/diff.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "charts/page.h"
#include "cli/arguments.h"
#include "cli/input.h"
#include "cli/options.h"
#include "cli/program.h"
#include "cli/streams.h"
#include "cli/zone_names.h"
#include "fileio/syscalls.h"
#include "popr-diff/corrections.h"
#include "popr-diff/differences.h"
#include "popr-diff/report.h"
#include "popr-diff/review_page.h"
#include "records/kinds.h"
#include "records/record_set.h"
#include "translator/table_text.h"

namespace popr {

namespace {

using namespace diff;

constexpr char Usage[] =
    "Usage: popr-diff [OPTION]... OLD NEW\n"
    "Show what the record files NEW change in the corrections against OLD: two\n"
    "record files of one kind (.tmz, .tzn, .som), or two folders of them.\n"
    "\n"
    "  --kind KIND          read both files as KIND (tmz, tzn or som)\n"
    "  --old-names TABLE    label OLD's zones with the zone headers of TABLE\n"
    "  --new-names TABLE    the same for NEW; with both, zones are matched by name\n"
    "  --json               one JSON object per difference\n"
    "  --html FILE          also a page of charts, written to FILE\n"
    "  --all                the page draws every zone, not only those that differ\n"
    "  -q, --quiet          print nothing; the exit status alone tells\n"
    "  -h, --help           show this text\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 no difference, 1 differences, 2 trouble (a file that cannot be\n"
    "read, files of two kinds, a record popr cannot have made, a usage mistake),\n"
    "130 interrupted.\n";

enum OptionId { KindOption, OldNames, NewNames, Json, Html, All, Quiet };

// A row gives the long name, the short letter or 0, whether a value follows, and the id that the
// switch in RunDiff takes. Help and version are not listed, as the parser reports them in its
// result.
const std::vector<cli::OptionSpec> Specs = {
    {"kind", 0, true, KindOption}, {"old-names", 0, true, OldNames}, {"new-names", 0, true, NewNames},
    {"json", 0, false, Json},      {"html", 0, true, Html},          {"all", 0, false, All},
    {"quiet", 'q', false, Quiet},
};

// What the command line asked for, a null pointer standing for an option not given. The pointers
// are kept without a copy, so the strings they point to must outlive the run.
struct Options {
  std::optional<RecordKind> kind;
  const char* oldNames = nullptr;
  const char* newNames = nullptr;
  bool json = false;
  const char* html = nullptr;
  bool all = false;
  bool quiet = false;
  std::vector<const char*> operands;
};

// Two record files of one kind, one from each side.
struct FilePair {
  std::string oldPath, newPath;
  RecordKind kind;
};

// Holds references to the options and the program, so both must outlive it. BeginPage has to come
// before the first Compare, since a null page_ means that no page was asked for and nothing is
// drawn.
class Diff {
 public:
  Diff(const Options& options, cli::Program& program) : options_(options), program_(program) {}

  // The pairs of files to compare; false after a message on a mistake.
  bool Pairs(std::vector<FilePair>& pairs) {
    const char* old = options_.operands[0];
    const char* now = options_.operands[1];
    bool oldFolder = false, newFolder = false;
    if (!IsFolder(old, oldFolder) || !IsFolder(now, newFolder)) return false;
    if (oldFolder != newFolder) {
      program_.UsageMistake(std::string(oldFolder ? old : now) + " is a folder, " + (oldFolder ? now : old) +
                            " is not: give two record files or two folders");
      return false;
    }
    if (oldFolder) return FolderPairs(old, now, pairs);
    // A given --kind outranks both names, so the check below can find two kinds only when they
    // come from the names.
    std::optional<RecordKind> oldKind = options_.kind ? options_.kind : KindOfFileName(old);
    std::optional<RecordKind> newKind = options_.kind ? options_.kind : KindOfFileName(now);
    for (const char* file : {old, now}) {
      if (!(file == old ? oldKind : newKind)) {
        program_.UsageMistake(cli::KindNotKnown(file));
        return false;
      }
    }
    if (*oldKind != *newKind) {
      program_.Message(std::string(old) + " and " + now + " are files of two kinds (" + KindName(*oldKind) +
                       " and " + KindName(*newKind) + "): there is nothing to compare");
      program_.Note(cli::Trouble);
      return false;
    }
    pairs.push_back(FilePair{old, now, *oldKind});
    return true;
  }

  // Reads the names tables that were given; false when one cannot be read.
  bool ReadNames() {
    // Both tables go through the same steps, each filling its own list. A failure that comes with
    // a keyboard break is not told as trouble with the file.
    for (auto [table, headers] : {std::pair{options_.oldNames, &oldHeaders_}, std::pair{options_.newNames, &newHeaders_}}) {
      if (table == nullptr) continue;
      std::string path = cli::TableFileName(table), why;
      if (!cli::ReadZoneHeaders(path.c_str(), *headers, why)) {
        if (!program_.BreakCame()) program_.FileTrouble(path, why);
        return false;
      }
    }
    return true;
  }

  // Compares one pair; its differences are kept for the report.
  void Compare(const FilePair& pair) {
    // Every value of both files is checked for a token that gives it, and
    // a difference's values are written as text.
    HeldConversion conversion;
    RecordSet old, now;
    // When either file cannot be read the pair is left out; Read has told why, and RunDiff goes on
    // with the next pair.
    if (!Read(pair.oldPath, pair.kind, old) || !Read(pair.newPath, pair.kind, now)) return;
    Names names;
    // Summer records hold no zones, so the names stay unset for them even when tables were given.
    if (pair.kind != RecordKind::Som) {
      if (options_.oldNames != nullptr) names.old = &oldHeaders_;
      if (options_.newNames != nullptr) names.now = &newHeaders_;
    }
    std::vector<Difference> differences = CompareSets(old, now, names, pair.oldPath, pair.newPath);
    Report(pair, differences);
    if (page_ != nullptr) {
      DrawComparison(*page_, old, now, names, pair.oldPath, pair.newPath, differences, options_.all);
    }
  }

  // The files of two folders found on one side only, after the pairs.
  void OnlyOneSide() {
    if (oneSide_.empty()) return;
    // Counted before the test for quiet, so that the exit status tells of these files even when
    // nothing is printed.
    for (const Difference& d : oneSide_) Count(d);
    if (options_.quiet) return;
    for (const Difference& d : oneSide_) {
      program_.Out().Put(options_.json ? JsonLine(d) + "\n" : ListingLines({d}).front() + "\n");
    }
    if (page_ != nullptr) page_->Listing(ListingLines(oneSide_));
  }

  // The page, when one was asked for.
  void BeginPage() {
    if (options_.html != nullptr) {
      page_ = std::make_unique<charts::Page>(std::string("popr-diff: ") + options_.operands[1] + " against " +
                                             options_.operands[0], charts::Today());
    }
  }
  void WritePage() {
    // No page is written once trouble was noted, since it could lack the pairs that were not read.
    if (page_ == nullptr || program_.Status() == cli::Trouble) return;
    int error = cli::WriteFile(options_.html, [this](cli::OutputStream& out) { page_->Write(out); });
    if (error != 0 && !program_.BreakCame()) program_.FileTrouble(options_.html, std::strerror(error));
  }

  bool Different() const { return different_; }

 private:
  // Whether path is a folder; false after a message when it cannot be
  // told (the standard input is a file).
  bool IsFolder(const char* path, bool& folder) {
    folder = false;
    if (cli::IsStandardInput(path)) return true;
    struct stat status;
    if (OsStat(path, &status) != 0) {
      if (!program_.BreakCame()) program_.FileTrouble(path, std::strerror(errno));
      return false;
    }
    folder = S_ISDIR(status.st_mode);
    return true;
  }

  // Sorts each folder's files by kind and pairs them kind by kind. Names that give no kind are
  // passed over, and a folder without a single record file is trouble, not a difference. The kinds
  // come from the names alone; --kind has no part here.
  bool FolderPairs(const char* old, const char* now, std::vector<FilePair>& pairs) {
    std::map<RecordKind, std::vector<std::string>> files[2];
    const char* folders[2] = {old, now};
    for (int side = 0; side < 2; ++side) {
      std::vector<std::string> names;
      if (int error = cli::ListDirectory(folders[side], names); error != 0) {
        if (!program_.BreakCame()) program_.FileTrouble(folders[side], std::strerror(error));
        return false;
      }
      for (const std::string& name : names) {
        if (std::optional<RecordKind> kind = KindOfFileName(name)) files[side][*kind].push_back(name);
      }
      if (files[side].empty()) {
        program_.FileTrouble(folders[side], "no record file (.tmz, .tzn or .som) in the folder");
        return false;
      }
    }
    std::vector<Difference> oneSide;
    for (RecordKind kind : {RecordKind::Tmz, RecordKind::Tzn, RecordKind::Som}) {
      // A kind that a folder lacks gives an empty list here, so the other folder's files of that
      // kind all end up as one-sided.
      std::vector<std::string>& was = files[0][kind];
      std::vector<std::string>& is = files[1][kind];
      // One file of the kind on each side: the same set under another serial.
      if (was.size() == 1 && is.size() == 1) {
        pairs.push_back(FilePair{Join(old, was[0]), Join(now, is[0]), kind});
        continue;
      }
      for (const std::string& name : was) {
        if (std::find(is.begin(), is.end(), name) != is.end()) {
          pairs.push_back(FilePair{Join(old, name), Join(now, name), kind});
        } else {
          oneSide.push_back(OnlyIn(Change::FileOnlyOld, kind, Join(old, name), ""));
        }
      }
      for (const std::string& name : is) {
        if (std::find(was.begin(), was.end(), name) == was.end()) {
          oneSide.push_back(OnlyIn(Change::FileOnlyNew, kind, "", Join(now, name)));
        }
      }
    }
    // Makes Report use the listing that names the two files of each pair.
    folders_ = true;
    oneSide_ = std::move(oneSide);
    return true;
  }

  // Adds a slash only where one is missing: 'old' and 'old/' both give 'old/a.tzn'.
  static std::string Join(const char* folder, const std::string& name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
  }

  // The path of the side that lacks the file is passed as an empty string.
  static Difference OnlyIn(Change change, RecordKind kind, const std::string& old, const std::string& now) {
    Difference d;
    d.change = change;
    d.kind = kind;
    d.oldFile = old;
    d.newFile = now;
    return d;
  }

  // A file that was read but breaks popr's own rules sets impossible, which adds to the message
  // that popr cannot have made it. After a keyboard break the failure stays silent.
  bool Read(const std::string& path, RecordKind kind, RecordSet& set) {
    std::string why;
    bool impossible = false;
    if (ReadRecordSet(path.c_str(), kind, set, why, impossible)) return true;
    if (!program_.BreakCame()) {
      program_.FileTrouble(path, impossible ? why + ": popr cannot have made it" : why);
    }
    return false;
  }

  // A note, such as the same corrections from other entries, leaves the exit status at no
  // difference.
  void Count(const Difference& d) {
    if (!IsNote(d.change)) different_ = true;
  }

  // Counts first, since -q prints nothing but still needs the status. JSON lines get no heading
  // for a folder's pair, as each object names its two files.
  void Report(const FilePair& pair, const std::vector<Difference>& differences) {
    for (const Difference& d : differences) Count(d);
    if (options_.quiet || differences.empty()) return;
    if (options_.json) {
      for (const Difference& d : differences) program_.Out().Put(JsonLine(d) + "\n");
      return;
    }
    std::vector<std::string> lines =
        folders_ ? FolderListingLines(pair.oldPath, pair.newPath, differences) : ListingLines(differences);
    for (const std::string& line : lines) program_.Out().Put(line + "\n");
  }

  const Options& options_;
  cli::Program& program_;
  std::vector<std::string> oldHeaders_, newHeaders_;
  std::unique_ptr<charts::Page> page_;
  std::vector<Difference> oneSide_;  // files of two folders on one side only
  bool folders_ = false;
  bool different_ = false;
};

}  // namespace

int RunDiff(int argc, const char* const* argv) {
  auto program = std::make_unique<cli::Program>("popr-diff");
  Options options;
  // The first callback takes an option and returns false for a kind it cannot use; the second
  // collects the operands. An option given twice keeps its last value.
  cli::CommandLine line = cli::ParseCommandLine(
      argc, argv, 1, Specs,
      [&](int id, const char* value, std::string& mistake) {
        switch (id) {
          case KindOption:
            options.kind = cli::KindOption(value, mistake);
            if (!options.kind) return false;
            break;
          case OldNames: options.oldNames = value; break;
          case NewNames: options.newNames = value; break;
          case Json: options.json = true; break;
          case Html: options.html = value; break;
          case All: options.all = true; break;
          case Quiet: options.quiet = true; break;
        }
        return true;
      },
      [&](const char* operand) { options.operands.push_back(operand); });
  // Answered before the checks below, so --help works without OLD and NEW.
  if (line.help || line.version) {
    program->Out().Put(line.help ? std::string(Usage) : program->VersionLine());
    return program->Finish(cli::Done);
  }
  // This check and those after it run only while no mistake is set, so the first one found is the
  // one told.
  if (line.mistake.empty() && options.operands.size() != 2) {
    line.mistake = options.operands.size() < 2 ? "OLD and NEW are to be given" : "only OLD and NEW are to be given";
  }
  if (line.mistake.empty() && options.all && options.html == nullptr) line.mistake = "--all is for --html";
  if (line.mistake.empty()) {
    // The two files and the names tables are tested together, because the standard input can be
    // read once only: '--old-names - - b.tzn' is a mistake.
    std::vector<std::string_view> read(options.operands.begin(), options.operands.end());
    for (const char* names : {options.oldNames, options.newNames}) {
      if (names != nullptr) read.push_back(names);
    }
    line.mistake = cli::StandardInputMistake(read);
  }
  if (!line.mistake.empty()) return program->UsageMistake(line.mistake);

  auto diff = std::make_unique<Diff>(options, *program);
  std::vector<FilePair> pairs;
  // Pairs and ReadNames have already told what failed, so only the status is left to return.
  if (!diff->Pairs(pairs) || !diff->ReadNames()) return program->Finish();
  diff->BeginPage();
  for (const FilePair& pair : pairs) {
    // Stops between pairs after a keyboard break or once the output has failed.
    if (program->BreakCame() || program->Out().Failed()) break;
    diff->Compare(pair);
  }
  diff->OnlyOneSide();
  diff->WritePage();
  if (diff->Different()) program->Note(cli::Found);
  return program->Finish();
}

}  // namespace popr
