#include "calendar/pictures.h"

#include <cstring>
#include <ctime>

#include "text/numbers.h"

namespace popr {

namespace {

// The character of a text at position k (from 1), a blank beyond its end.
uint8_t UpperAt(const uint8_t* chars, int len, int k) {
  return k <= len ? UpperLatin(chars[k - 1]) : ' ';
}

// The characters of a field less its blanks, as the numeric rule reads
// them, into chars (room for DateLen); gives their count.
inline size_t FieldCharacters(const uint8_t* text, int count, uint8_t* chars) {
  size_t length = 0;
  for (int k = 0; k < count; ++k) {
    if (text[k] != ' ') chars[length++] = text[k];
  }
  return length;
}

// FieldValue for a field that is not plain digits, or too long for them.
[[gnu::noinline]] int16_t ConvertedField(const uint8_t* text, int count) {
  uint8_t chars[DateLen];
  size_t length = FieldCharacters(text, count, chars);
  int32_t value;
  return ParseInteger(chars, length, value) ? static_cast<int16_t>(static_cast<uint16_t>(value)) : 0;
}

// The value of a field of a text as long as its picture: the field's
// characters less its blanks, by the numeric rule, taken as 16 bits; 0 when
// they do not convert.
inline int16_t FieldValue(const uint8_t* chars, PictureLayout::Field field) {
  if (field.length == 0) return 0;
  const uint8_t* text = chars + field.start;
  // Nearly every field is plain digits, read where they stand. Fields of two
  // and four characters, as dates and times have them, are taken in one
  // piece: every character's high half 3 and low half 0 to 9, the value then
  // put together from the low halves, the first character the highest digit.
  if (field.length == 4) {
    uint32_t x;
    std::memcpy(&x, text, sizeof x);
    if ((x & 0xF0F0F0F0u) == 0x30303030u && (((x & 0x0F0F0F0Fu) + 0x06060606u) & 0xF0F0F0F0u) == 0) {
      uint32_t d = x & 0x0F0F0F0Fu;
      uint32_t pairs = (d * 10 + (d >> 8)) & 0x00FF00FFu;  // digits 1-2 and 3-4
      return static_cast<int16_t>((pairs & 0xFF) * 100 + (pairs >> 16));
    }
  } else if (field.length == 2) {
    uint32_t high = static_cast<uint32_t>(text[0]) - '0';
    uint32_t low = static_cast<uint32_t>(text[1]) - '0';
    if (high <= 9 && low <= 9) return static_cast<int16_t>(high * 10 + low);
  }
  // Other lengths up to nine, which cannot overflow.
  if (field.length <= 9) {
    uint32_t value = 0;
    int k = 0;
    for (; k < field.length; ++k) {
      uint32_t digit = static_cast<uint32_t>(text[k]) - '0';
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    if (k == field.length) return static_cast<int16_t>(static_cast<uint16_t>(value));
  }
  return ConvertedField(text, field.length);
}

// Month, day and year of a text cut to 20 characters; every field is 0 when
// the text is not as long as the picture.
bool TextToDMY(const PictureLayout& picture, const uint8_t* chars, int len, int16_t& D,
               int16_t& M, int16_t& Y) {
  if (len != picture.length) {
    D = M = Y = 0;
    return false;  // day 0 is never valid
  }
  M = FieldValue(chars, picture.monthOrMinutes);
  D = FieldValue(chars, picture.day);
  Y = FieldValue(chars, picture.year);
  if (TakesDefaultYear(D, M, Y)) Y = DefaultYear;
  return ValidDate(D, M, Y);
}

}  // namespace

bool LocalDate(int16_t& Day, int16_t& Month, int16_t& Year) {
  time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return false;
  Day = static_cast<int16_t>(local.tm_mday);
  Month = static_cast<int16_t>(local.tm_mon + 1);
  Year = static_cast<int16_t>(local.tm_year + 1900);
  return true;
}

void SetDefaultYear() {
  int16_t day, month, year;
  DefaultYear = LocalDate(day, month, year) ? year : 0;
}


PictureField ReadPictureField(const PictureLayout& picture, PictureLayout::Field field,
                              const uint8_t* chars, int len) {
  if (len != picture.length) return PictureField{};
  const uint8_t* text = chars + field.start;
  // Whether the characters read is what ConvertedField finds of them; the
  // value is the conversion's, whichever of its ways it takes.
  uint8_t characters[DateLen] = {};
  size_t length = FieldCharacters(text, field.length, characters);
  int32_t number;
  bool reads = ParseInteger(characters, length, number);
  return PictureField{std::string_view(reinterpret_cast<const char*>(text), field.length), reads,
                      FieldValue(chars, field)};
}

bool DateTextToDMY(const PictureLayout& picture, const uint8_t* chars, int len, int16_t& D,
                   int16_t& M, int16_t& Y) {
  return TextToDMY(picture, chars, len, D, M, Y);
}

void ExtractFromPicture(const DateString& Picture, const DateString& S, uint8_t Ch, int16_t& I) {
  I = 0;
  uint8_t letter = UpperLatin(Ch);
  int j = 0;
  while (j < Picture.len && UpperLatin(Picture.chars[j]) != letter) ++j;
  if (j == Picture.len || S.len != Picture.len) return;
  int end = j;
  while (end < Picture.len && UpperLatin(Picture.chars[end]) == letter) ++end;
  I = FieldValue(S.chars, {static_cast<uint8_t>(j), static_cast<uint8_t>(end - j)});
}

bool DateStringToDMY(const DateString& Picture, const DateString& S, int16_t& D, int16_t& M,
                     int16_t& Y) {
  return TextToDMY(PictureLayout(Picture), S.chars, S.len, D, M, Y);
}

Date detail::DateByFields(const PictureLayout& picture, const uint8_t* chars, int len) {
  int16_t d, m, y;
  return TextToDMY(picture, chars, len, d, m, y) ? DayNumber(d, m, y) : BadDate;
}

Date DateStringToDate(const DateString& Picture, const DateString& S) {
  return DateTextToDate(PictureLayout(Picture), S.chars, S.len);
}

Time TimeTextToTime(const PictureLayout& picture, const uint8_t* chars, int len) {
  bool sameLength = len == picture.length;
  int16_t hours = sameLength ? FieldValue(chars, picture.hour) : 0;
  int16_t minutes = sameLength ? FieldValue(chars, picture.monthOrMinutes) : 0;
  int16_t seconds = sameLength ? FieldValue(chars, picture.second) : 0;
  bool valid = true;
  if (picture.amPm != 0) {
    uint8_t c = UpperAt(chars, len, picture.amPm);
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
  if (picture.em != 0) {
    uint8_t c = UpperAt(chars, len, picture.em);
    if (c != 'M' && c != ' ') valid = false;
  }
  if (!valid || hours < 0 || hours > MaxHours || minutes < 0 || minutes > 59 || seconds < 0 ||
      seconds > 59) {
    return BadTime;
  }
  return HMStoTime(static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes),
                   static_cast<uint8_t>(seconds));
}

Time TimeStringToTime(const DateString& Picture, const DateString& S) {
  return TimeTextToTime(PictureLayout(Picture), S.chars, S.len);
}

}  // namespace popr
