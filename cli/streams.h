// The standard streams of the companion programs, written through the
// system-call table: standard output gathered in a fixed buffer, standard
// error whole lines per write, so that messages and output interleave line
// by line. A stream keeps the first failed write and writes nothing after
// it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace popr::cli {

class OutputStream {
 public:
  explicit OutputStream(int fd) : fd_(fd) {}
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void Put(std::string_view text);
  void Put(char c) { Put(std::string_view(&c, 1)); }
  // Writes out what is gathered; false once a write has failed.
  bool Flush();
  // A write failed: nothing more is written, and the program should stop.
  bool Failed() const { return error_ != 0; }
  // The errno of the failed write (EPIPE when the reader has gone).
  int Error() const { return error_; }

 private:
  static constexpr size_t BufferSize = 65536;
  int fd_;
  int error_ = 0;
  size_t used_ = 0;
  char buffer_[BufferSize];
};

class ErrorStream {
 public:
  explicit ErrorStream(int fd = 2) : fd_(fd) {}

  // text and a line feed, in one write.
  void Line(std::string_view text);
  // Whole lines, each with its line feed, in one write.
  void Lines(std::string_view lines);
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Writes all of text to fd; the errno of a failed write, 0 when all went out.
int WriteAll(int fd, const char* text, size_t count);

// Creates or replaces the file at path with bytes; the errno of what
// failed (the open, a write or the close), 0 when all is on disk.
int WriteFile(const char* path, std::string_view bytes);
// The same with the bytes that write puts into the stream it is given, for
// a file too large to be held whole; write may stop once the stream has
// failed.
int WriteFile(const char* path, const std::function<void(OutputStream&)>& write);

}  // namespace popr::cli
