#include "fileio/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"

namespace popr {
namespace {

// A missing file is 2 only where its directory is there to hold it.
TEST(ErrorNumber, MissingFileOrMissingDirectory) {
  testkit::TempDir dir;
  dir.Write("plain", "x");
  dir.MakeDir("sub");
  struct Row {
    std::string path;
    int16_t number;
  };
  for (const Row& row : {Row{"no-such-popr-file.txt", 2}, Row{dir.Path("zones.txt"), 2},
                         Row{dir.Path("sub/zones.txt"), 2}, Row{dir.Path("nodir/zones.txt"), 3},
                         Row{dir.Path("plain/zones.txt"), 3}, Row{"/zones-popr.txt", 2}}) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(ErrorNumber(SysOp::OpenInput, ENOENT, row.path.c_str()), row.number);
  }
  EXPECT_EQ(ErrorNumber(SysOp::Create, ENOENT, dir.Path("zones.tmz").c_str()), 3);
}

// The same errno means different things in different operations.
TEST(ErrorNumber, DependsOnTheOperation) {
  struct Row {
    SysOp op;
    int err;
    int16_t number;
  };
  for (const Row& row : {Row{SysOp::Write, EIO, 160}, Row{SysOp::Read, EIO, 161},
                         Row{SysOp::Close, EIO, 162}, Row{SysOp::Write, ENOSPC, 101},
                         Row{SysOp::Create, ENOSPC, 162}, Row{SysOp::Create, EROFS, 150},
                         Row{SysOp::OpenInput, EROFS, 162}, Row{SysOp::Create, EISDIR, 5},
                         Row{SysOp::OpenInput, EMFILE, 4}, Row{SysOp::Read, ENXIO, 152},
                         Row{SysOp::Query, EBADF, 162}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.op) << " " << row.err);
    EXPECT_EQ(ErrorNumber(row.op, row.err), row.number);
  }
}

}  // namespace
}  // namespace popr
