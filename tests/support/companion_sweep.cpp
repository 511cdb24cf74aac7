#include "tests/support/companion_sweep.h"

#include <algorithm>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/program.h"
#include "tests/support/capture.h"
#include "tests/support/fault_fake.h"

namespace popr::testkit {

namespace {

// The errnos of the error table, then three it does not list.
const int Errnos[] = {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP,  EMFILE, ENFILE, EACCES,
                      EPERM,  ETXTBSY, EISDIR,       EROFS,  ENOSPC, EDQUOT, EFBIG,
                      EPIPE,  EIO,     ENXIO,        ENODEV, EBADF,  EINVAL, EAGAIN};

// The program's run as its main makes it.
StreamsResult RunAsMain(const CompanionSweep& sweep) {
  std::vector<const char*> argv = {sweep.program};
  for (const std::string& arg : sweep.args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return CaptureStreams([&] {
    return cli::CloseStandardStreams(sweep.program, sweep.entry(static_cast<int>(argv.size() - 1), argv.data()));
  });
}

// The lines of err that the clean run's standard error does not hold (as
// many times as it does).
std::vector<std::string> Added(const std::string& err, const std::string& clean) {
  std::multiset<std::string> before;
  std::istringstream cleanLines(clean);
  for (std::string line; std::getline(cleanLines, line);) before.insert(line);
  std::vector<std::string> added;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (auto same = before.find(line); same != before.end()) {
      before.erase(same);
    } else {
      added.push_back(line);
    }
  }
  return added;
}

class Sweeper {
 public:
  Sweeper(const CompanionSweep& sweep, const StreamsResult& clean, std::vector<std::string>& broken)
      : sweep_(sweep), clean_(clean), broken_(broken) {
    for (const auto* files : {&sweep.inputs, &sweep.outputs}) {
      for (const auto& [path, shown] : *files) names_.push_back(shown);
    }
    // The longer first: a file in a folder is named by its path, which
    // holds the folder's.
    std::sort(names_.begin(), names_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  }

  // One faulted run, and what it must have ended with.
  void Run(const Fault& fault, const Call& call) {
    StreamsResult run;
    if (sweep_.prepare) sweep_.prepare();
    {
      FaultFake fake;
      fake.Arm(fault);
      run = RunAsMain(sweep_);
      if (fake.Triggered() != 1) Broke(fault, "the fault hit " + std::to_string(fake.Triggered()) + " calls");
    }
    ++runs_;
    std::vector<std::string> added = Added(run.err, clean_.err);
    auto expectStatus = [&](bool ok, const std::string& wanted) {
      if (!ok) Broke(fault, "status " + std::to_string(run.status) + ", not " + wanted + "; " + run.err);
    };
    bool unchanged = false;
    bool foundNothing = false;
    bool standardStream = (call.op == Op::Write || call.op == Op::Close) && (call.fd == 1 || call.fd == 2);
    if (fault.kind == Fault::Kind::Break) {
      expectStatus(run.status == 130, "130");
    } else if (fault.kind == Fault::Kind::Short && InFolder(call) && run.status == 2) {
      // popr's run takes a short write of a record for a full disk.
      NamesInFolder(fault, call, added);
    } else if (fault.kind != Fault::Kind::Fail) {
      unchanged = true;
    } else if (standardStream) {
      // EPIPE: the reader has gone, which ends the output on purpose;
      // EBADF of a close: the stream was never open, and every write to it
      // has failed already.
      if (fault.err == EPIPE || (call.op == Op::Close && fault.err == EBADF)) {
        expectStatus(run.status == clean_.status, std::to_string(clean_.status) + " (the stream ends quietly)");
        if (!added.empty()) Broke(fault, "a message for a stream that ends quietly: " + run.err);
      } else {
        expectStatus(run.status == 2, "2");
        if (call.fd == 1) {
          std::string said = std::string(sweep_.program) + ": standard output: " + std::strerror(fault.err);
          if (std::find(added.begin(), added.end(), said) == added.end()) {
            Broke(fault, "no '" + said + "' in: " + run.err);
          }
        }
        NamesOnly(fault, added, nullptr);
      }
    } else if (InFolder(call)) {
      // A look-up, or a removal of what may not be there.
      bool lookUp = (call.op == Op::Open && (call.flags & O_CREAT) == 0) || call.op == Op::Stat ||
                    call.op == Op::Lstat || call.op == Op::Readlink || call.op == Op::Unlink ||
                    call.op == Op::Rmdir;
      foundNothing = lookUp && (fault.err == ENOENT || fault.err == ENOTDIR);
      bool readOnly = call.op == Op::Close && (call.openFlags & O_ACCMODE) == O_RDONLY;
      bool refusedWrite = sweep_.onlyLooks && call.op == Op::Open &&
                          (call.flags & (O_ACCMODE | O_CREAT)) != O_RDONLY &&
                          (fault.err == EACCES || fault.err == EPERM || fault.err == EROFS);
      if ((readOnly || refusedWrite) && run.status != 2) {
        unchanged = true;
      } else if (!foundNothing) {
        expectStatus(run.status == 2, "2");
        NamesInFolder(fault, call, added);
      }
    } else if (auto output = sweep_.outputs.find(call.path); output != sweep_.outputs.end()) {
      expectStatus(run.status == 2, "2");
      NamesOnly(fault, added, &output->second);
    } else {
      auto input = sweep_.inputs.find(call.path);
      if (input == sweep_.inputs.end()) {
        Broke(fault, "a call on " + (call.path.empty() ? "fd " + std::to_string(call.fd) : call.path) +
                         ", which the sweep does not know");
        return;
      }
      if (call.op == Op::Close) {
        unchanged = true;
      } else {
        bool found = (call.op == Op::Open || call.op == Op::Stat) && (fault.err == ENOENT || fault.err == ENOTDIR) &&
                     sweep_.foundWhenMissing.count(call.path) != 0;
        expectStatus(run.status == (found ? 1 : 2), found ? "1 (not there is a finding)" : "2");
        NamesOnly(fault, added, &input->second);
      }
    }
    if (unchanged) {
      expectStatus(run.status == clean_.status, std::to_string(clean_.status) + " (as clean)");
      if (run.err != clean_.err) Broke(fault, "standard error '" + run.err + "', not '" + clean_.err + "'");
    }
    if (sweep_.check) {
      if (std::string wrong = sweep_.check(!foundNothing); !wrong.empty()) Broke(fault, wrong);
    }
    // What a run presents as done is all of it.
    if (!foundNothing && (run.status == 0 || run.status == clean_.status) && run.status != 130 &&
        !(call.op == Op::Write && fault.err == EPIPE) && run.out != clean_.out) {
      Broke(fault, "status " + std::to_string(run.status) + " with another standard output");
    }
  }

  int Runs() const { return runs_; }

 private:
  // Whether call is on a path in one of the sweep's folders ("." holds
  // every relative path).
  bool InFolder(const Call& call) const {
    for (const std::string& folder : sweep_.folders) {
      for (const std::string* path : {&call.path, &call.to}) {
        if (path->empty()) continue;
        if (folder == "." && (*path)[0] != '/') return true;
        if (path->rfind(folder + "/", 0) == 0 || *path == folder || path->rfind(folder + ".", 0) == 0) return true;
      }
    }
    return false;
  }

  // A message of the program's names the path of call (either of a rename).
  void NamesInFolder(const Fault& fault, const Call& call, const std::vector<std::string>& added) {
    for (const std::string& line : added) {
      bool program = line.rfind(std::string(sweep_.program) + ": ", 0) == 0;
      if (program && (line.find(call.path) != std::string::npos ||
                      (!call.to.empty() && line.find(call.to) != std::string::npos) ||
                      (call.path == "." && line.find("the working folder") != std::string::npos))) {
        return;
      }
    }
    Broke(fault, "no message names " + call.path + ": " + Joined(added));
  }

  void Broke(const Fault& fault, const std::string& why) { broken_.push_back(Describe(fault) + ": " + why); }

  // The files of the run that line names.
  std::vector<std::string> Named(std::string line) const {
    std::vector<std::string> named;
    for (const std::string& name : names_) {
      bool found = false;
      for (size_t at; (at = line.find(name)) != std::string::npos; found = true) line.replace(at, name.size(), "\n");
      if (found) named.push_back(name);
    }
    return named;
  }

  // The lines a failure added: a message of the program's naming the file
  // that failed (none for a standard stream), and no line naming another.
  void NamesOnly(const Fault& fault, const std::vector<std::string>& added, const std::string* file) {
    bool named = false;
    for (const std::string& line : added) {
      for (const std::string& name : Named(line)) {
        if (file != nullptr && name == *file) {
          named = named || line.rfind(std::string(sweep_.program) + ": ", 0) == 0;
        } else {
          Broke(fault, "a message names " + name + ": " + line);
        }
      }
    }
    if (file != nullptr && !named) Broke(fault, "no message names " + *file + ": " + Joined(added));
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " | ") + line;
    return text;
  }

  const CompanionSweep& sweep_;
  const StreamsResult& clean_;
  std::vector<std::string>& broken_;
  std::vector<std::string> names_;  // the shown names of the files, longest first
  int runs_ = 0;
};

}  // namespace

std::vector<std::string> SweepCompanion(const CompanionSweep& sweep, int& calls, int& runs) {
  std::vector<std::string> broken;
  StreamsResult clean;
  std::vector<Call> log;
  if (sweep.prepare) sweep.prepare();
  {
    FaultFake fake;
    fake.KeepLog();
    clean = RunAsMain(sweep);
    log = fake.Log();
  }
  calls = static_cast<int>(log.size());
  Sweeper sweeper(sweep, clean, broken);
  std::map<Op, int> nth;
  for (const Call& call : log) {
    int k = ++nth[call.op];
    for (int err : Errnos) sweeper.Run(Fault::Fail(call.op, k, err), call);
    // The standard streams are closed after the run, with the default
    // action of SIGINT back in place: a break there ends the process as a
    // signal does, which no run in-process can show.
    bool afterTheRun = call.op == Op::Close && (call.fd == 1 || call.fd == 2);
    if (!afterTheRun) sweeper.Run(Fault::Break(call.op, k), call);
    sweeper.Run(Fault::Interrupt(call.op, k), call);
    if (call.op == Op::Write && call.count > 1) sweeper.Run(Fault::Short(k, call.count / 2), call);
  }
  runs = sweeper.Runs();
  return broken;
}

void ExpectSweepHolds(const CompanionSweep& sweep, int fewest) {
  int calls = 0, runs = 0;
  for (const std::string& line : SweepCompanion(sweep, calls, runs)) ADD_FAILURE() << line;
  EXPECT_GE(calls, fewest);
  testing::Test::RecordProperty("calls", calls);
  testing::Test::RecordProperty("runs", runs);
}

}  // namespace popr::testkit
