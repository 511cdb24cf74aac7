// The date and time pictures.
//
// Input: one byte that picks the check, then its bytes.
//   even: a picture (up to the first byte 0, at most 20 characters) and a
//         string (the rest). A date the picture reads is valid, its day
//         number goes back to the same day, month and year, and a time is
//         BadTime or within the day.
//   odd:  a day, a month and a year of the calendar's range, written into
//         one of a few pictures with fuzzed fillers. The date converts when
//         it is valid (and only then), to its day number, and back.

#include <cstdint>
#include <cstring>
#include <string>

#include "calendar/dates.h"
#include "calendar/pictures.h"
#include "tests/support/fuzz_check.h"

namespace {

using popr::Date;
using popr::DateString;

struct Dmy {
  int day, month, year;
};

// The day number of a date by Julian Day arithmetic of its own: the Julian
// calendar up to 4 October 1582, the Gregorian from 15 October 1582 on; day
// 0 is 17 November 1858.
int64_t ModelDayNumber(const Dmy& d) {
  int64_t a = (14 - d.month) / 12;
  int64_t y = d.year + 4800 - a;
  int64_t m = d.month + 12 * a - 3;
  bool julian = d.year < 1582 || (d.year == 1582 && (d.month < 10 || (d.month == 10 && d.day <= 4)));
  auto floorDiv = [](int64_t n, int64_t k) { return n >= 0 ? n / k : -((-n + k - 1) / k); };
  int64_t jdn = julian ? d.day + floorDiv(153 * m + 2, 5) + 365 * y + floorDiv(y, 4) - 32083
                       : d.day + floorDiv(153 * m + 2, 5) + 365 * y + floorDiv(y, 4) -
                             floorDiv(y, 100) + floorDiv(y, 400) - 32045;
  return jdn - 2400001;
}

// The date of a day number, the inverse of ModelDayNumber.
Dmy ModelDate(int64_t dayNumber) {
  int64_t jdn = dayNumber + 2400001;
  auto floorDiv = [](int64_t n, int64_t k) { return n >= 0 ? n / k : -((-n + k - 1) / k); };
  int64_t c, b;
  if (jdn >= 2299161) {  // 15 October 1582, Gregorian
    int64_t a = jdn + 32044;
    b = floorDiv(4 * a + 3, 146097);
    c = a - floorDiv(146097 * b, 4);
  } else {
    b = 0;
    c = jdn + 32082;
  }
  int64_t d = floorDiv(4 * c + 3, 1461);
  int64_t e = c - floorDiv(1461 * d, 4);
  int64_t m = floorDiv(5 * e + 2, 153);
  Dmy date;
  date.day = static_cast<int>(e - floorDiv(153 * m + 2, 5) + 1);
  date.month = static_cast<int>(m + 3 - 12 * floorDiv(m, 10));
  date.year = static_cast<int>(100 * b + d - 4800 + floorDiv(m, 10));
  return date;
}

// The ten days the switch to the Gregorian calendar skipped name no day of
// their own: the run takes them as Gregorian dates, ten days back.
bool InTheSwitchGap(const Dmy& d) { return d.year == 1582 && d.month == 10 && d.day >= 5 && d.day <= 14; }

void CheckDate(const DateString& picture, const DateString& s) {
  int16_t day = 0, month = 0, year = 0;
  bool valid = popr::DateStringToDMY(picture, s, day, month, year);
  Date date = popr::DateStringToDate(picture, s);
  // Day -1 is 16 November 1858 as well as BadDate: the one valid date that
  // converts to the same number as an invalid one.
  const bool dayMinusOne = day == 16 && month == 11 && year == 1858;
  FUZZ_CHECK(valid == (date != popr::BadDate) || (valid && dayMinusOne),
             "validity %d and day number %d disagree for %d.%d.%d", valid, date, day, month, year);
  if (!valid) return;
  FUZZ_CHECK(popr::ValidDate(day, month, year), "an invalid date %d.%d.%d read", day, month, year);
  FUZZ_CHECK(date >= popr::MinDate && date <= popr::MaxDate, "day number %d out of range", date);
  Dmy read{day, month, year};
  if (InTheSwitchGap(read)) return;
  FUZZ_CHECK(date == ModelDayNumber(read), "%d.%d.%d is day %d, the model says %lld", day, month,
             year, date, static_cast<long long>(ModelDayNumber(read)));
  Dmy back = ModelDate(date);
  FUZZ_CHECK(back.day == day && back.month == month && back.year == year,
             "day %d goes back to %d.%d.%d, not %d.%d.%d", date, back.day, back.month, back.year, day,
             month, year);
}

void CheckTime(const DateString& picture, const DateString& s) {
  popr::Time time = popr::TimeStringToTime(picture, s);
  FUZZ_CHECK(time == popr::BadTime || (time >= popr::MinTime && time <= popr::MaxTime),
             "time %d", time);
}

// Writes value into the run of letter in picture: a "-" for a negative
// value, then the digits zero-padded to the field's width. False when they
// do not fit.
bool Fill(const std::string& picture, std::string& s, char letter, int value) {
  size_t first = picture.find(letter);
  size_t last = picture.find_first_not_of(letter, first);
  if (last == std::string::npos) last = picture.size();
  size_t width = last - first;
  std::string digits = std::to_string(value < 0 ? -value : value);
  size_t sign = value < 0 ? 1 : 0;
  if (digits.size() + sign > width) return false;
  // Built by appending: g++ 12 under link-time optimisation warns falsely
  // (-Wstringop-overflow) on a literal added in front of a temporary string.
  std::string field = sign ? "-" : "";
  field.append(width - digits.size() - sign, '0');
  field += digits;
  s.replace(first, width, field);
  return true;
}

// A valid date of the calendar's range: a month of 1 to 12 and a day
// within it, the year from -4710 to 3999. Leap years are those divisible by
// 4, but not the centuries that 400 does not divide, nor those 4000 divides
// (so not the year 0), in both calendars.
bool ModelValid(const Dmy& d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < popr::MinYear || d.year > popr::MaxYear || d.month < 1 || d.month > 12) return false;
  bool leap = d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0) && d.year % 4000 != 0;
  int last = days[d.month - 1] + (d.month == 2 && leap);
  return d.day >= 1 && d.day <= last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    popr::SetDefaultYear();
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    size_t zero = rest.find('\0');
    DateString picture(std::string_view(rest).substr(0, zero));
    DateString s(zero == std::string::npos ? std::string_view() : std::string_view(rest).substr(zero + 1));
    CheckDate(picture, s);
    CheckTime(picture, s);
    return 0;
  }
  if (rest.size() < 5) return 0;
  // The 5-letter year fields take the negative years too.
  const char* const layouts[] = {"dd.mm.yyyy", "mm/dd/yyyyy", "yyyyy-mm-dd", "dd mm yyyyy", "yyyymmdd"};
  auto byte = [&rest](size_t k) { return static_cast<uint8_t>(rest[k]); };
  Dmy date;
  date.day = byte(0) % 33;
  date.month = byte(1) % 14;
  date.year = popr::MinYear - 1 + (byte(2) | byte(3) << 8) % (popr::MaxYear - popr::MinYear + 3);
  std::string picture = layouts[byte(4) % 5];
  // Fillers from the input: any character that is no picture letter.
  for (size_t k = 0, f = 5; k < picture.size() && f < rest.size(); ++k) {
    if (picture[k] == 'd' || picture[k] == 'm' || picture[k] == 'y') continue;
    char c = rest[f++];
    if (c != '\0' && std::strchr("dDmMyYhHsStTeE", c) == nullptr) picture[k] = c;
  }
  std::string s = picture;
  if (!Fill(picture, s, 'd', date.day) || !Fill(picture, s, 'm', date.month) ||
      !Fill(picture, s, 'y', date.year)) {
    return 0;
  }
  int16_t day = 0, month = 0, year = 0;
  bool valid = popr::DateStringToDMY(DateString(picture), DateString(s), day, month, year);
  int expectedYear = date.year == 0 && date.day != 0 && date.month != 0 ? popr::DefaultYear : date.year;
  FUZZ_CHECK(day == date.day && month == date.month && year == expectedYear,
             "%s in %s reads as %d.%d.%d", s.c_str(), picture.c_str(), day, month, year);
  Dmy written{date.day, date.month, expectedYear};
  FUZZ_CHECK(valid == ModelValid(written), "%s in %s: valid %d", s.c_str(), picture.c_str(), valid);
  CheckDate(DateString(picture), DateString(s));
  return 0;
}
