#include "popr-check/check.h"

#include <iostream>
#include <memory>
#include <set>
#include <string_view>

#include "fileio/errors.h"
#include "popr-check/source.h"
#include "popr-check/table_run.h"
#include "text/strings.h"

namespace popr::check {

namespace {

constexpr int Clean = 0, WarningsOnly = 1, Errors = 2, Usage = 3, Interrupted = 130;

const char* const Synopsis =
    "Usage: popr-check [OPTION]... [--summer] FILE...\n"
    "Says where a popr table is wrong, line by line, before popr compiles it.\n"
    "FILE is taken as popr takes it: a name without an extension gets .txt.\n"
    "\n"
    "  --zones        the files after it are zones tables (the default)\n"
    "  --summer       the files after it are summer tables\n"
    "  --ignore NAME  do not report findings of kind NAME (repeatable)\n"
    "  --werror       count warnings as errors in the exit status\n"
    "  -q, --quiet    print nothing; the exit status alone tells\n"
    "      --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Each finding is one line on standard error, in line order:\n"
    "  FILE:LINE: error|warning|note: what the line holds and what popr does [NAME]\n"
    "LINE counts lines as an editor does, from 1.\n"
    "\n"
    "Exit status: 0 nothing found (notes do not count), 1 warnings only,\n"
    "2 errors or a file that could not be read, 3 a usage mistake.\n"
    "\n"
    "Kinds of finding:\n";

std::string ReadErrorText(int number) {
  switch (number) {
    case error::FileNotFound:
      return "no such file";
    case error::PathNotFound:
      return "no such directory, or a name too long";
    case error::TooManyOpenFiles:
      return "too many open files";
    case error::AccessDenied:
      return "access denied";
    case error::DriveNotReady:
      return "device not ready";
    case error::ReadFault:
      return "read fault";
    default:
      return "operating-system failure";
  }
}

int UsageError(const std::string& text) {
  std::cerr << "popr-check: " << text << "\nTry 'popr-check --help' for more information.\n";
  return Usage;
}

}  // namespace

TableReport CheckTable(const std::string& argument, TableKind kind) {
  TableReport report;
  String name = DefaultExtension(String(std::string_view(argument)), "txt");
  report.file = std::string(name.View());
  Source source;
  bool loaded = !name.cut && source.Load(report.file);
  Findings findings;
  std::unique_ptr<TableChecker> checker;
  ZonesChecker* zones = nullptr;
  SummerChecker* summer = nullptr;
  if (kind == TableKind::Zones) {
    checker = std::make_unique<ZonesChecker>(source, TableBeingRead(), findings);
    zones = static_cast<ZonesChecker*>(checker.get());
  } else {
    checker = std::make_unique<SummerChecker>(source, TableBeingRead(), findings);
    summer = static_cast<SummerChecker*>(checker.get());
  }
  checker->Start();
  TableRun run = ReadTable(name, kind == TableKind::Summer, *checker);
  report.opened = run.opened;
  report.runExit = run.exitCode;
  report.tmz = run.tmz;
  bool stoppedOnValue = run.exitCode == error::InvalidNumber || run.exitCode == error::RangeCheck ||
                        run.exitCode == error::FloatOverflow;
  if (!run.opened || (run.exitCode != 0 && !stoppedOnValue)) {
    report.readError = run.exitCode;
    return report;
  }
  if (!loaded) {
    report.readError = error::ReadFault;
    return report;
  }
  checker->Finish(run.exitCode);
  report.diagnostics = findings.InLineOrder();
  if (zones != nullptr) report.zones = zones->Stored();
  if (summer != nullptr) report.years = summer->Stored();
  return report;
}

int RunCheck(int argc, const char* const* argv) {
  struct Table {
    std::string argument;
    TableKind kind;
  };
  std::vector<Table> tables;
  std::set<std::string, std::less<>> ignored;
  bool werror = false, quiet = false, options = true;
  TableKind kind = TableKind::Zones;
  for (int k = 1; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (!options || arg.size() < 2 || arg[0] != '-') {
      tables.push_back(Table{std::string(arg), kind});
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--summer") {
      kind = TableKind::Summer;
    } else if (arg == "--zones") {
      kind = TableKind::Zones;
    } else if (arg == "--ignore" || arg.substr(0, 9) == "--ignore=") {
      std::string_view name;
      if (arg == "--ignore") {
        if (++k == argc) return UsageError("--ignore needs the name of a kind of finding");
        name = argv[k];
      } else {
        name = arg.substr(9);
      }
      if (!IsFindingKind(name)) {
        return UsageError("no kind of finding is named '" + std::string(name) + "'");
      }
      ignored.emplace(name);
    } else if (arg == "--werror") {
      werror = true;
    } else if (arg == "-q" || arg == "--quiet") {
      quiet = true;
    } else if (arg == "--help") {
      std::cout << Synopsis;
      for (const FindingKind& finding : FindingKinds()) {
        std::cout << "  " << finding.name
                  << std::string(14 - std::string_view(finding.name).size(), ' ') << finding.about
                  << "\n";
      }
      return Clean;
    } else if (arg == "--version") {
      std::cout << "popr-check " << POPR_VERSION << "\n";
      return Clean;
    } else {
      return UsageError("unknown option '" + std::string(arg) + "'");
    }
  }
  if (tables.empty()) return UsageError("no table to check");

  int status = Clean;
  for (const Table& table : tables) {
    TableReport report = CheckTable(table.argument, table.kind);
    if (report.readError == error::KeyboardBreak) {
      if (!quiet) std::cerr << "popr-check: interrupted\n";
      return Interrupted;
    }
    if (report.readError != 0) {
      if (!quiet) {
        std::string consequence = table.kind == TableKind::Summer && !report.opened
                                      ? "popr skips the summer pass without a message"
                                      : "popr stops with error " + std::to_string(report.readError);
        std::cerr << "popr-check: " << report.file
                  << ": cannot be read: " << ReadErrorText(report.readError) << " (" << consequence
                  << ")\n";
      }
      status = Errors;
      continue;
    }
    for (const Diagnostic& diagnostic : report.diagnostics) {
      if (ignored.count(diagnostic.name) != 0) continue;
      if (!quiet) std::cerr << FormatDiagnostic(report.file, diagnostic) << "\n";
      if (diagnostic.severity == Severity::Error ||
          (werror && diagnostic.severity == Severity::Warning)) {
        status = Errors;
      } else if (diagnostic.severity == Severity::Warning && status == Clean) {
        status = WarningsOnly;
      }
    }
  }
  return status;
}

}  // namespace popr::check
