/*
 * Indexes a table's bytes by editor line once, at construction, so that an offset can later be
 * turned into a line and column by searching that index. Slices are views into the stored bytes,
 * not copies. Two free functions make such text printable for messages.
 */
#include "popr-check/table_bytes.h"

#include <algorithm>
#include <utility>

#include "fileio/text_file.h"

namespace popr::check {

TableBytes::TableBytes(std::string bytes) : bytes_(std::move(bytes)) { IndexLines(); }

void TableBytes::IndexLines() {
  lineStarts_.assign(1, 0);
  for (uint64_t k = 0; k < bytes_.size(); ++k) {
    char c = bytes_[k];
    if (c == CarriageReturn) {
      // The pair is stepped over as one line end, or the line feed would start a line of its own.
      if (k + 1 < bytes_.size() && bytes_[k + 1] == LineFeed) ++k;
      lineStarts_.push_back(k + 1);
    } else if (c == LineFeed) {
      lineStarts_.push_back(k + 1);
    }
  }
}

std::string_view TableBytes::Slice(uint64_t begin, uint64_t end) const {
  // Offsets past the end are pulled back and a reversed range comes out empty, so substr cannot
  // throw.
  begin = std::min<uint64_t>(begin, bytes_.size());
  end = std::min<uint64_t>(std::max(begin, end), bytes_.size());
  return std::string_view(bytes_).substr(begin, end - begin);
}

uint32_t TableBytes::LineAt(uint64_t offset) const {
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<uint32_t>(after - lineStarts_.begin());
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
  LineEnds ends;
  for (uint64_t k = 0; k < bytes_.size() && bytes_[k] != EndOfFileMark; ++k) {
    if (bytes_[k] == CarriageReturn) {
      ++ends.carriageReturns;
      if (k + 1 < bytes_.size() && bytes_[k + 1] == LineFeed) ++k;
    } else if (bytes_[k] == LineFeed) {
      if (ends.loneLineFeeds++ == 0) ends.firstLoneLineFeed = k;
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
