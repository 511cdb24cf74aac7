/*
 * Explains in words why a date text does not convert, and tells whether a date takes its year from
 * the run. WhyNotADate goes from the coarse to the fine: first the length, then fields that are no
 * numbers, then month, year and day, and the first check that fails gives the answer. It expects a
 * text that has already failed to convert, and so has an answer even when no check fails.
 * TakesTheRunYear settles a plain year by its digits and leaves other texts to TakesDefaultYear.
 */
#include "popr-check/date_text.h"

#include "calendar/date_text.h"
#include "calendar/pictures.h"
#include "popr-check/ranges.h"
#include "popr-check/table_bytes.h"
#include "text/strings.h"

namespace popr::check {

namespace {

// What a date of three fields of digits, but not of two, two and four of
// them, lacks ("the day needs two digits", "the year needs four digits");
// empty for any other text.
std::string FieldWidths(const String& text) {
  std::string_view date = text.View();
  // Without a point, first is npos and first + 1 wraps to 0; the second search then finds none
  // either, and the test below catches both.
  size_t first = date.find('.'), second = date.find('.', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos ||
      date.find('.', second + 1) != std::string_view::npos) {
    return "";
  }
  std::string_view fields[] = {date.substr(0, first), date.substr(first + 1, second - first - 1),
                               date.substr(second + 1)};
  for (std::string_view field : fields) {
    if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) return "";
  }
  // Each flag marks a field of the wrong width: "1.4.1981" sets day and month, "01.04.81" the year
  // alone.
  bool day = fields[0].size() != 2, month = fields[1].size() != 2, year = fields[2].size() != 4;
  if (day && month) return year ? "the day and the month need two digits each and the year four"
                                : "the day and the month need two digits each";
  if (day || month) {
    std::string which = day ? "the day" : "the month";
    return which + (year ? " needs two digits and the year four" : " needs two digits");
  }
  return year ? "the year needs four digits" : "";
}

// Indexed by month - 1, so a month must be known to lie in 1 to 12 before it is looked up here.
const char* const MonthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

}  // namespace

std::string WhyNotADate(const String& text) {
  String trimmed = Trim(text);
  if (text.len != DatePicture.length) {
    if (trimmed.StartsWith(';')) return "a comment starts with ';' in the first column";
    if (trimmed.StartsWith('#')) return "a zone header starts with '#' in the first column";
    // The text itself is not ten long but its trimmed form is, so the blanks alone are to blame.
    // At counts from 1.
    if (trimmed.len == DatePicture.length) {
      bool leading = text.len > 0 && text.At(1) <= ' ';
      bool trailing = text.len > 0 && text.At(text.len) <= ' ';
      if (leading && trailing) return "blanks before and after it";
      return leading ? "a leading blank" : "a trailing blank";
    }
    // The count is of the trimmed text, the one FieldWidths measures: "01.04.81" gives "eight
    // characters: the year needs four digits".
    std::string count = trimmed.len == 8 ? "eight" : std::to_string(trimmed.len);
    if (std::string widths = FieldWidths(trimmed); !widths.empty()) {
      return count + " characters: " + widths;
    }
    return std::to_string(text.len) + " characters, not ten";
  }
  PictureField day = ReadPictureField(DatePicture, DatePicture.day, text);
  PictureField month = ReadPictureField(DatePicture, DatePicture.monthOrMinutes, text);
  if (!day.reads) return "the day " + Quote(day.text) + " is not a number";
  if (!month.reads) return "the month " + Quote(month.text) + " is not a number";
  int16_t d, m, y;
  DateStringToDMY(DatePicture, text, d, m, y);
  // Month and year are checked before the day, because DaysInMonth needs both and MonthNames would
  // be read outside its bounds by a wrong month.
  if (m < 1 || m > 12) return "there is no month " + std::to_string(m);
  if (y < MinYear || y > MaxYear)
    return "the year " + std::to_string(y) + " is outside " + YearRange();
  if (d < 1) return "there is no day " + std::to_string(d);
  if (d > DaysInMonth(m, y)) {
    // Reached only when February of year y has fewer than 29 days.
    if (m == 2 && d == 29) return "29 February in the common year " + std::to_string(y);
    return std::string(MonthNames[m - 1]) + " has " + std::to_string(DaysInMonth(m, y)) +
           " days, not " + std::to_string(d);
  }
  return "it does not convert";
}

bool TakesTheRunYear(const String& text, std::string& yearField) {
  // Four digits, not all of them zeros, read as a year of their own: the
  // short way of nearly every date.
  if (text.len == DatePicture.length) {
    // On this short way "1981" returns false at once, while "0000" or "19x1" goes on to the full
    // rule below. yearField is written only when the result is true.
    const uint8_t* digits = text.chars + DatePicture.year.start;
    bool plain = true, zeros = true;
    for (int k = 0; k < DatePicture.year.length; ++k) {
      plain = plain && digits[k] >= '0' && digits[k] <= '9';
      zeros = zeros && digits[k] == '0';
    }
    if (plain && !zeros) return false;
  }
  PictureField year = ReadPictureField(DatePicture, DatePicture.year, text);
  if (!TakesDefaultYear(ReadPictureField(DatePicture, DatePicture.day, text).value,
                        ReadPictureField(DatePicture, DatePicture.monthOrMinutes, text).value,
                        year.value)) {
    return false;
  }
  yearField = std::string(year.text);
  return true;
}

DayMonthYear DateParts(Date date) {
  int16_t day = 0, month = 0, year = 0;
  DateToDMY(date, day, month, year);
  return DayMonthYear{day, month, year};
}

std::string DateText(Date date) { return std::string(CalendarDateText(date).View()); }

std::string TimeText(Time time) { return std::string(ClockText(time).View()); }

}  // namespace popr::check
