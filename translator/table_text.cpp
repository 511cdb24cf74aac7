#include "translator/table_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "calendar/date_text.h"
#include "calendar/pictures.h"
#include "fileio/errors.h"
#include "fileio/run.h"
#include "fileio/reals.h"
#include "fileio/text_file.h"
#include "records/layouts.h"
#include "records/record_rules.h"
#include "text/strings.h"
#include "translator/line_rules.h"
#include "translator/zones.h"

namespace popr {

namespace {

// Comment lines stay this short, well under the 255 characters popr reads of
// a line.
constexpr size_t CommentWidth = 78;

FieldText Text(std::string text) { return FieldText{true, std::move(text), ""}; }
FieldText Why(std::string why) { return FieldText{false, "", std::move(why)}; }

std::string Number(long long value) { return std::to_string(value); }

std::string DateOf(Date day) { return std::string(CalendarDateText(day).View()); }

// The day as dd.mm.yyyy, or why no ten-character date gives it; date is
// the day's CalendarDateText.
FieldText TenCharacterDate(Date day, const DateString& date, DateRange range) {
  if (range == DateRange::Gregorian && day < FirstGregorianDay && !date.Empty()) {
    return Why("day " + Number(day) + " is " + std::string(date.View()) + ", and popr reads the dates before " +
               DateOf(FirstGregorianDay) + " in the Julian calendar");
  }
  if (std::string why = WhyNoDateLineGives(day, date); !why.empty()) return Why(why);
  return Text(std::string(date.View()));
}

bool ReadsAsDate(const std::string& text, Date day) {
  return DateStringToDate(DatePicture, DateString(text)) == day;
}

FieldText Checked(FieldText field, bool readsBack) {
  // A text that did not read back would break what the table says: it is a
  // fault of this program, reported rather than written.
  if (field.ok && !readsBack) return Why("no text found that reads back as the field");
  return field;
}

// The text of a zone's date line, not yet read back.
FieldText ZoneDateField(Date day, const DateString& date, DateRange range) {
  return day == BadDate ? Text("bad date") : TenCharacterDate(day, date, range);
}

}  // namespace

FieldText ZoneDateText(Date day, DateRange range) {
  FieldText field = ZoneDateField(day, CalendarDateText(day), range);
  return Checked(field, field.ok && ReadsAsDate(field.text, day));
}

FieldText SwitchDateText(Date day, DateRange range) {
  FieldText field = day == BadDate ? Text("bad date  ") : TenCharacterDate(day, CalendarDateText(day), range);
  // The switch line's reader takes the date field whole, whatever it holds.
  constexpr size_t DateColumns = decltype(SwitchLineFields::date)::Capacity;
  return Checked(field, field.ok && field.text.size() == DateColumns && ReadsAsDate(field.text, day));
}

FieldText YearText(Date yearStart) {
  FieldText field;
  if (yearStart == BadDate) {
    field = Text("bad year");
  } else if (std::string why = WhyNoYearLineGives(yearStart); !why.empty()) {
    field = Why(why);
  } else {
    field = Text(DateOf(yearStart).erase(0, 6));
  }
  return Checked(field, field.ok && YearLineStart(String(field.text)) == yearStart);
}

FieldText SwitchTimeText(Time time) {
  FieldText field;
  if (time == BadTime) {
    field = Text("24:00");
  } else if (std::string why = WhyNoSwitchTimeGives(time); !why.empty()) {
    field = Why(why);
  } else {
    field = Text(std::string(ClockText(time).View()));
  }
  return Checked(field, field.ok && TimeStringToTime(TimePicture, DateString(field.text)) == time);
}

FieldText TmzValueText(float value) {
  char text[RealTextMax];
  size_t count = ShortestRealText(value, text);
  if (count == 0) return Why(WhyNoTmzTokenGives(value));
  return Text(std::string(text, count));
}

HeldConversion::HeldConversion() { HoldConversionEnvironment(caller_); }

HeldConversion::~HeldConversion() { ReleaseConversionEnvironment(caller_); }

TableText::TableText() : reader_(std::make_unique<TextRec>()) {
  ClearTextRec(*reader_);
  BindTextFile(*reader_, "");
}

TableText::~TableText() = default;

std::string TableText::Take() {
  std::string text = std::move(text_);
  text_.clear();
  return text;
}

bool TableText::Add(std::string_view line, bool readsBack, const char* what) {
  // The reading routines leave a malformed token's number pending.
  TakeInOutRes();
  if (!readsBack) {
    why_ = std::string("no ") + what + " line reads back as meant: '" + std::string(line) + "'";
    return false;
  }
  text_ += line;
  text_ += "\r\n";
  return true;
}

void TableText::ReadOver(std::string_view line) {
  // A number left pending by any reading before would stop every read.
  TakeInOutRes();
  // In a table more lines follow a line, and popr's reading looks at sixteen
  // characters at a time where they are there: end-of-file marks stand for
  // them, so that the line is read as it is read in a table, and end the
  // reading after it.
  static constexpr char End[] = "\r\n\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a";
  static_assert(End[2] == popr::EndOfFileMark && sizeof End == 2 + 16 + 1);
  lineRead_.assign(line);
  lineRead_.append(End, sizeof End - 1);
  OpenTextInputOfBytes(*reader_, reinterpret_cast<const uint8_t*>(lineRead_.data()), lineRead_.size());
}

bool TableText::ReadsAsOneLine(std::string_view line, String& read) {
  ReadOver(line);
  ReadTextLine(*reader_, read);
  return TextAtEnd(*reader_) && read.View() == line;
}

bool TableText::FormatLine(RecordKind format) {
  std::string_view line = format == RecordKind::Tmz ? "TMZ" : "TZN";
  String read;
  return Add(line, ReadsAsOneLine(line, read) && ZonesFormatOf(read) == format, "format");
}

bool TableText::Comment(std::string_view text) {
  std::string line = "; ";
  line += text;
  for (char& c : line) {
    if (static_cast<uint8_t>(c) < 0x20) c = '?';
  }
  String read;
  // Skipped between zones and between summer blocks alike.
  return Add(line, ReadsAsOneLine(line, read) && !IsSignificantZoneLine(read) && !IsYearLine(read),
             "comment");
}

bool TableText::WrappedComment(std::string_view text) {
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    // Counts the "; " that Comment adds, the text so far, a blank and the word: after 70
    // characters a word of 5 fits, 2 + 70 + 1 + 5 = 78, and one of 6 starts a new line. A word
    // longer than a line is not split.
    if (!line.empty() && 2 + line.size() + 1 + word.size() > CommentWidth) {
      if (!Comment(line)) return false;
      // This is not empty, so the test below adds a second blank before the word.
      line = " ";  // a continued comment is indented
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  // Writes what is left; for an empty text that is a bare "; " line.
  return Comment(line);
}

void TableText::EmptyLine() { text_ += "\r\n"; }

bool TableText::Header(std::string_view line) {
  String read;
  return Add(line, ReadsAsOneLine(line, read) && IsSignificantZoneLine(read) && IsZoneHeader(read),
             "zone header");
}

bool TableText::DateLine(Date day, DateRange range) { return DateLine(day, CalendarDateText(day), range); }

bool TableText::DateLine(Date day, const DateString& text, DateRange range) {
  FieldText date = ZoneDateField(day, text, range);
  String read;
  bool oneLine = date.ok && ReadsAsOneLine(date.text, read);
  // The line as read is the date's text: the field reads back as the day
  // when the line does.
  if (oneLine) date = Checked(date, DateStringToDate(DatePicture, read) == day);
  if (!date.ok) {
    why_ = date.why;
    return false;
  }
  return Add(date.text, oneLine && IsSignificantZoneLine(read) && !IsZoneHeader(read), "date");
}

bool TableText::TmzValue(float value) {
  FieldText token = TmzValueText(value);
  if (!token.ok) {
    why_ = token.why;
    return false;
  }
  return TmzValue(value, token.text);
}

bool TableText::TmzValue(float value, std::string_view token) {
  ReadOver(token);
  float single;
  // The compiler asks whether the table ends before each line, which fills
  // the reader's buffer: the value is then read the way it is in a table.
  // A value beyond the single range is refused here, where the compiler
  // stops on it.
  bool stored = !TextAtEnd(*reader_) &&
                ReadTmzCorrection(*reader_, single, [](long double read, uint64_t) { return FitsSingle(read); });
  SkipTextLine(*reader_);
  bool same = stored && InOutRes == 0 && TextAtEnd(*reader_) &&
              std::memcmp(&single, &value, sizeof single) == 0;
  return Add(token, same, "value");
}

bool TableText::WholeValue(int value) {
  std::string line = std::to_string(value);
  ReadOver(line);
  int32_t read = ReadTextInteger(*reader_);
  SkipTextLine(*reader_);
  return Add(line,
             InOutRes == 0 && TextAtEnd(*reader_) && read == value && read >= MinWholeValue &&
                 read <= MaxWholeValue,
             "value");
}

bool TableText::YearLine(Date yearStart) {
  FieldText year = YearText(yearStart);
  if (!year.ok) {
    why_ = year.why;
    return false;
  }
  String read;
  return Add(year.text,
             ReadsAsOneLine(year.text, read) && IsYearLine(read) && YearLineStart(read) == yearStart, "year");
}

bool TableText::SwitchLine(DateTimeRec when, bool lastSunday, DateRange range) {
  FieldText date = SwitchDateText(when.D, range);
  FieldText time = SwitchTimeText(when.T);
  if (!date.ok || !time.ok) {
    why_ = !date.ok ? date.why : time.why;
    return false;
  }
  std::string line = date.text + " " + time.text + (lastSunday ? " LASTSUNDAY" : "");
  ReadOver(line);
  SwitchLineFields fields;
  ReadSwitchLineFields(*reader_, fields);
  bool same = TextAtEnd(*reader_) && DateStringToDate(DatePicture, fields.date) == when.D &&
              TimeStringToTime(TimePicture, fields.time) == when.T &&
              SaysLastSunday(fields.keyword) == lastSunday;
  return Add(line, same, "switch");
}

// The qualifier is needed because the method's own name hides the constant. Lines appended after
// the mark lie beyond the end that a reading of the table sees.
void TableText::EndOfFileMark() { text_ += static_cast<char>(popr::EndOfFileMark); }

}  // namespace popr
