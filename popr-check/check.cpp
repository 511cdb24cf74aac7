/*
 * Checks popr tables one by one and turns what is found into lines of text or JSON and an exit
 * status. RunCheck parses the options and walks the tables in order; for each, CheckTable loads
 * the bytes and runs popr's reading over them with a zones or summer checker attached. The
 * checker's diagnostics pass through Findings to the taker RunCheck supplies, which filters them,
 * settles their severity and keeps the lines. They are written out only when the table's check has
 * ended without a read error. A keyboard break travels up as error::KeyboardBreak in readError and
 * ends the loop.
 */
#include "popr-check/check.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include "cli/arguments.h"
#include "cli/input.h"
#include "cli/program.h"
#include "fileio/errors.h"
#include "fileio/named_file.h"
#include "fileio/syscalls.h"
#include "popr-check/finding_lines.h"
#include "popr-check/options.h"
#include "text/strings.h"

namespace popr::check {

namespace {

const char* const Synopsis =
    "Usage: popr-check [OPTION]... [--summer] FILE...\n"
    "Says where a popr table is wrong, line by line, before popr compiles it.\n"
    "FILE is taken as popr takes it: a name without an extension gets .txt;\n"
    "- is the standard input.\n"
    "\n"
    "  --zones        the files after it are zones tables (the default)\n"
    "  --summer       the files after it are summer tables\n"
    "  --ignore NAME  do not report findings of kind NAME (repeatable)\n"
    "  --werror       report warnings as errors\n"
    "  --json         the findings as JSON Lines on standard output\n"
    "  -q, --quiet    print no findings; the exit status alone tells\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Each finding is one line on standard error, in line order:\n"
    "  FILE:LINE: error|warning|note: what the line holds and what popr does [NAME]\n"
    "LINE counts lines as an editor does, from 1.\n"
    "\n"
    "Exit status: 0 nothing found (notes do not count), 1 warnings or errors found,\n"
    "2 a file that could not be read or a usage mistake, 130 interrupted.\n"
    "\n"
    "Kinds of finding:\n";

// The number popr would end with for a failed call, or 255 when a break
// interrupted it.
int16_t Failure(SysOp op, int err) {
  // A call cut short by a break fails too, so the break is asked for first; otherwise it would be
  // reported as a read fault.
  if (BreakPending()) return error::KeyboardBreak;
  return ErrorNumber(op, err);
}

// The table's bytes, read once as popr opens it: a FIFO waits for its
// writer, a directory is refused with 5; "-" is the standard input. 0, or
// the number popr would end with, or 255 after a keyboard break.
int16_t LoadTable(const String& name, bool standardInput, std::string& bytes, bool& opened) {
  int fd = 0;
  if (!standardInput) {
    if (int16_t failure = OpenNamedInput(name, fd); failure != 0) {
      if (BreakPending()) return error::KeyboardBreak;
      return failure;
    }
  }
  // Set before the first read, so that a table that opened but failed while being read differs
  // from one that never opened. RunCheck needs the difference: only a summer table that did not
  // open gives the message that popr skips the summer pass.
  opened = true;
  // Room for a table of a megabyte, which the largest of 65,535 lines fits
  // in without being copied as it grows; what is not read into is not
  // touched.
  bytes.reserve(1 << 20);
  int err = cli::ReadAll(fd, bytes);
  // The bytes are all read: a failed close loses nothing of them.
  if (!standardInput) OsClose(fd);
  if (err != 0) return Failure(SysOp::Read, err);
  if (BreakPending()) return error::KeyboardBreak;
  return 0;
}

}  // namespace

TableReport CheckTable(const std::string& argument, TableKind kind, const FindingTaker& take,
                       bool withValues) {
  TableReport report;
  bool standardInput = cli::IsStandardInput(argument);
  String name = DefaultExtension(String(std::string_view(argument)), "txt");
  report.file = standardInput ? cli::ShownName(argument) : std::string(name.View());
  std::string loaded;
  report.readError = LoadTable(name, standardInput, loaded, report.opened);
  if (report.readError != 0) return report;
  TableBytes bytes(std::move(loaded));
  // bytes and findings are declared before the checker built on them, so they are destroyed after
  // it.
  Findings findings([&take, &report](Diagnostic&& diagnostic) { take(report.file, std::move(diagnostic)); },
                    withValues);
  std::unique_ptr<TableChecker> checker;
  ZonesChecker* zones = nullptr;
  SummerChecker* summer = nullptr;
  if (kind == TableKind::Zones) {
    checker = std::make_unique<ZonesChecker>(bytes, findings);
    zones = static_cast<ZonesChecker*>(checker.get());
  } else {
    checker = std::make_unique<SummerChecker>(bytes, findings);
    summer = static_cast<SummerChecker*>(checker.get());
  }
  // The order matters: Start comes before the first line is read, Finish needs the reading's
  // result, and SettleAll comes last because Finish can still add findings. The stored records are
  // taken only after that.
  checker->Start();
  TableReading reading = ReadTable(bytes.Bytes(), kind, checker.get());
  report.runExit = reading.exitCode;
  report.format = reading.format;
  // Some diagnostics may already have gone to take by now. The caller has to drop them: the
  // collecting overload leaves them out of its report, and RunCheck leaves its loop before writing
  // any lines.
  if (reading.exitCode == error::KeyboardBreak) {
    report.readError = reading.exitCode;
    return report;
  }
  checker->Finish(reading);
  findings.SettleAll();
  if (zones != nullptr) report.zones = zones->TakeStored();
  if (summer != nullptr) report.years = summer->TakeStored();
  return report;
}

TableReport CheckTable(const std::string& argument, TableKind kind) {
  std::vector<Diagnostic> diagnostics;
  TableReport report = CheckTable(argument, kind, [&diagnostics](const std::string&, Diagnostic&& diagnostic) {
    diagnostics.push_back(std::move(diagnostic));
  });
  // An interrupted check has no findings.
  if (report.readError == 0) report.diagnostics = std::move(diagnostics);
  return report;
}

int RunCheck(int argc, const char* const* argv) {
  cli::Program program("popr-check");
  Options options;
  std::string mistake;
  if (!ParseOptions(argc, argv, options, mistake)) return program.UsageMistake(mistake);
  if (options.help) {
    program.Out().Put(Synopsis);
    for (const FindingKindInfo& finding : FindingKinds) {
      // Pads the name to 14 columns: last-sunday, with 11 characters, gets three blanks. A name
      // may not be longer than 14, since the subtraction is unsigned.
      program.Out().Put("  " + std::string(finding.name) + std::string(14 - finding.name.size(), ' ') +
                        finding.about +
                        "\n");
    }
    return program.Finish(cli::Done);
  }
  if (options.version) {
    program.Out().Put(program.VersionLine());
    return program.Finish(cli::Done);
  }

  FindingLines lines;
  // The order of the steps decides the status. An ignored kind returns before it can count,
  // --werror raises a warning but leaves a note alone, and --quiet returns only after Note has
  // recorded the finding, so a quiet run with one warning still ends with 1.
  auto take = [&](const std::string& file, Diagnostic&& diagnostic) {
    if (options.ignored[static_cast<size_t>(diagnostic.kind)]) return;
    if (options.werror && diagnostic.severity == Severity::Warning) diagnostic.severity = Severity::Error;
    if (diagnostic.severity != Severity::Note) program.Note(cli::Found);
    if (options.quiet) return;
    lines.Add([&](std::string& out) {
      if (options.json) {
        AppendJson(out, file, diagnostic);
      } else {
        AppendDiagnostic(out, file, diagnostic);
      }
    });
  };
  for (const Options::Table& table : options.tables) {
    if (program.BreakCame()) break;
    // Drops the previous table's lines, which would otherwise be written again with this table's.
    lines.Clear();
    TableReport report = CheckTable(table.argument, table.kind, take, options.json);
    if (report.readError == error::KeyboardBreak) break;
    if (report.readError != 0) {
      std::string consequence = table.kind == TableKind::Summer && !report.opened
                                    ? "popr skips the summer pass without a message"
                                    : "popr stops with error " + std::to_string(report.readError);
      if (options.quiet) {
        program.Note(cli::Trouble);
      } else {
        program.FileTrouble(report.file, "cannot be read: " + std::string(ErrorText(static_cast<int16_t>(report.readError))) +
                                             " (" + consequence + ")");
      }
      continue;
    }
    for (const std::string& write : lines.Writes()) {
      if (options.json) {
        program.Out().Put(write);
      } else {
        program.Err().Lines(write);
      }
    }
  }
  return program.Finish();
}

}  // namespace popr::check
