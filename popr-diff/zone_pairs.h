// Which zone of the old file stands against which of the new: the one
// pairing that the listing, the JSON Lines and the page all show.
#pragma once

#include <string>
#include <vector>

#include "records/record_set.h"

namespace popr::diff {

// The zone headers that label each side's records, or null for none.
struct Names {
  const std::vector<std::string>* old = nullptr;
  const std::vector<std::string>* now = nullptr;
};

// A zone of either file, or both; null for the side without it.
struct ZonePair {
  const ZoneEntries* old = nullptr;
  const ZoneEntries* now = nullptr;
};

// The zones of two files paired, in the order shown: each new zone, and
// before it the old zones only in the old file that stood before its match.
// With both names tables zones are matched by name (a zone without one by
// its record, a name given twice in the order of the records), else by
// record number.
std::vector<ZonePair> PairZones(const RecordSet& old, const RecordSet& now, const Names& names);

// A zone's name from its side's names table; empty when it has none.
std::string NameOf(const std::vector<std::string>* headers, int record);
// What zones are matched and drawn by: the name, else "record N".
std::string LabelOf(const std::vector<std::string>* headers, int record);

}  // namespace popr::diff
