#include "fileio/run.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>

#include "fileio/console.h"
#include "fileio/reals.h"
#include "fileio/record_file.h"
#include "fileio/syscalls.h"
#include "fileio/text_file.h"
#include "tests/support/capture.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/fault_fake.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace popr {
namespace {

using testkit::CaptureFlow;
using testkit::Exists;
using testkit::Fault;
using testkit::FaultFake;
using testkit::Op;
using testkit::ReadFile;
using testkit::Redirect;
using testkit::RunResult;
using testkit::RuntimeError;
using testkit::TempDir;
using testkit::WriteFile;

String Name(const std::string& path) { return String(std::string_view(path)); }

void Write(const char* text) {
  WriteTextString(Output, text);
  EndTextWrite(Output);
  CheckInOutRes(0x0D00);
}

void WriteLine(const char* text) {
  WriteTextString(Output, text);
  EndTextLine(Output);
  CheckInOutRes(0x0D00);
}

// The zones file of the end-path cases; a file of the test's own directory.
std::string zonesPath;
TextRec zones;

void OpenZones() {
  BindTextFile(zones, Name(zonesPath));
  OpenTextInput(zones);
  CheckInOutRes(0x0D20);
}

struct EndCase : testkit::Case {
  const char* zonesText;  // written to the zones file first, unless null
  void (*flow)();
  int exitCode;
  std::string console;
};

class EndPath : public testing::TestWithParam<EndCase> {};

TEST_P(EndPath, WritesTheMessageAfterTheConsoleText) {
  const EndCase& c = GetParam();
  TempDir dir;
  zonesPath = dir.Path("zones.txt");
  if (c.zonesText != nullptr) WriteFile(zonesPath, c.zonesText);

  RunResult result = CaptureFlow(c.flow);

  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.console, c.console);
}

const std::string banner = "Local-Greenwich Time Corrections Translator For TALVIK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EndPath,
    testing::Values(
        EndCase{"MissingFile2", nullptr,
                [] {
                  WriteLine("Local-Greenwich Time Corrections Translator For TALVIK");
                  OpenZones();
                  WriteLine("not reached");
                },
                2, banner + RuntimeError(2, 0x0D20)},
        EndCase{"MalformedNumber106", "TZN\r\n#1\r\n12x\r\n",
                [] {
                  OpenZones();
                  String line;
                  ReadTextField(zones, line);
                  SkipTextLine(zones);
                  CheckInOutRes(0x0D21);
                  ReadTextField(zones, line);
                  SkipTextLine(zones);
                  CheckInOutRes(0x0D21);
                  Write("Compile Zones: ");
                  Write("+");
                  Write("+");
                  Write("+");
                  ReadTextInteger(zones);
                  SkipTextLine(zones);
                  CheckInOutRes(0x0D22);
                },
                106, "Compile Zones: +++" + RuntimeError(106, 0x0D22)},
        EndCase{"OutOfRange201", nullptr,
                [] {
                  Write("Compile Zones: ");
                  CheckRange(127, -128, 127, 0x0D23);
                  Write("+");
                  CheckRange(128, -128, 127, 0x0D24);
                },
                201, "Compile Zones: +" + RuntimeError(201, 0x0D24)},
        EndCase{"SingleOverflow205", nullptr,
                [] {
                  Write("Compile Zones: ");
                  CheckSingle(1e39L, 0x0FE5);
                },
                205, "Compile Zones: " + RuntimeError(205, 0x0FE5)},
        EndCase{"PendingNumberAtCheck", nullptr,
                [] {
                  CheckInOutRes(0x0D25);
                  InOutRes = 101;
                  CheckInOutRes(0xBEEF);
                },
                101, RuntimeError(101, 0xBEEF)},
        EndCase{"LowEightBits", nullptr, [] { ErrorExit(300, 0x00AB); }, 44,
                RuntimeError(44, 0x00AB)},
        EndCase{"ProgramExit", nullptr,
                [] {
                  WriteTextString(Output, "OK!");
                  EndTextLine(Output);
                  ProgramExit(7);
                },
                7, "OK!\r\n"},
        EndCase{"FlowReturns", nullptr, [] { WriteLine("OK!"); }, 0, "OK!\r\n"}),
    testkit::CaseName());

struct RangeCase : testkit::Case {
  int32_t value, low, high;
  bool passes;
};

class Range : public testing::TestWithParam<RangeCase> {};

TEST_P(Range, BoundsAreInclusive) {
  const RangeCase& c = GetParam();
  RunResult result = CaptureFlow([&c] { CheckRange(c.value, c.low, c.high, 0x0D30); });
  EXPECT_EQ(result.exitCode, c.passes ? 0 : 201);
  EXPECT_EQ(result.console, c.passes ? "" : RuntimeError(201, 0x0D30));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Range,
    testing::Values(RangeCase{"LowBound", -128, -128, 127, true},
                      RangeCase{"HighBound", 127, -128, 127, true},
                      RangeCase{"Above", 128, -128, 127, false},
                      RangeCase{"Below", -129, -128, 127, false},
                      RangeCase{"IndexPastTheEnd", 21, 1, 20, false},
                      RangeCase{"IndexZero", 0, 1, 10, false},
                      RangeCase{"WholeRange", INT32_MIN, INT32_MIN, INT32_MAX, true}),
    testkit::CaseName());

TEST(RunEnd, TakenNumberDoesNotEndTheRun) {
  RunResult result = CaptureFlow([] {
    BindTextFile(zones, "/nonexistent-popr-directory/summer.txt");
    OpenTextInput(zones);
    EXPECT_EQ(TakeInOutRes(), 3);
    EXPECT_EQ(TakeInOutRes(), 0);
    WriteLine("OK!");
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.console, "OK!\r\n");
}

TEST(RunEnd, ReadFaultIs161) {
  TempDir dir;
  zonesPath = dir.Path("zones.txt");
  WriteFile(zonesPath, "TMZ\r\n");
  FaultFake fake;
  fake.Arm(Fault::Fail(Op::Read, 1, EIO).AndLater());
  RunResult result = CaptureFlow([] {
    OpenZones();
    String line;
    ReadTextField(zones, line);
    CheckInOutRes(0x0D40);
  });
  EXPECT_EQ(result.exitCode, 161);
  EXPECT_EQ(result.console, RuntimeError(161, 0x0D40));
}

// The last console write of a successful run goes out in the end path, after
// "OK!"; when it fails, the run has failed: the number is the exit code, and
// no message is written to the output that failed.
TEST(RunEnd, FailedLastConsoleWriteIsTheExitCode) {
  struct Row {
    const char* name;
    Fault fault;
    int exitCode;
  };
  const Row rows[] = {
      {"DiskFull", Fault::Fail(Op::Write, 1, ENOSPC).OnFd(1), 101},
      {"ClosedPipe", Fault::Fail(Op::Write, 1, EPIPE).OnFd(1), 101},
      {"IoError", Fault::Fail(Op::Write, 1, EIO).OnFd(1), 160},
      {"ShortWrite", Fault::Short(1, 2).OnFd(1), 101},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FaultFake fake;
    fake.Arm(row.fault);
    RunResult result = CaptureFlow([] { WriteLine("OK!"); });
    EXPECT_EQ(fake.Triggered(), 1);
    EXPECT_EQ(result.exitCode, row.exitCode);
    EXPECT_EQ(result.console, row.fault.kind == Fault::Kind::Short ? "OK" : "");
  }
}

TEST(RunEnd, ClosedPipeFailsTheLastConsoleWrite) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  int exitCode;
  {
    Redirect out(1, ends[1]);
    exitCode = testkit::RunFlow([] { WriteLine("OK!"); });
  }
  close(ends[1]);
  EXPECT_EQ(exitCode, 101);
}

// A run that discards its console writes nothing to the standard output,
// the failure message included, whether that is a file or a terminal, and
// still ends with the failure's number; the next run prints again.
TEST(RunEnd, DiscardedConsolePrintsNothing) {
  for (testkit::Console console : {testkit::Console::File, testkit::Console::Terminal}) {
    SCOPED_TRACE(console == testkit::Console::File ? "file" : "terminal");
    RunResult discarded = testkit::Capture(
        [] {
          const char* const argv[] = {"popr", nullptr};
          return ExecuteRun(
              1, argv,
              [](void*) {
                WriteLine("Compile Zones: +");
                CheckRange(128, -128, 127, 0x0D60);
              },
              nullptr, RunConsole::Discarded);
        },
        console);
    EXPECT_EQ(discarded.exitCode, 201);
    EXPECT_EQ(discarded.console, "");

    RunResult next = CaptureFlow(
        [] {
          WriteLine("OK!");
          CheckRange(128, -128, 127, 0x0D61);
        },
        console);
    EXPECT_EQ(next.exitCode, 201);
    EXPECT_EQ(next.console, "OK!\r\n" + RuntimeError(201, 0x0D61));
  }
}

// The run's files are its own: whatever it leaves open is closed, and the
// signal dispositions it changed are put back, so that runs can follow each
// other in one process.
TEST(RunEnd, RunLeavesNothingBehind) {
  TempDir dir;
  zonesPath = dir.Path("zones.txt");
  WriteFile(zonesPath, "TZN\r\n");
  struct sigaction interruptBefore, pipeBefore;
  sigaction(SIGINT, nullptr, &interruptBefore);
  sigaction(SIGPIPE, nullptr, &pipeBefore);
  int descriptors = testkit::OpenDescriptors();

  RunResult failed = CaptureFlow([] {
    static FileRec records;
    OpenZones();
    BindRecordFile(records, Name(zonesPath + ".tzn"));
    CreateRecordFile(records, 50);
    CheckInOutRes(0x0D50);
    CheckRange(11, 1, 10, 0x0D51);
  });
  EXPECT_EQ(failed.exitCode, 201);
  EXPECT_EQ(testkit::OpenDescriptors(), descriptors);

  struct sigaction interruptAfter, pipeAfter;
  sigaction(SIGINT, nullptr, &interruptAfter);
  sigaction(SIGPIPE, nullptr, &pipeAfter);
  EXPECT_EQ(interruptAfter.sa_handler, interruptBefore.sa_handler);
  EXPECT_EQ(pipeAfter.sa_handler, pipeBefore.sa_handler);

  RunResult next = CaptureFlow([] { WriteLine("OK!"); });
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(next.console, "OK!\r\n");
}

// A flow of the keyboard-break cases: console text left waiting in the
// buffer (the standard output is a file), then three records.
std::string recordPath;
const uint8_t record[4] = {1, 2, 3, 4};

void WaitingTextAndRecords() {
  static FileRec records;
  Write("Compile Zones: ");
  BindRecordFile(records, Name(recordPath));
  CreateRecordFile(records, sizeof record);
  CheckInOutRes(0x0D60);
  for (int k = 0; k < 3; ++k) {
    WriteRecord(records, record);
    CheckInOutRes(0x0D61);
  }
  WriteLine("OK!");
}

TEST(KeyboardBreak, InterruptedCallIsRetriedUnlessItWasABreak) {
  for (bool withBreak : {false, true}) {
    SCOPED_TRACE(withBreak ? "break" : "other signal");
    TempDir dir;
    recordPath = dir.Path("popr_1.som");
    // The second record write is interrupted once, before anything is written.
    FaultFake fake;
    Fault second = withBreak ? Fault::Break(Op::Write, 2) : Fault::Interrupt(Op::Write, 2);
    fake.Arm(second.OnPath(recordPath));

    RunResult result = CaptureFlow(WaitingTextAndRecords);
    EXPECT_EQ(fake.Triggered(), 1);

    std::string bytes(reinterpret_cast<const char*>(record), sizeof record);
    if (withBreak) {
      EXPECT_EQ(result.exitCode, 255);
      EXPECT_EQ(result.console, "Compile Zones: ") << "waiting text out, no message";
      EXPECT_EQ(ReadFile(recordPath), bytes);
    } else {
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.console, "Compile Zones: OK!\r\n");
      EXPECT_EQ(ReadFile(recordPath), bytes + bytes + bytes);
    }
  }
}

TEST(KeyboardBreak, BreakBetweenCallsEndsTheRunAtTheNextCall) {
  TempDir dir;
  recordPath = dir.Path("popr_1.som");
  RunResult result = CaptureFlow([] {
    NoteKeyboardBreak();
    WaitingTextAndRecords();
  });
  EXPECT_EQ(result.exitCode, 255);
  // The text waited in the buffer without a call; the create was the next.
  EXPECT_EQ(result.console, "Compile Zones: ");
  EXPECT_FALSE(Exists(recordPath));
}

TEST(KeyboardBreak, RunStartedWithBreaksIgnoredKeepsIgnoringThem) {
  TempDir dir;
  recordPath = dir.Path("popr_1.som");
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before;
  sigaction(SIGINT, &ignore, &before);

  // A real SIGINT: the create and the writes that follow would act on it.
  RunResult result = CaptureFlow([] {
    raise(SIGINT);
    WaitingTextAndRecords();
  });
  struct sigaction after;
  sigaction(SIGINT, nullptr, &after);
  sigaction(SIGINT, &before, nullptr);

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.console, "Compile Zones: OK!\r\n");
  std::string bytes(reinterpret_cast<const char*>(record), sizeof record);
  EXPECT_EQ(ReadFile(recordPath), bytes + bytes + bytes);
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "still ignored after the run";
}

// A read blocked on a FIFO: a second thread sends SIGINT to the run's
// thread for as long as the fake sees the read under way. The first signal
// may land just before the read starts to wait; a later one then interrupts
// it. One sent just as the read returns may arrive after the run has put the
// previous disposition back: the test holds a handler that lets it pass.
void LetSignalPass(int) {}

// Lets SIGINT pass for as long as it lives, then puts back the disposition
// it found.
class SigintPasses {
 public:
  SigintPasses() {
    struct sigaction passing = {};
    passing.sa_handler = LetSignalPass;
    sigemptyset(&passing.sa_mask);
    passing.sa_flags = SA_RESTART;
    sigaction(SIGINT, &passing, &before_);
  }
  ~SigintPasses() { sigaction(SIGINT, &before_, nullptr); }
  SigintPasses(const SigintPasses&) = delete;
  SigintPasses& operator=(const SigintPasses&) = delete;

 private:
  struct sigaction before_;
};

// Waits until the fake sees a call of op under way, then sends SIGINT to
// thread every millisecond for as long as the call lasts; at the deadline
// it gives up either wait.
void BreakWhileInCall(const FaultFake& fake, Op op, pthread_t thread,
                      std::chrono::steady_clock::time_point deadline) {
  while (!fake.InCall(op) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  const timespec pause = {0, 1000000};
  while (fake.InCall(op) && std::chrono::steady_clock::now() < deadline) {
    pthread_kill(thread, SIGINT);
    nanosleep(&pause, nullptr);
  }
}

TEST(KeyboardBreak, BlockedReadEndsTheRunWith255) {
  TempDir dir;
  std::string fifoPath = dir.Path("fifo");
  ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
  // Held open for writing too, so that a read waits instead of ending.
  int fifo = open(fifoPath.c_str(), O_RDWR);
  ASSERT_GE(fifo, 0);
  SigintPasses passes;
  FaultFake fake;

  pthread_t runThread = pthread_self();
  std::thread sender([runThread, fifo, &fake] {
    // A run that never reads, or a read that no break interrupts, fails the
    // test instead of hanging it: after the deadline the read is fed.
    BreakWhileInCall(fake, Op::Read, runThread,
                     std::chrono::steady_clock::now() + std::chrono::seconds(10));
    if (fake.InCall(Op::Read)) {
      ADD_FAILURE() << "the break did not interrupt the read";
      EXPECT_EQ(write(fifo, "\r", 1), 1);
    }
  });
  RunResult result;
  {
    Redirect in(0, fifo);
    result = CaptureFlow([] {
      Write("Compile Zones: +");
      String line;
      ReadTextField(Input, line);
      CheckInOutRes(0x0D70);
      WriteLine("not reached");
    });
  }
  sender.join();
  close(fifo);

  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.console, "Compile Zones: +");
}

// The console blocked in a write: a terminal whose output is stopped (its
// text comes out at once, statement by statement) or a full pipe (128
// characters at a time and at the end). A second thread interrupts the
// blocked write with SIGINT, then, when the case says so, lets the output
// go on: the waiting text must then come out, and otherwise the run must
// give up waiting after a short while instead of hanging.
enum class Blocked { StoppedTerminal, FullPipe };

struct BlockedCase : testkit::Case {
  Blocked output;
  void (*flow)();
  bool released;  // the output goes on after the break
  int exitCode;
  std::string console;
};

class BlockedConsole : public testing::TestWithParam<BlockedCase> {};

// The console side of the blocked output and what came out of it.
class BlockedOutput {
 public:
  explicit BlockedOutput(Blocked kind) : kind_(kind) {
    if (kind == Blocked::StoppedTerminal) {
      reading_ = posix_openpt(O_RDWR | O_NOCTTY);
      if (reading_ < 0 || grantpt(reading_) != 0 || unlockpt(reading_) != 0) throw std::runtime_error("no pty");
      writing_ = open(ptsname(reading_), O_RDWR | O_NOCTTY);
      struct termios mode;
      tcgetattr(writing_, &mode);
      cfmakeraw(&mode);
      tcsetattr(writing_, TCSANOW, &mode);
      tcflow(writing_, TCOOFF);
    } else {
      int ends[2];
      if (pipe(ends) != 0) throw std::runtime_error("no pipe");
      reading_ = ends[0];
      writing_ = ends[1];
      fcntl(writing_, F_SETPIPE_SZ, 4096);
      // Filled up, so that the next write blocks.
      fcntl(writing_, F_SETFL, O_NONBLOCK);
      const std::string filler(4096, '.');
      while (write(writing_, filler.data(), filler.size()) > 0) {
      }
      fcntl(writing_, F_SETFL, 0);
      filled_ = true;
    }
  }
  ~BlockedOutput() {
    if (writing_ >= 0) close(writing_);
    if (reader_.joinable()) reader_.join();
    close(reading_);
  }

  int Writing() const { return writing_; }

  // Lets the output go on and collects it until the writing side is closed.
  void Release() {
    if (kind_ == Blocked::StoppedTerminal) tcflow(writing_, TCOON);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        ssize_t count = read(reading_, buffer, sizeof buffer);
        if (count > 0) {
          text_.append(buffer, static_cast<size_t>(count));
        } else if (count < 0 && errno == EINTR) {
          continue;
        } else {
          break;
        }
      }
    });
  }

  // What came out after the filler; call once the writing side is closed.
  std::string Finish() {
    close(writing_);
    writing_ = -1;
    if (!reader_.joinable()) Release();
    reader_.join();
    if (filled_) {
      size_t filler = text_.find_first_not_of('.');
      return filler == std::string::npos ? "" : text_.substr(filler);
    }
    return text_;
  }

 private:
  Blocked kind_;
  int reading_ = -1;
  int writing_ = -1;
  bool filled_ = false;
  std::thread reader_;
  std::string text_;
};

TEST_P(BlockedConsole, BreakWritesTheWaitingTextWithoutHanging) {
  const BlockedCase& c = GetParam();
  SigintPasses passes;
  BlockedOutput output(c.output);
  FaultFake fake;
  std::atomic<bool> runDone{false};

  pthread_t runThread = pthread_self();
  std::thread sender([&] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    BreakWhileInCall(fake, Op::Write, runThread, deadline);
    if (c.released) {
      output.Release();
      return;
    }
    // Not released: the run must end by itself; after the deadline it is
    // released so that a hanging run fails the test instead of hanging it.
    const timespec pause = {0, 1000000};
    while (!runDone && std::chrono::steady_clock::now() < deadline) nanosleep(&pause, nullptr);
    if (!runDone) {
      output.Release();  // first: the failure is printed to the blocked output
      ADD_FAILURE() << "the run still waits for the blocked output";
    }
  });
  int exitCode;
  {
    Redirect out(1, output.Writing());
    exitCode = testkit::RunFlow(c.flow);
  }
  runDone = true;
  sender.join();
  std::string console = output.Finish();

  EXPECT_EQ(exitCode, c.exitCode);
  EXPECT_EQ(console, c.console);
}

const std::string longText(130, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockedConsole,
    testing::Values(
        BlockedCase{"StoppedTerminalGoesOn", Blocked::StoppedTerminal,
                    [] {
                      Write("Compile Zones: +");
                      WriteLine("not reached");
                    },
                    true, 255, "Compile Zones: +"},
        BlockedCase{"StoppedTerminalStaysStopped", Blocked::StoppedTerminal,
                    [] {
                      Write("Compile Zones: +");
                      WriteLine("not reached");
                    },
                    false, 255, ""},
        BlockedCase{"FullPipeTakesTheFirstBlock", Blocked::FullPipe,
                    [] {
                      Write(longText.c_str());
                      WriteLine("not reached");
                    },
                    true, 255, longText.substr(0, ConsoleBufSize)},
        BlockedCase{"FullPipeTakesTheLastBlock", Blocked::FullPipe, [] { WriteLine("OK!"); }, true,
                    255, "OK!\r\n"},
        BlockedCase{"FullPipeStaysFull", Blocked::FullPipe, [] { WriteLine("OK!"); }, false, 255,
                    ""}),
    testkit::CaseName());

// A break in the first instant of a run, while it reads its own path, is a
// break like any other: the handler is in place before anything else of the
// run, so it does not fall to the disposition the run started with.
std::atomic<bool> breakInReadlink{false};
std::atomic<int> breaksMissed{0};
void CountMissedBreak(int) { ++breaksMissed; }

}  // namespace
}  // namespace popr

// The C library's readlink, with a keyboard break raised during it when the
// test asks for one.
extern "C" ssize_t readlink(const char* path, char* buffer, size_t size) {
  using Readlink = ssize_t (*)(const char*, char*, size_t);
  static Readlink real = reinterpret_cast<Readlink>(dlsym(RTLD_NEXT, "readlink"));
  if (popr::breakInReadlink.exchange(false)) raise(SIGINT);
  return real(path, buffer, size);
}

namespace popr {
namespace {

TEST(KeyboardBreak, BreakWhileReadingTheProgramPathEndsTheRunWith255) {
  struct sigaction counting = {};
  counting.sa_handler = CountMissedBreak;
  sigemptyset(&counting.sa_mask);
  struct sigaction before;
  sigaction(SIGINT, &counting, &before);
  breaksMissed = 0;
  breakInReadlink = true;
  RunResult result = CaptureFlow([] { WriteLine("not reached"); });
  breakInReadlink = false;
  sigaction(SIGINT, &before, nullptr);

  EXPECT_EQ(breaksMissed, 0) << "the break reached the disposition the run started with";
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.console, "");
}

}  // namespace
}  // namespace popr
