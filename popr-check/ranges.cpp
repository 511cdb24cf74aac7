/*
 * Builds the quoted ranges from the limit constants themselves; limits of -5 and 7 would read
 * "-5..7".
 */
#include "popr-check/ranges.h"

#include "calendar/dates.h"
#include "records/layouts.h"

namespace popr::check {

namespace {

std::string Range(long first, long last) { return std::to_string(first) + ".." + std::to_string(last); }

}  // namespace

std::string YearRange() { return Range(MinYear, MaxYear); }

std::string WholeRange() { return Range(MinWholeValue, MaxWholeValue); }

}  // namespace popr::check
