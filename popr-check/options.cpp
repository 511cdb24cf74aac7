/*
 * Turns the arguments into an Options value in one pass, with one callback for options and one for
 * operands. The two share the table kind, so the order of the arguments matters. What concerns the
 * tables as a group is tested after the pass.
 */
#include "popr-check/options.h"

#include "cli/arguments.h"
#include "cli/options.h"

namespace popr::check {

namespace {

enum OptionId { Zones, Summer, Ignore, Werror, Quiet, Json };

const std::vector<cli::OptionSpec> Specs = {
    {"zones", 0, false, Zones},   {"summer", 0, false, Summer}, {"ignore", 0, true, Ignore},
    {"werror", 0, false, Werror}, {"quiet", 'q', false, Quiet}, {"json", 0, false, Json},
};

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& mistake) {
  // A table is a zones table or a summer table by the last of --zones and
  // --summer before it.
  TableKind kind = TableKind::Zones;
  // kind is captured by reference: "--summer a --zones b c" makes a a summer table, b and c zones
  // tables.
  cli::CommandLine line = cli::ParseCommandLine(
      argc, argv, 1, Specs,
      [&](int id, const char* value, std::string& why) {
        switch (id) {
          case Zones: kind = TableKind::Zones; break;
          case Summer: kind = TableKind::Summer; break;
          case Ignore:
            if (std::optional<FindingKind> ignored = FindingKindNamed(value)) {
              options.ignored.set(static_cast<size_t>(*ignored));
            } else {
              why = "no kind of finding is named '" + std::string(value) + "'";
              return false;
            }
            break;
          case Werror: options.werror = true; break;
          case Quiet: options.quiet = true; break;
          case Json: options.json = true; break;
        }
        return true;
      },
      [&](const char* operand) { options.tables.push_back(Options::Table{operand, kind}); });
  options.help = line.help;
  options.version = line.version;
  mistake = line.mistake;
  // A mistake found while parsing is kept, not replaced, and --help or --version makes a command
  // line without tables valid.
  if (mistake.empty() && !options.help && !options.version) {
    std::vector<std::string_view> read;
    for (const Options::Table& table : options.tables) read.push_back(table.argument);
    mistake = options.tables.empty() ? "no table to check" : cli::StandardInputMistake(read);
  }
  return mistake.empty();
}

}  // namespace popr::check
