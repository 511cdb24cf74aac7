// The tables that popr compiles back into the same records: a zones table
// (first line TMZ or TZN) with a header and a value for entry 1 and a date
// line and a value for each used entry after it, or a summer table with a
// block for each year record. Lines end in CR LF, as popr reads them.
//
// A field that no table line gives is left out, and a comment line says so;
// entry 1 keeps its header, with the value 0 when its own cannot be written.

#include <cstring>

#include "popr-dump/table_lines.h"
#include "popr-dump/writers.h"
#include "text/strings.h"

namespace popr::dump {

namespace {

constexpr char LineEnd[] = "\r\n";
// The end-of-file mark: popr reads nothing after it.
constexpr char EndOfFileMark = 26;

// A file name in a comment line, where a carriage return or an end-of-file
// mark would end it: control characters are written as "?".
std::string CommentText(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return out;
}

// Whether the zone compiler takes line as a zone header.
bool IsHeaderLine(const std::string& line) {
  String text(line);
  return text.StartsWith('#') && Trim(text).len >= 2 && !text.cut;
}

class Source : public Writer {
 public:
  explicit Source(Output& out) : out_(out) {}

  void BeginFile(const FileInfo& file) override {
    if (files_++ > 0) Put("");
    remark_ = "; decompiled from " + CommentText(file.name);
    remarkWritten_ = false;
    if (file.kind == Kind::Som) {
      WriteRemark();
    } else {
      // The first line names the format; the remark follows with the first
      // record, since any line after the first line starts a zone.
      Put(file.kind == Kind::Tmz ? "TMZ" : "TZN");
    }
  }

  void Zone(const ZoneFacts& zone, const std::string* header) override {
    WriteRemark();
    Put("");
    for (const Problem& p : zone.problems) Put("; ! " + Describe(zone.record, p));
    if (header != nullptr && IsHeaderLine(*header)) {
      Put(*header);
    } else {
      Put(std::string("#").append(std::to_string(zone.record)));
    }
    const EntryFacts& first = zone.entry[0];
    Put(first.valueWritable ? first.value : "0");
    for (int k = 2; k <= zone.used; ++k) {
      const EntryFacts& e = zone.entry[k - 1];
      if (!e.problem.empty()) continue;
      Put(e.dateLine);
      Put(e.value);
    }
  }

  void Year(const YearFacts& year) override {
    Put("");
    for (const Problem& p : year.problems) Put("; ! " + Describe(year.record, p));
    if (year.kind != YearKind::Year) {
      Put("; record " + std::to_string(year.record) + ": the " + YearKindName(year.kind) + " record");
      return;
    }
    Put("; record " + std::to_string(year.record));
    for (const Problem& p : year.problems) {
      if (!p.field.empty()) return;
    }
    Put(year.yearLine);
    Put(std::to_string(year.fields.value));
    Put(SwitchLine(year.summer));
    Put(SwitchLine(year.winter));
  }

  void EndFile(const FileInfo& file, int records) override {
    if (file.kind != Kind::Som && records == 0) {
      // A zones table with nothing after its first line: the remark can
      // only stand after an end-of-file mark.
      out_.Put(EndOfFileMark);
      remark_ += " (no zones: the end-of-file mark before this line ends the table)";
      WriteRemark();
    }
  }

 private:
  static std::string SwitchLine(const SwitchFacts& s) {
    return s.dateField + " " + s.timeField + (s.lastSunday == 1 ? " LASTSUNDAY" : "");
  }

  void WriteRemark() {
    if (remarkWritten_) return;
    remarkWritten_ = true;
    Put(remark_);
  }

  void Put(const std::string& line) {
    out_.Put(line);
    out_.Put(LineEnd);
  }

  Output& out_;
  int files_ = 0;
  std::string remark_;
  bool remarkWritten_ = false;
};

}  // namespace

std::unique_ptr<Writer> MakeSource(Output& out) { return std::make_unique<Source>(out); }

}  // namespace popr::dump
