/*
 * Hands out fixed-size records either from a file, through a block buffer refilled as needed, or
 * from standard input held whole in memory. An open call must succeed before Next is used, and it
 * resets the positions and flags of an earlier pass. When Next returns false, ask Failed() first
 * and Leftover() after it, since a failed read can leave a partial count too.
 */
#include "records/record_reader.h"

#include <cerrno>
#include <cstring>

#include "fileio/named_file.h"
#include "fileio/syscalls.h"

namespace popr {

RecordReader::RecordReader() : block_(new uint8_t[BlockSize]) {}

RecordReader::~RecordReader() { Close(); }

// Setting fd_ to -1 makes a second call harmless, so the destructor can follow an explicit Close.
void RecordReader::Close() {
  if (fd_ >= 0) OsClose(fd_);
  fd_ = -1;
}

bool RecordReader::Open(const char* path, size_t recordSize, std::string& why) {
  Close();
  recordSize_ = recordSize;
  pos_ = end_ = leftover_ = 0;
  failed_ = atEnd_ = fromMemory_ = false;
  error_ = 0;
  RegularFile file = OpenRegularFile(path);
  if (file.fd < 0) {
    why = file.kind != nullptr ? std::string(file.kind) + ", not a record file"
                               : std::strerror(file.error);
    return false;
  }
  fd_ = file.fd;
  size_ = file.size;
  return true;
}

bool RecordReader::OpenStandardInput(size_t recordSize, std::string& why) {
  Close();
  recordSize_ = recordSize;
  pos_ = end_ = leftover_ = 0;
  failed_ = atEnd_ = false;
  error_ = 0;
  fromMemory_ = true;
  standardInput_.clear();
  for (;;) {
    ssize_t count = OsRead(0, block_.get(), BlockSize);
    if (count < 0) {
      error_ = errno;
      why = std::strerror(errno);
      return false;
    }
    if (count == 0) break;
    standardInput_.append(reinterpret_cast<const char*>(block_.get()), static_cast<size_t>(count));
  }
  size_ = static_cast<off_t>(standardInput_.size());
  return true;
}

bool RecordReader::Next(uint8_t* record, std::string& why) {
  if (fromMemory_) {
    // With 50 bytes and 23-byte records, two calls succeed and the third copies 4 bytes, returns
    // false and sets leftover_ to 4.
    size_t left = standardInput_.size() - pos_;
    size_t taken = left < recordSize_ ? left : recordSize_;
    std::memcpy(record, standardInput_.data() + pos_, taken);
    pos_ += taken;
    if (taken == recordSize_) return true;
    leftover_ = taken;
    return false;
  }
  size_t have = 0;
  // A record may straddle two blocks: a full block holds 2849 records of 23 bytes and 9 bytes
  // more, so the next record takes 9 bytes here and 14 after the refill.
  while (have < recordSize_) {
    if (pos_ == end_) {
      if (atEnd_ || fd_ < 0) break;
      ssize_t count = OsRead(fd_, block_.get(), BlockSize);
      if (count < 0) {
        failed_ = true;
        error_ = errno;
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
    size_t taken = recordSize_ - have < end_ - pos_ ? recordSize_ - have : end_ - pos_;
    std::memcpy(record + have, block_.get() + pos_, taken);
    have += taken;
    pos_ += taken;
  }
  if (have == recordSize_) return true;
  leftover_ = have;
  return false;
}

}  // namespace popr
