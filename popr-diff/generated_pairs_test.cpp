// popr-diff on generated pairs: a zones table and a copy of it with random
// edits, both compiled by popr in-process. What popr-diff reports must be
// what a comparison of its own finds here: the two corrections evaluated
// from the records' bytes at every day where either side has an entry and
// the day before it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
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
#include "tests/support/temp_dir.h"
#include "translator/driver.h"

namespace popr {
namespace {

// Fewer pairs where every run is slower (the sanitizers).
#if defined(__SANITIZE_ADDRESS__)
constexpr int PairCount = 300;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int PairCount = 300;
#else
constexpr int PairCount = 3000;
#endif
#else
constexpr int PairCount = 3000;
#endif

constexpr int32_t Earliest = testkit::Earliest, Latest = testkit::Latest;

struct Line {
  std::string date;   // a date line, or a header when it starts with "#"
  std::string value;
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  std::string Date() {
    if (Chance(3)) return "01.04.81";  // a bad date
    int year = 1900 + Below(130), month = 1 + Below(12), day = 1 + Below(28);
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return text;
  }
  std::string Value(bool tmz) {
    if (!tmz) return std::to_string(Below(25) - 12);
    static const char* const values[] = {"3", "4", "5.5", "-3.5", "2.5047222", "5.75", "0", "-0", "12.75", "1E1"};
    return values[Below(10)];
  }

  // A zone: its header, its first value and its date lines, mostly in
  // order.
  std::vector<Line> Zone(int number, bool tmz) {
    std::vector<Line> zone = {{"#" + std::to_string(number) + " Z" + std::to_string(number), Value(tmz)}};
    int changes = Below(tmz ? 14 : 8);
    std::vector<std::string> dates;
    for (int k = 0; k < changes; ++k) dates.push_back(Date());
    if (!Chance(15)) {
      std::sort(dates.begin(), dates.end(), [](const std::string& a, const std::string& b) {
        return a.substr(6) + a.substr(3, 2) + a.substr(0, 2) < b.substr(6) + b.substr(3, 2) + b.substr(0, 2);
      });
    }
    for (const std::string& date : dates) zone.push_back({date, Value(tmz)});
    return zone;
  }

  // The edits an operator makes: a value changed, a date moved, a change
  // added or taken out, a zone added or taken out.
  void Edit(std::vector<std::vector<Line>>& zones, bool tmz) {
    int edits = 1 + Below(3);
    for (int k = 0; k < edits; ++k) {
      auto& zone = zones[static_cast<size_t>(Below(static_cast<int>(zones.size())))];
      size_t at = static_cast<size_t>(Below(static_cast<int>(zone.size())));
      switch (Below(6)) {
        case 0: zone[at].value = Value(tmz); break;
        case 1: if (at > 0) zone[at].date = Date(); break;
        case 2: zone.insert(zone.begin() + static_cast<long>(at) + 1, Line{Date(), Value(tmz)}); break;
        case 3: if (at > 0) zone.erase(zone.begin() + static_cast<long>(at)); break;
        case 4: zones.push_back(Zone(static_cast<int>(zones.size()) + 1, tmz)); break;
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

}  // namespace
}  // namespace popr
