// popr-diff on generated pairs: a zones table and a copy of it with random
// edits, both compiled by popr in-process. What popr-diff reports must be
// what a comparison of its own finds here: the two corrections evaluated
// from the records' bytes at every day where either side has an entry and
// the day before it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "popr-diff/diff.h"
#include "tests/support/capture.h"
#include "tests/support/records.h"
#include "tests/support/sanitized.h"
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace popr {
namespace {

// Fewer pairs where every run is slower (the sanitizers).
constexpr int PairCount = testkit::Sanitized ? 300 : 3000;

constexpr int32_t Earliest = testkit::Earliest, Latest = testkit::Latest;

// One entry of a table, written as two lines of text. A zone's first Line is its header with the
// value that holds before any change.
struct Line {
  std::string date;   // a date line, or a header when it starts with "#"
  std::string value;
};

// Draws from a seeded mt19937, whose sequence the C++ standard fixes, and reduces it by plain
// modulo, so a seed gives the same tables with any library. One draw more or less shifts
// everything generated after it.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}
  // Gives 0 to n - 1; n must be above zero.
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  std::string Date() {
    if (Chance(3)) return "01.04.81";  // a bad date
    // Days stop at 28, so the date exists in every month; years run from 1900 to 2029.
    int year = 1900 + Below(130), month = 1 + Below(12), day = 1 + Below(28);
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return text;
  }
  std::string Value(bool tmz) {
    if (!tmz) return std::to_string(Below(25) - 12);
    static const char* const values[] = {"3", "4", "5.5", "-3.5", "2.5047222", "5.75", "0", "-0", "12.75", "1E1"};
    // The bound must match the number of values in the list.
    return values[Below(10)];
  }

  // A zone: its header, its first value and its date lines, mostly in
  // order.
  std::vector<Line> Zone(int number, bool tmz) {
    std::vector<Line> zone = {{"#" + std::to_string(number) + " Z" + std::to_string(number), Value(tmz)}};
    // At most 13 changes for a TMZ zone and 7 for a TZN one, which together with the first value
    // fit in the 20 and 10 entries of a record.
    int changes = Below(tmz ? 14 : 8);
    std::vector<std::string> dates;
    for (int k = 0; k < changes; ++k) dates.push_back(Date());
    // About one zone in seven keeps its dates as drawn, which brings in zones that have to be
    // compared entry by entry.
    if (!Chance(15)) {
      std::sort(dates.begin(), dates.end(), [](const std::string& a, const std::string& b) {
        // Compares year, month, day as text: "01.04.1981" becomes "19810401". The bad date becomes
        // "810401" and so sorts behind the real ones.
        return a.substr(6) + a.substr(3, 2) + a.substr(0, 2) < b.substr(6) + b.substr(3, 2) + b.substr(0, 2);
      });
    }
    for (const std::string& date : dates) zone.push_back({date, Value(tmz)});
    return zone;
  }

  // The edits an operator makes: a value changed, a date moved, a change
  // added or taken out, a zone added or taken out.
  void Edit(std::vector<std::vector<Line>>& zones, bool tmz) {
    // Edits may hit the same zone or put back an equal value, so an edited table can still compile
    // to the same records.
    int edits = 1 + Below(3);
    for (int k = 0; k < edits; ++k) {
      auto& zone = zones[static_cast<size_t>(Below(static_cast<int>(zones.size())))];
      size_t at = static_cast<size_t>(Below(static_cast<int>(zone.size())));
      switch (Below(6)) {
        case 0: zone[at].value = Value(tmz); break;
        // Index 0 is the zone's header, so its date is neither replaced here nor erased below;
        // only its value may change.
        case 1: if (at > 0) zone[at].date = Date(); break;
        // The new line goes in after the chosen one whatever its date, which can put an ordered
        // zone out of order.
        case 2: zone.insert(zone.begin() + static_cast<long>(at) + 1, Line{Date(), Value(tmz)}); break;
        case 3: if (at > 0) zone.erase(zone.begin() + static_cast<long>(at)); break;
        case 4: zones.push_back(Zone(static_cast<int>(zones.size()) + 1, tmz)); break;
        // The last zone stays, since the next edit picks from a list that must not be empty.
        case 5: if (zones.size() > 1) zones.pop_back(); break;
      }
    }
  }

 private:
  std::mt19937 random_;
};

std::string Table(const std::vector<std::vector<Line>>& zones, bool tmz) {
  std::string text = tmz ? "TMZ\r\n" : "TZN\r\n";
  for (const auto& zone : zones) {
    for (const Line& line : zone) text += line.date + "\r\n" + line.value + "\r\n";
  }
  return text;
}

using Entry = testkit::ZoneEntry;

// The used entries of each zone record, as the test kit decodes them.
std::vector<std::vector<Entry>> Zones(const std::string& bytes, bool tmz) {
  std::vector<std::vector<Entry>> zones = testkit::ZoneRecords(bytes, tmz);
  for (std::vector<Entry>& entries : zones) entries.resize(testkit::UsedEntries(entries));
  return zones;
}

// Tells which zones are expected to be compared by days. Equal days in a row are allowed; a bad
// day, -1, after the first entry is not.
bool Ordered(const std::vector<Entry>& entries) {
  for (size_t k = 1; k < entries.size(); ++k) {
    if (entries[k].day == -1 || entries[k].day < entries[k - 1].day) return false;
  }
  return true;
}

uint32_t On(const std::vector<Entry>& entries, int32_t day) {
  uint32_t value = entries.front().Bits();
  for (const Entry& e : entries) {
    if (e.day <= day) value = e.Bits();
  }
  return value;
}

// A value of popr-diff's JSON, as the bits of its single.
uint32_t Bits(const std::string& text) { return std::bit_cast<uint32_t>(std::strtof(text.c_str(), nullptr)); }

// The text after "name": in a JSON line, up to the next comma or brace.
std::string Field(const std::string& line, const std::string& name) {
  size_t at = line.find("\"" + name + "\":");
  if (at == std::string::npos) return "";
  at += name.size() + 3;
  // A string value keeps its quotes, which is why the test compares with quoted names; a number or
  // null comes back bare.
  size_t end = line[at] == '"' ? line.find('"', at + 1) + 1 : line.find_first_of(",}", at);
  return line.substr(at, end - at);
}

TEST(GeneratedPairs, ReportWhatTheCorrectionsDifferIn) {
  testkit::TempDir dir;
  Generator g(20261225);
  int pairs = 0, differing = 0, runsChecked = 0;
  for (int n = 0; n < PairCount; ++n) {
    bool tmz = g.Chance(50);
    std::vector<std::vector<Line>> zones;
    int count = 1 + g.Below(5);
    for (int z = 1; z <= count; ++z) zones.push_back(g.Zone(z, tmz));
    std::vector<std::vector<Line>> edited = zones;
    g.Edit(edited, tmz);
    dir.Write("old.txt", Table(zones, tmz));
    dir.Write("new.txt", Table(edited, tmz));
    int oldExit, newExit;
    {
      testkit::WorkingDir in(dir.Dir());
      oldExit = testkit::CaptureProgram(RunPopr, {"o", "old.txt"}).exitCode;
      newExit = testkit::CaptureProgram(RunPopr, {"n", "new.txt"}).exitCode;
    }
    ASSERT_EQ(oldExit, 0) << Table(zones, tmz);
    ASSERT_EQ(newExit, 0) << Table(edited, tmz);
    const char* ext = tmz ? "tmz" : "tzn";
    std::string oldPath = dir.Path(std::string("popr_o.") + ext), newPath = dir.Path(std::string("popr_n.") + ext);
    std::vector<std::vector<Entry>> was = Zones(dir.Read(std::string("popr_o.") + ext), tmz);
    std::vector<std::vector<Entry>> is = Zones(dir.Read(std::string("popr_n.") + ext), tmz);
    testkit::StreamsResult diff = testkit::RunCompanion(RunDiff, "popr-diff", {"--json", oldPath, newPath});
    ASSERT_EQ(diff.err, "");
    // What popr-diff says, zone by zone.
    std::map<int, std::vector<std::string>> runs;
    std::map<int, bool> byEntry, oneSide;
    std::istringstream lines(diff.out);
    bool anyDifference = false;
    for (std::string line; std::getline(lines, line);) {
      std::string change = Field(line, "change");
      int record = std::atoi(Field(line, "new_record") == "null" ? Field(line, "old_record").c_str()
                                                                  : Field(line, "new_record").c_str());
      if (change == "\"corrections\"") runs[record].push_back(line);
      if (change == "\"by-entry\"") byEntry[record] = true;
      if (change == "\"zone-only-old\"" || change == "\"zone-only-new\"") oneSide[record] = true;
      if (change != "\"form\"" && change != "\"by-entry\"") anyDifference = true;
    }
    // What the records say.
    bool expectDifference = was.size() != is.size();
    for (size_t z = 0; z < std::max(was.size(), is.size()); ++z) {
      int record = static_cast<int>(z) + 1;
      SCOPED_TRACE("pair " + std::to_string(n) + ", record " + std::to_string(record) + "\n" + diff.out);
      if (z >= was.size() || z >= is.size()) {
        EXPECT_TRUE(oneSide[record]);
        continue;
      }
      const auto &o = was[z], &w = is[z];
      if (!Ordered(o) || !Ordered(w)) {
        EXPECT_TRUE(byEntry[record]);
        bool same = o.size() == w.size();
        for (size_t k = 0; same && k < o.size(); ++k) same = o[k].day == w[k].day && o[k].Bits() == w[k].Bits();
        expectDifference = expectDifference || !same;
        continue;
      }
      EXPECT_FALSE(byEntry[record]);
      std::vector<int32_t> checkpoints;
      for (const auto* side : {&o, &w}) {
        for (const Entry& e : *side) {
          for (int32_t day : {e.day, e.day - 1}) {
            if (day >= Earliest && day <= Latest) checkpoints.push_back(day);
          }
        }
      }
      for (int32_t day : checkpoints) {
        uint32_t a = On(o, day), b = On(w, day);
        const std::string* covering = nullptr;
        for (const std::string& run : runs[record]) {
          if (std::atoi(Field(run, "first_day").c_str()) <= day && day <= std::atoi(Field(run, "last_day").c_str())) {
            EXPECT_EQ(covering, nullptr) << "two runs hold day " << day;
            covering = &run;
          }
        }
        if (a == b) {
          EXPECT_EQ(covering, nullptr) << "a run holds day " << day << ", where the corrections are the same";
        } else {
          expectDifference = true;
          ASSERT_NE(covering, nullptr) << "no run holds day " << day;
          EXPECT_EQ(Bits(Field(*covering, "old")), a) << *covering;
          EXPECT_EQ(Bits(Field(*covering, "new")), b) << *covering;
          ++runsChecked;
        }
      }
      for (const std::string& run : runs[record]) {
        EXPECT_NE(std::find(checkpoints.begin(), checkpoints.end(), std::atoi(Field(run, "first_day").c_str())),
                  checkpoints.end())
            << "a run that starts on no entry's day: " << run;
      }
    }
    EXPECT_EQ(anyDifference, expectDifference) << diff.out;
    EXPECT_EQ(diff.status, expectDifference ? 1 : 0);
    ++pairs;
    differing += expectDifference;
    if (HasFailure()) break;
  }
  RecordProperty("pairs", pairs);
  RecordProperty("differing", differing);
  RecordProperty("days_checked", runsChecked);
  EXPECT_GT(differing, pairs / 2);
}

// Generated pairs of record files, written field by field: an old set that
// a table gives, and a copy with the edits a new table makes (a value, a
// date moved by a day, a switch by a minute, a LASTSUNDAY word, a year added
// or taken out) and now and then one that no table makes (a switch a second
// off the minute, a LASTSUNDAY flag of 2, a summer year not on 1 January, a
// day past the calendar, a NaN). A pair with such a record is trouble; in
// any other, no difference shows two sides that read the same, and the
// years of a summer file differ in just what their fields differ in.
class RecordPairs {
 public:
  explicit RecordPairs(uint32_t seed) : random_(seed) {}
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  bool Unmade() const { return unmade_; }

  struct Year {
    int number;
    int32_t start;
    int8_t value;
    int32_t intoDay, intoTime;
    uint8_t keys;
    int32_t backDay, backTime;
    uint8_t keyw;
    std::string Bytes() const {
      return testkit::SomRecord(start, value, intoDay, intoTime, keys, backDay, backTime, keyw);
    }
  };

  Year MadeYear(int year) {
    return Year{year, testkit::Mjd(year, 1, 1), static_cast<int8_t>(1 + Below(2)), testkit::Mjd(year, 3, 25 + Below(7)),
                Below(2) == 0 ? 7200 : 3600, static_cast<uint8_t>(Below(2)), testkit::Mjd(year, 10, 25 + Below(7)),
                10800, static_cast<uint8_t>(Below(2))};
  }

  std::vector<Year> Years() {
    std::vector<Year> years;
    for (int year = 2000; year < 2012; ++year) {
      if (Chance(60)) years.push_back(MadeYear(year));
    }
    return years;
  }

  // An edit a table makes.
  void Edit(std::vector<Year>& years) {
    if (years.empty()) return;
    Year& y = years[static_cast<size_t>(Below(static_cast<int>(years.size())))];
    switch (Below(9)) {
      case 0: y.value = static_cast<int8_t>(y.value + 1); break;
      case 1: y.intoTime += 60; break;
      case 2: y.keys ^= 1; break;
      case 3: y.intoDay += 1; break;
      case 4: y.backTime = -1; break;  // a time field popr reads as the bad time
      case 5: y.backDay = -1; break;   // a date that does not convert
      case 6: years.erase(years.begin() + Below(static_cast<int>(years.size()))); break;
      case 7: years.push_back(MadeYear(2012 + static_cast<int>(years.size()))); break;
      case 8: break;
    }
  }

  // An edit that no table makes, after the others.
  void Unmake(std::vector<Year>& years) {
    if (years.empty()) return;
    unmade_ = true;
    Year& y = years[static_cast<size_t>(Below(static_cast<int>(years.size())))];
    switch (Below(3)) {
      case 0: y.intoTime += 1; break;
      case 1: y.keyw = 2; break;
      case 2: y.start += 1; break;
    }
  }

  static std::string Summer(const std::vector<Year>& years) {
    std::string bytes = testkit::OpeningRecord();
    for (const Year& y : years) bytes += y.Bytes();
    return bytes + testkit::ClosingRecord();
  }

  // A zone file: each zone its first value and a few changes, now and then
  // out of day order.
  std::vector<std::vector<testkit::TmzEntry>> Zones(bool tmz) {
    std::vector<std::vector<testkit::TmzEntry>> zones(static_cast<size_t>(1 + Below(3)));
    for (auto& zone : zones) {
      zone.push_back({Earliest, Value(tmz)});
      for (int k = Below(tmz ? 8 : 5); k > 0; --k) zone.push_back({testkit::Mjd(1900 + Below(130), 1 + Below(12), 1), Value(tmz)});
      if (Chance(85)) std::sort(zone.begin() + 1, zone.end(), [](auto& a, auto& b) { return a.day < b.day; });
    }
    return zones;
  }

  void Edit(std::vector<std::vector<testkit::TmzEntry>>& zones, bool tmz) {
    auto& zone = zones[static_cast<size_t>(Below(static_cast<int>(zones.size())))];
    testkit::TmzEntry& e = zone[static_cast<size_t>(Below(static_cast<int>(zone.size())))];
    bool first = &e == &zone.front();
    switch (Below(7)) {
      case 0: e.value = Value(tmz); break;
      // The next single: a value of its own, and a text of its own.
      case 1: if (tmz) e.value = std::nextafter(e.value, INFINITY); break;
      case 2: if (!first) e.day += 1; break;
      case 3: if (!first) e.day = -1; break;  // a date line that is not a date
      case 4: zone.push_back({testkit::Mjd(2020, 1, 1), Value(tmz)}); break;
      case 5: if (zone.size() > 1) zone.pop_back(); break;
      case 6: zones.push_back({{Earliest, Value(tmz)}}); break;
    }
  }

  void Unmake(std::vector<std::vector<testkit::TmzEntry>>& zones, bool tmz) {
    unmade_ = true;
    auto& zone = zones[static_cast<size_t>(Below(static_cast<int>(zones.size())))];
    if (tmz && Chance(50)) {
      zone.back().value = std::bit_cast<float>(0x7FC00000u);
    } else {
      zone.push_back({800000, Value(tmz)});
    }
  }

  static std::string ZoneBytes(const std::vector<std::vector<testkit::TmzEntry>>& zones, bool tmz) {
    std::string bytes;
    for (const auto& zone : zones) {
      if (tmz) {
        bytes += testkit::TmzRecord(zone);
      } else {
        std::vector<testkit::TznEntry> entries;
        for (const testkit::TmzEntry& e : zone) entries.push_back({e.day, static_cast<int8_t>(e.value)});
        bytes += testkit::TznRecord(entries);
      }
    }
    return bytes;
  }

 private:
  float Value(bool tmz) {
    if (!tmz) return static_cast<float>(Below(25) - 12);
    static const float values[] = {3, 4, 5.5f, -0.0f, 0.0f, 5.3211112f, 2.0166667f, 12.75f};
    return values[Below(8)];
  }

  std::mt19937 random_;
  bool unmade_ = false;
};

// A side of a difference as JSON gives it, unquoted; "none" for null, as the
// listing says.
std::string Side(const std::string& json) {
  if (json == "null") return "none";
  return json.front() == '"' ? json.substr(1, json.size() - 2) : json;
}

TEST(GeneratedRecordPairs, ShowNoDifferenceWhoseSidesReadTheSame) {
  testkit::TempDir dir;
  int pairs = 0, refused = 0, shown = 0;
  for (int n = 0; n < PairCount / 3 && !HasFailure(); ++n) {
    RecordPairs g(static_cast<uint32_t>(n) + 1);
    const char* extension = n % 3 == 0 ? "som" : n % 3 == 1 ? "tmz" : "tzn";
    bool tmz = n % 3 == 1;
    std::string oldBytes, newBytes;
    std::vector<std::string> expected;  // of a summer pair: "year change", in the listing's order
    if (n % 3 == 0) {
      std::vector<RecordPairs::Year> was = g.Years(), is = was;
      for (int k = 1 + g.Below(3); k > 0; --k) g.Edit(is);
      if (g.Chance(10)) g.Unmake(g.Chance(50) ? was : is);
      std::map<int32_t, const RecordPairs::Year*> old, now;
      for (const auto& y : was) old[y.start] = &y;
      for (const auto& y : is) now[y.start] = &y;
      std::map<int32_t, bool> starts;
      for (const auto& y : was) starts[y.start] = true;
      for (const auto& y : is) starts[y.start] = true;
      for (const auto& [start, unused] : starts) {
        const RecordPairs::Year *a = old[start], *b = now[start];
        std::string year = std::to_string((a != nullptr ? a : b)->number);
        if (a == nullptr || b == nullptr) {
          expected.push_back(year + (a == nullptr ? " year-only-new" : " year-only-old"));
          continue;
        }
        if (a->value != b->value) expected.push_back(year + " saving");
        if (a->intoDay != b->intoDay || a->intoTime != b->intoTime || a->keys != b->keys) {
          expected.push_back(year + " summer-switch");
        }
        if (a->backDay != b->backDay || a->backTime != b->backTime || a->keyw != b->keyw) {
          expected.push_back(year + " winter-switch");
        }
      }
      oldBytes = RecordPairs::Summer(was);
      newBytes = RecordPairs::Summer(is);
    } else {
      auto was = g.Zones(tmz), is = was;
      for (int k = 1 + g.Below(3); k > 0; --k) g.Edit(is, tmz);
      if (g.Chance(10)) g.Unmake(g.Chance(50) ? was : is, tmz);
      oldBytes = RecordPairs::ZoneBytes(was, tmz);
      newBytes = RecordPairs::ZoneBytes(is, tmz);
    }
    std::string old = dir.Write(std::string("old.") + extension, oldBytes);
    std::string now = dir.Write(std::string("new.") + extension, newBytes);
    testkit::StreamsResult json = testkit::RunCompanion(RunDiff, "popr-diff", {"--json", old, now});
    testkit::StreamsResult listing = testkit::RunCompanion(RunDiff, "popr-diff", {old, now});
    SCOPED_TRACE("pair " + std::to_string(n) + "\n" + listing.out + listing.err);
    ++pairs;
    if (g.Unmade()) {
      ++refused;
      EXPECT_EQ(json.status, 2);
      EXPECT_EQ(json.out + listing.out, "");
      continue;
    }
    EXPECT_EQ(json.err + listing.err, "");
    std::vector<std::string> jsonLines, listingLines, found;
    std::istringstream jsonText(json.out), listingText(listing.out);
    for (std::string line; std::getline(jsonText, line);) jsonLines.push_back(line);
    for (std::string line; std::getline(listingText, line);) listingLines.push_back(line);
    ASSERT_EQ(jsonLines.size(), listingLines.size());
    for (size_t k = 0; k < jsonLines.size(); ++k) {
      std::string was = Field(jsonLines[k], "old"), is = Field(jsonLines[k], "new");
      if (was == "null" && is == "null") continue;  // a note, or a zone or year on one side
      ++shown;
      EXPECT_NE(was, is) << jsonLines[k];
      std::string tail = Side(is) + " (was " + Side(was) + ")";
      EXPECT_TRUE(listingLines[k].size() >= tail.size() &&
                  listingLines[k].compare(listingLines[k].size() - tail.size(), tail.size(), tail) == 0)
          << listingLines[k] << " does not end in " << tail;
      std::string change = Field(jsonLines[k], "change");
      found.push_back(Field(jsonLines[k], "year") + " " + change.substr(1, change.size() - 2));
    }
    if (n % 3 == 0) {
      for (const std::string& line : jsonLines) {
        std::string change = Field(line, "change");
        if (change.find("only") != std::string::npos) {
          found.push_back(Field(line, "year") + " " + change.substr(1, change.size() - 2));
        }
      }
      std::sort(found.begin(), found.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(found, expected);
      EXPECT_EQ(json.status, expected.empty() ? 0 : 1);
    }
  }
  RecordProperty("pairs", pairs);
  RecordProperty("refused", refused);
  RecordProperty("sides_shown", shown);
  EXPECT_GT(refused, pairs / 20);
  EXPECT_GT(shown, pairs / 2);
}

}  // namespace
}  // namespace popr
