#include "calendar/pictures.h"

#include <ctime>

#include "text/numbers.h"

namespace popr {

namespace {

// Picture letters are matched in either case, Latin letters only.
uint8_t UpperLatin(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c; }

// Position (from 1) of the first lower-case c in Picture, 0 when absent.
int FindLower(const DateString& Picture, uint8_t c) {
  for (int k = 1; k <= Picture.len; ++k) {
    if (Picture.At(k) == c) return k;
  }
  return 0;
}

// The character of S at position k, a blank beyond its end.
uint8_t UpperAt(const DateString& S, int k) { return k <= S.len ? UpperLatin(S.At(k)) : ' '; }

}  // namespace

void SetDefaultYear() {
  time_t now = time(nullptr);
  struct tm local;
  DefaultYear = localtime_r(&now, &local) != nullptr ? static_cast<int16_t>(local.tm_year + 1900) : 0;
}

void ExtractFromPicture(const DateString& Picture, const DateString& S, uint8_t Ch, int16_t& I) {
  I = 0;
  uint8_t letter = UpperLatin(Ch);
  int j = 1;
  while (j <= Picture.len && UpperLatin(Picture.At(j)) != letter) ++j;
  if (j > Picture.len || S.len != Picture.len) return;
  uint8_t field[DateLen];
  size_t length = 0;
  for (; j <= Picture.len && UpperLatin(Picture.At(j)) == letter; ++j) {
    if (S.At(j) != ' ') field[length++] = S.At(j);
  }
  int32_t value;
  if (ParseInteger(field, length, value)) I = static_cast<int16_t>(static_cast<uint16_t>(value));
}

bool DateStringToDMY(const DateString& Picture, const DateString& S, int16_t& D, int16_t& M,
                     int16_t& Y) {
  ExtractFromPicture(Picture, S, MonthOnly, M);
  ExtractFromPicture(Picture, S, DayOnly, D);
  ExtractFromPicture(Picture, S, YearOnly, Y);
  if (M != 0 && D != 0 && Y == 0) Y = DefaultYear;
  return ValidDate(D, M, Y);
}

Date DateStringToDate(const DateString& Picture, const DateString& S) {
  int16_t d, m, y;
  return DateStringToDMY(Picture, S, d, m, y) ? DMYtoDate(d, m, y) : BadDate;
}

Time TimeStringToTime(const DateString& Picture, const DateString& S) {
  int16_t hours, minutes, seconds;
  ExtractFromPicture(Picture, S, HourOnly, hours);
  ExtractFromPicture(Picture, S, MinOnly, minutes);
  ExtractFromPicture(Picture, S, SecOnly, seconds);
  bool valid = true;
  if (int t = FindLower(Picture, TimeOnly); t != 0) {
    uint8_t c = UpperAt(S, t);
    if (c == 'P') {
      if (hours < 12) hours += 12;
      else if (hours > 12) valid = false;
    } else if (c == 'A' || c == ' ') {
      if (hours == 12) hours = 0;
      else if (hours > 12) valid = false;
    } else {
      valid = false;
    }
  }
  if (int e = FindLower(Picture, EmOnly); e != 0) {
    uint8_t c = UpperAt(S, e);
    if (c != 'M' && c != ' ') valid = false;
  }
  if (!valid || hours < 0 || hours > MaxHours || minutes < 0 || minutes > 59 || seconds < 0 ||
      seconds > 59) {
    return BadTime;
  }
  return HMStoTime(static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes),
                   static_cast<uint8_t>(seconds));
}

}  // namespace popr
