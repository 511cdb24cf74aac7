// The writer half of popr's tables, for the companion programs that make
// them (popr-dump --source, popr-tzdb): lines that end in a carriage return
// and a line feed, each field in the form the compilers read. Every line is
// read back by popr's own routines before it is written (its date, year,
// time, value and LASTSUNDAY word, and what the line is taken as), and a
// line that does not give what was meant is not written.
#pragma once

#include <cfenv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "calendar/dates.h"
#include "calendar/pictures.h"
#include "records/kinds.h"

namespace popr {

struct TextRec;

// The text of one field, or why no text gives it, in words for the
// operator.
struct FieldText {
  bool ok = false;
  std::string text;  // when ok
  std::string why;   // when not ok
};

// The days a table's date fields may hold. The two writers write different
// days, because they write from different facts:
enum class DateRange {
  // popr-dump, from records: any day that a ten-character date gives,
  // 1 January -999 to 31 December 3999, but for the year 0, which popr
  // reads as the year of the run.
  DateField,
  // popr-tzdb, from the time zone database, whose dates are Gregorian: the
  // days from FirstGregorianDay on, before which popr's calendar is Julian.
  Gregorian,
};

// The date of a zone's date line: "dd.mm.yyyy", or "bad date" for the bad
// date, which any significant line that is not a date gives.
FieldText ZoneDateText(Date day, DateRange range = DateRange::DateField);
// Columns 1 to 10 of a switch line: "dd.mm.yyyy", or "bad date  ".
FieldText SwitchDateText(Date day, DateRange range = DateRange::DateField);
// The year line of a block whose 1 January is yearStart: the year in four
// characters, or "bad year" for the bad date, which a line of any other
// length gives.
FieldText YearText(Date yearStart);
// Columns 12 to 16 of a switch line: "hh:mm" for a whole minute of the day,
// "24:00" for the bad time.
FieldText SwitchTimeText(Time time);
// The shortest real token that popr stores as exactly value (bits and all).
FieldText TmzValueText(float value);

// The conversion environment of popr's reading of reals, held while it
// lives: a companion that turns the values of every entry into text and
// reads them back holds it once, as a run of popr does, rather than have
// each conversion set it up and restore it. Outside of it every
// conversion still gives the same value, and so after a run of popr made
// within it, whose end leaves each conversion to set it up again.
class HeldConversion {
 public:
  HeldConversion();
  ~HeldConversion();
  HeldConversion(const HeldConversion&) = delete;
  HeldConversion& operator=(const HeldConversion&) = delete;

 private:
  std::fenv_t caller_;
};

// A table's text, line by line. Each call adds its line, or adds nothing
// and gives false with Why() when no line gives what was meant.
class TableText {
 public:
  TableText();
  ~TableText();
  TableText(const TableText&) = delete;
  TableText& operator=(const TableText&) = delete;

  // The first line of a zones table, which names its format.
  bool FormatLine(RecordKind format);
  // "; " and text, one line, control characters written as "?" (a carriage
  // return or an end-of-file mark would end it).
  bool Comment(std::string_view text);
  // The same in lines of at most 78 characters, words wrapped, the lines
  // after the first indented.
  bool WrappedComment(std::string_view text);
  void EmptyLine();
  // A zone header: a line that starts with "#" and that popr takes as one.
  bool Header(std::string_view line);
  bool DateLine(Date day, DateRange range = DateRange::DateField);
  // The same for a caller that has the day's CalendarDateText at hand.
  bool DateLine(Date day, const DateString& text, DateRange range = DateRange::DateField);
  // A value line of a TMZ zone, or of a TZN zone or a summer block.
  bool TmzValue(float value);
  // The value line of token, for a caller that has the value's shortest
  // text (TmzValueText) at hand; as any line, written only when it reads
  // back as exactly value.
  bool TmzValue(float value, std::string_view token);
  bool WholeValue(int value);
  bool YearLine(Date yearStart);
  bool SwitchLine(DateTimeRec when, bool lastSunday, DateRange range = DateRange::DateField);
  // The end-of-file mark: popr reads nothing after it.
  void EndOfFileMark();

  const std::string& Text() const { return text_; }
  // The text so far, which the table then no longer holds.
  std::string Take();
  const std::string& Why() const { return why_; }

 private:
  // Adds line when it reads back as meant; false with why otherwise.
  bool Add(std::string_view line, bool readsBack, const char* what);
  // Sets the reader at the start of line and its line end.
  void ReadOver(std::string_view line);
  // Whether popr reads line, with its line end, as one whole line: read
  // then holds it as popr holds it.
  bool ReadsAsOneLine(std::string_view line, String& read);

  std::string text_;
  std::string why_;
  std::unique_ptr<TextRec> reader_;  // reads each line back as popr reads its tables
  std::string lineRead_;             // the bytes it reads
};

}  // namespace popr
