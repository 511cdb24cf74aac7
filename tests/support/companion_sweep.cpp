/*
 * Makes one clean run under a FaultFake to log its system calls, then repeats the run with one
 * fault at a time on each logged call and collects the expectations that did not hold.
 * SweepCompanion picks the faults; Sweeper makes each faulted run and judges it by the kind of
 * fault, the call it hit and the clean result. A call is found again by its operation and its
 * number among calls of that operation, so the program must make the same calls in the same order
 * up to the fault.
 */
#include "tests/support/companion_sweep.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "tests/support/fault_fake.h"

namespace popr::testkit {

namespace {

// The errnos of the error table, then three it does not list.
const int Errnos[] = {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP,  EMFILE, ENFILE, EACCES,
                      EPERM,  ETXTBSY, EISDIR,       EROFS,  ENOSPC, EDQUOT, EFBIG,
                      EPIPE,  EIO,     ENXIO,        ENODEV, EBADF,  EINVAL, EAGAIN};

// The lines of the standard error that are the program's own messages.
std::vector<std::string> Messages(const std::string& err, const std::string& program) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can match only at the start of the line, so a line that
    // has the prefix further in is left out.
    if (line.rfind(program + ": ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

bool Names(const std::vector<std::string>& messages, const std::string& name) {
  for (const std::string& line : messages) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

// Keeps references to the sweep, the clean result and the list of broken expectations, so all
// three must outlive it.
class Sweeper {
 public:
  Sweeper(const CompanionSweep& sweep, const StreamsResult& clean, std::vector<std::string>& broken)
      : sweep_(sweep), clean_(clean), broken_(broken) {}

  // One faulted run, and what it must have ended with.
  void Run(const Fault& fault, const Call& call) {
    StreamsResult run;
    {
      FaultFake fake;
      fake.Arm(fault);
      run = sweep_.run();
      // Zero hits mean that the run took another path than the clean one and never reached the
      // call, so the checks below would prove nothing about the fault.
      if (fake.Triggered() != 1) Broke(fault, "the fault hit " + std::to_string(fake.Triggered()) + " calls");
    }
    ++runs_;
    std::vector<std::string> messages = Messages(run.err, sweep_.program);
    auto expectStatus = [&](bool ok, const std::string& wanted) {
      if (!ok) Broke(fault, "status " + std::to_string(run.status) + ", not " + wanted + "; " + run.err);
    };
    bool unchanged = false;
    if (fault.kind == Fault::Kind::Break) {
      expectStatus(run.status == 130, "130");
    } else if (fault.kind != Fault::Kind::Fail) {
      unchanged = true;
    } else if (call.op == Op::Write && (call.fd == 1 || call.fd == 2) && fault.err == EPIPE) {
      // EPIPE has to be tested before the general branches for descriptors 1 and 2, which would
      // demand status 2.
      expectStatus(run.status == clean_.status, std::to_string(clean_.status) + " (the reader has gone)");
      if (Names(messages, "standard output")) Broke(fault, "a message for a reader that has gone");
    } else if (call.op == Op::Write && call.fd == 1) {
      expectStatus(run.status == 2, "2");
      std::string said = std::string(sweep_.program) + ": standard output: " + std::strerror(fault.err);
      if (!Names(messages, said)) Broke(fault, "no '" + said + "' in: " + run.err);
    } else if (call.op == Op::Write && call.fd == 2) {
      // Only the status is checked, as a message would have to go to the very stream whose write
      // failed.
      expectStatus(run.status == 2, "2");
    } else if (auto output = sweep_.outputs.find(call.path); output != sweep_.outputs.end()) {
      // Outputs are looked up before inputs, so a path listed in both is held to the stricter
      // rule, where even a failed close must give status 2.
      expectStatus(run.status == 2, "2");
      if (!Names(messages, output->second)) Broke(fault, "no message names " + output->second + ": " + run.err);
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
        // A file that is not there can be what the program finds (a zone
        // that is not known).
        bool missing = (call.op == Op::Open || call.op == Op::Stat) &&
                       (fault.err == ENOENT || fault.err == ENOTDIR);
        // An open failing with ENOENT may end with 1 or 2, while a read failing with ENOENT must
        // end with 2.
        expectStatus(run.status == 2 || (missing && run.status == 1), missing ? "1 or 2" : "2");
        if (!Names(messages, input->second)) {
          Broke(fault, "no message names " + input->second + ": " + run.err);
        }
      }
    }
    if (unchanged) {
      expectStatus(run.status == clean_.status, std::to_string(clean_.status) + " (as clean)");
      if (run.err != clean_.err) Broke(fault, "standard error '" + run.err + "', not '" + clean_.err + "'");
    }
    // What a run presents as done is all of it.
    if ((run.status == 0 || run.status == clean_.status) && run.status != 130 &&
        !(call.op == Op::Write && fault.err == EPIPE) && run.out != clean_.out) {
      // If the clean status is 1, a faulted run ending with 0 or 1 needs the clean output, but one
      // ending with 2 may have stopped partway.
      Broke(fault, "status " + std::to_string(run.status) + " with another standard output");
    }
  }

  int Runs() const { return runs_; }

 private:
  void Broke(const Fault& fault, const std::string& why) { broken_.push_back(Describe(fault) + ": " + why); }

  const CompanionSweep& sweep_;
  const StreamsResult& clean_;
  std::vector<std::string>& broken_;
  int runs_ = 0;
};

}  // namespace

std::vector<std::string> SweepCompanion(const CompanionSweep& sweep, int& calls, int& runs) {
  std::vector<std::string> broken;
  StreamsResult clean;
  std::vector<Call> log;
  {
    // The block ends this fake before the sweep starts, because each faulted run installs its own
    // and two at once abort. The log is copied out first.
    FaultFake fake;
    fake.KeepLog();
    clean = sweep.run();
    log = fake.Log();
  }
  calls = static_cast<int>(log.size());
  Sweeper sweeper(sweep, clean, broken);
  std::map<Op, int> nth;
  for (const Call& call : log) {
    // For the calls open, read, read, close, k is 1, 1, 2, 1, so the second read is faulted as
    // read#2.
    int k = ++nth[call.op];
    for (int err : Errnos) sweeper.Run(Fault::Fail(call.op, k, err), call);
    sweeper.Run(Fault::Break(call.op, k), call);
    sweeper.Run(Fault::Interrupt(call.op, k), call);
    // Half of a 10-byte write is 5 bytes; a 1-byte write is left out, as its half would be 0.
    if (call.op == Op::Write && call.count > 1) sweeper.Run(Fault::Short(k, call.count / 2), call);
  }
  runs = sweeper.Runs();
  return broken;
}

}  // namespace popr::testkit
