/*
 * Reads a record file whole into a RecordSet, or refuses it with a reason. ReadRecordSet opens the
 * file or the standard input and picks the reader by kind; ReadZones checks each record as it
 * comes, ReadYears once all are read. When the result is false, impossible tells contents that
 * break the record rules from a file that could not be opened or read, and set may be partly
 * filled.
 */
#include "records/record_set.h"

#include <cstring>

#include "records/record_reader.h"
#include "records/record_rules.h"

namespace popr {

namespace {

// A record popr cannot have made: the first, as popr-dump tells it.
bool Impossible(int record, const std::vector<Problem>& problems, std::string& why, bool& impossible) {
  if (problems.empty()) return false;
  why = Describe(record, problems);
  impossible = true;
  return true;
}

// Each reads the file's whole records into set, counting them in records.
template <typename Zone>
bool ReadZones(RecordReader& reader, RecordSet& set, int& records, std::string& why, bool& impossible) {
  uint8_t bytes[Zone::Size];
  while (reader.Next(bytes, why)) {
    Zone zone;
    DecodeRecord(bytes, zone);
    ZoneEntries entries;
    entries.record = static_cast<int>(set.zones.size()) + 1;
    if (Impossible(entries.record, ZoneProblems(zone), why, impossible)) return false;
    for (int k = 1; k <= UsedEntries(zone); ++k) {
      entries.steps.push_back(ZoneStep{zone.At(k).day, static_cast<float>(zone.At(k).correction)});
    }
    records = entries.record;
    set.zones.push_back(std::move(entries));
  }
  // Next also returns false on a failed read; why then holds its reason and impossible stays
  // false.
  return !reader.Failed();
}

bool ReadYears(RecordReader& reader, RecordSet& set, int& count, std::string& why, bool& impossible) {
  uint8_t bytes[YearRecord::Size];
  // All records are kept before the first is checked, because YearProblems must be told which one
  // is the last.
  std::vector<YearRecord> records;
  while (reader.Next(bytes, why)) {
    YearRecord record;
    DecodeRecord(bytes, record);
    records.push_back(record);
  }
  if (reader.Failed()) return false;
  count = static_cast<int>(records.size());
  // A lone record cannot be both the opening and the closing one, so it is refused in this loop;
  // after it there are either no records or at least two.
  for (size_t k = 0; k < records.size(); ++k) {
    std::vector<Problem> problems = YearProblems(records[k], k == 0, k + 1 == records.size());
    if (Impossible(static_cast<int>(k) + 1, problems, why, impossible)) return false;
  }
  // Bytes left over without a whole record are not refused here: ReadRecordSet reports them as a
  // wrong size.
  if (records.empty() && reader.Leftover() == 0) {
    why = WhyNoSummerRecords();
    impossible = true;
    return false;
  }
  // Between the opening and the closing record.
  if (records.size() >= 2) set.years.assign(records.begin() + 1, records.end() - 1);
  return true;
}

}  // namespace

bool ReadRecordSet(const char* path, RecordKind kind, RecordSet& set, std::string& why, bool& impossible) {
  set = RecordSet{};
  set.kind = kind;
  impossible = false;
  RecordReader reader;
  bool opened = std::strcmp(path, "-") == 0 ? reader.OpenStandardInput(RecordSize(kind), why)
                                             : reader.Open(path, RecordSize(kind), why);
  if (!opened) return false;
  int records = 0;
  bool read = kind == RecordKind::Som     ? ReadYears(reader, set, records, why, impossible)
              : kind == RecordKind::Tmz   ? ReadZones<TmzZone>(reader, set, records, why, impossible)
                                          : ReadZones<TznZone>(reader, set, records, why, impossible);
  if (!read) return false;
  // Looked at after the records, so a bad record is reported before a wrong size. A .tmz file of
  // 170 bytes whose one record passes is refused here, with 10 bytes after record 1.
  if (reader.Leftover() > 0) {
    why = WhyNotWholeRecords(reader.Leftover(), records, RecordSize(kind));
    impossible = true;
    return false;
  }
  return true;
}

}  // namespace popr
