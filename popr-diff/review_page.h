// What popr-diff --html draws of one pair of files, the review page an
// operator looks at before new records go live.
#pragma once

#include <string>
#include <vector>

#include "charts/page.h"
#include "popr-diff/differences.h"
#include "records/record_set.h"

namespace popr::diff {

// Draws the comparison of old and now, the files named oldFile and newFile,
// whose differences CompareSets gave with names: a heading, the listing or
// that nothing differs, and the charts: the summer years of summer files,
// else one chart for each zone that differs (with all, for each zone), the
// zones paired as the differences pair them.
void DrawComparison(charts::Page& page, const RecordSet& old, const RecordSet& now, const Names& names,
                    const std::string& oldFile, const std::string& newFile,
                    const std::vector<Difference>& differences, bool all);

}  // namespace popr::diff
