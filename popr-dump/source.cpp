// The tables that popr compiles back into the same records: a zones table
// (first line TMZ or TZN) with a header and a value for entry 1 and a date
// line and a value for each used entry after it, or a summer table with a
// block for each year record, written by popr's table writer.
//
// A field that no table line gives is left out, and a comment line says so;
// entry 1 keeps its header, with the value 0 when its own cannot be written.

#include "popr-dump/writers.h"
#include "translator/table_text.h"

namespace popr::dump {

namespace {

class SourceWriter : public Writer {
 public:
  explicit SourceWriter(cli::OutputStream& out) : out_(out) {}

  void BeginFile(const FileInfo& file) override {
    if (files_++ > 0) table_.EmptyLine();
    remark_ = "decompiled from " + file.name;
    remarkWritten_ = false;
    kind_ = file.kind;
    if (file.kind == RecordKind::Som) {
      WriteRemark();
    } else {
      // The first line names the format; the remark follows with the first
      // record, since any line after the first line starts a zone.
      table_.FormatLine(file.kind);
    }
    PutTable();
  }

  void Zone(const ZoneFacts& zone, const std::string* header) override {
    WriteRemark();
    table_.EmptyLine();
    for (const Problem& p : zone.problems) table_.Comment("! " + Describe(zone.record, p));
    if (header == nullptr || !table_.Header(*header)) {
      table_.Header("#" + std::to_string(zone.record));
    }
    const EntryFacts& first = zone.entry[0];
    Value(first, true);
    for (int k = 2; k <= zone.used; ++k) {
      const EntryFacts& e = zone.entry[k - 1];
      if (!e.problem.empty()) continue;
      table_.DateLine(e.day);
      Value(e, false);
    }
    PutTable();
  }

  void Year(const YearFacts& year) override {
    table_.EmptyLine();
    for (const Problem& p : year.problems) table_.Comment("! " + Describe(year.record, p));
    if (year.kind != YearKind::Year) {
      table_.Comment("record " + std::to_string(year.record) + ": the " + YearKindName(year.kind) +
                     " record");
      PutTable();
      return;
    }
    table_.Comment("record " + std::to_string(year.record));
    bool whole = true;
    for (const Problem& p : year.problems) whole = whole && p.field.empty();
    if (whole) {
      table_.YearLine(year.fields.yearStart);
      table_.WholeValue(year.fields.value);
      table_.SwitchLine(year.summer.when, year.summer.lastSunday == 1);
      table_.SwitchLine(year.winter.when, year.winter.lastSunday == 1);
    }
    PutTable();
  }

  void EndFile(const FileInfo& file, int records) override {
    if (file.kind != RecordKind::Som && records == 0) {
      // A zones table with nothing after its first line: the remark can
      // only stand after an end-of-file mark.
      table_.EndOfFileMark();
      remark_ += " (no zones: the end-of-file mark before this line ends the table)";
      WriteRemark();
      PutTable();
    }
  }

 private:
  // The value of an entry; entry 1 has 0 when its own cannot be written.
  void Value(const EntryFacts& e, bool first) {
    if (!e.valueWritable) {
      if (first) table_.WholeValue(0);
    } else if (kind_ == RecordKind::Tmz) {
      table_.TmzValue(e.single);
    } else {
      table_.WholeValue(e.whole);
    }
  }

  void WriteRemark() {
    if (remarkWritten_) return;
    remarkWritten_ = true;
    table_.Comment(remark_);
  }

  void PutTable() { out_.Put(table_.Take()); }

  cli::OutputStream& out_;
  TableText table_;
  RecordKind kind_ = RecordKind::Tmz;
  int files_ = 0;
  std::string remark_;
  bool remarkWritten_ = false;
};

}  // namespace

std::unique_ptr<Writer> MakeSource(cli::OutputStream& out) { return std::make_unique<SourceWriter>(out); }

}  // namespace popr::dump
