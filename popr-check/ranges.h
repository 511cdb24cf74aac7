// The ranges that popr holds a table's years and whole values to, written
// as the findings quote them (first..last), from the very limits popr
// tests against.
#pragma once

#include <string>

namespace popr::check {

// The years a date converts in: the calendar's MinYear to MaxYear.
std::string YearRange();
// The whole values, a TZN correction or a summer value, that popr stores
// in a byte: MinWholeValue to MaxWholeValue.
std::string WholeRange();

}  // namespace popr::check
