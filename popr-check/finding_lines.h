// The lines of a table's findings, gathered while popr's reading goes on
// (which no write may interrupt) and written once it has ended. They are
// kept as the writes that will take them: whole lines, at most PIPE_BUF
// bytes a write where the lines allow. A pipe takes such a write whole, so
// that the lines of programs writing into one pipe never mix.
#pragma once

#include <limits.h>

#include <cstddef>
#include <string>
#include <vector>

namespace popr::check {

class FindingLines {
 public:
  // A line, put by append (which appends it without its line feed) at the
  // end of the last write or, when it does not fit there, as the next.
  template <typename Append>
  void Add(Append append) {
    if (writes_.empty()) Start();
    std::string& last = writes_.back();
    if (last.size() + Room <= PIPE_BUF) {
      // A line of the usual length fits: it is put in place, not copied.
      size_t before = last.size();
      append(last);
      last += '\n';
      if (last.size() <= PIPE_BUF || before == 0) return;
      line_.assign(last, before);
      last.resize(before);
    } else {
      line_.clear();
      append(line_);
      line_ += '\n';
      if (last.size() + line_.size() <= PIPE_BUF || last.empty()) {
        last += line_;
        return;
      }
    }
    Start();
    writes_.back() += line_;
  }
  const std::vector<std::string>& Writes() const { return writes_; }
  void Clear() { writes_.clear(); }

 private:
  static constexpr size_t Room = 512;
  void Start() { writes_.emplace_back().reserve(PIPE_BUF); }
  std::vector<std::string> writes_;
  std::string line_;  // a line that may not fit in the last write
};

}  // namespace popr::check
