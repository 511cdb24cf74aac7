#include "popr-tzdb/zones_table.h"

#include "popr-tzdb/summer.h"
#include "popr-tzdb/table_text.h"
#include "records/layouts.h"

namespace popr::tzdb {

namespace {

// A TZN table has room only for whole hours.
void CheckTznValue(const std::string& zone, int32_t seconds, const std::string& from) {
  if (seconds % 3600 != 0 || seconds / 3600 < -128 || seconds / 3600 > 127) {
    throw Failure{ExitCannotExpress,
                  zone + ": the standard offset " + HoursText(seconds) + " (" + OffsetHoursText(seconds) +
                      " hours, " + from + ") is not a whole number of hours, which a TZN table needs"
                      " (write TMZ, or leave out the earlier history with --since YEAR)"};
  }
}

// The value after a zone header and after each date line.
void Value(TableText& table, const std::string& zone, int32_t seconds, RecordKind format,
           const std::string& from) {
  if (format == RecordKind::Tzn) {
    CheckTznValue(zone, seconds, from);
    Written(table.WholeValue(seconds / 3600), table);
  } else {
    Written(table.TmzValue(OffsetHours(seconds)), table);
  }
}

std::string HeaderLine(size_t number, const std::string& name, const Zone& zone,
                       std::optional<int64_t> negativeFrom) {
  std::string remarks;
  if (zone.name != name) remarks = "a link to " + zone.name;
  if (negativeFrom) {
    if (!remarks.empty()) remarks += "; ";
    remarks += "from ";
    remarks += std::to_string(*negativeFrom);
    remarks += " the standard offset is the summer one: the database gives winter a negative saving";
  }
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on a
  // literal added in front of a temporary string.
  std::string line = "#";
  line += std::to_string(number);
  line += ' ';
  line += name;
  if (!remarks.empty()) {
    line += " (";
    line += remarks;
    line += ')';
  }
  return line;
}

}  // namespace

ZoneEntries SelectEntries(const OffsetHistory& history, std::optional<int64_t> sinceYear, size_t room) {
  ZoneEntries entries;
  entries.first = history.first;
  std::vector<DatedOffset>& changes = entries.changes;
  for (const OffsetChange& change : history.changes) {
    DatedOffset dated{cctz::civil_day(change.clockBefore), change.offset};
    if (!changes.empty() && changes.back().date == dated.date) changes.pop_back();
    int32_t inForce = changes.empty() ? entries.first : changes.back().offset;
    if (dated.offset != inForce) changes.push_back(dated);
  }
  if (sinceYear) {
    const cctz::civil_day since(*sinceYear, 1, 1);
    size_t kept = 0;
    while (kept < changes.size() && changes[kept].date < since) ++kept;
    if (kept > 0) entries.first = changes[kept - 1].offset;
    changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(kept));
  }
  if (changes.size() > room) {
    entries.dropped = changes.size() - room;
    entries.first = changes[entries.dropped - 1].offset;
    entries.exactFrom = changes[entries.dropped - 1].date;
    changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(entries.dropped));
  }
  return entries;
}

std::string ZonesTable(const Database& db, const ZonesRequest& request, std::vector<std::string>& notes) {
  const size_t room =
      static_cast<size_t>(request.format == RecordKind::Tzn ? TznZone::Entries : TmzZone::Entries) - 1;
  TableText table;
  Written(table.FormatLine(request.format), table);
  Written(table.WrappedComment("popr zones table of the standard offsets of the time zone database" +
                               (db.Version().empty() ? std::string() : " " + db.Version()) +
                               ", written by: " + request.command),
          table);
  for (size_t k = 0; k < request.zones.size(); ++k) {
    const std::string& name = request.zones[k];
    const Zone& zone = db.SourceZone(name);
    cctz::time_zone tz = db.CompiledZone(name);
    OffsetHistory history;
    try {
      history = StandardOffsetHistory(zone, tz);
    } catch (const std::runtime_error& inconsistent) {
      throw Failure{ExitUsage, db.Dir() + "/tzdata.zi: " + inconsistent.what()};
    }
    ZoneEntries entries = SelectEntries(history, request.sinceYear, room);
    table.EmptyLine();
    // Before the header: popr takes the line after a header as its value.
    if (entries.dropped > 0) {
      std::string note = name + ": " + std::to_string(entries.changes.size() + entries.dropped) +
                         " changes of the standard offset, more than the " + std::to_string(room) +
                         " a record holds: the " + std::to_string(entries.dropped) +
                         " earliest are left out, and the zone's history is exact from " +
                         GregorianDateText(entries.exactFrom);
      Written(table.WrappedComment(note), table);
      notes.push_back(note);
    }
    Written(table.Header(HeaderLine(k + 1, name, zone, FirstNegativeSaving(tz, history))), table);
    std::string from = entries.dropped > 0 ? "from " + GregorianDateText(entries.exactFrom)
                       : request.sinceYear ? "on 01.01." + std::to_string(*request.sinceYear)
                                           : "at the zone's start";
    Value(table, name, entries.first, request.format, from);
    for (const DatedOffset& change : entries.changes) {
      if (!IsWritableDate(change.date)) {
        throw Failure{ExitCannotExpress,
                      name + ": its change on " + GregorianDateText(change.date) +
                          " cannot be written: popr reads the dates from 15.10.1582 to 31.12.3999"
                          " only as the database means them (--since YEAR leaves out earlier changes)"};
      }
      Written(table.DateLine(DayOf(change.date), DateRange::Gregorian), table);
      Value(table, name, change.offset, request.format, "from " + GregorianDateText(change.date));
    }
  }
  return table.Text();
}

}  // namespace popr::tzdb
