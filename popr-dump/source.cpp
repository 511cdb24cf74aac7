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
      Wrote(table_.FormatLine(file.kind), "");
    }
  }

  void Zone(const ZoneFacts& zone, const std::string* header) override {
    WriteRemark();
    table_.EmptyLine();
    std::string record = "record " + std::to_string(zone.record);
    for (const Problem& p : zone.problems) Wrote(table_.Comment("! " + Describe(zone.record, p)), record);
    if (header == nullptr || !table_.Header(*header)) {
      Wrote(table_.Header("#" + std::to_string(zone.record)), record);
    }
    Value(zone.entry[0], true, record + ", entry 1");
    for (int k = 2; k <= zone.used; ++k) {
      const EntryFacts& e = zone.entry[k - 1];
      if (!e.problem.empty()) continue;
      std::string entry = record + ", entry " + std::to_string(k);
      Wrote(table_.DateLine(e.day), entry);
      Value(e, false, entry);
    }
  }

  void Year(const YearFacts& year) override {
    table_.EmptyLine();
    std::string record = "record " + std::to_string(year.record);
    for (const Problem& p : year.problems) Wrote(table_.Comment("! " + Describe(year.record, p)), record);
    if (year.kind != YearKind::Year) {
      Wrote(table_.Comment(record + ": the " + YearKindName(year.kind) + " record"), record);
      return;
    }
    Wrote(table_.Comment(record), record);
    bool whole = true;
    for (const Problem& p : year.problems) whole = whole && p.field.empty();
    if (whole) {
      Wrote(table_.YearLine(year.fields.yearStart), record);
      Wrote(table_.WholeValue(year.fields.value), record);
      Wrote(table_.SwitchLine(year.summer.when, year.summer.lastSunday == 1), record);
      Wrote(table_.SwitchLine(year.winter.when, year.winter.lastSunday == 1), record);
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
  // The value of an entry; entry 1 has 0 when its own cannot be written.
  void Value(const EntryFacts& e, bool first, const std::string& entry) {
    if (!e.valueWritable) {
      if (first) Wrote(table_.WholeValue(0), entry);
    } else if (kind_ == RecordKind::Tmz) {
      Wrote(table_.TmzValue(e.single), entry);
    } else {
      Wrote(table_.WholeValue(e.whole), entry);
    }
  }

  void WriteRemark() {
    if (remarkWritten_) return;
    remarkWritten_ = true;
    Wrote(table_.Comment(remark_), "");
  }

  // Keeps the first line the writer refused, and where in the file it was
  // (a record and entry, or "" for the lines before the first record).
  void Wrote(bool written, const std::string& where) {
    if (written || !refusal_.empty()) return;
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
