/*
 * Checks the mapping from a failed system call's errno to the run's error number, at two levels.
 * The first two tests call ErrorNumber directly, for the cases where the path or the operation
 * decides the result. The parameterized test goes the whole way: a FaultFake makes one call of a
 * text or record file fail, the file operation passes the errno through the mapping, and the
 * number is read from InOutRes. That variable and the text record outlive each case, so a case
 * clears the number and closes what it opened before it ends.
 */
#include "fileio/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fileio/record_file.h"
#include "fileio/text_file.h"
#include "tests/support/cases.h"
#include "tests/support/fault_fake.h"
#include "tests/support/temp_dir.h"

namespace popr {
namespace {

// A missing file is 2 only where its directory is there to hold it.
TEST(ErrorNumber, MissingFileOrMissingDirectory) {
  // The errno is passed in by hand, so the zones.txt files need not be tried or created; only the
  // directory part of each path is looked up on the disk.
  testkit::TempDir dir;
  dir.Write("plain", "x");
  dir.MakeDir("sub");
  struct Row {
    std::string path;
    int16_t number;
  };
  // A name without a slash lies in the current directory, and "/zones-popr.txt" in the root, so
  // both give 2 without a lookup. Under "nodir" the lookup fails, and "plain" exists but is a file
  // and not a directory, so both give 3.
  for (const Row& row : {Row{"no-such-popr-file.txt", 2}, Row{dir.Path("zones.txt"), 2},
                         Row{dir.Path("sub/zones.txt"), 2}, Row{dir.Path("nodir/zones.txt"), 3},
                         Row{dir.Path("plain/zones.txt"), 3}, Row{"/zones-popr.txt", 2}}) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(ErrorNumber(SysOp::OpenInput, ENOENT, row.path.c_str()), row.number);
  }
  // For Create the directory is not looked up: ENOENT is 3 even here, where the directory exists.
  EXPECT_EQ(ErrorNumber(SysOp::Create, ENOENT, dir.Path("zones.tmz").c_str()), 3);
}

// The same errno means different things in different operations.
TEST(ErrorNumber, DependsOnTheOperation) {
  struct Row {
    SysOp op;
    int err;
    int16_t number;
  };
  // EIO shows it best: 160 for Write, 161 for Read, and 162 for Close, which has no row of its
  // own. ENOSPC is 101 only for Write, and EROFS is 150 only for Create; elsewhere they fall
  // through to 162. ENXIO has a row that matches any operation.
  for (const Row& row : {Row{SysOp::Write, EIO, 160}, Row{SysOp::Read, EIO, 161},
                         Row{SysOp::Close, EIO, 162}, Row{SysOp::Write, ENOSPC, 101},
                         Row{SysOp::Create, ENOSPC, 162}, Row{SysOp::Create, EROFS, 150},
                         Row{SysOp::OpenInput, EROFS, 162}, Row{SysOp::Create, EISDIR, 5},
                         Row{SysOp::OpenInput, EMFILE, 4}, Row{SysOp::Read, ENXIO, 152},
                         Row{SysOp::Query, EBADF, 162}}) {
    // An enum class has no stream output of its own, hence the cast.
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.op) << " " << row.err);
    EXPECT_EQ(ErrorNumber(row.op, row.err), row.number);
  }
}

// Every row of the error table, through the system-call seam: the call an
// operation makes fails with the row's errno, and the operation leaves the
// row's number pending. Unlisted errnos are 162 for each operation.
enum class Operation { OpenInput, Create, Read, Write };

struct SeamCase : testkit::Case {
  Operation operation;
  int err;
  int16_t number;
};

class ErrorTable : public testing::TestWithParam<SeamCase> {};

TextRec table;  // too large for the stack of a test

TEST_P(ErrorTable, FailedCallLeavesItsNumber) {
  const SeamCase& c = GetParam();
  testkit::TempDir dir;
  // The file really exists, so an input case can fail only through the fake. It also keeps
  // OpenInputENOENT at 2, because the directory lookup finds the directory; a path in a missing
  // one would give 3.
  const std::string tablePath = dir.Write("zones.txt", "TZN\r\n");
  const std::string recordPath = dir.Path("popr_1.tzn");
  const uint8_t record[4] = {1, 2, 3, 4};
  FileRec records;
  bool input = c.operation == Operation::OpenInput || c.operation == Operation::Read;
  // Opening for input and creating are the same system call to the fake; what differs is the path
  // the fault is tied to.
  testkit::Op op = c.operation == Operation::Read    ? testkit::Op::Read
                   : c.operation == Operation::Write ? testkit::Op::Write
                                                     : testkit::Op::Open;
  testkit::FaultFake fake;
  // Armed before the file is opened and limited to the one path, so calls on other files neither
  // use up the fault nor fail by it.
  fake.Arm(testkit::Fault::Fail(op, 1, c.err).OnPath(input ? tablePath : recordPath));
  InOutRes = 0;
  if (input) {
    BindTextFile(table, String(std::string_view(tablePath)));
    OpenTextInput(table);
    if (c.operation == Operation::Read) {
      // The read fault is already armed at this point, so a number here would mean that the
      // failure came before the field was asked for.
      EXPECT_EQ(InOutRes, 0) << "the open went through";
      String line;
      ReadTextField(table, line);
    }
  } else {
    BindRecordFile(records, String(std::string_view(recordPath)));
    CreateRecordFile(records, sizeof record);
    if (c.operation == Operation::Write) {
      EXPECT_EQ(InOutRes, 0) << "the create went through";
      // The number is checked without a close in between, so the record must reach its write call
      // within WriteRecord itself.
      WriteRecord(records, record);
    }
  }
  // Shows that the number below comes from the injected failure and not from a real one on the
  // way.
  EXPECT_EQ(fake.Triggered(), 1);
  EXPECT_EQ(InOutRes, c.number);
  InOutRes = 0;
  // The modes tell what is open: after a failed open there is nothing to close, while after a
  // failed read or write the file still is. The shared text record would otherwise carry an open
  // file into the next case.
  if (table.Mode == fmInput) CloseTextFile(table);
  if (records.Mode == fmInOut) CloseRecordFile(records);
  // Closing may leave a number of its own, which must not reach the next test.
  InOutRes = 0;
}

// This list is kept by hand beside errorTable, so a new row there needs a case here. ENXIO and
// ENODEV appear under all four operations because their rows ignore the operation. The "Unlisted"
// cases take an errno without a row for that operation, even if another has one: EISDIR is 5 for
// an open but 162 for a read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorTable,
    testing::Values(SeamCase{"OpenInputENOENT", Operation::OpenInput, ENOENT, 2},
                    SeamCase{"OpenInputENOTDIR", Operation::OpenInput, ENOTDIR, 3},
                    SeamCase{"OpenInputENAMETOOLONG", Operation::OpenInput, ENAMETOOLONG, 3},
                    SeamCase{"OpenInputELOOP", Operation::OpenInput, ELOOP, 3},
                    SeamCase{"OpenInputEMFILE", Operation::OpenInput, EMFILE, 4},
                    SeamCase{"OpenInputENFILE", Operation::OpenInput, ENFILE, 4},
                    SeamCase{"OpenInputEACCES", Operation::OpenInput, EACCES, 5},
                    SeamCase{"OpenInputEPERM", Operation::OpenInput, EPERM, 5},
                    SeamCase{"OpenInputETXTBSY", Operation::OpenInput, ETXTBSY, 5},
                    SeamCase{"OpenInputEISDIR", Operation::OpenInput, EISDIR, 5},
                    SeamCase{"OpenInputENXIO", Operation::OpenInput, ENXIO, 152},
                    SeamCase{"OpenInputENODEV", Operation::OpenInput, ENODEV, 152},
                    SeamCase{"OpenInputUnlistedEROFS", Operation::OpenInput, EROFS, 162},
                    SeamCase{"OpenInputUnlistedEBUSY", Operation::OpenInput, EBUSY, 162},
                    SeamCase{"CreateENOENT", Operation::Create, ENOENT, 3},
                    SeamCase{"CreateENOTDIR", Operation::Create, ENOTDIR, 3},
                    SeamCase{"CreateENAMETOOLONG", Operation::Create, ENAMETOOLONG, 3},
                    SeamCase{"CreateELOOP", Operation::Create, ELOOP, 3},
                    SeamCase{"CreateEMFILE", Operation::Create, EMFILE, 4},
                    SeamCase{"CreateENFILE", Operation::Create, ENFILE, 4},
                    SeamCase{"CreateEISDIR", Operation::Create, EISDIR, 5},
                    SeamCase{"CreateEACCES", Operation::Create, EACCES, 5},
                    SeamCase{"CreateEPERM", Operation::Create, EPERM, 5},
                    SeamCase{"CreateETXTBSY", Operation::Create, ETXTBSY, 5},
                    SeamCase{"CreateEROFS", Operation::Create, EROFS, 150},
                    SeamCase{"CreateENXIO", Operation::Create, ENXIO, 152},
                    SeamCase{"CreateENODEV", Operation::Create, ENODEV, 152},
                    SeamCase{"CreateUnlistedENOSPC", Operation::Create, ENOSPC, 162},
                    SeamCase{"WriteENOSPC", Operation::Write, ENOSPC, 101},
                    SeamCase{"WriteEDQUOT", Operation::Write, EDQUOT, 101},
                    SeamCase{"WriteEFBIG", Operation::Write, EFBIG, 101},
                    SeamCase{"WriteEPIPE", Operation::Write, EPIPE, 101},
                    SeamCase{"WriteEIO", Operation::Write, EIO, 160},
                    SeamCase{"WriteENXIO", Operation::Write, ENXIO, 152},
                    SeamCase{"WriteENODEV", Operation::Write, ENODEV, 152},
                    SeamCase{"WriteUnlistedEINVAL", Operation::Write, EINVAL, 162},
                    SeamCase{"ReadEIO", Operation::Read, EIO, 161},
                    SeamCase{"ReadENXIO", Operation::Read, ENXIO, 152},
                    SeamCase{"ReadENODEV", Operation::Read, ENODEV, 152},
                    SeamCase{"ReadUnlistedEISDIR", Operation::Read, EISDIR, 162}),
    testkit::CaseName());

}  // namespace
}  // namespace popr
