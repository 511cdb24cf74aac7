// Every system call of a run failed in turn. A run of small fixture tables
// is made once clean, its calls checked against the script of what it must
// call, in order, and at which check each call's failure is reported. Then
// each call of the script is made to fail with every errno of the error
// table and a few the table does not list, to write short, to be
// interrupted by a keyboard break and by another signal, with the console
// on a terminal and on a file. Each such run must end with the right exit
// code, the console text that was out before the failure and the message
// with the number and the place of that call's check, the records written
// before the failure and no others, and no file that the clean run did not
// make.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/capture.h"
#include "tests/support/cases.h"
#include "tests/support/fault_fake.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace popr {
namespace {

using testkit::Console;
using testkit::Fault;
using testkit::FaultFake;
using testkit::Op;
using testkit::RunResult;
using testkit::RuntimeError;

enum class File { Console, Zones, Summer, ZoneRecords, TmzRecords, YearRecords };

const char* FileName(File file) {
  switch (file) {
    case File::Console: return "";
    case File::Zones: return "zones.txt";
    case File::Summer: return "summer.txt";
    case File::ZoneRecords: return "popr_1.tzn";
    case File::TmzRecords: return "popr_1.tmz";
    case File::YearRecords: return "popr_1.som";
  }
  return "?";
}

size_t RecordSize(File file) {
  return file == File::ZoneRecords ? 50 : file == File::TmzRecords ? 160 : 23;
}

bool IsRecords(File file) {
  return file == File::ZoneRecords || file == File::TmzRecords || file == File::YearRecords;
}

// The end path's last console write, after "OK!": its failure is the exit
// code, with no message.
constexpr uint16_t NoPlace = 0xFFFF;

// One call of a clean run: what it is made on, the place of the check that
// reports its failure, and for a console write the bytes it writes (the
// statement's text on a terminal; a count of the clean console's next bytes
// on a file).
struct Step {
  Op op;
  File file;
  uint16_t place;
  std::string text = "";
  size_t count = 0;
};

struct SweepCase : testkit::Case {
  std::vector<std::string> args;
  std::string zones;
  std::string summer;
  std::vector<Step> onTerminal;
  std::vector<Step> onFile;
};

// The numbers of the error table by kind of operation, as the README lists
// them; anything unlisted is 162.
enum class Kind { OpenInput, Create, Read, Write, Close, Query };

int Number(Kind kind, int err) {
  if (err == ENXIO || err == ENODEV) return 152;
  switch (kind) {
    case Kind::OpenInput:
      if (err == ENOENT) return 2;
      if (err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP) return 3;
      if (err == EMFILE || err == ENFILE) return 4;
      if (err == EACCES || err == EPERM || err == ETXTBSY || err == EISDIR) return 5;
      break;
    case Kind::Create:
      if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP) return 3;
      if (err == EMFILE || err == ENFILE) return 4;
      if (err == EACCES || err == EPERM || err == ETXTBSY || err == EISDIR) return 5;
      if (err == EROFS) return 150;
      break;
    case Kind::Write:
      if (err == ENOSPC || err == EDQUOT || err == EFBIG || err == EPIPE) return 101;
      if (err == EIO) return 160;
      break;
    case Kind::Read:
      if (err == EIO) return 161;
      break;
    case Kind::Close:
    case Kind::Query:
      break;
  }
  return 162;
}

// The errno rows of the table, then three it does not list.
const int Errnos[] = {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP,  EMFILE, ENFILE, EACCES,
                      EPERM,  ETXTBSY, EISDIR,       EROFS,  ENOSPC, EDQUOT, EFBIG,
                      EPIPE,  EIO,     ENXIO,        ENODEV, EBADF,  EINVAL, EAGAIN};

Kind KindOf(const Step& step) {
  switch (step.op) {
    case Op::Open: return IsRecords(step.file) ? Kind::Create : Kind::OpenInput;
    case Op::Fstat: return step.file == File::Console ? Kind::Query : Kind::OpenInput;
    case Op::Read: return Kind::Read;
    case Op::Write: return Kind::Write;
    case Op::Close: return Kind::Close;
    case Op::Stat: return Kind::OpenInput;
    default: break;  // popr lists no directory, and renames, syncs or links nothing
  }
  return Kind::Query;
}

// What a run leaves: its exit code, its console and every file of its
// directory.
struct Outcome {
  int exitCode = 0;
  std::string console;
  std::map<std::string, std::string> files;
};

// A step of a script with what a failure there leaves: the console text out
// before the call, the text out after a break at it, and the records and
// record files made before it.
struct Point {
  Step step;
  int nth;                  // the step is the nth call of its operation
  std::string out;          // console bytes before the message
  std::string kept;         // console after a break: out and the text still waiting
  size_t written = 0;       // clean console bytes written before this console write
  std::map<File, size_t> records;  // records written to each file before the call
  std::map<File, bool> created;
};

// The points of a script. On a file the console goes out in whole blocks,
// so the text waiting at a call other than a console write is that of the
// terminal's script at its call of the same rank.
std::vector<Point> Points(const std::vector<Step>& script, const std::vector<Step>& onTerminal,
                          const std::string& clean) {
  std::vector<std::string> producedAt;  // on the terminal, before each call other than a console write
  std::string produced;
  for (const Step& step : onTerminal) {
    if (step.op == Op::Write && step.file == File::Console) {
      produced += step.text;
    } else {
      producedAt.push_back(produced);
    }
  }
  std::vector<Point> points;
  std::map<Op, int> nth;
  std::map<File, size_t> records;
  std::map<File, bool> created;
  size_t written = 0;
  size_t rank = 0;
  for (const Step& step : script) {
    Point point{step, ++nth[step.op], "", "", written, records, created};
    if (step.op == Op::Write && step.file == File::Console) {
      size_t count = step.text.empty() ? step.count : step.text.size();
      point.step.count = count;
      point.out = clean.substr(0, written);
      point.kept = clean.substr(0, written + count);
      written += count;
    } else {
      point.out = point.kept = producedAt.at(rank++);
    }
    if (step.op == Op::Write && IsRecords(step.file)) {
      point.step.count = RecordSize(step.file);
      ++records[step.file];
    }
    if (step.op == Op::Open && IsRecords(step.file)) created[step.file] = true;
    points.push_back(point);
  }
  return points;
}

std::string Name(Console console) { return console == Console::Terminal ? "terminal" : "file"; }

class FaultSweep : public testing::TestWithParam<SweepCase> {
 protected:
  void WriteFixtures(const SweepCase& c) {
    for (const auto& [name, bytes] : dir_.Files()) std::filesystem::remove(dir_.Path(name));
    dir_.Write("zones.txt", c.zones);
    dir_.Write("summer.txt", c.summer);
  }

  Outcome Run(const SweepCase& c, Console console) {
    WriteFixtures(c);
    testkit::WorkingDir in(dir_.Dir());
    RunResult result = testkit::CaptureProgram(RunPopr, c.args, console);
    return Outcome{result.exitCode, result.console, dir_.Files()};
  }

  // The files after a failure at point: the fixtures, and each record file
  // made before it with the clean run's records written before it.
  std::map<std::string, std::string> FilesAt(const SweepCase& c, const Point& point,
                                             const Outcome& clean) const {
    std::map<std::string, std::string> files = {{"zones.txt", c.zones}, {"summer.txt", c.summer}};
    for (File file : {File::ZoneRecords, File::TmzRecords, File::YearRecords}) {
      if (!point.created.count(file)) continue;
      size_t records = point.records.count(file) ? point.records.at(file) : 0;
      files[FileName(file)] = clean.files.at(FileName(file)).substr(0, records * RecordSize(file));
    }
    return files;
  }

  Outcome Expected(const SweepCase& c, const Point& point, const Fault& fault, Console console,
                   const Outcome& clean) const {
    const Step& step = point.step;
    Outcome expected{0, "", FilesAt(c, point, clean)};
    switch (fault.kind) {
      case Fault::Kind::Interrupt:
      case Fault::Kind::Stop:  // this sweep stops no run
        return clean;
      case Fault::Kind::Break:
        expected.exitCode = 255;
        expected.console = point.kept;
        return expected;
      case Fault::Kind::Fail: {
        int number = Number(KindOf(step), fault.err);
        if (step.file == File::Summer && (step.op == Op::Open || step.op == Op::Fstat)) {
          // A summer table that cannot be opened is no summer table.
          expected.console = point.out + "OK!\r\n";
        } else {
          expected.exitCode = number;
          expected.console = point.out + (step.place == NoPlace ? "" : RuntimeError(number, step.place));
        }
        return expected;
      }
      case Fault::Kind::Short: {
        if (step.file == File::Console && console == Console::Terminal) {
          // A device takes what it takes: the rest of that text is lost.
          expected = clean;
          expected.console.erase(point.written + fault.keep, step.count - fault.keep);
          return expected;
        }
        expected.exitCode = 101;
        std::string message = step.place == NoPlace ? "" : RuntimeError(101, step.place);
        if (step.file == File::Console) {
          expected.console = point.out + clean.console.substr(point.written, fault.keep) + message;
        } else {
          expected.console = point.out + message;
          size_t records = point.records.count(step.file) ? point.records.at(step.file) : 0;
          size_t size = RecordSize(step.file);
          expected.files[FileName(step.file)] =
              clean.files.at(FileName(step.file)).substr(0, records * size + fault.keep);
        }
        return expected;
      }
    }
    return expected;
  }

  testkit::TempDir dir_;
};

std::string Printable(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

TEST_P(FaultSweep, EveryCallFailsInTurn) {
  const SweepCase& c = GetParam();
  int failures = 0;
  for (Console console : {Console::Terminal, Console::File}) {
    const std::vector<Step>& script = console == Console::Terminal ? c.onTerminal : c.onFile;
    SCOPED_TRACE("console on a " + Name(console));

    // The clean run calls what its script says, in order.
    Outcome clean;
    std::vector<testkit::Call> log;
    {
      FaultFake fake;
      fake.KeepLog();
      clean = Run(c, console);
      log = fake.Log();
    }
    ASSERT_EQ(clean.exitCode, 0);
    std::string script_text, log_text;
    for (const Step& step : script) {
      script_text += std::string(testkit::OpName(step.op)) + " " + FileName(step.file) + "\n";
    }
    for (const testkit::Call& call : log) {
      log_text += std::string(testkit::OpName(call.op)) + " " + call.path + "\n";
    }
    ASSERT_EQ(log_text, script_text) << "the clean run's calls";
    std::vector<Point> points = Points(script, c.onTerminal, clean.console);
    for (size_t k = 0; k < points.size(); ++k) {
      if (points[k].step.op == Op::Write) {
        EXPECT_EQ(log[k].count, points[k].step.count) << "bytes of call " << k + 1;
      }
    }

    size_t runs = 0;
    for (const Point& point : points) {
      const Step& step = point.step;
      std::vector<Fault> faults;
      for (int err : Errnos) faults.push_back(Fault::Fail(step.op, point.nth, err));
      if (step.op == Op::Write) faults.push_back(Fault::Short(point.nth, step.count / 2));
      faults.push_back(Fault::Break(step.op, point.nth));
      faults.push_back(Fault::Interrupt(step.op, point.nth));
      for (const Fault& fault : faults) {
        ++runs;
        std::string what = Name(console) + ": " + testkit::Describe(fault) + " (" +
                           (step.file == File::Console ? "console" : FileName(step.file)) + ")";
        Outcome expected = Expected(c, point, fault, console, clean);
        Outcome actual;
        int triggered;
        {
          FaultFake fake;
          fake.Arm(fault);
          actual = Run(c, console);
          triggered = fake.Triggered();
        }
        bool same = triggered == 1 && actual.exitCode == expected.exitCode &&
                    actual.console == expected.console && actual.files == expected.files;
        if (same) continue;
        ADD_FAILURE() << what << ": triggered " << triggered << ", exit " << actual.exitCode
                      << " (expected " << expected.exitCode << ")\n  console  \""
                      << Printable(actual.console) << "\"\n  expected \"" << Printable(expected.console)
                      << "\"" << (actual.files == expected.files ? "" : "\n  the files differ");
        if (++failures == 20) FAIL() << "more differences not shown";
      }
    }
    std::printf("[ sweep    ] %s: %zu calls, %zu runs\n", Name(console).c_str(), points.size(), runs);
  }
}

const std::string Banner = "Local-Greenwich Time Corrections Translator For TALVIK\r\n";

// The fixture of the translation: a TZN zone of nine entries, which
// writes the limit message once, and a zone on the last line with no line
// end; a summer table of one year whose last switch line has no line end,
// so that the tables' last reads come at a value, a switch line and the
// end tests.
std::string ZonesFixture() {
  std::string zones = "TZN\r\n#a\r\n1\r\n";
  for (int k = 1; k <= 8; ++k) {
    zones += "0" + std::to_string(k) + ".01.1990\r\n" + std::to_string(k + 1) + "\r\n";
  }
  return zones + "#b\r\n3";
}

std::string ProgramName() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  std::string name(path, length > 0 ? static_cast<size_t>(length) : 0);
  return name.substr(name.rfind('/') + 1);
}

std::vector<SweepCase> Cases() {
  const Op Open = Op::Open, Read = Op::Read, Write = Op::Write, Close = Op::Close, Fstat = Op::Fstat;
  const File Console = File::Console, Zones = File::Zones, Summer = File::Summer,
             ZoneRecords = File::ZoneRecords, TmzRecords = File::TmzRecords,
             YearRecords = File::YearRecords;
  SweepCase translation{
      {"ZonesAndSummer"},
      {"1", "zones", "summer"},
      ZonesFixture(),
      "2010\r\n1\r\n28.03.2010 02:00 LASTSUNDAY\r\n31.10.2010 03:00",
      {
          {Fstat, Console, 0x0010},  // what the console is; reported at the banner
          {Write, Console, 0x0010, Banner},
          {Open, Zones, 0x0020},
          {Fstat, Zones, 0x0020},
          {Read, Zones, 0x0024},  // the whole table, for the first line
          {Write, Console, 0x0028, "Zones file format: TZN\r\n"},
          {Open, ZoneRecords, 0x002C},
          {Write, Console, 0x0030, "Compile Zones: "},
          {Write, Console, 0x0144, "\r\n"},
          {Write, Console, 0x0148, "Error: Number of Time Changes for Zone is LIMITED to 10! (Line 20)\r\n"},
          {Write, ZoneRecords, 0x0118},
          {Write, Console, 0x011C, "+"},
          {Read, Zones, 0x0140},  // the end, within the last value
          {Read, Zones, 0x0140},
          {Read, Zones, 0x0100},  // the end test after it
          {Write, ZoneRecords, 0x0118},
          {Write, Console, 0x011C, "+"},
          {Write, Console, 0x0034, "\r\n"},
          {Close, Zones, 0x0038},
          {Close, ZoneRecords, 0x003C},
          {Open, Summer, 0},  // a failure is no summer table
          {Fstat, Summer, 0},
          {Write, Console, 0x0040, "Compiling Sommer(DayLight) Time Corrections: "},
          {Open, YearRecords, 0x0044},
          {Write, YearRecords, 0x0200},  // the opening sentinel
          {Read, Summer, 0x0204},  // the whole table, at the first end test
          {Read, Summer, 0x021C},  // the end, within the winter switch line
          {Read, Summer, 0x021C},
          {Write, YearRecords, 0x0220},
          {Write, Console, 0x0224, "+"},
          {Read, Summer, 0x0204},
          {Write, YearRecords, 0x0228},  // the closing sentinel
          {Write, Console, 0x022C, "+\r\n"},
          {Close, Summer, 0x0048},
          {Close, YearRecords, 0x004C},
          {Write, Console, 0x0050, "OK!\r\n"},
      },
      {
          {Fstat, Console, 0x0010},
          {Open, Zones, 0x0020},
          {Fstat, Zones, 0x0020},
          {Read, Zones, 0x0024},
          {Open, ZoneRecords, 0x002C},
          {Write, Console, 0x0148, "", 128},  // the limit message fills the first block
          {Write, ZoneRecords, 0x0118},
          {Read, Zones, 0x0140},
          {Read, Zones, 0x0140},
          {Read, Zones, 0x0100},
          {Write, ZoneRecords, 0x0118},
          {Close, Zones, 0x0038},
          {Close, ZoneRecords, 0x003C},
          {Open, Summer, 0},
          {Fstat, Summer, 0},
          {Open, YearRecords, 0x0044},
          {Write, YearRecords, 0x0200},
          {Read, Summer, 0x0204},
          {Read, Summer, 0x021C},
          {Read, Summer, 0x021C},
          {Write, YearRecords, 0x0220},
          {Read, Summer, 0x0204},
          {Write, YearRecords, 0x0228},
          {Close, Summer, 0x0048},
          {Close, YearRecords, 0x004C},
          {Write, Console, NoPlace, "", 95},  // the rest, after "OK!"
      },
  };
  // Tables that end without a line end, so that their last reads come in the
  // middle of a zone header and a value, after a blank line and at the end
  // tests after those.
  SweepCase unended{
      {"TablesWithoutLastLineEnds"},
      {"1", "zones", "summer"},
      "TMZ\r\n#a\r\n1.5\r\n01.04.1981\r\n2\r\n#b",
      "\r\n;c\r\n2011\r\n-1\r\n27.03.2011 02:00 lastsunday\r\n30.10.2011 03:00\r\n\r",
      {
          {Fstat, Console, 0x0010},
          {Write, Console, 0x0010, Banner},
          {Open, Zones, 0x0020},
          {Fstat, Zones, 0x0020},
          {Read, Zones, 0x0024},
          {Write, Console, 0x0028, "Zones file format: TMZ\r\n"},
          {Open, TmzRecords, 0x002C},
          {Write, Console, 0x0030, "Compile Zones: "},
          {Read, Zones, 0x0108},  // the end, within the header line "#b"
          {Read, Zones, 0x0108},
          {Write, TmzRecords, 0x0118},
          {Write, Console, 0x011C, "+"},
          {Read, Zones, 0x0114},  // the end test after the zone it ends
          {Read, Zones, 0x0140},  // the value that "#b" has not
          {Read, Zones, 0x0140},
          {Read, Zones, 0x0100},
          {Write, Console, 0x0034, "\r\n"},
          {Close, Zones, 0x0038},
          {Close, TmzRecords, 0x003C},
          {Open, Summer, 0},
          {Fstat, Summer, 0},
          {Write, Console, 0x0040, "Compiling Sommer(DayLight) Time Corrections: "},
          {Open, YearRecords, 0x0044},
          {Write, YearRecords, 0x0200},
          {Read, Summer, 0x0204},
          {Write, YearRecords, 0x0220},
          {Write, Console, 0x0224, "+"},
          {Read, Summer, 0x0208},  // the end, past the carriage return of the last line
          {Read, Summer, 0x020C},  // the end test after it
          {Write, YearRecords, 0x0228},
          {Write, Console, 0x022C, "+\r\n"},
          {Close, Summer, 0x0048},
          {Close, YearRecords, 0x004C},
          {Write, Console, 0x0050, "OK!\r\n"},
      },
      {
          {Fstat, Console, 0x0010},
          {Open, Zones, 0x0020},
          {Fstat, Zones, 0x0020},
          {Read, Zones, 0x0024},
          {Open, TmzRecords, 0x002C},
          {Read, Zones, 0x0108},
          {Read, Zones, 0x0108},
          {Write, TmzRecords, 0x0118},
          {Read, Zones, 0x0114},
          {Read, Zones, 0x0140},
          {Read, Zones, 0x0140},
          {Read, Zones, 0x0100},
          {Close, Zones, 0x0038},
          {Close, TmzRecords, 0x003C},
          {Open, Summer, 0},
          {Fstat, Summer, 0},
          {Write, Console, 0x0040, "", 128},  // the summer heading fills the first block
          {Open, YearRecords, 0x0044},
          {Write, YearRecords, 0x0200},
          {Read, Summer, 0x0204},
          {Write, YearRecords, 0x0220},
          {Read, Summer, 0x0208},
          {Read, Summer, 0x020C},
          {Write, YearRecords, 0x0228},
          {Close, Summer, 0x0048},
          {Close, YearRecords, 0x004C},
          {Write, Console, NoPlace, "", 24},
      },
  };
  std::string usage = " Usage: " + ProgramName() +
                      " <Serial_Char> <ZonesCorr_file[.txt]> [SommerCorr_file[.txt]]\r\n";
  SweepCase usageRun{
      {"Usage"},
      {"1"},
      ZonesFixture(),
      "",
      {
          {Fstat, Console, 0x0010},
          {Write, Console, 0x0010, Banner},
          {Write, Console, 0x0014, "\r\n"},
          {Write, Console, 0x0018, usage},
      },
      {
          {Fstat, Console, 0x0010},
          {Write, Console, 0x0018, "", 128},  // the usage line fills the first block
          {Write, Console, NoPlace, "", Banner.size() + 2 + usage.size() - 128},
      },
  };
  return {translation, unended, usageRun};
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultSweep, testing::ValuesIn(Cases()), testkit::CaseName());

}  // namespace
}  // namespace popr
