/*
 * Looks a day up by scanning a short vector until a 33rd distinct day copies it into a map, which
 * alone answers until Clear.
 */
#include "popr-check/first_lines.h"

namespace popr::check {

uint32_t FirstLines::Note(Date day, uint32_t line) {
  if (many_.empty()) {
    for (const auto& [noted, first] : few_) {
      if (noted == day) return first;
    }
    if (few_.size() < Few) {
      few_.emplace_back(day, line);
      return 0;
    }
    many_.insert(few_.begin(), few_.end());
  }
  auto [at, fresh] = many_.try_emplace(day, line);
  return fresh ? 0 : at->second;
}

void FirstLines::Clear() {
  few_.clear();
  many_.clear();
}

}  // namespace popr::check
