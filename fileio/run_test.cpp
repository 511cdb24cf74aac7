#include "fileio/run.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <string>
#include <thread>

#include "fileio/console.h"
#include "fileio/output_test_support.h"
#include "fileio/reals.h"
#include "fileio/record_file.h"
#include "fileio/syscalls.h"
#include "fileio/text_file.h"

namespace popr {
namespace {

using harness::CaptureRun;
using harness::Exists;
using harness::Message;
using harness::ReadFile;
using harness::Redirect;
using harness::RunResult;
using harness::SysGuard;
using harness::TempDir;
using harness::WriteFile;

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

struct EndCase {
  const char* name;
  const char* zonesText;  // written to the zones file first, unless null
  void (*flow)();
  int exitCode;
  std::string console;
};

class EndPath : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndPath, WritesTheMessageAfterTheConsoleText) {
  const EndCase& c = GetParam();
  TempDir dir;
  zonesPath = dir.Path("zones.txt");
  if (c.zonesText != nullptr) WriteFile(zonesPath, c.zonesText);

  RunResult result = CaptureRun(c.flow);

  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.console, c.console);
}

const std::string banner = "Local-Greenwich Time Corrections Translator For TALVIK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, EndPath,
    ::testing::Values(
        EndCase{"missing_file_2", nullptr,
                [] {
                  WriteLine("Local-Greenwich Time Corrections Translator For TALVIK");
                  OpenZones();
                  WriteLine("not reached");
                },
                2, banner + Message("002", "0D20")},
        EndCase{"malformed_number_106", "TZN\r\n#1\r\n12x\r\n",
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
                106, "Compile Zones: +++" + Message("106", "0D22")},
        EndCase{"out_of_range_201", nullptr,
                [] {
                  Write("Compile Zones: ");
                  CheckRange(127, -128, 127, 0x0D23);
                  Write("+");
                  CheckRange(128, -128, 127, 0x0D24);
                },
                201, "Compile Zones: +" + Message("201", "0D24")},
        EndCase{"single_overflow_205", nullptr,
                [] {
                  Write("Compile Zones: ");
                  CheckSingle(1e39L, 0x0FE5);
                },
                205, "Compile Zones: " + Message("205", "0FE5")},
        EndCase{"pending_number_at_check", nullptr,
                [] {
                  CheckInOutRes(0x0D25);
                  InOutRes = 101;
                  CheckInOutRes(0xBEEF);
                },
                101, Message("101", "BEEF")},
        EndCase{"low_eight_bits", nullptr, [] { ErrorExit(300, 0x00AB); }, 44,
                Message("044", "00AB")},
        EndCase{"program_exit", nullptr,
                [] {
                  WriteTextString(Output, "OK!");
                  EndTextLine(Output);
                  ProgramExit(7);
                },
                7, "OK!\r\n"},
        EndCase{"flow_returns", nullptr, [] { WriteLine("OK!"); }, 0, "OK!\r\n"}),
    harness::CaseName());

struct RangeCase {
  const char* name;
  int32_t value, low, high;
  bool passes;
};

class Range : public ::testing::TestWithParam<RangeCase> {};

RangeCase rangeCase;

TEST_P(Range, BoundsAreInclusive) {
  rangeCase = GetParam();
  RunResult result = CaptureRun([] {
    CheckRange(rangeCase.value, rangeCase.low, rangeCase.high, 0x0D30);
  });
  EXPECT_EQ(result.exitCode, rangeCase.passes ? 0 : 201);
  EXPECT_EQ(result.console, rangeCase.passes ? "" : Message("201", "0D30"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Range,
    ::testing::Values(RangeCase{"low_bound", -128, -128, 127, true},
                      RangeCase{"high_bound", 127, -128, 127, true},
                      RangeCase{"above", 128, -128, 127, false},
                      RangeCase{"below", -129, -128, 127, false},
                      RangeCase{"index_past_the_end", 21, 1, 20, false},
                      RangeCase{"index_zero", 0, 1, 10, false},
                      RangeCase{"whole_range", INT32_MIN, INT32_MIN, INT32_MAX, true}),
    harness::CaseName());

TEST(RunEnd, TakenNumberDoesNotEndTheRun) {
  RunResult result = CaptureRun([] {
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
  SysGuard guard;
  Sys.read = [](int, void*, size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  RunResult result = CaptureRun([] {
    OpenZones();
    String line;
    ReadTextField(zones, line);
    CheckInOutRes(0x0D40);
  });
  EXPECT_EQ(result.exitCode, 161);
  EXPECT_EQ(result.console, Message("161", "0D40"));
}

// A run that discards its console writes nothing to the standard output,
// the failure message included, and still ends with the failure's number.
TEST(RunEnd, DiscardedConsolePrintsNothing) {
  TempDir dir;
  std::string path = dir.Path("stdout");
  int exitCode;
  {
    Redirect out(1, path, O_WRONLY | O_CREAT | O_TRUNC);
    harness::CurrentFlow() = [] {
      WriteLine("Compile Zones: +");
      CheckRange(128, -128, 127, 0x0D60);
    };
    const char* const argv[] = {"popr", nullptr};
    exitCode = ExecuteRun(1, argv, harness::RunCurrentFlow, RunConsole::Discarded);
  }
  EXPECT_EQ(exitCode, 201);
  EXPECT_EQ(ReadFile(path), "");

  RunResult next = CaptureRun([] {
    WriteLine("OK!");
    CheckRange(128, -128, 127, 0x0D61);
  });
  EXPECT_EQ(next.exitCode, 201);
  EXPECT_EQ(next.console, "OK!\r\n" + Message("201", "0D61"));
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
  int descriptors = harness::OpenDescriptors();

  RunResult failed = CaptureRun([] {
    static FileRec records;
    OpenZones();
    BindRecordFile(records, Name(zonesPath + ".tzn"));
    CreateRecordFile(records, 50);
    CheckInOutRes(0x0D50);
    CheckRange(11, 1, 10, 0x0D51);
  });
  EXPECT_EQ(failed.exitCode, 201);
  EXPECT_EQ(harness::OpenDescriptors(), descriptors);

  struct sigaction interruptAfter, pipeAfter;
  sigaction(SIGINT, nullptr, &interruptAfter);
  sigaction(SIGPIPE, nullptr, &pipeAfter);
  EXPECT_EQ(interruptAfter.sa_handler, interruptBefore.sa_handler);
  EXPECT_EQ(pipeAfter.sa_handler, pipeBefore.sa_handler);

  RunResult next = CaptureRun([] { WriteLine("OK!"); });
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

struct {
  int fd = -1;
  int writes = 0;
  bool withBreak = false;
} interruption;

int NoteRecordOpen(const char* path, int flags, mode_t mode) {
  int fd = RealSystemCalls.open(path, flags, mode);
  if (recordPath == path) interruption.fd = fd;
  return fd;
}

// The second record write is interrupted once, before anything is written.
ssize_t InterruptSecondWrite(int fd, const void* buffer, size_t count) {
  if (fd == interruption.fd && ++interruption.writes == 2) {
    if (interruption.withBreak) NoteKeyboardBreak();
    errno = EINTR;
    return -1;
  }
  return RealSystemCalls.write(fd, buffer, count);
}

TEST(KeyboardBreak, InterruptedCallIsRetriedUnlessItWasABreak) {
  for (bool withBreak : {false, true}) {
    SCOPED_TRACE(withBreak ? "break" : "other signal");
    TempDir dir;
    recordPath = dir.Path("popr_1.som");
    interruption = {};
    interruption.withBreak = withBreak;
    SysGuard guard;
    Sys.open = NoteRecordOpen;
    Sys.write = InterruptSecondWrite;

    RunResult result = CaptureRun(WaitingTextAndRecords);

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
  RunResult result = CaptureRun([] {
    NoteKeyboardBreak();
    WaitingTextAndRecords();
  });
  EXPECT_EQ(result.exitCode, 255);
  // The text waited in the buffer without a call; the create was the next.
  EXPECT_EQ(result.console, "Compile Zones: ");
  EXPECT_FALSE(Exists(recordPath));
}

// A read blocked on a FIFO: a second thread sends SIGINT to the run's
// thread for as long as the read has not returned. The first signal may
// land just before the read starts to wait; a later one then interrupts it.
// The read only returns once the sender has stopped, so no signal reaches
// the process after the run has put the default disposition back.
std::atomic<bool> inRead{false};
std::atomic<bool> senderDone{false};

ssize_t WatchedRead(int fd, void* buffer, size_t count) {
  inRead = true;
  ssize_t result = RealSystemCalls.read(fd, buffer, count);
  int saved = errno;
  inRead = false;
  while (!senderDone) std::this_thread::yield();
  errno = saved;
  return result;
}

TEST(KeyboardBreak, BlockedReadEndsTheRunWith255) {
  TempDir dir;
  std::string fifoPath = dir.Path("fifo");
  ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
  // Held open for writing too, so that a read waits instead of ending.
  int fifo = open(fifoPath.c_str(), O_RDWR);
  ASSERT_GE(fifo, 0);
  SysGuard guard;
  Sys.read = WatchedRead;
  inRead = false;
  senderDone = false;

  pthread_t runThread = pthread_self();
  std::thread sender([runThread, fifo] {
    // A run that never reads, or a read that no break interrupts, fails the
    // test instead of hanging it: after the deadline the read is fed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!inRead && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    const timespec pause = {0, 1000000};
    while (inRead && std::chrono::steady_clock::now() < deadline) {
      pthread_kill(runThread, SIGINT);
      nanosleep(&pause, nullptr);
    }
    if (inRead) {
      ADD_FAILURE() << "the break did not interrupt the read";
      EXPECT_EQ(write(fifo, "\r", 1), 1);
    }
    senderDone = true;
  });
  RunResult result;
  {
    Redirect in(0, fifo);
    result = CaptureRun([] {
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

}  // namespace
}  // namespace popr
