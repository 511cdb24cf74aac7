// The listing: a heading per file, then one line per used entry of a zone
// record (the unused ones at its end in one line) or per summer record, in
// columns. A field that no table gives is marked with "!" and the reason.

#include <charconv>
#include <cstring>
#include <string_view>

#include "calendar/date_text.h"
#include "cli/display_text.h"
#include "popr-dump/writers.h"
#include "cli/zone_names.h"

namespace popr::dump {

using cli::ScreenText;

namespace {

// A line of the listing, column by column, in a buffer kept from line to
// line: a listing has a line for every entry of every record, and a line
// built of strings made and dropped per column, or of a string's appends,
// costs more than the record.
class Columns {
 public:
  Columns() : line_(256, ' ') {}

  // text at the right of a column of width characters; a longer text
  // widens it.
  Columns& Right(std::string_view text, size_t width) {
    if (text.size() < width) Blanks(width - text.size());
    return Text(text);
  }
  Columns& Right(long long value, size_t width) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return Right(std::string_view(digits, static_cast<size_t>(end - digits)), width);
  }
  // text at the left of a column of width characters.
  Columns& Left(std::string_view text, size_t width) {
    Text(text);
    if (text.size() < width) Blanks(width - text.size());
    return *this;
  }
  // Inline, so that a column's fixed text is copied in a few moves.
  [[gnu::always_inline]] Columns& Text(std::string_view text) {
    Room(text.size());
    std::memcpy(line_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  size_t Size() const { return size_; }
  // Blanks up to size characters, when the line is shorter.
  void PadTo(size_t size) {
    if (size_ < size) Blanks(size - size_);
  }
  // The line with its trailing blanks taken off, and the line end.
  void End(cli::OutputStream& out) {
    while (size_ > 0 && line_[size_ - 1] == ' ') --size_;
    line_[size_++] = '\n';  // Room kept a character for it
    out.Put(std::string_view(line_.data(), size_));
    size_ = 0;
  }

 private:
  void Blanks(size_t count) {
    Room(count);
    std::memset(line_.data() + size_, ' ', count);
    size_ += count;
  }
  // Room for count characters more and the line end.
  void Room(size_t count) {
    if (line_.size() - size_ <= count) line_.resize(2 * (size_ + count + 1));
  }

  std::string line_;  // its first size_ characters
  size_t size_ = 0;
};

// The date column of day, whose CalendarDateText is date: a word for the
// fixed dates, else the calendar date.
void DateColumn(Columns& line, Date day, const DateString& date, size_t width) {
  if (const char* word = FixedDateWord(day); *word != 0) {
    line.Left(word, width);
    return;
  }
  line.Left(date.Empty() ? "no date" : date.View(), width);
}

void DateColumn(Columns& line, Date day, size_t width) { DateColumn(line, day, CalendarDateText(day), width); }

// The time column: hh:mm:ss, or what else the field holds.
void TimeColumn(Columns& line, Time time, size_t width) {
  if (time == BadTime) {
    line.Left("bad time", width);
  } else if (time < 0 || time > MaxTime) {
    line.Left(std::to_string(time) + " s", width);
  } else {
    line.Left(ClockText(time, true).View(), width);
  }
}

// The year column of a summer record: its year when it is a 1 January.
void YearColumn(Columns& line, Date yearStart, size_t width) {
  if (const char* word = FixedDateWord(yearStart); *word != 0) {
    line.Left(word, width);
    return;
  }
  DateString date = CalendarDateText(yearStart);
  std::string_view text = date.View();
  if (text.empty()) {
    line.Left("day " + std::to_string(yearStart), width);
  } else {
    line.Left(text.substr(0, 6) == "01.01." ? text.substr(6) : text, width);
  }
}

// A switch in a column of 31 characters: its date, its time and its flag.
void SwitchColumn(Columns& line, const SwitchFacts& s) {
  size_t start = line.Size();
  DateColumn(line, s.when.D, 11);
  line.Text(" ");
  TimeColumn(line, s.when.T, 8);
  if (s.lastSunday == 1) line.Text(" LASTSUNDAY");
  if (s.lastSunday > 1) line.Text(" flag ").Text(std::to_string(s.lastSunday));
  line.PadTo(start + 31);
}

class Listing : public Writer {
 public:
  explicit Listing(cli::OutputStream& out) : out_(out) {}

  void BeginFile(const FileInfo& file) override {
    if (files_++ > 0) out_.Put("\n");
    size_t size = RecordSize(file.kind);
    long long records = static_cast<long long>(file.size) / static_cast<long long>(size);
    long long more = static_cast<long long>(file.size) % static_cast<long long>(size);
    std::string what = file.kind == RecordKind::Som ? "summer" : file.kind == RecordKind::Tmz ? "TMZ zone" : "TZN zone";
    std::string heading = ScreenText(file.name) + ": ";
    if (records == 0 && more == 0) {
      heading += file.kind == RecordKind::Som ? "no summer records" : "no zone records (a zones table without zones)";
    } else {
      heading += std::to_string(records) + " " + what + (records == 1 ? " record" : " records") +
                 " of " + std::to_string(size) + " bytes";
      if (more > 0) heading += ", and " + std::to_string(more) + " bytes more";
    }
    line_.Text(heading).End(out_);
    if (records == 0) return;
    if (file.kind == RecordKind::Som) {
      line_.Right("record", 6).Text("  ").Left("kind", 7).Text("  ").Left("year", 11).Text(" ");
      line_.Right("value", 5).Text("  ").Left("summer switch", 31).Text("  ").Text("winter switch").End(out_);
    } else {
      line_.Right("record", 6).Text(" ").Right("entry", 6).Text(" ").Right("day", 11).Text("  ");
      line_.Left("date", 11).Text(" ").Right("value", 14).End(out_);
    }
  }

  void Zone(const ZoneFacts& zone, const std::string* header) override {
    std::string record = std::to_string(zone.record);
    for (int k = 1; k <= zone.used; ++k) {
      const EntryFacts& e = zone.entry[k - 1];
      line_.Right(record, 6).Text(" ").Right(k, 6).Text(" ").Right(e.day, 11).Text("  ");
      DateColumn(line_, e.day, e.date, 11);
      line_.Text(" ").Right(e.value, 14).Text("  ");
      bool remarked = false;
      if (k == 1 && header != nullptr) {
        std::string remark = ScreenText(cli::Remark(*header));
        line_.Text(remark);
        remarked = !remark.empty();
      }
      if (!e.problem.empty()) line_.Text(remarked ? "  ! " : "! ").Text(e.problem);
      line_.End(out_);
    }
    if (zone.used < zone.entries) {
      std::string entries = zone.used + 1 == zone.entries
                                ? std::to_string(zone.entries)
                                : std::to_string(zone.used + 1) + "-" + std::to_string(zone.entries);
      line_.Right(record, 6).Text(" ").Right(entries, 6).Text(" ").Right(MaxDate, 11).Text("  ");
      line_.Left("latest", 11).Text(" ").Right("0", 14).Text("  unused").End(out_);
    }
  }

  void Year(const YearFacts& year) override {
    line_.Right(year.record, 6).Text("  ").Left(YearKindName(year.kind), 7).Text("  ");
    YearColumn(line_, year.fields.yearStart, 11);
    line_.Text(" ").Right(year.fields.value, 5).Text("  ");
    SwitchColumn(line_, year.summer);
    line_.Text("  ");
    SwitchColumn(line_, year.winter);
    line_.Text("  ");
    for (size_t k = 0; k < year.problems.size(); ++k) {
      const Problem& p = year.problems[k];
      line_.Text(k == 0 ? "! " : "; ");
      if (!p.field.empty()) line_.Text(p.field).Text(": ");
      line_.Text(p.why);
    }
    line_.End(out_);
  }

  std::string EndFile(const FileInfo&, int, bool) override { return ""; }

 private:
  cli::OutputStream& out_;
  Columns line_;
  int files_ = 0;
};

}  // namespace

std::unique_ptr<Writer> MakeListing(cli::OutputStream& out) { return std::make_unique<Listing>(out); }

}  // namespace popr::dump
