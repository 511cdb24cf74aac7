#include "popr-check/table_bytes.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "fileio/text_file.h"

namespace popr::check {

TableBytes::TableBytes(std::string bytes) : bytes_(std::move(bytes)) { IndexLines(); }

namespace {

// Calls found(k) with the offset k where each line after the first starts,
// in order: after each line feed, and after each carriage return that no
// line feed follows. The line ends are found sixteen bytes at a time where
// sixteen are there, the SSE2 way popr's reading finds its own, and taken
// one after another from the bits that mark them.
template <typename Found>
void ForEachLineStart(const std::string& table, Found found) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(table.data());
  uint64_t size = table.size();
  const __m128i returns = _mm_set1_epi8(static_cast<char>(CarriageReturn));
  const __m128i feeds = _mm_set1_epi8(static_cast<char>(LineFeed));
  uint64_t base = 0;
  for (; base + 16 <= size; base += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + base));
    auto cr = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, returns)));
    auto lf = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, feeds)));
    // The line feed after each byte, the next chunk's first for the last.
    uint32_t feedAfter = lf >> 1;
    if (base + 16 < size && bytes[base + 16] == LineFeed) feedAfter |= 1u << 15;
    for (uint32_t ends = (cr & ~feedAfter) | lf; ends != 0; ends &= ends - 1) {
      found(base + static_cast<uint64_t>(std::countr_zero(ends)) + 1);
    }
  }
  for (; base < size; ++base) {
    bool feedAfter = base + 1 < size && bytes[base + 1] == LineFeed;
    if (bytes[base] == LineFeed || (bytes[base] == CarriageReturn && !feedAfter)) found(base + 1);
  }
}

}  // namespace

void TableBytes::IndexLines() {
  // Counted first, so that the index is made at its size at once.
  size_t lines = 1;
  ForEachLineStart(bytes_, [&lines](uint64_t) { ++lines; });
  lineStarts_.reserve(lines);
  lineStarts_.assign(1, 0);
  ForEachLineStart(bytes_, [this](uint64_t start) { lineStarts_.push_back(start); });
}

std::string_view TableBytes::Slice(uint64_t begin, uint64_t end) const {
  // Offsets past the end are pulled back and a reversed range comes out empty, so substr cannot
  // throw.
  begin = std::min<uint64_t>(begin, bytes_.size());
  end = std::min<uint64_t>(std::max(begin, end), bytes_.size());
  return std::string_view(bytes_).substr(begin, end - begin);
}

uint32_t TableBytes::LineAt(uint64_t offset) const {
  size_t k = asked_;
  if (lineStarts_[k] > offset) {
    k = static_cast<size_t>(std::upper_bound(lineStarts_.begin(), lineStarts_.begin() + k, offset) -
                            lineStarts_.begin()) - 1;
  } else {
    // The same line or one of the next few, one by one; further, by halves.
    size_t near = std::min(k + 4, lineStarts_.size());
    while (k + 1 < near && lineStarts_[k + 1] <= offset) ++k;
    if (k + 1 == near) {
      k = static_cast<size_t>(std::upper_bound(lineStarts_.begin() + k, lineStarts_.end(), offset) -
                              lineStarts_.begin()) - 1;
    }
  }
  asked_ = k;
  return static_cast<uint32_t>(k + 1);
}

uint32_t TableBytes::ColumnAt(uint64_t offset) const {
  return static_cast<uint32_t>(offset - lineStarts_[LineAt(offset) - 1] + 1);
}

std::string_view TableBytes::PoprLine(uint64_t offset) const {
  uint64_t end = offset;
  while (end < bytes_.size() && bytes_[end] != CarriageReturn && bytes_[end] != EndOfFileMark) {
    ++end;
  }
  return Slice(offset, end);
}

TableBytes::LineEnds TableBytes::CountLineEnds() const {
  // Each line after the first starts after its line end: a carriage
  // return, with or without its line feed, or a line feed alone.
  uint64_t mark = bytes_.find(static_cast<char>(EndOfFileMark));
  LineEnds ends;
  for (size_t k = 1; k < lineStarts_.size() && lineStarts_[k] - 1 < mark; ++k) {
    uint64_t last = lineStarts_[k] - 1;
    if (bytes_[last] == CarriageReturn || (last > 0 && bytes_[last - 1] == CarriageReturn)) {
      ++ends.carriageReturns;
    } else if (ends.loneLineFeeds++ == 0) {
      ends.firstLoneLineFeed = last;
    }
  }
  return ends;
}

void AppendEscape(std::string& out, uint8_t c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  if (c == '\t') {
    out += "\\t";
  } else if (c == '\r') {
    out += "\\r";
  } else if (c == '\n') {
    out += "\\n";
  } else if (c == '\\') {
    out += "\\\\";
  } else {
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  }
}

std::string Quote(std::string_view text, size_t max) {
  std::string quoted = "'";
  size_t shown = 0;
  for (char ch : text) {
    // max counts source bytes, not what they expand to, and a text of exactly max bytes gets no
    // dots.
    if (shown == max) {
      quoted += "...";
      break;
    }
    auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      AppendEscape(quoted, c);
    } else {
      quoted += ch;
    }
    ++shown;
  }
  return quoted + "'";
}

}  // namespace popr::check
