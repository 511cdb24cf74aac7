// The standard streams of a dump: standard output gathered in a fixed buffer
// and written through the system-call table, standard error one whole line
// per write, so that messages and output interleave line by line.
#pragma once

#include <cstddef>
#include <string_view>

namespace popr::dump {

class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(std::string_view text);
  void Put(char c) { Put(std::string_view(&c, 1)); }
  // Writes out what is gathered; false once a write has failed.
  bool Flush();
  // A write failed: nothing more is written, and the dump should stop.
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

// "popr-dump: " + text and a line feed, on standard error in one write.
void ErrorLine(std::string_view text);

}  // namespace popr::dump
