// The tables that popr compiles back into the same records: a zones table
// (first line TMZ or TZN) with a header and a value for entry 1 and a date
// line and a value for each used entry after it, or a summer table with a
// block for each year record, written by popr's table writer.
//
// A field that no table line gives is left out, and a comment line says so;
// entry 1 keeps its header, with the value 0 when its own cannot be written.
// A line that the writer refuses would leave the table saying something
// else (a value under the entry before it), so a file's table is held until
// its last record and written whole, or not at all.

#include <string>

#include "popr-dump/writers.h"
#include "text/short_string.h"
#include "translator/table_text.h"

namespace popr::dump {

namespace {

constexpr char NoZones[] = " (no zones: the end-of-file mark before this line ends the table)";

// The file's name as the remark gives it: a name too long for the remark's
// line, which popr reads up to its 255th character, keeps its end.
std::string RemarkName(const std::string& name) {
  constexpr size_t Room = popr::String::Capacity - std::char_traits<char>::length("; decompiled from ") -
                          std::char_traits<char>::length(NoZones);
  if (name.size() <= Room) return name;
  return "..." + name.substr(name.size() - (Room - 3));
}

class SourceWriter : public Writer {
 public:
  explicit SourceWriter(cli::OutputStream& out) : out_(out) {}

  void BeginFile(const FileInfo& file) override {
    table_.Take();
    refusal_.clear();
    if (written_ > 0) table_.EmptyLine();
    remark_ = "decompiled from " + RemarkName(file.name);
    remarkWritten_ = false;
    kind_ = file.kind;
    if (file.kind == RecordKind::Som) {
      WriteRemark();
    } else {
      // The first line names the format; the remark follows with the first
      // record, since any line after the first line starts a zone.
      Wrote(table_.FormatLine(file.kind), 0);
    }
  }

  void Zone(const ZoneFacts& zone, const std::string* header) override {
    WriteRemark();
    table_.EmptyLine();
    for (const Problem& p : zone.problems) Wrote(table_.Comment("! " + Describe(zone.record, p)), zone.record);
    if (header == nullptr || !table_.Header(*header)) {
      Wrote(table_.Header("#" + std::to_string(zone.record)), zone.record);
    }
    Value(zone.entry[0], true, zone.record, 1);
    for (int k = 2; k <= zone.used; ++k) {
      const EntryFacts& e = zone.entry[k - 1];
      if (!e.problem.empty()) continue;
      Wrote(table_.DateLine(e.day, e.date), zone.record, k);
      Value(e, false, zone.record, k);
    }
  }

  void Year(const YearFacts& year) override {
    table_.EmptyLine();
    for (const Problem& p : year.problems) Wrote(table_.Comment("! " + Describe(year.record, p)), year.record);
    std::string record = "record " + std::to_string(year.record);
    if (year.kind != YearKind::Year) {
      Wrote(table_.Comment(record + ": the " + YearKindName(year.kind) + " record"), year.record);
      return;
    }
    Wrote(table_.Comment(record), year.record);
    bool whole = true;
    for (const Problem& p : year.problems) whole = whole && p.field.empty();
    if (whole) {
      Wrote(table_.YearLine(year.fields.yearStart), year.record);
      Wrote(table_.WholeValue(year.fields.value), year.record);
      Wrote(table_.SwitchLine(year.summer.when, year.summer.lastSunday == 1), year.record);
      Wrote(table_.SwitchLine(year.winter.when, year.winter.lastSunday == 1), year.record);
    }
  }

  std::string EndFile(const FileInfo& file, int records, bool whole) override {
    if (file.kind != RecordKind::Som && records == 0) {
      // A zones table with nothing after its first line: the remark can
      // only stand after an end-of-file mark.
      table_.EndOfFileMark();
      remark_ += NoZones;
      WriteRemark();
    }
    std::string table = table_.Take();
    if (whole && refusal_.empty()) {
      out_.Put(table);
      ++written_;
    }
    return refusal_;
  }

 private:
  // The value of entry k; entry 1 has 0 when its own cannot be written.
  void Value(const EntryFacts& e, bool first, int record, int k) {
    if (!e.valueWritable) {
      if (first) Wrote(table_.WholeValue(0), record, k);
    } else if (kind_ == RecordKind::Tmz) {
      Wrote(table_.TmzValue(e.single, e.value), record, k);
    } else {
      Wrote(table_.WholeValue(e.whole), record, k);
    }
  }

  void WriteRemark() {
    if (remarkWritten_) return;
    remarkWritten_ = true;
    Wrote(table_.Comment(remark_), 0);
  }

  // Keeps the first line the writer refused, and where in the file it was:
  // a record (0 for the lines before the first) and an entry of it.
  void Wrote(bool written, int record, int entry = 0) {
    if (written || !refusal_.empty()) return;
    std::string where;
    if (record > 0) where = "record " + std::to_string(record);
    if (entry > 0) where += ", entry " + std::to_string(entry);
    refusal_ = (where.empty() ? "" : where + ": ") + "cannot write the table: " + table_.Why();
  }

  cli::OutputStream& out_;
  TableText table_;
  RecordKind kind_ = RecordKind::Tmz;
  int written_ = 0;  // the files whose tables were written
  std::string remark_;
  bool remarkWritten_ = false;
  std::string refusal_;  // of the file being written, or empty
};

}  // namespace

std::unique_ptr<Writer> MakeSource(cli::OutputStream& out) { return std::make_unique<SourceWriter>(out); }

}  // namespace popr::dump
