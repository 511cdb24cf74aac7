// popr-update's commands on a site: plan, apply, rollback, status and
// history, each under the state folder's lock and after the recovery of a
// switch a stopped run left.
#pragma once

#include <string>
#include <vector>

#include "cli/program.h"
#include "popr-update/new_set.h"
#include "popr-update/site.h"

namespace popr::update {

// What makes a plan's set: BuildSet in the program.
using Builder = bool (*)(const Site& site, const SetInUse& inUse, const std::string& folder, BuiltSet& built,
                         std::vector<std::string>& trouble);

struct Request {
  std::string command;                // plan, apply, rollback, status, history
  std::vector<std::string> operands;  // apply's PLAN
  bool yes = false;                   // --yes: no question
  int waitSeconds = 0;                // --wait
  std::vector<std::string> accept;    // --accept: second-look items
  bool json = false;                  // --json
  bool unattended = false;            // --unattended: apply as the site allows, asking nothing
  Builder build = nullptr;
};

// Runs request on site, its output and messages through program; gives the
// status: 0 done (plan: nothing would change; status: the files in use are
// the generation's), 1 plan: a plan with changes, status: the files in use
// are not the generation's; 2 trouble.
int RunCommand(cli::Program& program, const Site& site, const Request& request);

}  // namespace popr::update
