/*
 * Turns one request into the text of a summer table. The saving comes from the request or from the
 * standard offsets of the source, so one of the two must be there before the zone is loaded. The
 * heading comments go in first, then the years in the order SummerYears returns them: a block
 * where the year fits, otherwise a comment that is repeated in notes. Table writes pass through
 * one check that throws, so a failed write never returns a partial table.
 */
#include "popr-tzdb/summer_table.h"

#include "popr-tzdb/offsets.h"
#include "popr-tzdb/summer.h"
#include "popr-tzdb/table_text.h"

namespace popr::tzdb {

std::string SummerTable(const Database& db, const SummerRequest& request, std::vector<std::string>& notes) {
  if (!request.savingHours && !db.HasSource()) {
    throw Failure{cli::Trouble, db.Dir() + "/tzdata.zi: no such file: without the standard offsets of the"
                                            " source the saving is not known (give it with --saving HOURS)"};
  }
  cctz::time_zone tz = db.CompiledZone(request.zone);
  Savings savings;
  savings.hours = request.savingHours;
  OffsetHistory history;
  if (db.HasSource()) {
    try {
      history = StandardOffsetHistory(db.SourceZone(request.zone), tz);
    } catch (const std::runtime_error& inconsistent) {
      throw Failure{cli::Trouble, db.Dir() + "/tzdata.zi: " + inconsistent.what()};
    }
    // savings holds only a pointer, so history must stay alive, in this scope, until SummerYears
    // has returned.
    savings.history = &history;
  }
  TableText table;
  auto written = [&table](bool ok) { Written(ok, table); };
  written(table.WrappedComment("popr summer table of " + request.zone + " from the time zone database" +
                               (db.Version().empty() ? std::string() : " " + db.Version()) +
                               ", written by: " + request.command));
  written(table.WrappedComment("year, saving in hours, the switch into summer time and the switch back,"
                               " each on the clock just before it"));
  // Skipped when the request gives the saving, since the remark concerns savings worked out from
  // the source.
  if (db.HasSource() && !request.savingHours) {
    if (std::optional<int64_t> year = FirstNegativeSaving(tz, history)) {
      written(table.WrappedComment("from " + std::to_string(*year) +
                                   " the standard offset is the summer one: the database gives winter a"
                                   " negative saving, and its blocks have a negative value"));
    }
  }
  std::vector<SummerYear> years = SummerYears(tz, savings, request.fromYear, request.toYear);
  if (years.empty()) {
    notes.push_back(request.zone + " has no summer time from " + std::to_string(request.fromYear) +
                    " to " + std::to_string(request.toYear));
  }
  for (const SummerYear& year : years) {
    table.EmptyLine();
    if (!year.whyNot.empty()) {
      std::string note = std::to_string(year.year) + " not written: " + year.whyNot;
      written(table.WrappedComment(note));
      notes.push_back(request.zone + " " + note);
      continue;
    }
    written(table.YearLine(DMYtoDate(1, 1, static_cast<int16_t>(year.year))));
    written(table.WholeValue(year.savingHours));
    // The switch into summer time is written first even where the switch back is the earlier date.
    for (const Switch* sw : {&year.into, &year.back}) {
      DateTimeRec when = WhenOf(sw->clock);
      written(table.SwitchLine(when, IsLastSundayOfMonth(when.D), DateRange::Gregorian));
    }
  }
  return table.Text();
}

}  // namespace popr::tzdb
