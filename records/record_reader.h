// The reader half of the record files: one pass over a file with a fixed
// buffer, opened and read through the system-call table, handing out one
// record at a time. Only a regular file is read: a directory, a FIFO or a
// device is refused before a byte is read, so that nothing waits for a
// writer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace popr {

class RecordReader {
 public:
  RecordReader();
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Opens path for records of recordSize bytes; false and why (the system's
  // words) when it is not a regular file that can be read.
  bool Open(const char* path, size_t recordSize, std::string& why);
  // The same for the standard input, whatever it is (a pipe too): it is
  // read to its end at once, so that its size is known.
  bool OpenStandardInput(size_t recordSize, std::string& why);
  // The size of the file when it was opened.
  off_t Size() const { return size_; }
  // The next whole record; false at the end of the file or when a read
  // failed (then Failed() and why).
  bool Next(uint8_t* record, std::string& why);
  bool Failed() const { return failed_; }
  // The errno of the failed read.
  int Error() const { return error_; }
  // At the end: the bytes after the last whole record.
  size_t Leftover() const { return leftover_; }
  void Close();

 private:
  static constexpr size_t BlockSize = 65536;
  int fd_ = -1;
  size_t recordSize_ = 0;
  off_t size_ = 0;
  size_t pos_ = 0, end_ = 0;
  size_t leftover_ = 0;
  bool failed_ = false;
  int error_ = 0;
  bool atEnd_ = false;
  std::unique_ptr<uint8_t[]> block_;
  std::string standardInput_;  // all of it, when the records come from there
  bool fromMemory_ = false;
};

}  // namespace popr
