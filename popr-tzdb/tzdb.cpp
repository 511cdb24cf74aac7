#include "popr-tzdb/tzdb.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/streams.h"
#include "cli/version.h"
#include "popr-tzdb/database.h"
#include "popr-tzdb/summer_table.h"
#include "popr-tzdb/zones_table.h"

namespace popr::tzdb {

namespace {

constexpr const char* Usage =
    "Usage: popr-tzdb zones [--tzn] [--since YEAR] ZONE...\n"
    "       popr-tzdb summer [--from YEAR] [--to YEAR] [--saving HOURS] ZONE\n"
    "       popr-tzdb list\n"
    "       popr-tzdb --help | --version\n";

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
    "2 a usage mistake or an unreadable database.\n";

Failure UsageFailure(const std::string& message) {
  return Failure{ExitUsage, message + "\n" + Usage};
}

// A whole number from low to high, for the option name.
int64_t OptionNumber(const std::string& name, const std::string& text, int64_t low, int64_t high) {
  bool negative = !text.empty() && text[0] == '-';
  std::string digits = negative ? text.substr(1) : text;
  int64_t value = 0;
  bool ok = !digits.empty() && digits.size() <= 6;
  for (char c : digits) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (!ok || value < low || value > high) {
    throw UsageFailure(name + " takes a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not \"" + text + "\"");
  }
  return value;
}

// The arguments after the command: options with a value (as "--name VALUE"
// or "--name=VALUE") or without, and operands, in any order; after "--"
// every argument is an operand.
class Arguments {
 public:
  Arguments(int argc, const char* const* argv, int start) {
    for (int k = start; k < argc; ++k) args_.emplace_back(argv[k]);
  }

  // The next option; nullopt when there is none left. The operands passed
  // on the way are kept for Operands().
  std::optional<std::string> NextOption() {
    inlineValue_.reset();
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      if (optionsEnded_ || arg.size() < 2 || arg[0] != '-') {
        operands_.push_back(arg);
      } else if (arg == "--") {
        optionsEnded_ = true;
      } else {
        size_t equals = arg.find('=');
        if (equals == std::string::npos || arg.compare(0, 2, "--") != 0) return arg;
        inlineValue_ = arg.substr(equals + 1);
        return arg.substr(0, equals);
      }
    }
    return std::nullopt;
  }

  std::string Value(const std::string& option) {
    if (inlineValue_) {
      std::string value = *inlineValue_;
      inlineValue_.reset();
      return value;
    }
    if (next_ >= args_.size()) throw UsageFailure(option + " needs a value");
    return args_[next_++];
  }

  void NoValue(const std::string& option) {
    if (inlineValue_) throw UsageFailure(option + " takes no value");
  }

  // The operands, once NextOption() has given nullopt.
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  std::vector<std::string> args_;
  size_t next_ = 0;
  bool optionsEnded_ = false;
  std::optional<std::string> inlineValue_;
  std::vector<std::string> operands_;
};

constexpr int64_t MinYear = 1, MaxYear = 9999;

std::string CommandLine(int argc, const char* const* argv) {
  std::string line = "popr-tzdb";
  for (int k = 1; k < argc; ++k) line += std::string(" ") + argv[k];
  return line;
}

std::string RunZones(Arguments& args, const std::string& command, std::vector<std::string>& notes) {
  ZonesRequest request;
  request.command = command;
  while (std::optional<std::string> option = args.NextOption()) {
    if (*option == "--tzn") {
      args.NoValue(*option);
      request.format = RecordKind::Tzn;
    } else if (*option == "--since") {
      request.sinceYear = OptionNumber(*option, args.Value(*option), MinYear, MaxYear);
    } else {
      throw UsageFailure("zones has no option " + *option);
    }
  }
  request.zones = args.Operands();
  if (request.zones.empty()) throw UsageFailure("zones needs at least one ZONE");
  for (const std::string& zone : request.zones) CheckZoneName(zone);
  Database db = Database::Open();
  if (!db.HasSource()) {
    throw Failure{ExitUsage, "no tzdata.zi in " + db.Dir() +
                                 ": the standard offsets cannot be read exactly from the compiled files"
                                 " alone, so no zones table is made"};
  }
  return ZonesTable(db, request, notes);
}

std::string RunSummer(Arguments& args, const std::string& command, std::vector<std::string>& notes) {
  SummerRequest request;
  request.command = command;
  while (std::optional<std::string> option = args.NextOption()) {
    if (*option == "--from") {
      request.fromYear = OptionNumber(*option, args.Value(*option), MinYear, MaxYear);
    } else if (*option == "--to") {
      request.toYear = OptionNumber(*option, args.Value(*option), MinYear, MaxYear);
    } else if (*option == "--saving") {
      request.savingHours = static_cast<int>(OptionNumber(*option, args.Value(*option), -128, 127));
    } else {
      throw UsageFailure("summer has no option " + *option);
    }
  }
  std::vector<std::string> zones = args.Operands();
  if (zones.size() != 1) throw UsageFailure("summer needs one ZONE");
  if (request.fromYear > request.toYear) {
    throw UsageFailure("--from " + std::to_string(request.fromYear) + " is after --to " +
                       std::to_string(request.toYear));
  }
  request.zone = zones[0];
  CheckZoneName(request.zone);
  return SummerTable(Database::Open(), request, notes);
}

std::string RunList(Arguments& args) {
  if (std::optional<std::string> option = args.NextOption()) throw UsageFailure("list has no option " + *option);
  if (!args.Operands().empty()) throw UsageFailure("list takes no operands");
  Database db = Database::Open();
  if (!db.HasSource()) throw Failure{ExitUsage, "no tzdata.zi in " + db.Dir() + " to list the zones of"};
  std::string text;
  for (const std::string& name : db.Source().Names()) text += name + "\n";
  return text;
}

}  // namespace

int RunTzdb(int argc, const char* const* argv) {
  cli::ErrorStream err;
  std::vector<std::string> notes;
  std::string text;
  try {
    std::string command = argc > 1 ? argv[1] : "";
    Arguments args(argc, argv, 2);
    if (command == "--help" || command == "-h") {
      text = std::string(Usage) + "\n" + Help;
    } else if (command == "--version") {
      text = std::string("popr-tzdb ") + Version + "\n";
    } else if (command == "zones") {
      text = RunZones(args, CommandLine(argc, argv), notes);
    } else if (command == "summer") {
      text = RunSummer(args, CommandLine(argc, argv), notes);
    } else if (command == "list") {
      text = RunList(args);
    } else {
      throw UsageFailure(command.empty() ? "a command is missing" : "no command " + command);
    }
  } catch (const Failure& failure) {
    std::string message = failure.message;
    if (!message.empty() && message.back() == '\n') message.pop_back();
    // A message of several lines (the usage after a mistake) in one write.
    err.Line("popr-tzdb: " + message);
    return failure.status;
  }
  for (const std::string& note : notes) err.Line("popr-tzdb: " + note);
  cli::OutputStream out(1);
  out.Put(text);
  if (!out.Flush()) {
    err.Line("popr-tzdb: cannot write the standard output");
    return ExitUsage;
  }
  return 0;
}

}  // namespace popr::tzdb
