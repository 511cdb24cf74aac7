// JSON Lines: one object per zone entry, unused ones included, and one per
// summer record. A field that no table gives adds a "problem".

#include "calendar/date_text.h"
#include "cli/display_text.h"
#include "popr-dump/writers.h"
#include "cli/zone_names.h"

namespace popr::dump {

using cli::JsonString;

namespace {

std::string JsonSwitch(const SwitchFacts& s) {
  return "{\"day\":" + std::to_string(s.when.D) + ",\"date\":" + JsonDate(s.when.D) +
         ",\"seconds\":" + std::to_string(s.when.T) +
         ",\"lastsunday\":" + (s.lastSunday != 0 ? "true" : "false") + "}";
}

class Json : public Writer {
 public:
  explicit Json(cli::OutputStream& out) : out_(out) {}

  void BeginFile(const FileInfo& file) override { file_ = JsonString(file.name); }

  void Zone(const ZoneFacts& zone, const std::string* header) override {
    std::string prefix = "{\"file\":" + file_ + ",\"record\":" + std::to_string(zone.record);
    if (header != nullptr) prefix += ",\"name\":" + JsonString(cli::Remark(*header));
    for (int k = 1; k <= zone.entries; ++k) {
      const EntryFacts& e = zone.entry[k - 1];
      std::string line = prefix + ",\"entry\":" + std::to_string(k) + ",\"day\":" + std::to_string(e.day) +
                         ",\"date\":" + JsonDate(e.day) + ",\"value\":" + (e.finite ? e.value : "null") +
                         ",\"used\":" + (e.used ? "true" : "false");
      if (!e.problem.empty()) line += ",\"problem\":" + JsonString(e.problem);
      out_.Put(line + "}\n");
    }
  }

  void Year(const YearFacts& year) override {
    std::string line = "{\"file\":" + file_ + ",\"record\":" + std::to_string(year.record) +
                       ",\"kind\":\"" + YearKindName(year.kind) + "\",\"year_day\":" +
                       std::to_string(year.fields.yearStart) + ",\"value\":" +
                       std::to_string(year.fields.value) + ",\"summer\":" + JsonSwitch(year.summer) +
                       ",\"winter\":" + JsonSwitch(year.winter);
    std::string problems;
    for (const Problem& p : year.problems) {
      problems += (problems.empty() ? "" : "; ") + (p.field.empty() ? p.why : p.field + ": " + p.why);
    }
    if (!problems.empty()) line += ",\"problem\":" + JsonString(problems);
    out_.Put(line + "}\n");
  }

  std::string EndFile(const FileInfo&, int, bool) override { return ""; }

 private:
  cli::OutputStream& out_;
  std::string file_;
};

}  // namespace

std::unique_ptr<Writer> MakeJson(cli::OutputStream& out) { return std::make_unique<Json>(out); }

}  // namespace popr::dump
