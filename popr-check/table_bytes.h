// A table's bytes as the operator's editor shows them: lines counted the way
// an editor counts them, the line ends found in the file, and text quoted
// for a diagnostic. popr's reading is not redone here; its events say which
// bytes each read took, and this tells on which editor line they stand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace popr::check {

class TableBytes {
 public:
  explicit TableBytes(std::string bytes = "");

  const std::string& Bytes() const { return bytes_; }
  uint64_t Size() const { return bytes_.size(); }
  // The byte at offset, or -1 past the end.
  int At(uint64_t offset) const {
    return offset < bytes_.size() ? static_cast<uint8_t>(bytes_[offset]) : -1;
  }
  std::string_view Slice(uint64_t begin, uint64_t end) const;

  // The editor line (from 1) of the byte at offset. A carriage return and
  // line feed end one line; a carriage return alone or a line feed alone
  // end one as well. popr's reading asks forward, mostly for the line it
  // asked for last or one a little after it, which is found from there.
  uint32_t LineAt(uint64_t offset) const;
  // The column (from 1, in bytes) of the byte at offset in its editor line.
  uint32_t ColumnAt(uint64_t offset) const;

  // The text from offset to the next carriage return, end-of-file mark (26)
  // or the end: what popr takes for a line starting there.
  std::string_view PoprLine(uint64_t offset) const;

  // Line ends before the first end-of-file mark, where popr's reading stops.
  struct LineEnds {
    uint32_t carriageReturns = 0;  // with or without a line feed after them
    uint32_t loneLineFeeds = 0;    // line feeds with no carriage return before
    uint64_t firstLoneLineFeed = 0;
  };
  LineEnds CountLineEnds() const;

 private:
  void IndexLines();

  std::string bytes_;
  std::vector<uint64_t> lineStarts_;  // offsets where editor lines begin, the first 0
  mutable size_t asked_ = 0;          // the index in lineStarts_ of the line asked for last
};

// A byte as a message shows it escaped: \t, \r, \n, \\ or \xNN.
void AppendEscape(std::string& out, uint8_t c);

// Text quoted for a message: control and non-ASCII bytes escaped (\t, \r,
// \n, \xNN), cut to max characters with "..." after it.
std::string Quote(std::string_view text, size_t max = 40);

}  // namespace popr::check
