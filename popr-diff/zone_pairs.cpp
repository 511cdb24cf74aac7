/*
 * Pairs the zones of two record sets for showing side by side, in two passes. The first gives each
 * new zone the index of its old match or -1, by label when both sides have names, else by
 * position. The second walks the new zones in order and slips the unmatched old ones in between,
 * so that each old zone comes out once.
 */
#include "popr-diff/zone_pairs.h"

#include <algorithm>
#include <deque>
#include <map>

#include "cli/zone_names.h"

namespace popr::diff {

// Records count from 1, so record 3 reads headers[2]; with two headers it lies past the end and
// gets the empty name.
std::string NameOf(const std::vector<std::string>* headers, int record) {
  if (headers == nullptr || static_cast<size_t>(record) > headers->size()) return "";
  return cli::ZoneName((*headers)[static_cast<size_t>(record) - 1]);
}

std::string LabelOf(const std::vector<std::string>* headers, int record) {
  std::string name = NameOf(headers, record);
  return name.empty() ? "record " + std::to_string(record) : name;
}

std::vector<ZonePair> PairZones(const RecordSet& old, const RecordSet& now, const Names& names) {
  std::vector<int> match(now.zones.size(), -1);
  std::vector<bool> matched(old.zones.size(), false);
  if (names.old != nullptr && names.now != nullptr) {
    std::map<std::string, std::deque<size_t>> oldByName;
    for (size_t k = 0; k < old.zones.size(); ++k) oldByName[LabelOf(names.old, old.zones[k].record)].push_back(k);
    for (size_t k = 0; k < now.zones.size(); ++k) {
      // The index operator makes an empty queue for a label that the old file lacks, which the
      // next line takes as no match.
      auto& candidates = oldByName[LabelOf(names.now, now.zones[k].record)];
      if (candidates.empty()) continue;
      match[k] = static_cast<int>(candidates.front());
      matched[candidates.front()] = true;
      candidates.pop_front();
    }
  } else {
    for (size_t k = 0; k < now.zones.size() && k < old.zones.size(); ++k) {
      match[k] = static_cast<int>(k);
      matched[k] = true;
    }
  }
  std::vector<ZonePair> pairs;
  size_t nextOld = 0;
  // nextOld moves forward only, so no old zone is put out twice even when matches run backwards.
  // With old A, B and new X, B, the limit of 1 at X puts out A, then X follows, then the pair of
  // B.
  auto oldOnlyBefore = [&](size_t limit) {
    for (; nextOld < limit; ++nextOld) {
      if (!matched[nextOld]) pairs.push_back(ZonePair{&old.zones[nextOld], nullptr});
    }
  };
  for (size_t k = 0; k < now.zones.size(); ++k) {
    if (match[k] < 0) {
      // A zone only in the new file comes after the old one it stands in
      // place of.
      oldOnlyBefore(std::min(k + 1, old.zones.size()));
      pairs.push_back(ZonePair{nullptr, &now.zones[k]});
      continue;
    }
    oldOnlyBefore(static_cast<size_t>(match[k]));
    pairs.push_back(ZonePair{&old.zones[static_cast<size_t>(match[k])], &now.zones[k]});
  }
  oldOnlyBefore(old.zones.size());
  return pairs;
}

}  // namespace popr::diff
