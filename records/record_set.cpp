/*
 * Reads a file record by record through RecordReader, decodes each record and keeps only its
 * meaningful part in a RecordSet. ReadRecordSet opens the input and picks the zone or the year
 * path by kind. A failure to open or read leaves impossible false, while content that breaks a
 * rule sets it. After a false return the set may be partly filled and should not be used.
 */
#include "records/record_set.h"

#include <cmath>
#include <cstring>

#include "records/record_reader.h"

namespace popr {

namespace {

template <typename Zone>
bool ReadZones(RecordReader& reader, RecordSet& set, std::string& why, bool& impossible) {
  uint8_t bytes[Zone::Size];
  while (reader.Next(bytes, why)) {
    Zone zone;
    DecodeRecord(bytes, zone);
    ZoneEntries entries;
    entries.record = static_cast<int>(set.zones.size()) + 1;
    for (int k = 1; k <= UsedEntries(zone); ++k) {
      // A TZN correction of -128 to 127 is exact as a float, so the finite test below can fail
      // only for TMZ values.
      entries.steps.push_back(ZoneStep{zone.At(k).day, static_cast<float>(zone.At(k).correction)});
      if (!std::isfinite(entries.steps.back().value)) {
        why = "record " + std::to_string(entries.record) + ", entry " + std::to_string(k) +
              ": the value is not a finite number, which no table gives";
        impossible = true;
        return false;
      }
    }
    // steps[0] exists because UsedEntries returns at least 1.
    if (entries.steps[0].day != MinDate) {
      why = "record " + std::to_string(entries.record) + ": entry 1 holds day " +
            std::to_string(entries.steps[0].day) + ", not the earliest date, which every zone starts at";
      impossible = true;
      return false;
    }
    set.zones.push_back(std::move(entries));
  }
  // Next returns false at the end of the file and on a read error alike; Failed() tells them
  // apart.
  return !reader.Failed();
}

bool ReadYears(RecordReader& reader, RecordSet& set, std::string& why, bool& impossible) {
  uint8_t bytes[YearRecord::Size];
  std::vector<YearRecord> records;
  while (reader.Next(bytes, why)) {
    YearRecord record;
    DecodeRecord(bytes, record);
    records.push_back(record);
  }
  if (reader.Failed()) return false;
  if (reader.Leftover() > 0) return true;  // the caller says what is wrong with the size
  if (records.empty() || !SameRecord(records.front(), OpeningSentinel())) {
    why = "no opening record: a summer file starts with it";
    impossible = true;
    return false;
  }
  // A lone opening record is refused here, as one record cannot be both ends.
  if (records.size() < 2 || !SameRecord(records.back(), ClosingSentinel())) {
    why = "no closing record: a summer file ends with it";
    impossible = true;
    return false;
  }
  // Five records give three years; the two sentinels alone give none, which is accepted.
  set.years.assign(records.begin() + 1, records.end() - 1);
  return true;
}

}  // namespace

// An empty zone file gives true and no zones, but an empty summer file is refused for want of its
// opening record.
bool ReadRecordSet(const char* path, RecordKind kind, RecordSet& set, std::string& why, bool& impossible) {
  set = RecordSet{};
  set.kind = kind;
  impossible = false;
  RecordReader reader;
  bool opened = std::strcmp(path, "-") == 0 ? reader.OpenStandardInput(RecordSize(kind), why)
                                             : reader.Open(path, RecordSize(kind), why);
  if (!opened) return false;
  bool read = kind == RecordKind::Som     ? ReadYears(reader, set, why, impossible)
              : kind == RecordKind::Tmz   ? ReadZones<TmzZone>(reader, set, why, impossible)
                                          : ReadZones<TznZone>(reader, set, why, impossible);
  if (!read) return false;
  if (reader.Leftover() > 0) {
    size_t records = kind == RecordKind::Som ? set.years.size() + 2 : set.zones.size();
    why = std::to_string(reader.Leftover()) + " bytes after record " + std::to_string(records) +
          ": the size is not a whole number of " + std::to_string(RecordSize(kind)) + "-byte records";
    impossible = true;
    return false;
  }
  return true;
}

}  // namespace popr
