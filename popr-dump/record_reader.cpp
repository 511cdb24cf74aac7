/*
 * Reads fixed-size records from a regular file through one reused block buffer. Open comes first
 * and resets all state; Next then copies bytes out, refilling the block when it runs dry. Next
 * returns false for a clean end, a partial last record and a read error alike, and leftover_ and
 * failed_ tell these apart.
 */
#include "popr-dump/record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "fileio/syscalls.h"

namespace popr::dump {

namespace {

const char* FileType(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

RecordReader::RecordReader() : block_(new uint8_t[BlockSize]) {}

RecordReader::~RecordReader() { Close(); }

void RecordReader::Close() {
  if (fd_ >= 0) OsClose(fd_);
  fd_ = -1;
}

bool RecordReader::Open(const char* path, size_t recordSize, std::string& why) {
  Close();
  recordSize_ = recordSize;
  // Equal positions mean an empty block, so the first Next starts with a read.
  pos_ = end_ = leftover_ = 0;
  failed_ = atEnd_ = false;
  // Without blocking, so that a FIFO with no writer opens at once and is
  // then refused.
  fd_ = OsOpen(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd_ < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat status;
  if (OsFstat(fd_, &status) != 0) {
    // The text is taken before Close below, which may change errno.
    why = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    why = std::strerror(EISDIR);
  } else if (!S_ISREG(status.st_mode)) {
    why = std::string(FileType(status.st_mode)) + ", not a record file";
  } else {
    size_ = status.st_size;
    return true;
  }
  Close();
  return false;
}

bool RecordReader::Next(uint8_t* record, std::string& why) {
  size_t have = 0;
  while (have < recordSize_) {
    if (pos_ == end_) {
      // After an end or an error no further read is tried.
      if (atEnd_ || fd_ < 0) break;
      ssize_t count = OsRead(fd_, block_.get(), BlockSize);
      if (count < 0) {
        failed_ = true;
        why = std::strerror(errno);
        atEnd_ = true;
        break;
      }
      pos_ = 0;
      end_ = static_cast<size_t>(count);
      if (count == 0) {
        atEnd_ = true;
        break;
      }
    }
    // A record may straddle blocks: with 160 bytes wanted and 100 left, this takes 100, and the
    // next round refills and takes 60.
    size_t taken = recordSize_ - have < end_ - pos_ ? recordSize_ - have : end_ - pos_;
    std::memcpy(record + have, block_.get() + pos_, taken);
    have += taken;
    pos_ += taken;
  }
  if (have == recordSize_) return true;
  leftover_ = have;
  return false;
}

}  // namespace popr::dump
