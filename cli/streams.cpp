/*
 * Writes bytes to descriptors and keeps the first error. WriteAll does the writing for both
 * streams and both WriteFile forms; OutputStream gathers text before it, ErrorStream goes straight
 * to it.
 */
#include "cli/streams.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "fileio/syscalls.h"

namespace popr::cli {

int WriteAll(int fd, const char* text, size_t count) {
  while (count > 0) {
    ssize_t written = OsWrite(fd, text, count);
    if (written < 0) return errno != 0 ? errno : EIO;
    // A write that takes nothing would repeat this loop without end, so it counts as an error.
    if (written == 0) return EIO;
    text += written;
    count -= static_cast<size_t>(written);
  }
  return 0;
}

int WriteFile(const char* path, std::string_view bytes) {
  int fd = OsOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = WriteAll(fd, bytes.data(), bytes.size());
  if (OsClose(fd) != 0 && error == 0) error = errno;
  return error;
}

int WriteFile(const char* path, const std::function<void(OutputStream&)>& write) {
  int fd = OsOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  auto out = std::make_unique<OutputStream>(fd);
  write(*out);
  // The stream has no destructor that flushes: without this call the last partly filled buffer
  // would be lost, and Error would miss its failure.
  out->Flush();
  int error = out->Error();
  if (OsClose(fd) != 0 && error == 0) error = errno;
  return error;
}

void OutputStream::Put(std::string_view text) {
  while (!text.empty() && error_ == 0) {
    // A full buffer goes out only when more text comes. With 65530 bytes held, 10 new ones go in
    // as 6, a flush, then 4.
    if (used_ == BufferSize && !Flush()) return;
    size_t room = BufferSize - used_;
    size_t taken = text.size() < room ? text.size() : room;
    std::memcpy(buffer_ + used_, text.data(), taken);
    used_ += taken;
    text.remove_prefix(taken);
  }
}

bool OutputStream::Flush() {
  if (error_ == 0 && used_ > 0) error_ = WriteAll(fd_, buffer_, used_);
  used_ = 0;
  return error_ == 0;
}

void ErrorStream::Line(std::string_view text) {
  if (error_ != 0) return;
  std::string line(text);
  line += '\n';
  error_ = WriteAll(fd_, line.data(), line.size());
}

void ErrorStream::Lines(std::string_view lines) {
  if (error_ != 0 || lines.empty()) return;
  error_ = WriteAll(fd_, lines.data(), lines.size());
}

}  // namespace popr::cli
