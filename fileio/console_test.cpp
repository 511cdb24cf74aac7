#include "fileio/console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/output_test_support.h"
#include "fileio/run.h"
#include "fileio/syscalls.h"
#include "fileio/text_file.h"

namespace popr {
namespace {

using harness::CaptureRun;
using harness::Message;
using harness::ReadFile;
using harness::Redirect;
using harness::RunFlow;
using harness::SysGuard;
using harness::TempDir;

String Name(const std::string& path) { return String(std::string_view(path)); }

TextRec file;  // too large for the stack of a test

// The bytes a fresh output file holds after items were put and it was
// closed.
std::string Written(void (*items)(TextRec&)) {
  TempDir dir;
  std::string path = dir.Path("out.txt");
  InOutRes = 0;
  BindTextFile(file, Name(path), ConsoleBufSize);
  OpenTextOutput(file);
  EXPECT_EQ(InOutRes, 0);
  items(file);
  EXPECT_EQ(InOutRes, 0);
  CloseTextFile(file);
  return ReadFile(path);
}

struct ItemCase {
  const char* name;
  void (*items)(TextRec&);
  std::string expected;
};

class ConsoleItems : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ConsoleItems, PutTheirText) { EXPECT_EQ(Written(GetParam().items), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleItems,
    ::testing::Values(
        ItemCase{"zero", [](TextRec& f) { WriteTextInteger(f, 0); }, "0"},
        ItemCase{"twenty", [](TextRec& f) { WriteTextInteger(f, 20); }, "20"},
        ItemCase{"counter", [](TextRec& f) { WriteTextInteger(f, 65535); }, "65535"},
        ItemCase{"negative", [](TextRec& f) { WriteTextInteger(f, -5); }, "-5"},
        ItemCase{"largest", [](TextRec& f) { WriteTextInteger(f, INT32_MAX); }, "2147483647"},
        ItemCase{"smallest", [](TextRec& f) { WriteTextInteger(f, INT32_MIN); }, "-2147483648"},
        ItemCase{"width_pads", [](TextRec& f) { WriteTextInteger(f, 42, 5); }, "   42"},
        ItemCase{"width_pads_sign", [](TextRec& f) { WriteTextInteger(f, -42, 4); }, " -42"},
        ItemCase{"width_equal", [](TextRec& f) { WriteTextInteger(f, 123, 3); }, "123"},
        ItemCase{"width_below", [](TextRec& f) { WriteTextInteger(f, 123, 2); }, "123"},
        ItemCase{"width_negative", [](TextRec& f) { WriteTextInteger(f, 7, -3); }, "7"},
        ItemCase{"smallest_wide", [](TextRec& f) { WriteTextInteger(f, INT32_MIN, 12); },
                 " -2147483648"},
        ItemCase{"string_wide", [](TextRec& f) { WriteTextString(f, "abc", 5); }, "  abc"},
        ItemCase{"empty_string_wide", [](TextRec& f) { WriteTextString(f, "", 2); }, "  "},
        ItemCase{"string_with_line_end", [](TextRec& f) { WriteTextString(f, "a\r\nb\x1A"); },
                 "a\r\nb\x1A"},
        // A text of the program's own goes out as the String it would make.
        ItemCase{"text_keeps_255",
                 [](TextRec& f) {
                   static const std::string text(300, 'x');
                   WriteTextString(f, text.c_str(), 257);
                 },
                 "  " + std::string(255, 'x')},
        ItemCase{"string_keeps_255",
                 [](TextRec& f) { WriteTextString(f, String(std::string(300, 'x')), 257); },
                 "  " + std::string(255, 'x')},
        ItemCase{"char_wide", [](TextRec& f) { WriteTextChar(f, 'x', 3); }, "  x"},
        ItemCase{"char_zero", [](TextRec& f) { WriteTextChar(f, 0); }, std::string(1, '\0')},
        // Blanks and text across three fillings of the buffer.
        ItemCase{"width_beyond_buffer", [](TextRec& f) { WriteTextChar(f, '+', 300); },
                 std::string(299, ' ') + "+"},
        ItemCase{"line", [](TextRec& f) {
                   WriteTextString(f, "Line ");
                   WriteTextInteger(f, 7);
                   EndTextLine(f);
                   EndTextWrite(f);
                 },
                 "Line 7\r\n"}),
    harness::CaseName());

TEST(ConsoleItems, NothingIsPutWhileANumberIsPending) {
  std::string written = Written([](TextRec& f) {
    InOutRes = 106;
    WriteTextString(f, "lost");
    WriteTextChar(f, 'x');
    WriteTextInteger(f, 5);
    EndTextLine(f);
    EndTextWrite(f);
    EXPECT_EQ(InOutRes, 106) << "the first number stays";
    InOutRes = 0;
    WriteTextString(f, "kept");
  });
  EXPECT_EQ(written, "kept");
}

TEST(ConsoleItems, PutToAFileNotOpenForOutputIs105) {
  TextRec& f = file;
  BindTextFile(f, "", ConsoleBufSize);
  for (void (*put)(TextRec&) : {+[](TextRec& g) { WriteTextString(g, "x"); },
                                +[](TextRec& g) { WriteTextChar(g, 'x'); },
                                +[](TextRec& g) { WriteTextInteger(g, 1); },
                                +[](TextRec& g) { EndTextLine(g); }}) {
    InOutRes = 0;
    put(f);
    EXPECT_EQ(InOutRes, 105);
  }
}

TEST(ConsoleOpen, RefusesFilesItCannotOpen) {
  TempDir dir;
  TextRec& f = file;

  f = TextRec{};
  InOutRes = 0;
  OpenTextOutput(f);
  EXPECT_EQ(InOutRes, 102) << "never bound";

  BindTextFile(f, Name(dir.Path("missing/out.txt")), ConsoleBufSize);
  InOutRes = 0;
  OpenTextOutput(f);
  EXPECT_EQ(InOutRes, 3);
  EXPECT_EQ(f.Mode, fmClosed);

  String cut = Name(dir.Path("")) + Name(std::string(255, 'c'));
  ASSERT_TRUE(cut.cut);
  BindTextFile(f, cut, ConsoleBufSize);
  InOutRes = 0;
  OpenTextOutput(f);
  EXPECT_EQ(InOutRes, 3);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Dir())) << "nothing under a shortened name";
}

// Every write call the run makes to the standard output, by its size.
std::vector<size_t> consoleWrites;
ssize_t RecordingWrite(int fd, const void* buffer, size_t count) {
  if (fd == 1) consoleWrites.push_back(count);
  return RealSystemCalls.write(fd, buffer, count);
}

// Progress as the translator shows it: a heading and marks that do not end
// the line, then a long line.
const std::string longLine(150, '=');
std::vector<size_t> writesBeforeLongLine;

void ProgressFlow() {
  WriteTextString(Output, "Compile Zones: ");
  EndTextWrite(Output);
  CheckInOutRes(0x0C01);
  for (int k = 0; k < 10; ++k) {
    WriteTextChar(Output, '+');
    EndTextWrite(Output);
    CheckInOutRes(0x0C02);
  }
  writesBeforeLongLine = consoleWrites;
  WriteTextString(Output, Name(longLine));
  EndTextLine(Output);
  CheckInOutRes(0x0C03);
}

const std::string progressBytes = "Compile Zones: ++++++++++" + longLine + "\r\n";

TEST(ConsoleFlush, FileGetsWholeBuffersAndTheRestAtTheEnd) {
  SysGuard guard;
  Sys.write = RecordingWrite;
  consoleWrites.clear();

  harness::RunResult result = CaptureRun(ProgressFlow);

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.console, progressBytes);
  EXPECT_TRUE(writesBeforeLongLine.empty());
  EXPECT_EQ(consoleWrites, (std::vector<size_t>{128, progressBytes.size() - 128}));
}

TEST(ConsoleFlush, DeviceGetsEveryStatementAtItsEnd) {
  SysGuard guard;
  Sys.write = RecordingWrite;
  consoleWrites.clear();
  int exitCode;
  {
    Redirect out(1, "/dev/null", O_WRONLY);
    exitCode = RunFlow(ProgressFlow);
  }
  EXPECT_EQ(exitCode, 0);
  std::vector<size_t> progress = {15, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(writesBeforeLongLine, progress);
  // The long line fills the buffer once on its way.
  progress.push_back(128);
  progress.push_back(longLine.size() + 2 - 128);
  EXPECT_EQ(consoleWrites, progress);
}

// The first write to the standard output takes one character less.
bool shortDone;
ssize_t ShortOnce(int fd, const void* buffer, size_t count) {
  if (fd == 1 && !shortDone) {
    shortDone = true;
    return RealSystemCalls.write(fd, buffer, count - 1);
  }
  return RealSystemCalls.write(fd, buffer, count);
}

void LongLineFlow() {
  WriteTextString(Output, Name(longLine));
  EndTextLine(Output);
  CheckInOutRes(0x0C04);
}

TEST(ConsoleFlush, ShortWriteFailsAFileButNotADevice) {
  SysGuard guard;
  Sys.write = ShortOnce;

  shortDone = false;
  harness::RunResult toFile = CaptureRun(LongLineFlow);
  EXPECT_EQ(toFile.exitCode, 101);
  // The block went out but for its last character; the rest was dropped.
  EXPECT_EQ(toFile.console, longLine.substr(0, 127) + Message("101", "0C04"));

  shortDone = false;
  int toDevice;
  {
    Redirect out(1, "/dev/null", O_WRONLY);
    toDevice = RunFlow(LongLineFlow);
  }
  EXPECT_EQ(toDevice, 0);
}

TEST(ConsoleFaults, FullDeviceEndsTheRunWith101) {
  int exitCode;
  {
    Redirect out(1, "/dev/full", O_WRONLY);
    exitCode = RunFlow([] {
      WriteTextString(Output, "Local-Greenwich Time Corrections Translator For TALVIK");
      EndTextLine(Output);
      CheckInOutRes(0x0C05);
      ProgramExit(7);
    });
  }
  EXPECT_EQ(exitCode, 101);
}

TEST(ConsoleFaults, ClosedPipeEndsTheRunWith101) {
  struct sigaction before;
  sigaction(SIGPIPE, nullptr, &before);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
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
