/*
 * Turns the command line of popr-update into a Request, reads the site file and hands both to
 * RunCommand, whose result is the exit status. ParseCommandLine calls back for the options in
 * Specs and for the operands; the callbacks fill the Request and the operand list, and the checks
 * after it refuse options that do not go with the command. Help and version are answered before
 * the command and the site file are looked at, so they work without either.
 */
#include "popr-update/update.h"

#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/program.h"
#include "popr-update/commands.h"
#include "popr-update/new_set.h"
#include "popr-update/site.h"

namespace popr {

namespace {

using namespace update;

constexpr char Help[] =
    "Usage: popr-update [OPTION]... COMMAND\n"
    "Make a new set of record files for TALVIK from the time zone database, review\n"
    "it, and put it in place in the folder TALVIK reads, whole or not at all.\n"
    "\n"
    "Commands:\n"
    "  plan            build the new set as a generation of its own and show what it\n"
    "                  changes against the set in use\n"
    "  apply [PLAN]    put the pending plan (or PLAN) in place\n"
    "  rollback        put the generation in use before back in place\n"
    "  status          which generation is in use, and whether the files are its own\n"
    "  history         the generations kept\n"
    "\n"
    "Options:\n"
    "  --site FILE          the site file (else $POPR_SITE, else /etc/popr/site.toml)\n"
    "  -y, --yes            put in place without asking\n"
    "  --wait SECONDS       wait up to SECONDS for another run to finish (0)\n"
    "  --accept ITEM[,ITEM] what a plan asks a second look at, seen and accepted:\n"
    "                       first-set, renumbered, removed, summer-emptied,\n"
    "                       older-database\n"
    "  --json               status and history as a JSON object\n"
    "  --unattended         apply: the pending plan, without a question, where the\n"
    "                       site says apply = \"unattended\" and the plan asks for no\n"
    "                       second look; else nothing (the timer's apply)\n"
    "  -h, --help           show this text\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 done (plan: nothing would change), 1 plan: a plan with changes,\n"
    "status: the files in use are not the generation's, 2 trouble, 130 interrupted.\n";

enum OptionId { SiteOption, Yes, Wait, Accept, JsonOption, Unattended };

// Each row is the long name, the short letter (0 for none), whether a value follows, and the id
// that RunUpdate's callback switches on. --help and --version have no row: they come back as
// line.help and line.version.
const std::vector<cli::OptionSpec> Specs = {
    {"site", 0, true, SiteOption}, {"yes", 'y', false, Yes},        {"wait", 0, true, Wait},
    {"accept", 0, true, Accept},   {"json", 0, false, JsonOption}, {"unattended", 0, false, Unattended},
};

// The names --accept takes. Help and the mistake text in RunUpdate spell out the same list by
// hand, so a new item has to be added in all three places.
const char* const Items[] = {FirstSet, Renumbered, Removed, SummerEmptied, OlderDatabase};

bool Known(const std::string& item) {
  for (const char* known : Items) {
    if (item == known) return true;
  }
  return false;
}

}  // namespace

int RunUpdate(int argc, const char* const* argv) {
  cli::Program program("popr-update");
  Request request;
  request.build = BuildSet;
  const char* siteOption = nullptr;
  std::vector<std::string> operands;
  cli::CommandLine line = cli::ParseCommandLine(
      argc, argv, 1, Specs,
      [&](int id, const char* value, std::string& mistake) {
        switch (id) {
          case SiteOption: siteOption = value; break;
          case Yes: request.yes = true; break;
          case JsonOption: request.json = true; break;
          case Unattended: request.unattended = true; break;
          case Wait: {
            std::string text = value;
            // Six digits at most keep std::stoi in range: the largest value is 999999. The digit
            // test also refuses a sign or a fraction, so "-1" and "1.5" are mistakes, while "007"
            // is 7 seconds.
            bool ok = !text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string::npos;
            if (!ok) {
              mistake = "--wait takes a whole number of seconds, not \"" + text + "\"";
              return false;
            }
            request.waitSeconds = std::stoi(text);
            break;
          }
          case Accept: {
            std::string text = value;
            // The test is <=, not <, so that an empty value or one ending in a comma still yields
            // an empty item, which Known refuses. "removed," has 8 characters: after the comma
            // start is 8 and the item is "". For "removed" end is 7, start becomes 8 and the loop
            // ends.
            for (size_t start = 0; start <= text.size();) {
              size_t end = text.find(',', start);
              if (end == std::string::npos) end = text.size();
              std::string item = text.substr(start, end - start);
              if (!Known(item)) {
                mistake = "--accept: no second-look item \"" + item +
                          "\" (first-set, renumbered, removed, summer-emptied, older-database)";
                return false;
              }
              // Items add up over repeated --accept options, while a repeated --wait or --site
              // replaces the one before.
              request.accept.push_back(item);
              start = end + 1;
            }
            break;
          }
        }
        return true;
      },
      [&](const char* operand) { operands.emplace_back(operand); });
  if (!line.mistake.empty()) return program.UsageMistake(line.mistake);
  if (line.help) {
    program.Out().Put(Help);
    return program.Finish(cli::Done);
  }
  if (line.version) {
    program.Out().Put(program.VersionLine());
    return program.Finish(cli::Done);
  }
  if (operands.empty()) return program.UsageMistake("a command is missing (plan, apply, rollback, status, history)");
  // The name is not checked here: whatever it is, it goes on to RunCommand with the operands after
  // it.
  request.command = operands[0];
  request.operands.assign(operands.begin() + 1, operands.end());
  if (request.json && request.command != "status" && request.command != "history") {
    return program.UsageMistake("--json is for status and history");
  }
  if (request.unattended && request.command != "apply") return program.UsageMistake("--unattended is for apply");
  Site site;
  std::string mistake;
  std::string file = SiteFileOf(siteOption);
  if (!ReadSite(file, site, mistake)) {
    program.Message(mistake);
    return program.Finish(cli::Trouble);
  }
  return RunCommand(program, site, request);
}

}  // namespace popr
