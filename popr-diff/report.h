// The two forms of popr-diff's report: the listing for an operator's eye,
// one line per difference, grouped by zone and aligned, and JSON Lines for
// scripts, one object per difference.
#pragma once

#include <string>
#include <vector>

#include "popr-diff/differences.h"

namespace popr::diff {

// The lines of the listing of one pair of files.
std::vector<std::string> ListingLines(const std::vector<Difference>& differences);

// The same for a pair of two folders' files: "NEW (against OLD):", then the
// lines indented; none when the pair has no differences.
std::vector<std::string> FolderListingLines(const std::string& oldFile, const std::string& newFile,
                                            const std::vector<Difference>& differences);

// "from 26.10.2014", "01.01.1870 to 31.12.1905", "until 31.12.1905",
// "always": the days of a run.
std::string DaysText(Date first, Date last);

// One JSON object, on one line, without the line end.
std::string JsonLine(const Difference& difference);

}  // namespace popr::diff
