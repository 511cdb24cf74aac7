// Days, each with the line it first stood on: the dates of a zone, the
// years of a summer table, for the findings that a day repeats. A zone's
// dozen dates are looked through one by one; beyond a few, a map keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "calendar/dates.h"

namespace popr::check {

class FirstLines {
 public:
  // The line day first stood on, when it stood before; otherwise 0, and
  // line is noted as its first.
  uint32_t Note(Date day, uint32_t line);
  void Clear();

 private:
  static constexpr size_t Few = 32;
  std::vector<std::pair<Date, uint32_t>> few_;
  std::map<Date, uint32_t> many_;  // all of them, once there are more than a few
};

}  // namespace popr::check
