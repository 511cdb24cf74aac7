/*
 * Draws one pair of files on the page: heading, listing, then charts. Summer files get a single
 * chart of their years. For zone files the differences are first gathered by pair of record
 * numbers, then PairZones gives the pairs to draw and each looks up what was gathered for it.
 */
#include "popr-diff/review_page.h"

#include <algorithm>
#include <map>
#include <utility>

#include "popr-diff/report.h"
#include "popr-diff/zone_pairs.h"

namespace popr::diff {

void DrawComparison(charts::Page& page, const RecordSet& old, const RecordSet& now, const Names& names,
                    const std::string& oldFile, const std::string& newFile,
                    const std::vector<Difference>& differences, bool all) {
  bool summer = now.kind == RecordKind::Som;
  page.Heading(newFile + " against " + oldFile);
  page.Listing(ListingLines(differences));
  // Notes do not count as differences, so this paragraph can follow a listing that is not empty.
  // An empty list passes too.
  if (std::all_of(differences.begin(), differences.end(), [](const Difference& d) { return IsNote(d.change); })) {
    page.Paragraph(summer ? "Nothing differs: every year has the same summer time in both files."
                          : "Nothing differs: every zone has the same corrections in both files.");
  }
  if (summer) {
    page.SummerChart("summer time of " + newFile + " against " + oldFile + ", each year", &old.years, now.years);
    return;
  }
  // What each pair of records differs in: the runs to shade, and whether its
  // corrections or entries differ at all (a zone renumbered alone does not).
  struct Drawn {
    std::vector<charts::Run> runs;
    bool differs = false;
  };
  // The key is the old and new record number, 0 for a side without the zone. The lookup below
  // builds its key the same way, and the two must agree or a changed zone would go undrawn.
  std::map<std::pair<int, int>, Drawn> drawn;
  for (const Difference& d : differences) {
    Drawn& zone = drawn[{d.oldRecord, d.newRecord}];
    if (d.change == Change::Corrections) zone.runs.push_back(charts::Run{d.first, d.last});
    zone.differs = zone.differs || d.change == Change::Corrections || d.change == Change::Entry ||
                   d.change == Change::ZoneOnlyOld || d.change == Change::ZoneOnlyNew;
  }
  for (const ZonePair& pair : PairZones(old, now, names)) {
    auto found = drawn.find({pair.old != nullptr ? pair.old->record : 0, pair.now != nullptr ? pair.now->record : 0});
    bool differs = found != drawn.end() && found->second.differs;
    if (!differs && !all) continue;
    if (pair.old == nullptr || pair.now == nullptr) {
      // A zone of one side only is drawn alone.
      page.ZoneChart(pair.now != nullptr ? LabelOf(names.now, pair.now->record) : LabelOf(names.old, pair.old->record),
                     nullptr, pair.now != nullptr ? pair.now->steps : pair.old->steps, {},
                     pair.now != nullptr ? "only in the new file" : "only in the old file");
    } else {
      // The runs are read only when differs is true, which also means that found is not the end of
      // the map. A pair that differs by entries has no runs, so nothing is shaded.
      page.ZoneChart(LabelOf(names.now, pair.now->record), &pair.old->steps, pair.now->steps,
                     differs ? found->second.runs : std::vector<charts::Run>{});
    }
  }
}

}  // namespace popr::diff
