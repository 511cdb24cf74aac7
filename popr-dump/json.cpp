// JSON Lines: one object per zone entry, unused ones included, and one per
// summer record. A field that no table gives adds a "problem".

#include <charconv>
#include <string_view>

#include "calendar/date_text.h"
#include "cli/display_text.h"
#include "popr-dump/writers.h"
#include "cli/zone_names.h"

namespace popr::dump {

using cli::JsonString;

namespace {

// Appends value in decimal: the JSON Lines have several numbers on each of
// their lines, one for every entry of every record.
void Number(std::string& line, long long value) {
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  line.append(digits, end);
}

void JsonSwitch(std::string& line, const SwitchFacts& s) {
  line += "{\"day\":";
  Number(line, s.when.D);
  line += ",\"date\":";
  line += JsonDate(s.when.D);
  line += ",\"seconds\":";
  Number(line, s.when.T);
  line += s.lastSunday != 0 ? ",\"lastsunday\":true}" : ",\"lastsunday\":false}";
}

class Json : public Writer {
 public:
  explicit Json(cli::OutputStream& out) : out_(out) {}

  void BeginFile(const FileInfo& file) override { file_ = "{\"file\":" + JsonString(file.name) + ",\"record\":"; }

  void Zone(const ZoneFacts& zone, const std::string* header) override {
    // What every line of the record starts with.
    std::string prefix = file_;
    Number(prefix, zone.record);
    if (header != nullptr) prefix += ",\"name\":" + JsonString(cli::Remark(*header));
    prefix += ",\"entry\":";
    for (int k = 1; k <= zone.entries; ++k) {
      const EntryFacts& e = zone.entry[k - 1];
      line_ = prefix;
      Number(line_, k);
      line_ += ",\"day\":";
      Number(line_, e.day);
      line_ += ",\"date\":";
      line_ += e.used ? JsonDate(e.day, e.date) : JsonDate(e.day);
      line_ += ",\"value\":";
      line_ += e.finite ? std::string_view(e.value) : "null";
      line_ += e.used ? ",\"used\":true" : ",\"used\":false";
      if (!e.problem.empty()) line_ += ",\"problem\":" + JsonString(e.problem);
      line_ += "}\n";
      out_.Put(line_);
    }
  }

  void Year(const YearFacts& year) override {
    line_ = file_;
    Number(line_, year.record);
    line_ += ",\"kind\":\"";
    line_ += YearKindName(year.kind);
    line_ += "\",\"year_day\":";
    Number(line_, year.fields.yearStart);
    line_ += ",\"value\":";
    Number(line_, year.fields.value);
    line_ += ",\"summer\":";
    JsonSwitch(line_, year.summer);
    line_ += ",\"winter\":";
    JsonSwitch(line_, year.winter);
    std::string problems;
    for (const Problem& p : year.problems) {
      problems += (problems.empty() ? "" : "; ") + (p.field.empty() ? p.why : p.field + ": " + p.why);
    }
    if (!problems.empty()) line_ += ",\"problem\":" + JsonString(problems);
    line_ += "}\n";
    out_.Put(line_);
  }

  std::string EndFile(const FileInfo&, int, bool) override { return ""; }

 private:
  cli::OutputStream& out_;
  std::string file_;  // the start of each line of the file, up to the record's number
  std::string line_;  // kept from line to line
};

}  // namespace

std::unique_ptr<Writer> MakeJson(cli::OutputStream& out) { return std::make_unique<Json>(out); }

}  // namespace popr::dump
