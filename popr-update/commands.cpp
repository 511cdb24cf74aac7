/*
 * Turns one parsed request into a run over the site's store and reports the outcome as an exit
 * status. RunCommand makes one Commands object and calls the method for the command, which takes
 * the store's lock (status and history only where a store exists), deals with an interrupted
 * switch, and then does its own work. Plan builds a set in a folder of its own and seals it as a
 * generation; Apply and Rollback check the files in use, ask, and hand Switch the generations to
 * move from and to. A Failure thrown on the way becomes a message and the trouble status in
 * RunCommand.
 */
#include "popr-update/commands.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <toml++/toml.h>
#include <vector>

#include "cli/streams.h"
#include "fileio/syscalls.h"
#include "popr-update/disk.h"
#include "popr-update/manifest.h"
#include "popr-update/store.h"
#include "popr-update/switch.h"

namespace popr::update {

namespace {

// Handed to Lock along with waitSeconds, as the question whether a break is pending.
bool Stopped() { return BreakPending(); }

// The separator depends on whether text is still empty, so none leads or trails. An empty first
// item gets none after it either: {"", "a"} gives "a".
std::string Joined(const std::vector<std::string>& items, const char* between = ", ") {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
  return text;
}

std::vector<std::string> Names(const Checksums& files) {
  std::vector<std::string> names;
  for (const auto& [name, sum] : files) names.push_back(name);
  return names;
}

// Only 1 takes the singular: 0 gives "0 differences".
std::string Differences(int64_t count) {
  return std::to_string(count) + (count == 1 ? " difference" : " differences");
}

toml::array Strings(const std::vector<std::string>& values) {
  toml::array array;
  for (const std::string& value : values) array.push_back(value);
  return array;
}

std::string Json(const toml::table& table) {
  std::ostringstream out;
  out << toml::json_formatter{table} << "\n";
  return out.str();
}

// One object serves one command. It keeps references to the program, site and request, which must
// outlive it, while the store is its own. The lock is no member: each command holds it as a local,
// so it is let go on return or on a throw.
class Commands {
 public:
  Commands(cli::Program& program, const Site& site, const Request& request)
      : program_(program), site_(site), request_(request), store_(site) {}

  // Gives Done when the built set equals the one in use and Found when a new plan was sealed.
  // Nothing in the folder TALVIK reads is switched here, apart from an earlier switch that Recover
  // finishes.
  int Plan() {
    // The lock file belongs to the store, so the store has to be there before the lock is taken.
    store_.Create();
    Lock lock(store_.LockFile(), request_.waitSeconds, Stopped);
    Recover();
    if (program_.BreakCame()) return program_.Status();
    // Read under the lock and used twice: to see whether the new set changes anything, and as the
    // plan's baseFiles, against which Apply later checks the folder.
    Checksums inUse = store_.InUse();
    // Has to come before NextName, because keeping a found set uses up a name itself: the found
    // set becomes 0001 and the plan 0002.
    std::optional<Manifest> current = Current(inUse, true);
    SetInUse use;
    if (current) {
      // The folder TALVIK reads holds that generation's files (Current
      // checked their sums); its tables are in the generation's folder.
      use.folder = site_.folder;
      std::string zones = store_.GenerationPath(current->name) + "/" + ZonesTableFile;
      // zonesTable stays unset when the generation has no such table.
      if (LookThrough(zones)) use.zonesTable = zones;
      use.database = current->database;
    }
    std::string name = store_.NextName();
    // The set grows under a name of its own, such as 0002.new, so that a half-made folder does not
    // stand under the finished name 0002.
    std::string folder = store_.GenerationPath(name) + ".new";
    MakeFolder(folder);
    // From here on, a plan that fails leaves no half-made generation behind,
    // on a disk that may be full.
    BuiltSet built;
    std::vector<std::string> trouble;
    Manifest plan;
    try {
      bool builtOk = request_.build(site_, use, folder, built, trouble);
      // The break is tested even after a successful build: a set completed just as the break came
      // is thrown away too.
      if (!builtOk || program_.BreakCame()) {
        RemoveTree(folder);
        for (const std::string& line : trouble) program_.Message(line);
        // A build that a break stopped says nothing: popr's run took the
        // break as its own end.
        if (!builtOk && trouble.empty() && !program_.BreakCame()) {
          // Here the build failed, gave no reason and this program saw no break, so the end is
          // reported as an interruption and not as trouble without an explanation.
          program_.Message("interrupted");
          return cli::Interrupted;
        }
        return cli::Trouble;
      }
      for (const std::string& finding : built.findings) program_.Message(finding);
      // Names and sums are taken from the files in the folder, not from what the builder reported.
      // An empty result is a failure even when the build said it went well.
      Checksums made = store_.RecordFilesIn(folder);
      if (made.empty()) throw Failure(folder + ": the new set has no record files of serial " + site_.serial);
      // Both names and sums must match. The same bytes under another file name count as a change.
      if (current && made == inUse) {
        RemoveTree(folder);
        SyncFolder(store_.Generations());
        program_.Out().Put("nothing would change: the set in use (" + current->name + ") is the same\n");
        return cli::Done;
      }
      plan.name = name;
      plan.made = Now();
      plan.origin = "plan";
      plan.database = built.database;
      // The format is read off the files made: with serial 1, popr_1.tzn among them means "tzn",
      // and its absence means "tmz".
      plan.format = made.count("popr_" + site_.serial + ".tzn") != 0 ? "tzn" : "tmz";
      plan.serial = site_.serial;
      plan.zones = built.zones;
      // With keep set, Current returns nothing only for an empty set, so an empty baseName goes
      // with empty baseFiles.
      plan.baseName = current ? current->name : "";
      plan.baseFiles = inUse;
      plan.secondLook = built.secondLook;
      plan.differences = built.differences;
      // Sealing stays inside the try, so that a Failure in it also has the new folder removed.
      store_.Seal(plan, Names(made), 0644);
    } catch (const Failure&) {
      RemoveTreeAfterFailure(folder);
      throw;
    }
    // The review is printed after sealing: nobody reads about a plan that was not kept.
    for (const std::string& line : built.review) program_.Out().Put(line + "\n");
    program_.Out().Put("plan " + name + ": " + Differences(plan.differences) + " against " +
                       (current ? current->name : "no set in use") +
                       (plan.secondLook.empty() ? "" : "; a second look: " + Joined(plan.secondLook)) + "\n");
    return cli::Found;
  }

  // The order of the checks matters: already in use, then the base, then the second look, then the
  // question. Each can end the run before Switch touches a file. Declining the question is no
  // trouble: it gives Done and the plan stays.
  int Apply() {
    if (request_.operands.size() > 1) return program_.UsageMistake("apply takes at most one PLAN");
    OpenExisting();
    Lock lock(store_.LockFile(), request_.waitSeconds, Stopped);
    Recover();
    if (program_.BreakCame()) return program_.Status();
    if (request_.unattended) {
      // The timer's apply: only where the site says so, and only a plan
      // that asks for no second look; anything else waits for a person.
      std::optional<Manifest> pending = store_.PendingPlan();
      // A timer's run with nothing pending ends quietly and successfully.
      if (!pending) return cli::Done;
      if (!site_.unattendedApply) {
        program_.Message("plan " + pending->name + " waits for popr-update apply (apply = \"manual\" in " +
                         site_.file + ")");
        return cli::Done;
      }
      if (!pending->secondLook.empty()) {
        program_.Message("plan " + pending->name + " asks for a second look (" + Joined(pending->secondLook) +
                         "): it waits for popr-update apply");
        return cli::Done;
      }
    }
    Manifest plan = PlanToApply();
    State state = store_.ReadState();
    // Tested before the base, since a plan in use would fail that comparison: once 0002 has
    // replaced 0001, the folder holds 0002's files while 0002's baseFiles are still 0001's.
    if (plan.name == state.current) {
      program_.Out().Put("plan " + plan.name + " is in use already in " + site_.folder + "\n");
      return cli::Done;
    }
    Checksums inUse = store_.InUse();
    // The review and the count of differences describe a change from baseFiles. If the folder has
    // changed since, they no longer describe what applying would do, so the plan is refused.
    if (inUse != plan.baseFiles) {
      throw Failure("plan " + plan.name + " was made against " +
                    (plan.baseName.empty() ? std::string("no set in use") : "generation " + plan.baseName) +
                    ", and the files in " + site_.folder + " are another set now: popr-update plan makes a new plan");
    }
    std::vector<std::string> unaccepted;
    for (const std::string& item : plan.secondLook) {
      // Each item has to be accepted by its exact name. A plan asking for first-set and
      // renumbered, run with only first-set accepted, leaves renumbered in unaccepted and is
      // refused. Accepted names the plan does not ask for are ignored.
      if (std::find(request_.accept.begin(), request_.accept.end(), item) == request_.accept.end()) {
        unaccepted.push_back(item);
      }
    }
    // The second list is joined with a bare comma, so that it can be copied as one command-line
    // argument.
    if (!unaccepted.empty()) {
      throw Failure("plan " + plan.name + " asks for a second look (" + Joined(unaccepted) + "): read " +
                    store_.GenerationPath(plan.name) + "/" + ReviewText + ", then name what you accept: --accept " +
                    Joined(unaccepted, ","));
    }
    // Stays empty for a plan made against no set, which tells Switch that there is no generation
    // to come from.
    std::optional<Manifest> from;
    if (!plan.baseName.empty()) from = store_.ReadManifest(plan.baseName);
    // The question is asked with the lock still held, so no other run can take it and make the
    // checks above out of date while the operator thinks.
    if (!Confirm("Put plan " + plan.name + " in place in " + site_.folder + "?")) {
      program_.Out().Put("plan " + plan.name + " is left pending\n");
      return cli::Done;
    }
    Switch(store_, from, plan);
    program_.Out().Put("plan " + plan.name + " is in place in " + site_.folder + ": " + Joined(Names(plan.Files()), " ") +
                       "\n");
    // Old generations are removed only once the switch has succeeded: a Failure thrown by Switch
    // skips this.
    Pruned();
    return cli::Done;
  }

  // Goes back to the one predecessor the state records; there is no choice of generation. The
  // generation left behind is kept.
  int Rollback() {
    if (!request_.operands.empty()) return program_.UsageMistake("rollback takes no operands");
    OpenExisting();
    Lock lock(store_.LockFile(), request_.waitSeconds, Stopped);
    Recover();
    if (program_.BreakCame()) return program_.Status();
    State state = store_.ReadState();
    if (state.predecessor.empty()) {
      throw Failure(store_.StateFile() + ": no generation before " +
                    (state.current.empty() ? std::string("the one in use") : state.current) + " to go back to");
    }
    Manifest current = store_.ReadManifest(state.current);
    // Files that differ from the current generation may be kept nowhere else, and switching would
    // replace them. Making a plan first keeps them, through Current.
    if (store_.InUse() != current.Files()) {
      throw Failure("the files in " + site_.folder + " are not generation " + current.name +
                    "'s (popr-update status says which differ): popr-update plan keeps them as a generation first");
    }
    Manifest back = store_.ReadManifest(state.predecessor);
    if (!Confirm("Put generation " + back.name + " back in place in " + site_.folder + "?")) {
      program_.Out().Put("generation " + current.name + " stays in place\n");
      return cli::Done;
    }
    Switch(store_, current, back);
    program_.Out().Put("generation " + back.name + " is in place in " + site_.folder + " again: " +
                       Joined(Names(back.Files()), " ") + " (" + current.name + " is kept)\n");
    Pruned();
    return cli::Done;
  }

  // Reports without switching anything itself, though LookUnderLock may first finish an
  // interrupted switch. Gives Done only when the files match the generation and no switch is left
  // unfinished.
  int Status() {
    if (!request_.operands.empty()) return program_.UsageMistake("status takes no operands");
    // Declared here and filled by LookUnderLock, so that the lock lasts until the report is
    // written.
    std::optional<Lock> lock;
    LookUnderLock(lock);
    if (program_.BreakCame()) return program_.Status();
    // A missing store or folder is read as empty, so status also works on a site that has no plan
    // yet. With no generation and no files, both sides are empty and whole is true.
    State state = store_.Exists() ? store_.ReadState() : State{};
    Checksums inUse = LookThrough(site_.folder) ? store_.InUse() : Checksums{};
    std::optional<Manifest> current;
    if (!state.current.empty()) current = store_.ReadManifest(state.current);
    Checksums expected = current ? current->Files() : Checksums{};
    bool whole = inUse == expected;
    std::optional<Manifest> pending = store_.Exists() ? store_.PendingPlan() : std::nullopt;

    // Lists the files of both sides once each. If the generation has popr_1.som and popr_1.tmz and
    // the folder popr_1.som and popr_1.tzn, there are three names: the .tmz is missing and the
    // .tzn is not in the generation.
    std::vector<std::string> names = Names(expected);
    for (const auto& [name, sum] : inUse) {
      if (expected.count(name) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    // A name comes from at least one side, so the two end() tests cover the one-sided cases, and
    // both iterators can be dereferenced in the last line.
    auto found = [&](const std::string& name) {
      auto there = inUse.find(name);
      auto wanted = expected.find(name);
      if (there == inUse.end()) return "missing";
      if (wanted == expected.end()) return "not in the generation";
      return there->second == wanted->second ? "the same" : "not the same";
    };
    if (request_.json) {
      toml::table table{{"folder", site_.folder},
                        {"layout", site_.layout == Layout::Files ? "files" : "link"},
                        {"current", state.current},
                        {"predecessor", state.predecessor},
                        {"whole", whole}};
      toml::array files;
      for (const std::string& name : names) {
        toml::table file{{"name", name}, {"same", std::string(found(name)) == "the same"}};
        // The count comes first because operator[] would add an entry for an absent name. An
        // absent side simply has no key in the JSON.
        if (inUse.count(name) != 0) file.insert("found", inUse[name]);
        if (expected.count(name) != 0) file.insert("expected", expected[name]);
        files.push_back(std::move(file));
      }
      table.insert("files", std::move(files));
      if (pending) table.insert("pending", PlanTable(*pending));
      if (recovered_) table.insert("recovered", toml::table{{"from", recovered_->from}, {"to", recovered_->to}});
      if (unfinished_) table.insert("unfinished", toml::table{{"from", unfinished_->from}, {"to", unfinished_->to}});
      program_.Out().Put(Json(table));
    } else {
      std::string text = "folder " + site_.folder + " (layout " +
                         (site_.layout == Layout::Files ? "files" : "link") + ")\n";
      if (current) {
        text += "in use: " + current->name + ", " + Origin(*current) + "\n";
      } else {
        text += "in use: no generation" + std::string(inUse.empty() ? "" : " (the set there was never kept)") + "\n";
      }
      // The line is left out only when there is neither a generation nor a file to speak of.
      if (current || !inUse.empty()) {
        std::string list;
        for (const std::string& name : names) {
          list += " " + name + (std::string(found(name)) == "the same" ? "" : std::string(" (") + found(name) + ")");
        }
        text += std::string("the files TALVIK reads: ") +
                (whole ? "whole, the same as " + state.current : "not those of " +
                                                                       (current ? current->name : "a generation")) +
                ":" + list + "\n";
      }
      text += "before it: " + (state.predecessor.empty() ? "none" : state.predecessor) + "\n";
      text += "pending plan: " + (pending ? pending->name + ", " + PlanSummary(*pending) : "none") + "\n";
      if (recovered_) {
        text += "interrupted switch: from " + (recovered_->from.empty() ? "no set" : recovered_->from) + " to " +
                recovered_->to + ", finished\n";
      }
      if (unfinished_) {
        text += "interrupted switch: from " + (unfinished_->from.empty() ? "no set" : unfinished_->from) + " to " +
                unfinished_->to + ", not finished: " + store_.StateFolder() + " cannot be written here\n";
      }
      program_.Out().Put(text);
    }
    // A switch left unfinished gives Found even if the files happen to match. One that was
    // finished in this run does not.
    return whole && !unfinished_ ? cli::Done : cli::Found;
  }

  // Reads each generation's manifest under the lock, so that none is pruned by another run halfway
  // through the list.
  int History() {
    if (!request_.operands.empty()) return program_.UsageMistake("history takes no operands");
    std::optional<Lock> lock;
    LookUnderLock(lock);
    if (program_.BreakCame()) return program_.Status();
    State state = store_.Exists() ? store_.ReadState() : State{};
    std::optional<Manifest> pending = store_.Exists() ? store_.PendingPlan() : std::nullopt;
    std::vector<std::string> names = store_.Exists() ? store_.Names() : std::vector<std::string>{};
    toml::array generations;
    std::string text;
    for (const std::string& name : names) {
      Manifest m = store_.ReadManifest(name);
      // The first match wins, so a generation has at most one role. The test of pending guards the
      // dereference after it.
      const char* role = name == state.current       ? "in use"
                         : name == state.predecessor ? "before"
                         : pending && pending->name == name ? "pending"
                                                            : "";
      if (request_.json) {
        toml::table entry = PlanTable(m);
        entry.insert("role", role);
        generations.push_back(std::move(entry));
      } else {
        text += name + "  " + m.made + "  " + m.origin + "  " + (m.database.empty() ? "-" : m.database) + "  " +
                m.format + "  " + std::to_string(m.zones.size()) + (m.zones.size() == 1 ? " zone" : " zones") +
                "  " + (m.origin == "plan" ? Differences(m.differences) : "kept as found") +
                (m.secondLook.empty() ? "" : " (a second look: " + Joined(m.secondLook) + ")") +
                (*role != '\0' ? std::string("  ") + role : "") + "\n";
      }
    }
    // In JSON mode the loop filled only generations, and text is made here. Without a store this
    // gives an empty array, while the plain form prints nothing.
    if (request_.json) {
      text = Json(toml::table{{"folder", site_.folder}, {"generations", std::move(generations)}});
    }
    program_.Out().Put(text);
    return cli::Done;
  }

 private:
  // Needs the lock held exclusively, since finishing a switch writes. The qualifier is required:
  // inside the class, a plain Recover would name this method and not the function that takes a
  // store.
  void Recover() {
    recovered_ = update::Recover(store_);
    if (recovered_) {
      program_.Message("a switch from " + (recovered_->from.empty() ? "no set" : recovered_->from) + " to " +
                       recovered_->to + " was interrupted; it is finished now");
    }
  }

  // The lock of a command that only looks (status, history), and the
  // recovery under it. Where the state folder cannot be written (a
  // read-only medium, an operator who may only read it), the lock is
  // shared: no switch is under way while it is held, and a switch that a
  // stopped run left is told of, for a run that can write to finish.
  void LookUnderLock(std::optional<Lock>& lock) {
    // A command that only looks does not create a store; lock then stays empty.
    if (!store_.Exists()) return;
    store_.CheckDevice();
    // The last argument allows a shared lock, and Shared() tells which kind was obtained.
    lock.emplace(store_.LockFile(), request_.waitSeconds, Stopped, true);
    if (!lock->Shared()) {
      Recover();
    } else if (Look(store_.JournalFile())) {
      // The journal is only read and stays where it is, for the run that can finish the switch.
      unfinished_ = JournalOf(ReadBytes(store_.JournalFile()), store_.JournalFile());
      program_.Message("a switch from " + (unfinished_->from.empty() ? "no set" : unfinished_->from) + " to " +
                       unfinished_->to + " was interrupted, and " + store_.StateFolder() +
                       " cannot be written here: a run of popr-update that can write it finishes the switch");
    }
  }

  // Apply and Rollback need generations that exist already, so unlike Plan they refuse a missing
  // store instead of creating it.
  void OpenExisting() {
    if (!store_.Exists()) {
      throw Failure(store_.StateFolder() + ": no generation yet: popr-update plan makes the first");
    }
    store_.CheckDevice();
  }

  // The generation whose files the folder holds, which becomes the one in
  // use; when none is (a set put there by other means), with keep, the set
  // is kept as a generation first.
  std::optional<Manifest> Current(const Checksums& inUse, bool keep) {
    // An empty set belongs to no generation, even when the state still names one as current.
    if (inUse.empty()) return std::nullopt;
    State state = store_.ReadState();
    // The recorded generation is tried first. If several hold the same files, the record then
    // stands and the state is not rewritten.
    if (!state.current.empty()) {
      Manifest current = store_.ReadManifest(state.current);
      if (current.Files() == inUse) return current;
    }
    std::vector<std::string> names = store_.Names();
    // Walks from the last name back, so that of several generations with the same files the last
    // listed is taken.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      Manifest manifest = store_.ReadManifest(*name);
      if (manifest.Files() == inUse) {
        // The state is brought in line with the folder: if it recorded 0003 but the folder holds
        // 0001's files, 0001 is written as current, together with 0003.
        store_.WriteState(State{manifest.name, state.current});
        return manifest;
      }
    }
    if (!keep) return std::nullopt;
    Manifest adopted = store_.Adopt(inUse);
    program_.Message("the set in " + site_.folder + " (" + Joined(Names(inUse), " ") + ") is kept as generation " +
                     adopted.name + ", in use");
    return adopted;
  }

  // A named plan needs only to be among the store's generations, not to be the pending one.
  // Whether it still fits the folder is decided by Apply's comparison with baseFiles.
  Manifest PlanToApply() {
    if (!request_.operands.empty()) {
      const std::string& name = request_.operands[0];
      std::vector<std::string> names = store_.Names();
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        throw Failure(store_.Generations() + ": no plan " + name);
      }
      Manifest plan = store_.ReadManifest(name);
      return plan;
    }
    std::optional<Manifest> pending = store_.PendingPlan();
    if (!pending) throw Failure(store_.StateFolder() + ": no pending plan: popr-update plan makes one");
    return *pending;
  }

  // Asks on a terminal; --yes answers for a run where no one can.
  bool Confirm(const std::string& question) {
    if (request_.yes || request_.unattended) return true;
    // Throws where it could have taken silence for a no: a script without --yes then ends with
    // trouble and not with a Done that changed nothing.
    if (isatty(0) != 1) {
      throw Failure("not putting anything in place without a question: give --yes where no one can answer it");
    }
    std::string prompt = question + " [y/N] ";
    // The prompt goes to standard error, which keeps it out of the report on standard output.
    cli::WriteAll(2, prompt.data(), prompt.size());
    // Read byte by byte up to the newline. End of input or a failed read also ends the loop, and
    // with nothing typed the answer is a no.
    std::string answer;
    char c;
    while (OsRead(0, &c, 1) == 1 && c != '\n') answer += c;
    // Only these exact spellings agree; "yep" or " y" is a no.
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
  }

  // Says what went only when something did, so an ordinary run prints no extra line.
  void Pruned() {
    std::vector<std::string> removed = store_.Prune();
    if (!removed.empty()) {
      program_.Out().Put("removed beyond keep = " + std::to_string(site_.keep) + ": " + Joined(removed, " ") + "\n");
    }
  }

  static std::string Origin(const Manifest& m) {
    // The std::string in the middle makes this a string concatenation: two bare literals cannot be
    // added.
    return (m.origin == "adopted" ? "kept as found" : "planned") + std::string(" ") + m.made +
           (m.database.empty() ? "" : ", database " + m.database) + ", " + m.format + ", " +
           std::to_string(m.zones.size()) + (m.zones.size() == 1 ? " zone" : " zones");
  }

  static std::string PlanSummary(const Manifest& m) {
    return Differences(m.differences) + " against " + (m.baseName.empty() ? "no set" : m.baseName) +
           (m.secondLook.empty() ? "" : ", a second look: " + Joined(m.secondLook));
  }

  // Shared by status, for the pending plan, and history, which adds the role, so both give a
  // generation under the same keys.
  static toml::table PlanTable(const Manifest& m) {
    return toml::table{{"name", m.name},
                       {"made", m.made},
                       {"origin", m.origin},
                       {"database", m.database},
                       {"format", m.format},
                       {"zones", Strings(m.zones)},
                       {"differences", m.differences},
                       {"second-look", Strings(m.secondLook)},
                       {"base", m.baseName},
                       {"applied", m.applied}};
  }

  cli::Program& program_;
  const Site& site_;
  const Request& request_;
  Store store_;
  // Set when this run finished a switch that another had left. At most one of this and unfinished_
  // is set in a run.
  std::optional<Journal> recovered_;
  std::optional<Journal> unfinished_;  // under a shared lock: a switch left for another run
};

}  // namespace

// Mistakes in the command line return straight from UsageMistake, while results and failures go
// through Finish.
int RunCommand(cli::Program& program, const Site& site, const Request& request) {
  Commands commands(program, site, request);
  try {
    // Each command has let its lock go when it returns, so that nothing is
    // left to go wrong after the end of the run.
    if (request.command == "plan") {
      // Checked before Plan is called, because Plan begins by creating the store.
      if (!request.operands.empty()) return program.UsageMistake("plan takes no operands");
      if (request.build == nullptr) throw Failure("no way to build a set");
      return program.Finish(commands.Plan());
    }
    if (request.command == "apply") return program.Finish(commands.Apply());
    if (request.command == "rollback") return program.Finish(commands.Rollback());
    if (request.command == "status") return program.Finish(commands.Status());
    if (request.command == "history") return program.Finish(commands.History());
    return program.UsageMistake(request.command.empty() ? "a command is missing (plan, apply, rollback, status, history)"
                                                        : "no command " + request.command);
  } catch (const Failure& failure) {
    // After a break, what it stopped is not trouble to report: the run was
    // interrupted, which Finish says.
    if (!program.BreakCame()) program.Message(failure.what());
    return program.Finish(cli::Trouble);
  } catch (const std::bad_alloc&) {
    program.Message("out of memory");
    return program.Finish(cli::Trouble);
  }
}

}  // namespace popr::update
