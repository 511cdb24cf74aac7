/*
 * Checks what text output puts and when it goes out, from single items up to whole runs. The item
 * cases share one file object: Written binds it to a fresh file, opens it, lets a case put its
 * items, closes it and reads the bytes back. The flush and fault tests instead run a flow with the
 * standard output redirected, and judge the exit code, the captured bytes or the logged write
 * calls. InOutRes is global and outlives a test, so tests that call the output routines directly
 * clear it first.
 */
#include "fileio/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/run.h"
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
using testkit::Console;
using testkit::Fault;
using testkit::FaultFake;
using testkit::Op;
using testkit::ReadFile;
using testkit::Redirect;
using testkit::RunFlow;
using testkit::RunResult;
using testkit::RuntimeError;
using testkit::TempDir;

String Name(const std::string& path) { return String(std::string_view(path)); }

TextRec file;  // too large for the stack of a test

// The bytes a fresh output file holds after items were put and it was
// closed.
std::string Written(void (*items)(TextRec&)) {
  TempDir dir;
  std::string path = dir.Path("out.txt");
  // A number left pending by an earlier test would make every item be dropped.
  InOutRes = 0;
  BindTextFile(file, Name(path), ConsoleBufSize);
  OpenTextOutput(file);
  EXPECT_EQ(InOutRes, 0);
  items(file);
  // Checked before the close, so a case that leaves a number pending fails here; cases that set
  // one must clear it again.
  EXPECT_EQ(InOutRes, 0);
  // On a regular file the last, partly filled buffer goes out only at the close, so the bytes must
  // be read after it.
  CloseTextFile(file);
  return ReadFile(path);
}

// The items are a plain function pointer, so the lambdas in the table cannot capture anything.
struct ItemCase : testkit::Case {
  void (*items)(TextRec&);
  std::string expected;
};

class ConsoleItems : public testing::TestWithParam<ItemCase> {};

TEST_P(ConsoleItems, PutTheirText) { EXPECT_EQ(Written(GetParam().items), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleItems,
    testing::Values(
        ItemCase{"Zero", [](TextRec& f) { WriteTextInteger(f, 0); }, "0"},
        ItemCase{"Twenty", [](TextRec& f) { WriteTextInteger(f, 20); }, "20"},
        ItemCase{"Counter", [](TextRec& f) { WriteTextInteger(f, 65535); }, "65535"},
        ItemCase{"Negative", [](TextRec& f) { WriteTextInteger(f, -5); }, "-5"},
        ItemCase{"Largest", [](TextRec& f) { WriteTextInteger(f, INT32_MAX); }, "2147483647"},
        ItemCase{"Smallest", [](TextRec& f) { WriteTextInteger(f, INT32_MIN); }, "-2147483648"},
        ItemCase{"WidthPads", [](TextRec& f) { WriteTextInteger(f, 42, 5); }, "   42"},
        ItemCase{"WidthPadsSign", [](TextRec& f) { WriteTextInteger(f, -42, 4); }, " -42"},
        ItemCase{"WidthEqual", [](TextRec& f) { WriteTextInteger(f, 123, 3); }, "123"},
        ItemCase{"WidthBelow", [](TextRec& f) { WriteTextInteger(f, 123, 2); }, "123"},
        ItemCase{"WidthNegative", [](TextRec& f) { WriteTextInteger(f, 7, -3); }, "7"},
        ItemCase{"SmallestWide", [](TextRec& f) { WriteTextInteger(f, INT32_MIN, 12); },
                 " -2147483648"},
        ItemCase{"StringWide", [](TextRec& f) { WriteTextString(f, "abc", 5); }, "  abc"},
        ItemCase{"EmptyStringWide", [](TextRec& f) { WriteTextString(f, "", 2); }, "  "},
        ItemCase{"StringWithLineEnd", [](TextRec& f) { WriteTextString(f, "a\r\nb\x1A"); },
                 "a\r\nb\x1A"},
        // A text of the program's own goes out as the String it would make.
        ItemCase{{"TextKeeps255"},
                 [](TextRec& f) {
                   // The width applies to the shortened text: 300 characters are cut to 255, and
                   // 257 - 255 leaves two blanks in front.
                   static const std::string text(300, 'x');
                   WriteTextString(f, text.c_str(), 257);
                 },
                 "  " + std::string(255, 'x')},
        ItemCase{{"StringKeeps255"},
                 [](TextRec& f) { WriteTextString(f, String(std::string(300, 'x')), 257); },
                 "  " + std::string(255, 'x')},
        ItemCase{"CharWide", [](TextRec& f) { WriteTextChar(f, 'x', 3); }, "  x"},
        ItemCase{"Chars",
                 [](TextRec& f) { WriteTextChars(f, reinterpret_cast<const uint8_t*>("a\0b\r\n"), 5); },
                 std::string("a\0b\r\n", 5)},
        // A text of the program's own that fills the buffer twice on its way.
        ItemCase{{"CharsAcrossTheBuffer"},
                 [](TextRec& f) {
                   // The three items make 5 + 300 + 1 = 306 characters. The first filling takes
                   // 123 of the long text after "Line ", the second takes 128 more, and the
                   // remaining 49 wait with the "7" until the close.
                   static const std::string text = std::string(100, 'x') + std::string(200, 'y');
                   WriteTextString(f, "Line ");
                   WriteTextChars(f, reinterpret_cast<const uint8_t*>(text.data()), text.size());
                   WriteTextInteger(f, 7);
                 },
                 "Line " + std::string(100, 'x') + std::string(200, 'y') + "7"},
        ItemCase{"CharZero", [](TextRec& f) { WriteTextChar(f, 0); }, std::string(1, '\0')},
        // Blanks and text across three fillings of the buffer.
        ItemCase{"WidthBeyondBuffer", [](TextRec& f) { WriteTextChar(f, '+', 300); },
                 std::string(299, ' ') + "+"},
        ItemCase{"Line", [](TextRec& f) {
                   WriteTextString(f, "Line ");
                   WriteTextInteger(f, 7);
                   EndTextLine(f);
                   // Adds nothing to the bytes: a regular file has no FlushFunc, so the line still
                   // waits for the close.
                   EndTextWrite(f);
                 },
                 "Line 7\r\n"}),
    testkit::CaseName());

TEST(ConsoleItemsNotPut, WhileANumberIsPending) {
  std::string written = Written([](TextRec& f) {
    // With 106 pending, MayPut refuses before it looks at the mode, so no later call can replace
    // the number.
    InOutRes = 106;
    WriteTextString(f, "lost");
    WriteTextChar(f, 'x');
    WriteTextInteger(f, 5);
    EndTextLine(f);
    EndTextWrite(f);
    EXPECT_EQ(InOutRes, 106) << "the first number stays";
    // Clearing the number lets the next item through and satisfies the check that Written makes
    // after the items.
    InOutRes = 0;
    WriteTextString(f, "kept");
  });
  EXPECT_EQ(written, "kept");
}

TEST(ConsoleItemsNotPut, ToAFileNotOpenForOutputAre105) {
  TextRec& f = file;
  // Bound but not opened, so the mode is not fmOutput and each put is refused.
  BindTextFile(f, "", ConsoleBufSize);
  // The unary plus turns each lambda into a function pointer; without it the list would hold four
  // different types and the loop would not compile.
  for (void (*put)(TextRec&) : {+[](TextRec& g) { WriteTextString(g, "x"); },
                                +[](TextRec& g) { WriteTextChar(g, 'x'); },
                                +[](TextRec& g) { WriteTextInteger(g, 1); },
                                +[](TextRec& g) { EndTextLine(g); }}) {
    // Needed in every round: with 105 still pending from the round before, the put would return
    // early and the check would pass without testing the mode.
    InOutRes = 0;
    put(f);
    EXPECT_EQ(InOutRes, 105);
  }
}

TEST(ConsoleOpen, RefusesFilesItCannotOpen) {
  TempDir dir;
  TextRec& f = file;

  // A fresh record has none of the modes that OpenTextOutput accepts, unlike a bound one, which is
  // closed.
  f = TextRec{};
  InOutRes = 0;
  OpenTextOutput(f);
  EXPECT_EQ(InOutRes, 102) << "never bound";

  // Creating a file in a missing directory fails with ENOENT, which the table maps to 3 for
  // Create; the mode then goes back to closed.
  BindTextFile(f, Name(dir.Path("missing/out.txt")), ConsoleBufSize);
  InOutRes = 0;
  OpenTextOutput(f);
  EXPECT_EQ(InOutRes, 3);
  EXPECT_EQ(f.Mode, fmClosed);

  // The directory and 255 more characters exceed what a String holds, so the joined name is marked
  // as cut. OpenNamedFile refuses such a name before any system call, which the empty directory
  // confirms.
  String cut = Name(dir.Path("")) + Name(std::string(255, 'c'));
  ASSERT_TRUE(cut.cut);
  BindTextFile(f, cut, ConsoleBufSize);
  InOutRes = 0;
  OpenTextOutput(f);
  EXPECT_EQ(InOutRes, 3);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Dir())) << "nothing under a shortened name";
}

// Every write call the run made to the standard output so far, by its size.
std::vector<size_t> ConsoleWrites(const FaultFake& fake) {
  std::vector<size_t> sizes;
  for (const testkit::Call& call : fake.Log(Op::Write)) {
    // Writes to other descriptors are left out, so only the run's console output is counted.
    if (call.fd == 1) sizes.push_back(call.count);
  }
  return sizes;
}

// Progress as the translator shows it: a heading and marks that do not end
// the line, then a long line.
const std::string longLine(150, '=');

void ProgressFlow(const FaultFake& fake, std::vector<size_t>& writesBeforeLongLine) {
  WriteTextString(Output, "Compile Zones: ");
  EndTextWrite(Output);
  CheckInOutRes(0x0C01);
  for (int k = 0; k < 10; ++k) {
    WriteTextChar(Output, '+');
    EndTextWrite(Output);
    CheckInOutRes(0x0C02);
  }
  // Taken between the marks and the long line, to show whether the progress had already gone out:
  // 15 + 10 = 25 characters, too few to fill a buffer.
  writesBeforeLongLine = ConsoleWrites(fake);
  WriteTextString(Output, Name(longLine));
  EndTextLine(Output);
  CheckInOutRes(0x0C03);
}

const std::string progressBytes = "Compile Zones: ++++++++++" + longLine + "\r\n";

TEST(ConsoleFlush, FileGetsWholeBuffersAndTheRestAtTheEnd) {
  FaultFake fake;
  fake.KeepLog();
  std::vector<size_t> writesBeforeLongLine;

  RunResult result = CaptureFlow([&] { ProgressFlow(fake, writesBeforeLongLine); });

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.console, progressBytes);
  EXPECT_TRUE(writesBeforeLongLine.empty());
  // The whole output is 25 + 150 + 2 = 177 characters: one full buffer of 128 during the long
  // line, and the other 49 when the run ends.
  EXPECT_EQ(ConsoleWrites(fake), (std::vector<size_t>{128, progressBytes.size() - 128}));
}

TEST(ConsoleFlush, DeviceGetsEveryStatementAtItsEnd) {
  FaultFake fake;
  fake.KeepLog();
  std::vector<size_t> writesBeforeLongLine;

  RunResult result =
      CaptureFlow([&] { ProgressFlow(fake, writesBeforeLongLine); }, Console::Terminal);

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.console, progressBytes) << "the same bytes as on a file";
  // The heading of 15 characters, then ten single marks, each sent by its own EndTextWrite.
  std::vector<size_t> progress = {15, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(writesBeforeLongLine, progress);
  // The long line fills the buffer once on its way.
  progress.push_back(128);
  // The buffer was empty before the long line, so 152 - 128 = 24 characters are left for the flush
  // in EndTextLine.
  progress.push_back(longLine.size() + 2 - 128);
  EXPECT_EQ(ConsoleWrites(fake), progress);
}

void LongLineFlow() {
  WriteTextString(Output, Name(longLine));
  EndTextLine(Output);
  CheckInOutRes(0x0C04);
}

TEST(ConsoleFlush, ShortWriteFailsAFileButNotADevice) {
  // The first write to the standard output, a full buffer of 128, takes one
  // character less.
  const Fault shortOnce = Fault::Short(1, 127).OnFd(1);
  FaultFake fake;
  fake.Arm(shortOnce);
  RunResult toFile = CaptureFlow(LongLineFlow);
  EXPECT_EQ(fake.Triggered(), 1);
  // FileWrite turns the short count into 101, Put drops the other 22 characters, and EndTextLine
  // puts nothing while the number is pending. CheckInOutRes then ends the run.
  EXPECT_EQ(toFile.exitCode, 101);
  // The block went out but for its last character; the rest was dropped.
  EXPECT_EQ(toFile.console, longLine.substr(0, 127) + RuntimeError(101, 0x0C04));

  fake.Disarm();
  fake.Arm(shortOnce);
  int toDevice;
  {
    // A character device, so DeviceWrite is chosen and ignores the short count. The inner block
    // limits the redirection to the run.
    Redirect out(1, "/dev/null", O_WRONLY);
    toDevice = RunFlow(LongLineFlow);
  }
  EXPECT_EQ(toDevice, 0);
  // The count carries on from the first run, so 2 means once in each.
  EXPECT_EQ(fake.Triggered(), 2) << "the device write was short too";
}

TEST(ConsoleFaults, FullDeviceEndsTheRunWith101) {
  int exitCode;
  {
    // Writing to this device fails with ENOSPC, which gives 101 even on a character device: only a
    // short count is forgiven there, not a failed call.
    Redirect out(1, "/dev/full", O_WRONLY);
    exitCode = RunFlow([] {
      WriteTextString(Output, "Local-Greenwich Time Corrections Translator For TALVIK");
      // The 54 characters and the line end do not fill the buffer, so the failure first shows in
      // this flush.
      EndTextLine(Output);
      CheckInOutRes(0x0C05);
      // Not reached when the failure is noticed; an exit code of 7 would mean that it was missed.
      ProgramExit(7);
    });
  }
  EXPECT_EQ(exitCode, 101);
}

TEST(ConsoleFaults, ClosedPipeEndsTheRunWith101) {
  struct sigaction before;
  // With a null second argument the call only reads the current disposition, for the comparison
  // after the run.
  sigaction(SIGPIPE, nullptr, &before);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // With no reader left, the first full buffer fails with EPIPE. The signal has to be ignored
  // during the run, or it would kill the test process.
  close(pipeEnds[0]);
  int exitCode;
  {
    Redirect out(1, pipeEnds[1]);
    exitCode = RunFlow(LongLineFlow);
  }
  close(pipeEnds[1]);
  EXPECT_EQ(exitCode, 101);
  struct sigaction after;
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the disposition is put back";
}

}  // namespace
}  // namespace popr
