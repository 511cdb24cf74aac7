/*
 * Runs one command of the program: picks the command from argv[1], reads its options and operands,
 * and has the table made as one string. Each command's function fills a request through
 * CommandOptions, does its own checks and only then opens the database. Mistakes and --version
 * leave by exceptions, while help comes back through a flag with an empty text. RunTzdb catches
 * both kinds and holds text and notes until the work is over, so a failure writes no part of a
 * table.
 */
#include "popr-tzdb/tzdb.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/program.h"
#include "popr-tzdb/database.h"
#include "popr-tzdb/summer_table.h"
#include "popr-tzdb/zones_table.h"
#include "records/layouts.h"

namespace popr::tzdb {

namespace {

constexpr const char* Usage =
    "Usage: popr-tzdb zones [--tzn] [--since YEAR] ZONE...\n"
    "       popr-tzdb summer [--from YEAR] [--to YEAR] [--saving HOURS] ZONE\n"
    "       popr-tzdb list\n"
    "       popr-tzdb -h | --help | --version\n";

// The years 1970 and 2037 are written out here and must change along with DefaultFromYear and
// DefaultToYear.
constexpr const char* Help =
    "Writes popr's tables from the system's time zone database ($TZDIR, or\n"
    "/usr/share/zoneinfo) on standard output, with CR LF line ends.\n"
    "\n"
    "  zones     a zones table (TMZ, or TZN with --tzn): for each ZONE, in the order\n"
    "            given, its standard offset at its start and every later change of it;\n"
    "            --since YEAR starts each zone at 1 January of YEAR\n"
    "  summer    a summer table of ZONE's summer time, a block a year, from --from YEAR\n"
    "            (1970) to --to YEAR (2037); --saving HOURS gives the saving of every\n"
    "            period, for a database without its source tzdata.zi\n"
    "  list      the zones of the database, one a line\n"
    "\n"
    "Exit status: 0 done, 1 a zone that is unknown or that the table cannot hold,\n"
    "2 a usage mistake, a database that cannot be read or a failed write, 130\n"
    "interrupted.\n";

// The last member, true, sets the usage flag, by which RunTzdb sends the message to UsageMistake
// instead of printing it line by line.
Failure UsageFailure(const std::string& message) { return Failure{cli::Trouble, message, true}; }

// A whole number from low to high, for the option name.
int64_t OptionNumber(const std::string& name, const std::string& text, int64_t low, int64_t high) {
  bool negative = !text.empty() && text[0] == '-';
  std::string digits = negative ? text.substr(1) : text;
  int64_t value = 0;
  // At most six digits, leading zeros included, so value stays below 1000000 and cannot overflow;
  // "" and "-" alone fail for want of digits.
  bool ok = !digits.empty() && digits.size() <= 6;
  for (char c : digits) {
    // Once a character fails, ok stays false and value stops growing: "19x0" stops at 19 and is
    // refused below, whatever the range.
    ok = ok && c >= '0' && c <= '9';
    if (ok) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (!ok || value < low || value > high) {
    throw UsageFailure("--" + name + " takes a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not \"" + text + "\"");
  }
  return value;
}

// --version after a command, thrown past the command's work.
struct VersionAsked {};

// The options of one command, from argv[2] on, and its operands. Throws a
// usage mistake, or VersionAsked for --version; help is set for -h or --help.
std::vector<std::string> CommandOptions(int argc, const char* const* argv,
                                        const std::vector<cli::OptionSpec>& specs,
                                        const std::function<void(int id, const std::string& value)>& onOption,
                                        bool& help) {
  std::vector<std::string> operands;
  // Parsing starts at index 2, past the command. An option without a value reaches onOption as an
  // empty string, and a usage mistake thrown there skips the checks below.
  cli::CommandLine line = cli::ParseCommandLine(
      argc, argv, 2, specs,
      [&](int id, const char* value, std::string&) {
        onOption(id, value != nullptr ? value : "");
        return true;
      },
      [&](const char* operand) { operands.emplace_back(operand); });
  // The order decides when several apply: a mistake comes before --version, and --version before
  // help.
  if (!line.mistake.empty()) throw UsageFailure(line.mistake);
  if (line.version) throw VersionAsked{};
  help = line.help;
  return operands;
}

// The program's name is fixed, so the path in argv[0] does not get into the table's heading.
std::string CommandLine(int argc, const char* const* argv) {
  std::string line = "popr-tzdb";
  for (int k = 1; k < argc; ++k) line += std::string(" ") + argv[k];
  return line;
}

// One set of ids serves all commands. The final else of each handler stands for the one option
// left in that command's list, so a new option needs a branch of its own.
enum OptionId { Tzn, Since, From, To, Saving };

std::string RunZones(int argc, const char* const* argv, std::vector<std::string>& notes, bool& help) {
  ZonesRequest request;
  request.command = CommandLine(argc, argv);
  request.zones = CommandOptions(
      argc, argv, {{"tzn", 0, false, Tzn}, {"since", 0, true, Since}},
      [&](int id, const std::string& value) {
        if (id == Tzn) {
          request.format = RecordKind::Tzn;
        } else {
          request.sinceYear = OptionNumber("since", value, MinRequestYear, MaxRequestYear);
        }
      },
      help);
  // Help is answered before the operands are checked, so "zones --help" needs no ZONE.
  if (help) return "";
  if (request.zones.empty()) throw UsageFailure("zones needs at least one ZONE");
  for (const std::string& zone : request.zones) CheckZoneName(zone);
  return ZonesTable(Database::Open(), request, notes);
}

std::string RunSummer(int argc, const char* const* argv, std::vector<std::string>& notes, bool& help) {
  SummerRequest request;
  request.command = CommandLine(argc, argv);
  std::vector<std::string> zones = CommandOptions(
      argc, argv, {{"from", 0, true, From}, {"to", 0, true, To}, {"saving", 0, true, Saving}},
      [&](int id, const std::string& value) {
        if (id == From) {
          request.fromYear = OptionNumber("from", value, MinRequestYear, MaxRequestYear);
        } else if (id == To) {
          request.toYear = OptionNumber("to", value, MinRequestYear, MaxRequestYear);
        } else {
          request.savingHours = static_cast<int>(OptionNumber("saving", value, MinWholeValue, MaxWholeValue));
        }
      },
      help);
  if (help) return "";
  if (zones.size() != 1) throw UsageFailure("summer needs one ZONE");
  // The defaults take part too: a --from after 2037 needs a --to as well. Equal years pass and ask
  // for a single year.
  if (request.fromYear > request.toYear) {
    throw UsageFailure("--from " + std::to_string(request.fromYear) + " is after --to " +
                       std::to_string(request.toYear));
  }
  request.zone = zones[0];
  CheckZoneName(request.zone);
  return SummerTable(Database::Open(), request, notes);
}

std::string RunList(int argc, const char* const* argv, bool& help) {
  std::vector<std::string> operands =
      CommandOptions(argc, argv, {}, [](int, const std::string&) {}, help);
  if (help) return "";
  if (!operands.empty()) throw UsageFailure("list takes no operands");
  Database db = Database::Open();
  // The names come from the source alone, so this command cannot do without tzdata.zi, whereas a
  // summer table can if --saving is given.
  if (!db.HasSource()) throw Failure{cli::Trouble, db.Dir() + "/tzdata.zi: no such file: no zones to list"};
  std::string text;
  for (const std::string& name : db.Source().Names()) text += name + "\n";
  return text;
}

}  // namespace

int RunTzdb(int argc, const char* const* argv) {
  cli::Program program("popr-tzdb");
  std::vector<std::string> notes;
  std::string text;
  try {
    // Without arguments the command is empty, which ends in the "a command is missing" mistake
    // below.
    std::string command = argc > 1 ? argv[1] : "";
    bool help = false;
    if (command == "--help" || command == "-h") {
      help = true;
    } else if (command == "--version") {
      text = program.VersionLine();
    } else if (command == "zones") {
      text = RunZones(argc, argv, notes, help);
    } else if (command == "summer") {
      text = RunSummer(argc, argv, notes, help);
    } else if (command == "list") {
      text = RunList(argc, argv, help);
    } else {
      throw UsageFailure(command.empty() ? "a command is missing" : "no command " + command);
    }
    // Help asked for as the command itself and help asked for after a command meet here; the
    // latter left text empty.
    if (help) text = std::string(Usage) + "\n" + Help;
  } catch (const VersionAsked&) {
    text = program.VersionLine();
  } catch (const Failure& failure) {
    if (failure.usage) return program.UsageMistake(failure.message);
    // A message may hold several lines, and each goes out as a message of its own: for "a\nb" the
    // loop sends "a" and moves start to 2, and the call after it sends "b". Without a line feed
    // the loop does nothing and the whole message goes out once.
    size_t start = 0;
    for (size_t end; (end = failure.message.find('\n', start)) != std::string::npos; start = end + 1) {
      program.Message(failure.message.substr(start, end - start));
    }
    program.Message(failure.message.substr(start));
    return program.Finish(failure.status);
  }
  // After a break neither the notes nor the finished table are written.
  if (program.BreakCame()) return program.Finish();
  for (const std::string& note : notes) program.Message(note);
  program.Out().Put(text);
  return program.Finish(cli::Done);
}

}  // namespace popr::tzdb
