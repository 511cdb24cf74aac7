/*
 * Exercises record files first by direct calls and then inside whole runs. The direct tests bind,
 * create, write and close files in a temporary directory, then compare the bytes on disk with one
 * shared constant set of records. They zero InOutRes beforehand, because the record operations set
 * it on failure and leave it alone on success. The later part puts the same calls into a run that
 * checks InOutRes after each step, and makes its second file fail, either through the real file
 * system or through an injected fault. Those cases compare the exit code, the console message and
 * the bytes left behind.
 */
#include "fileio/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
using testkit::Exists;
using testkit::Fault;
using testkit::FaultFake;
using testkit::Op;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::RuntimeError;
using testkit::TempDir;
using testkit::WriteFile;

constexpr uint16_t RecSize = 23;

// Three records told apart by every byte, zero bytes included.
struct Records {
  uint8_t bytes[3][RecSize];
  Records() {
    for (int n = 0; n < 3; ++n) {
      // The cast keeps the low 8 bits: in record 2, k = 8 gives 200 + 56 = 256, which is stored as
      // 0. At the same k two records differ by 100 or 200, so they never share a byte there.
      for (int k = 0; k < RecSize; ++k) bytes[n][k] = static_cast<uint8_t>(n * 100 + k * 7);
    }
  }
  // The rows lie next to each other in memory, so count * RecSize bytes from the first row are the
  // first count records. The explicit length carries the zero bytes along.
  std::string First(int count) const {
    return std::string(reinterpret_cast<const char*>(bytes[0]), static_cast<size_t>(count) * RecSize);
  }
};
const Records records;

String Name(const std::string& path) { return String(std::string_view(path)); }

TEST(RecordFile, RecordsFollowEachOtherInOneWriteEach) {
  TempDir dir;
  std::string path = dir.Path("popr_1.som");
  // 100 bytes is more than the 69 that three records take, so old contents that were not emptied
  // would show up behind them.
  WriteFile(path, std::string(100, 'x'));  // an existing file is emptied
  FaultFake fake;
  fake.KeepLog();
  InOutRes = 0;

  FileRec f;
  BindRecordFile(f, Name(path));
  EXPECT_EQ(ReadFile(path).size(), 100u) << "binding touches no file";
  CreateRecordFile(f, RecSize);
  for (const auto& record : records.bytes) WriteRecord(f, record);
  CloseRecordFile(f);

  EXPECT_EQ(InOutRes, 0);
  EXPECT_EQ(f.Mode, fmClosed);
  EXPECT_EQ(ReadFile(path), records.First(3));
  std::vector<size_t> recordWrites;
  for (const testkit::Call& call : fake.Log(Op::Write)) {
    // Only descriptors above 2 count, so text written to the standard ones does not appear among
    // the record writes.
    if (call.fd > 2) recordWrites.push_back(call.count);
  }
  EXPECT_EQ(recordWrites, (std::vector<size_t>{RecSize, RecSize, RecSize}));
}

// Read and write for all, less the umask, and never executable.
TEST(RecordFile, CreatedWithOrdinaryPermissions) {
  struct Row {
    mode_t umask;
    mode_t mode;
  };
  for (const Row& row : {Row{0, 0666}, Row{022, 0644}, Row{027, 0640}}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << row.umask);
    TempDir dir;
    std::string path = dir.Path("popr_1.tzn");
    // The umask belongs to the whole process. It is put back before the first ASSERT, which could
    // leave the test early.
    mode_t saved = umask(row.umask);
    InOutRes = 0;
    FileRec f;
    BindRecordFile(f, Name(path));
    CreateRecordFile(f, RecSize);
    CloseRecordFile(f);
    umask(saved);

    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, row.mode);
  }
}

TEST(RecordFile, NameIsKeptWholeUpToAZeroByte) {
  TempDir dir;
  // Far beyond 79 characters: the whole name is the file's name.
  std::string longName = dir.Path(std::string(150, 'n') + ".som");
  // The zero byte is added as a counted string, since a literal holding it would end there.
  // Binding then shortens the name to the part before it, so "rest" never reaches the file system.
  std::string zeroed = dir.Path("popr_2.som") + std::string(1, '\0') + "rest";
  InOutRes = 0;
  for (const std::string& name : {longName, zeroed}) {
    FileRec f;
    BindRecordFile(f, Name(name));
    CreateRecordFile(f, RecSize);
    WriteRecord(f, records.bytes[0]);
    CloseRecordFile(f);
  }
  // One check after the loop covers both names, since a later success does not clear an earlier
  // failure.
  EXPECT_EQ(InOutRes, 0);
  EXPECT_EQ(ReadFile(longName), records.First(1));
  EXPECT_EQ(ReadFile(dir.Path("popr_2.som")), records.First(1));
}

TEST(RecordFile, CutNameCreatesNothing) {
  TempDir dir;
  // Cut at 255 characters on its way here, as a long serial would be.
  String name = Name(dir.Dir() + "/popr_") + Name(std::string(250, 's')) + ".som";
  // "/popr_" and the 250 letters already make 256 characters, one too many even without the
  // directory. Binding copies the whole String, so the cut mark is still there when the file is
  // created.
  ASSERT_TRUE(name.cut);
  InOutRes = 0;
  FileRec f;
  BindRecordFile(f, name);
  CreateRecordFile(f, RecSize);
  EXPECT_EQ(InOutRes, 3);
  EXPECT_EQ(f.Mode, fmClosed);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Dir()));
}

TEST(RecordFile, CreatingAnOpenFileClosesAndEmptiesIt) {
  TempDir dir;
  std::string path = dir.Path("popr_1.tmz");
  InOutRes = 0;
  FileRec f;
  BindRecordFile(f, Name(path));
  CreateRecordFile(f, RecSize);
  WriteRecord(f, records.bytes[0]);
  int descriptors = testkit::OpenDescriptors();
  CreateRecordFile(f, RecSize);
  // An equal count means one descriptor was closed for the one opened.
  EXPECT_EQ(testkit::OpenDescriptors(), descriptors) << "the first handle was closed";
  WriteRecord(f, records.bytes[1]);
  CloseRecordFile(f);
  EXPECT_EQ(InOutRes, 0);
  // Skipping the first 23 of 46 bytes leaves record 1 alone: the second create removed record 0.
  EXPECT_EQ(ReadFile(path), records.First(2).substr(RecSize));
}

TEST(RecordFile, OperationsOnFilesNotOpen) {
  TempDir dir;
  // The braces matter: creating reads Mode before anything sets it, and a zero Mode is what marks
  // a file as not bound.
  FileRec neverBound{};
  FileRec bound;
  BindRecordFile(bound, Name(dir.Path("x.som")));

  InOutRes = 0;
  CreateRecordFile(neverBound, RecSize);
  EXPECT_EQ(InOutRes, 102);
  InOutRes = 0;
  WriteRecord(bound, records.bytes[0]);
  EXPECT_EQ(InOutRes, 103);
  InOutRes = 0;
  CloseRecordFile(bound);
  EXPECT_EQ(InOutRes, 103);
  EXPECT_FALSE(Exists(dir.Path("x.som")));

  // The record operations act whatever is pending.
  InOutRes = 106;
  CreateRecordFile(bound, RecSize);
  WriteRecord(bound, records.bytes[0]);
  EXPECT_EQ(InOutRes, 106);
  // The file is still open here, but each record went straight to the system, so it can already be
  // read back.
  EXPECT_EQ(ReadFile(dir.Path("x.som")), records.First(1));
  InOutRes = 0;
  CloseRecordFile(bound);
  EXPECT_EQ(InOutRes, 0);
}

// A run that writes two records into kept, then creates target and writes
// three records into it, checking every statement at a place of its own.
constexpr uint16_t KeptPlace = 0x0B01;
constexpr uint16_t CreatePlace = 0x0B02;
constexpr uint16_t WritePlace = 0x0B03;
constexpr uint16_t ClosePlace = 0x0B04;

RunResult RunRecords(const std::string& kept, const std::string& target) {
  return CaptureFlow([&kept, &target] {
    // Static records keep their state from one run to the next, and a run that failed leaves Mode
    // at fmInOut with an old handle. Binding resets the whole record, so the next create does not
    // close that handle.
    static FileRec keptFile;
    static FileRec targetFile;
    BindRecordFile(keptFile, Name(kept));
    CreateRecordFile(keptFile, RecSize);
    CheckInOutRes(KeptPlace);
    for (int n = 0; n < 2; ++n) {
      WriteRecord(keptFile, records.bytes[n]);
      CheckInOutRes(KeptPlace);
    }
    // The kept file stays open while the target is handled, so a failure there ends the run before
    // either close is reached.
    BindRecordFile(targetFile, Name(target));
    CreateRecordFile(targetFile, RecSize);
    CheckInOutRes(CreatePlace);
    for (const auto& record : records.bytes) {
      WriteRecord(targetFile, record);
      CheckInOutRes(WritePlace);
    }
    CloseRecordFile(targetFile);
    CheckInOutRes(ClosePlace);
    CloseRecordFile(keptFile);
    CheckInOutRes(ClosePlace);
  });
}

struct RealFault : testkit::Case {
  const char* target;
  // A plain function pointer cannot capture, so the path, known only once the test has its
  // directory, is passed in.
  void (*prepare)(const std::string& target);
  int exitCode;
  std::string message;
};

class RecordRunFault : public testing::TestWithParam<RealFault> {};

TEST_P(RecordRunFault, EndsTheRunAndKeepsWhatWasWritten) {
  const RealFault& fault = GetParam();
  TempDir dir;
  std::string kept = dir.Path("popr_1.tzn");
  std::string target = dir.Path(fault.target);
  // A failed ASSERT inside prepare leaves only prepare; the run below still takes place.
  fault.prepare(target);

  RunResult result = RunRecords(kept, target);

  EXPECT_EQ(result.exitCode, fault.exitCode);
  EXPECT_EQ(result.console, fault.message);
  EXPECT_EQ(ReadFile(kept), records.First(2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordRunFault,
    testing::Values(
        RealFault{"MissingDirectory", "missing/popr_1.som", [](const std::string&) {}, 3,
                  RuntimeError(3, 0x0B02)},
        RealFault{"DirectoryInTheWay", "popr_1.som",
                  [](const std::string& target) { ASSERT_EQ(mkdir(target.c_str(), 0777), 0); }, 5,
                  RuntimeError(5, 0x0B02)},
        RealFault{"LinkToFullDevice", "popr_1.som",
                  [](const std::string& target) {
                    // Creating follows the link and succeeds, so the failure comes only at the
                    // first write, hence WritePlace and not CreatePlace.
                    ASSERT_EQ(symlink("/dev/full", target.c_str()), 0);
                  },
                  101, RuntimeError(101, 0x0B03)}),
    testkit::CaseName());

// Faults the real system gives only on a broken disk or a busy system,
// injected at the target file's open or at one of its writes.
struct InjectedFault : testkit::Case {
  Fault fault;  // armed on the target file alone
  int exitCode;
  uint16_t place;
  int recordsKept;  // whole records in the target afterwards, -1: no file
};

class RecordSeamFault : public testing::TestWithParam<InjectedFault> {};

TEST_P(RecordSeamFault, EndsTheRunWithItsNumber) {
  const InjectedFault& c = GetParam();
  TempDir dir;
  std::string kept = dir.Path("popr_1.tmz");
  std::string target = dir.Path("popr_1.som");
  FaultFake fake;
  // Calls are counted on the target alone: its write 2 is its own second record, although the kept
  // file was written twice before.
  fake.Arm(c.fault.OnPath(target));

  RunResult result = RunRecords(kept, target);

  EXPECT_EQ(fake.Triggered(), 1);
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.console, RuntimeError(c.exitCode, c.place));
  EXPECT_EQ(ReadFile(kept), records.First(2));
  if (c.recordsKept < 0) {
    EXPECT_FALSE(Exists(target));
  } else {
    std::string written = ReadFile(target);
    EXPECT_EQ(written.substr(0, c.recordsKept * RecSize), records.First(c.recordsKept));
    // A short write leaves the part of the record that was taken.
    size_t partial = c.fault.kind == Fault::Kind::Short ? c.fault.keep : 0;
    // WriteRecord neither retries nor undoes a short write: the ShortWrite case leaves 2 * 23 + 22
    // = 68 bytes, the WriteFault case 23.
    EXPECT_EQ(written.size(), c.recordsKept * RecSize + partial);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordSeamFault,
    testing::Values(
        InjectedFault{"TooManyOpenFiles", Fault::Fail(Op::Open, 1, EMFILE), 4, 0x0B02, -1},
        InjectedFault{"ReadOnlyFileSystem", Fault::Fail(Op::Open, 1, EROFS), 150, 0x0B02, -1},
        InjectedFault{"WriteFault", Fault::Fail(Op::Write, 2, EIO), 160, 0x0B03, 1},
        // The third record write is one byte short.
        InjectedFault{"ShortWrite", Fault::Short(3, RecSize - 1), 101, 0x0B03, 2}),
    testkit::CaseName());

}  // namespace
}  // namespace popr
