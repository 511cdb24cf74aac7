// The text of a chart, put together piece by piece: fixed text, whole
// numbers and coordinates with one decimal. A page of every zone is a few
// megabytes of short pieces and numbers, each too small for a string's own
// appending, or printf, to be cheap.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace popr::charts {

// A coordinate, written with one decimal as "%.1f" writes it.
struct Tenths {
  double value;
};

// Gathers the pieces in a buffer of its own and appends them to out in
// blocks, and when it ends.
class SvgText {
 public:
  explicit SvgText(std::string& out) : out_(out) {}
  ~SvgText() { Flush(); }
  SvgText(const SvgText&) = delete;
  SvgText& operator=(const SvgText&) = delete;

  template <size_t N>
  SvgText& operator<<(const char (&text)[N]) {
    return Put(text, N - 1);
  }
  SvgText& operator<<(std::string_view text) { return Put(text.data(), text.size()); }
  SvgText& operator<<(long long value) {
    Room(MaxNumber);
    at_ = std::to_chars(at_, end_, value).ptr;
    return *this;
  }
  SvgText& operator<<(int value) { return *this << static_cast<long long>(value); }
  SvgText& operator<<(double) = delete;  // a coordinate is written as Tenths
  SvgText& operator<<(Tenths number);

 private:
  static constexpr size_t Size = 4096, MaxNumber = 32;

  void Flush() {
    out_.append(buffer_, static_cast<size_t>(at_ - buffer_));
    at_ = buffer_;
  }
  void Room(size_t count) {
    if (static_cast<size_t>(end_ - at_) < count) Flush();
  }
  SvgText& Put(const char* text, size_t count) {
    Room(count);
    if (count > Size) {
      out_.append(text, count);
    } else {
      std::memcpy(at_, text, count);
      at_ += count;
    }
    return *this;
  }

  std::string& out_;
  char buffer_[Size];
  char* at_ = buffer_;
  char* const end_ = buffer_ + Size;
};

}  // namespace popr::charts
