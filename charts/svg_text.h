// The text of a chart, put together piece by piece: fixed text, whole
// numbers and coordinates with one decimal. A page of every zone is a few
// megabytes of short pieces and numbers, each too small for a string's own
// appending, or printf, to be cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace popr::cli {
class OutputStream;
}

namespace popr::charts {

// A coordinate's text, with one decimal as "%.1f" writes it. Made once, it
// is written as often as the chart names the point.
class Coordinate {
 public:
  explicit Coordinate(double value);

 private:
  friend class SvgText;
  // Mostly the text has at most eight characters (a point of the plot,
  // "-999.9" at most): it is held as the eight bytes of a word, the first
  // in the lowest, and written as one, never read back character by
  // character. Any other is held as a string.
  uint64_t word_ = 0;
  uint8_t length_ = 0;
  std::unique_ptr<std::string> long_;  // made only for such a text
};

// Gathers the pieces in a buffer of its own and hands them on in blocks,
// and when it ends: appended to a string, or put to a stream, which writes
// them as it fills.
class SvgText {
 public:
  explicit SvgText(std::string& out) : text_(&out) {}
  explicit SvgText(cli::OutputStream& out) : stream_(&out) {}
  ~SvgText() { Flush(); }
  SvgText(const SvgText&) = delete;
  SvgText& operator=(const SvgText&) = delete;

  template <size_t N>
  [[gnu::always_inline]] SvgText& operator<<(const char (&text)[N]) {
    return Put(text, N - 1);
  }
  SvgText& operator<<(std::string_view text) { return Put(text.data(), text.size()); }
  // Inline, as each is for most of a chart's pieces: the whole word is
  // written, one move, and as much of it kept as the text has.
  [[gnu::always_inline]] SvgText& operator<<(const Coordinate& number) {
    if (number.long_ != nullptr) return *this << std::string_view(*number.long_);
    Room(sizeof number.word_);
    std::memcpy(at_, &number.word_, sizeof number.word_);
    at_ += number.length_;
    return *this;
  }
  SvgText& operator<<(long long value);
  SvgText& operator<<(int value) { return *this << static_cast<long long>(value); }
  SvgText& operator<<(double) = delete;  // a coordinate is written as a Coordinate

 private:
  static constexpr size_t Size = 4096, MaxNumber = 32;

  void Flush() {
    Hand(std::string_view(buffer_, static_cast<size_t>(at_ - buffer_)));
    at_ = buffer_;
  }
  void Hand(std::string_view text);
  void Room(size_t count) {
    if (static_cast<size_t>(end_ - at_) < count) Flush();
  }
  // Inline, so that the copy of a piece of fixed text is a few moves.
  [[gnu::always_inline]] SvgText& Put(const char* text, size_t count) {
    if (static_cast<size_t>(end_ - at_) < count) return PutAfterFlush(text, count);
    std::memcpy(at_, text, count);
    at_ += count;
    return *this;
  }
  SvgText& PutAfterFlush(const char* text, size_t count);

  std::string* text_ = nullptr;
  cli::OutputStream* stream_ = nullptr;
  char buffer_[Size];
  char* at_ = buffer_;
  char* const end_ = buffer_ + Size;
};

}  // namespace popr::charts
