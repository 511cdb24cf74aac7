/*
 * Turns the standard offsets of the requested zones into table text. For each name ZonesTable gets
 * the source lines and the compiled file, works out their history or reuses it, cuts it with
 * SelectEntries to what a record holds and checks that the chosen format can express it. Reasons
 * against a zone go into one list: after the first, the remaining zones are still checked but no
 * longer written. The text is returned only when that list is empty; otherwise the reasons are
 * thrown as one Failure.
 */
#include "popr-tzdb/zones_table.h"

#include <map>

#include "popr-tzdb/summer.h"
#include "popr-tzdb/table_text.h"
#include "records/layouts.h"

namespace popr::tzdb {

namespace {

// Whether a TZN table holds the offset: whole hours that a TZN value holds.
bool WholeHours(int32_t seconds) {
  // The remainder works west of Greenwich too: -12600 seconds (-3:30) leaves -1800 and is refused,
  // while -18000 divides to -5.
  return seconds % 3600 == 0 && seconds / 3600 >= MinWholeValue && seconds / 3600 <= MaxWholeValue;
}

// Why a TZN table cannot hold the zone's entries, and what would let it,
// or empty when it can. The advice is the year from which --since leaves
// out every offset that is not whole hours, from the whole history.
std::string TznTrouble(const std::string& zone, const OffsetHistory& history, const ZoneEntries& entries,
                       const std::string& from) {
  std::string first;
  // Only the earliest offending offset is named, and entries.first holds before the changes, so it
  // is looked at first.
  if (!WholeHours(entries.first)) {
    first = HoursText(entries.first) + " (" + OffsetHoursText(entries.first) + " hours, " + from + ")";
  } else {
    for (const DatedOffset& change : entries.changes) {
      if (WholeHours(change.offset)) continue;
      first = HoursText(change.offset) + " (" + OffsetHoursText(change.offset) + " hours, from " +
              GregorianDateText(change.date) + ")";
      break;
    }
  }
  if (first.empty()) return "";
  // The entries given may already be cut by --since or the room, so the advice uses the full
  // history: room for one change more than there are drops nothing.
  ZoneEntries all = SelectEntries(history, std::nullopt, history.changes.size() + 1);
  size_t afterLast = WholeHours(all.first) ? 0 : 1;  // the entry after the last one not whole
  for (size_t k = 0; k < all.changes.size(); ++k) {
    // With first as entry 0, changes[k] is entry k + 1 and its successor k + 2, found below as
    // changes[afterLast - 1]. If the last of 3 changes is not whole, afterLast is 4, past the end,
    // and the advice stays at TMZ alone.
    if (!WholeHours(all.changes[k].offset)) afterLast = k + 2;
  }
  std::string advice = "write TMZ: the zone's offset is not whole hours to this day";
  if (afterLast > 0 && afterLast <= all.changes.size()) {
    const cctz::civil_day& since = all.changes[afterLast - 1].date;
    int64_t year = since.year() + (since.month() == 1 && since.day() == 1 ? 0 : 1);
    advice = "write TMZ, or leave out the history before " + std::to_string(year) + " with --since " +
             std::to_string(year);
  }
  return zone + ": the standard offset " + first +
         " is not a whole number of hours, which a TZN table needs (" + advice + ")";
}

// The value after a zone header and after each date line.
void Value(TableText& table, int32_t seconds, RecordKind format) {
  // The division is exact: ZonesTable writes a TZN zone only after TznTrouble found its offsets
  // whole.
  if (format == RecordKind::Tzn) {
    Written(table.WholeValue(seconds / 3600), table);
  } else {
    Written(table.TmzValue(OffsetHours(seconds)), table);
  }
}

// Gives for example "#3 T/Own (a link to T/Base)"; a second remark follows in the same brackets
// after a semicolon.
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
    // The date is the one on the clock before the change: 19:00 on 31 December by the old clock is
    // dated 31 December, even if the new clock already shows 1 January.
    DatedOffset dated{cctz::civil_day(change.clockBefore), change.offset};
    // The earlier change of the same date goes before inForce is read, so the new offset is
    // compared with what held before that day. From 1 hour, a change to 2 and back to 1 on one
    // date leaves no entry.
    if (!changes.empty() && changes.back().date == dated.date) changes.pop_back();
    int32_t inForce = changes.empty() ? entries.first : changes.back().offset;
    if (dated.offset != inForce) changes.push_back(dated);
  }
  if (sinceYear) {
    const cctz::civil_day since(*sinceYear, 1, 1);
    // Despite its name, kept counts the changes before since, which are the ones erased. The last
    // of them gives the new first offset; a change dated 1 January itself stays an entry.
    size_t kept = 0;
    while (kept < changes.size() && changes[kept].date < since) ++kept;
    if (kept > 0) entries.first = changes[kept - 1].offset;
    changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(kept));
  }
  if (changes.size() > room) {
    entries.dropped = changes.size() - room;
    // Both values must be read before the erase. With 4 changes and room for 2, dropped is 2 and
    // changes[1], the last one left out, supplies the first offset and its date.
    entries.first = changes[entries.dropped - 1].offset;
    entries.exactFrom = changes[entries.dropped - 1].date;
    changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(entries.dropped));
  }
  return entries;
}

std::string ZonesTable(const Database& db, const ZonesRequest& request, std::vector<std::string>& notes) {
  if (!db.HasSource()) {
    throw Failure{cli::Trouble, db.Dir() + "/tzdata.zi: no such file: the standard offsets cannot be read"
                                           " exactly from the compiled files alone, so no zones table is made"};
  }
  // One entry of the record goes to the first offset, the rest to changes.
  const size_t room =
      static_cast<size_t>(request.format == RecordKind::Tzn ? TznZone::Entries : TmzZone::Entries) - 1;
  TableText table;
  Written(table.FormatLine(request.format), table);
  Written(table.WrappedComment("popr zones table of the standard offsets of the time zone database" +
                               (db.Version().empty() ? std::string() : " " + db.Version()) +
                               ", written by: " + request.command),
          table);
  // The zones the table cannot hold, each with its reason: all are told
  // before the run ends, and none of the table is written.
  std::vector<std::string> cannotHold;
  // A link has its target's source lines, and as zic writes it, its
  // compiled file: the history of both is worked out once.
  struct Worked {
    cctz::time_zone tz;
    OffsetHistory history;
    std::optional<int64_t> negativeFrom;
  };
  std::map<const Zone*, Worked> worked;
  for (size_t k = 0; k < request.zones.size(); ++k) {
    const std::string& name = request.zones[k];
    const Zone* found = nullptr;
    cctz::time_zone tz;
    try {
      found = &db.SourceZone(name);
      tz = db.CompiledZone(name);
    } catch (const Failure& unknown) {
      // A Failure with status Found joins the list and the loop goes on; another status ends the
      // call at once.
      if (unknown.status != cli::Found) throw;
      cannotHold.push_back(unknown.message);
      continue;
    }
    const Zone& zone = *found;
    auto [known, fresh] = worked.try_emplace(found);
    Worked& work = known->second;
    // A link whose compiled file differs from the one last used shares the source lines but not
    // the history, so that is worked out anew and replaces the stored one.
    if (fresh || work.tz != tz) {
      try {
        work.history = StandardOffsetHistory(zone, tz);
      } catch (const std::runtime_error& inconsistent) {
        throw Failure{cli::Trouble, db.Dir() + "/tzdata.zi: " + inconsistent.what()};
      }
      work.tz = tz;
      work.negativeFrom = zone.negativeSave ? FirstNegativeSaving(tz, work.history) : std::nullopt;
    }
    const OffsetHistory& history = work.history;
    ZoneEntries entries = SelectEntries(history, request.sinceYear, room);
    // Dropped changes are asked about first: the first value then holds from the last dropped
    // change, not from the start of the --since year.
    std::string from = entries.dropped > 0 ? "from " + GregorianDateText(entries.exactFrom)
                       : request.sinceYear ? "on 01.01." + std::to_string(*request.sinceYear)
                                           : "at the zone's start";
    if (request.format == RecordKind::Tzn) {
      if (std::string why = TznTrouble(name, history, entries, from); !why.empty()) {
        cannotHold.push_back(why);
        continue;
      }
    }
    bool writable = true;
    for (const DatedOffset& change : entries.changes) {
      if (IsWritableDate(change.date)) continue;
      cannotHold.push_back(name + ": its change on " + GregorianDateText(change.date) +
                           " cannot be written: popr reads the dates from " +
                           GregorianDateText(FirstWritableDate()) + " to " +
                           GregorianDateText(LastWritableDate()) +
                           " only as the database means them (--since YEAR leaves out earlier changes)");
      writable = false;
      break;
    }
    if (!writable || !cannotHold.empty()) continue;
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
    // The number is the zone's place in the request. A returned table has no gaps in it, as one
    // refused zone makes the whole call throw.
    Written(table.Header(HeaderLine(k + 1, name, zone, work.negativeFrom)), table);
    Value(table, entries.first, request.format);
    for (const DatedOffset& change : entries.changes) {
      Written(table.DateLine(DayOf(change.date), DateRange::Gregorian), table);
      Value(table, change.offset, request.format);
    }
  }
  if (!cannotHold.empty()) {
    std::string message;
    for (const std::string& why : cannotHold) message += (message.empty() ? "" : "\n") + why;
    throw Failure{cli::Found, message};
  }
  return table.Text();
}

}  // namespace popr::tzdb
