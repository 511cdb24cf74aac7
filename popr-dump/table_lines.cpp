#include "popr-dump/table_lines.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "calendar/pictures.h"
#include "fileio/reals.h"
#include "text/strings.h"

namespace popr::dump {

namespace {

// A year field has four characters: a sign and three digits at most before
// the era, and the year 0 is read as the current year.
constexpr int FirstWritableYear = -999;

FieldText Text(std::string text) { return FieldText{true, std::move(text), ""}; }
FieldText Why(std::string why) { return FieldText{false, "", std::move(why)}; }

std::string Number(long long value) { return std::to_string(value); }

// The four characters of a year field.
std::string YearField(int year) {
  char text[8];
  std::snprintf(text, sizeof text, year < 0 ? "-%03d" : "%04d", year < 0 ? -year : year);
  return text;
}

// The day as dd.mm.yyyy, or why no ten-character date gives it.
FieldText TenCharacterDate(Date day) {
  int16_t d, m, y;
  if (day < MinDate || day > MaxDate) {
    return Why("day " + Number(day) + " is outside the calendar (" + Number(MinDate) + " to " +
               Number(MaxDate) + ")");
  }
  if (!DateToDMY(day, d, m, y)) {
    return Why("day " + Number(day) + " is no date of the calendar (a Julian 29 February that "
               "dates do not accept)");
  }
  if (y == 0) {
    return Why("day " + Number(day) + " is " + CalendarDate(day) +
               ", and a year field of 0 reads as the current year");
  }
  if (y < FirstWritableYear) {
    return Why("day " + Number(day) + " is " + CalendarDate(day) +
               ", a year that no four-character year field gives");
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%s", d, m, YearField(y).c_str());
  return Text(text);
}

// Whether popr reads text with the date picture as day.
bool ReadsAsDate(const std::string& text, Date day) {
  return DateStringToDate("dd.mm.yyyy", String(text)) == day;
}

FieldText Checked(FieldText field, bool readsBack) {
  // A text that did not read back would break the round trip: it is a fault
  // of this program, reported rather than written.
  if (field.ok && !readsBack) return Why("no text found that reads back as the field");
  return field;
}

}  // namespace

FieldText ZoneDateLine(Date day) {
  FieldText field = day == BadDate ? Text("bad date") : TenCharacterDate(day);
  return Checked(field, field.ok && ReadsAsDate(field.text, day));
}

FieldText SwitchDateField(Date day) {
  FieldText field = day == BadDate ? Text("bad date  ") : TenCharacterDate(day);
  return Checked(field, field.ok && field.text.size() == 10 && ReadsAsDate(field.text, day));
}

FieldText YearLine(Date yearStart) {
  FieldText field;
  std::string date = CalendarDate(yearStart);
  if (yearStart == BadDate) {
    field = Text("bad year");
  } else if (!date.empty() && date.compare(0, 6, "01.01.") != 0) {
    field = Why("day " + Number(yearStart) + " is " + date + ", not a 1 January");
  } else {
    field = TenCharacterDate(yearStart);
    if (field.ok) field.text.erase(0, 6);
  }
  // The compiler reads "01.01." and the trimmed year line with the date
  // picture.
  return Checked(field, field.ok && ReadsAsDate("01.01." + std::string(Trim(String(field.text)).View()),
                                                yearStart));
}

FieldText SwitchTimeField(Time time) {
  FieldText field;
  if (time == BadTime) {
    field = Text("24:00");
  } else if (time < 0 || time > MaxTime) {
    field = Why(Number(time) + " seconds is not a time of day");
  } else if (time % SecondsInMinute != 0) {
    field = Why(Number(time) + " seconds is not a whole minute");
  } else {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", time / SecondsInHour,
                  time % SecondsInHour / SecondsInMinute);
    field = Text(text);
  }
  return Checked(field, field.ok && TimeStringToTime("hh:mm", String(field.text)) == time);
}

FieldText TmzValueToken(float value) {
  if (std::isnan(value)) return Why("NaN is not a number");
  if (std::isinf(value)) return Why(std::string(value < 0 ? "-" : "") + "infinity is not a finite number");
  char text[RealTextMax];
  size_t count = ShortestRealText(value, text);
  if (count == 0) return Why("no real token reads back as this value");
  return Text(std::string(text, count));
}

std::string CalendarDate(Date day) {
  int16_t d, m, y;
  if (!DateToDMY(day, d, m, y)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%s", d, m,
                y >= FirstWritableYear ? YearField(y).c_str() : std::to_string(y).c_str());
  return text;
}

const char* FixedDateWord(Date day) {
  if (day == MinDate) return "earliest";
  if (day == MaxDate) return "latest";
  if (day == BadDate) return "bad date";
  return "";
}

}  // namespace popr::dump
