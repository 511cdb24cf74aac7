#include "popr-tzdb/summer_table.h"

#include "popr-tzdb/offsets.h"
#include "popr-tzdb/summer.h"
#include "popr-tzdb/table_text.h"

namespace popr::tzdb {

std::string SummerTable(const Database& db, const SummerRequest& request, std::vector<std::string>& notes) {
  if (!request.savingHours && !db.HasSource()) {
    throw Failure{ExitUsage, "no tzdata.zi in " + db.Dir() +
                                 ": without the standard offsets of the source the saving is not known"
                                 " (give it with --saving HOURS)"};
  }
  cctz::time_zone tz = db.CompiledZone(request.zone);
  Savings savings;
  savings.hours = request.savingHours;
  OffsetHistory history;
  if (db.HasSource()) {
    try {
      history = StandardOffsetHistory(db.SourceZone(request.zone), tz);
    } catch (const std::runtime_error& inconsistent) {
      throw Failure{ExitUsage, db.Dir() + "/tzdata.zi: " + inconsistent.what()};
    }
    savings.history = &history;
  }
  TableText table;
  table.Comment("popr summer table of " + request.zone + " from the time zone database" +
                (db.Version().empty() ? std::string() : " " + db.Version()) + ", written by: " +
                request.command);
  table.Comment("year, saving in hours, the switch into summer time and the switch back,"
                " each on the clock just before it");
  if (db.HasSource() && !request.savingHours) {
    if (std::optional<int64_t> year = FirstNegativeSaving(tz, history)) {
      table.Comment("from " + std::to_string(*year) +
                    " the standard offset is the summer one: the database gives winter a negative"
                    " saving, and its blocks have a negative value");
    }
  }
  std::vector<SummerYear> years = SummerYears(tz, savings, request.fromYear, request.toYear);
  if (years.empty()) {
    notes.push_back(request.zone + " has no summer time from " + std::to_string(request.fromYear) +
                    " to " + std::to_string(request.toYear));
  }
  for (const SummerYear& year : years) {
    table.Line("");
    if (!year.whyNot.empty()) {
      std::string note = std::to_string(year.year) + " not written: " + year.whyNot;
      table.Comment(note);
      notes.push_back(request.zone + " " + note);
      continue;
    }
    table.Line(std::to_string(year.year));
    table.Line(std::to_string(year.savingHours));
    table.Line(SwitchLine(year.into.clock));
    table.Line(SwitchLine(year.back.clock));
  }
  return table.Text();
}

}  // namespace popr::tzdb
