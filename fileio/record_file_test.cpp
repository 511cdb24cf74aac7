#include "fileio/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fileio/output_test_support.h"
#include "fileio/run.h"
#include "fileio/syscalls.h"
#include "fileio/text_file.h"

namespace popr {
namespace {

using harness::CaptureRun;
using harness::Exists;
using harness::Message;
using harness::ReadFile;
using harness::SysGuard;
using harness::TempDir;
using harness::WriteFile;

constexpr uint16_t RecSize = 23;

// Three records told apart by every byte, zero bytes included.
struct Records {
  uint8_t bytes[3][RecSize];
  Records() {
    for (int n = 0; n < 3; ++n) {
      for (int k = 0; k < RecSize; ++k) bytes[n][k] = static_cast<uint8_t>(n * 100 + k * 7);
    }
  }
  std::string First(int count) const {
    return std::string(reinterpret_cast<const char*>(bytes[0]), static_cast<size_t>(count) * RecSize);
  }
};
const Records records;

String Name(const std::string& path) { return String(std::string_view(path)); }

std::vector<size_t> recordWrites;
ssize_t RecordingWrite(int fd, const void* buffer, size_t count) {
  if (fd > 2) recordWrites.push_back(count);
  return RealSystemCalls.write(fd, buffer, count);
}

TEST(RecordFile, RecordsFollowEachOtherInOneWriteEach) {
  TempDir dir;
  std::string path = dir.Path("popr_1.som");
  WriteFile(path, std::string(100, 'x'));  // an existing file is emptied
  SysGuard guard;
  Sys.write = RecordingWrite;
  recordWrites.clear();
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
  EXPECT_EQ(recordWrites, (std::vector<size_t>{RecSize, RecSize, RecSize}));
}

TEST(RecordFile, CreatedWithOrdinaryPermissions) {
  TempDir dir;
  std::string path = dir.Path("popr_1.tzn");
  mode_t saved = umask(027);
  InOutRes = 0;
  FileRec f;
  BindRecordFile(f, Name(path));
  CreateRecordFile(f, RecSize);
  CloseRecordFile(f);
  umask(saved);

  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(RecordFile, NameIsKeptWholeUpToAZeroByte) {
  TempDir dir;
  // Far beyond 79 characters: the whole name is the file's name.
  std::string longName = dir.Path(std::string(150, 'n') + ".som");
  std::string zeroed = dir.Path("popr_2.som") + std::string(1, '\0') + "rest";
  InOutRes = 0;
  for (const std::string& name : {longName, zeroed}) {
    FileRec f;
    BindRecordFile(f, Name(name));
    CreateRecordFile(f, RecSize);
    WriteRecord(f, records.bytes[0]);
    CloseRecordFile(f);
  }
  EXPECT_EQ(InOutRes, 0);
  EXPECT_EQ(ReadFile(longName), records.First(1));
  EXPECT_EQ(ReadFile(dir.Path("popr_2.som")), records.First(1));
}

TEST(RecordFile, CutNameCreatesNothing) {
  TempDir dir;
  // Cut at 255 characters on its way here, as a long serial would be.
  String name = Name(dir.Dir() + "/popr_") + Name(std::string(250, 's')) + ".som";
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
  int descriptors = harness::OpenDescriptors();
  CreateRecordFile(f, RecSize);
  EXPECT_EQ(harness::OpenDescriptors(), descriptors) << "the first handle was closed";
  WriteRecord(f, records.bytes[1]);
  CloseRecordFile(f);
  EXPECT_EQ(InOutRes, 0);
  EXPECT_EQ(ReadFile(path), records.First(2).substr(RecSize));
}

TEST(RecordFile, OperationsOnFilesNotOpen) {
  TempDir dir;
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

harness::RunResult RunRecords(const std::string& kept, const std::string& target) {
  return CaptureRun([&kept, &target] {
    static FileRec keptFile;
    static FileRec targetFile;
    BindRecordFile(keptFile, Name(kept));
    CreateRecordFile(keptFile, RecSize);
    CheckInOutRes(KeptPlace);
    for (int n = 0; n < 2; ++n) {
      WriteRecord(keptFile, records.bytes[n]);
      CheckInOutRes(KeptPlace);
    }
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

struct RealFault {
  const char* name;
  const char* target;
  void (*prepare)(const std::string& target);
  int exitCode;
  const char* message;
};

class RecordRunFault : public ::testing::TestWithParam<RealFault> {};

TEST_P(RecordRunFault, EndsTheRunAndKeepsWhatWasWritten) {
  const RealFault& fault = GetParam();
  TempDir dir;
  std::string kept = dir.Path("popr_1.tzn");
  std::string target = dir.Path(fault.target);
  fault.prepare(target);

  harness::RunResult result = RunRecords(kept, target);

  EXPECT_EQ(result.exitCode, fault.exitCode);
  EXPECT_EQ(result.console, fault.message);
  EXPECT_EQ(ReadFile(kept), records.First(2));
}

INSTANTIATE_TEST_SUITE_P(
    RealSystem, RecordRunFault,
    ::testing::Values(
        RealFault{"missing_directory", "missing/popr_1.som", [](const std::string&) {}, 3,
                  "Runtime error 003 at 0000:0B02.\r\n"},
        RealFault{"directory_in_the_way", "popr_1.som",
                  [](const std::string& target) { ASSERT_EQ(mkdir(target.c_str(), 0777), 0); }, 5,
                  "Runtime error 005 at 0000:0B02.\r\n"},
        RealFault{"link_to_full_device", "popr_1.som",
                  [](const std::string& target) {
                    ASSERT_EQ(symlink("/dev/full", target.c_str()), 0);
                  },
                  101, "Runtime error 101 at 0000:0B03.\r\n"}),
    harness::CaseName());

// Faults the real system gives only on a broken disk or a busy system,
// injected at the target file's open or at one of its writes.
struct InjectedFault {
  const char* name;
  int openErrno;    // the open of the target fails with this, or 0
  int failedWrite;  // the target's write that fails, from 1, or 0
  int writeErrno;   // its errno, or 0 for a write one byte short
  int exitCode;
  const char* place;
  int recordsKept;  // whole records in the target afterwards, -1: no file
};

struct {
  std::string path;
  InjectedFault fault;
  int fd = -1;
  int writes = 0;
} injection;

int InjectingOpen(const char* path, int flags, mode_t mode) {
  bool target = injection.path == path;
  if (target && injection.fault.openErrno != 0) {
    errno = injection.fault.openErrno;
    return -1;
  }
  int fd = RealSystemCalls.open(path, flags, mode);
  if (target) injection.fd = fd;
  return fd;
}

ssize_t InjectingWrite(int fd, const void* buffer, size_t count) {
  if (fd == injection.fd && ++injection.writes == injection.fault.failedWrite) {
    if (injection.fault.writeErrno == 0) return RealSystemCalls.write(fd, buffer, count - 1);
    errno = injection.fault.writeErrno;
    return -1;
  }
  return RealSystemCalls.write(fd, buffer, count);
}

class RecordSeamFault : public ::testing::TestWithParam<InjectedFault> {};

TEST_P(RecordSeamFault, EndsTheRunWithItsNumber) {
  const InjectedFault& fault = GetParam();
  TempDir dir;
  std::string kept = dir.Path("popr_1.tmz");
  std::string target = dir.Path("popr_1.som");
  injection.path = target;
  injection.fault = fault;
  injection.fd = -1;
  injection.writes = 0;
  SysGuard guard;
  Sys.open = InjectingOpen;
  Sys.write = InjectingWrite;

  harness::RunResult result = RunRecords(kept, target);

  EXPECT_EQ(result.exitCode, fault.exitCode);
  char number[4];
  std::snprintf(number, sizeof number, "%03d", fault.exitCode);
  EXPECT_EQ(result.console, Message(number, fault.place));
  EXPECT_EQ(ReadFile(kept), records.First(2));
  if (fault.recordsKept < 0) {
    EXPECT_FALSE(Exists(target));
  } else {
    std::string written = ReadFile(target);
    EXPECT_EQ(written.substr(0, fault.recordsKept * RecSize), records.First(fault.recordsKept));
    // A short write leaves the part of the record that was taken.
    size_t partial = fault.writeErrno == 0 ? RecSize - 1 : 0;
    EXPECT_EQ(written.size(), fault.recordsKept * RecSize + partial);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seam, RecordSeamFault,
    ::testing::Values(InjectedFault{"too_many_open_files", EMFILE, 0, 0, 4, "0B02", -1},
                      InjectedFault{"read_only_file_system", EROFS, 0, 0, 150, "0B02", -1},
                      InjectedFault{"write_fault", 0, 2, EIO, 160, "0B03", 1},
                      InjectedFault{"short_write", 0, 3, 0, 101, "0B03", 2}),
    harness::CaseName());

}  // namespace
}  // namespace popr
