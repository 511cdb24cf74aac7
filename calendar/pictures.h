// Date and time strings converted by picture: a string as long as the text
// whose runs of letters (dd, mm, yyyy, hh, mm, ss) mark where each field
// stands; every other picture character is a filler that is never compared.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "calendar/dates.h"
#include "text/short_string.h"

namespace popr {

inline constexpr int DateLen = 20;
// Pictures and the strings converted with them are cut to 20 characters.
using DateString = ShortString<DateLen>;

inline constexpr uint8_t DayOnly = 'd', DayOnlyU = 'D';
inline constexpr uint8_t MonthOnly = 'm', MonthOnlyU = 'M';
inline constexpr uint8_t YearOnly = 'y';
inline constexpr uint8_t HourOnly = 'h', HourOnlyU = 'H';
inline constexpr uint8_t MinOnly = 'm', MinOnlyU = 'M';
inline constexpr uint8_t SecOnly = 's', SecOnlyU = 'S';
inline constexpr uint8_t TimeOnly = 't';  // the A or P of a 12-hour time
inline constexpr uint8_t EmOnly = 'e';    // the M of AM or PM

// Picture letters are matched in either case, Latin letters only.
constexpr uint8_t UpperLatin(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c; }

// The year taken when a date gives a day and a month but no year: the current
// year of the local clock when the run started.
inline int16_t DefaultYear = 0;
void SetDefaultYear();
// Whether a date whose fields read D, M and Y takes DefaultYear for its
// year. The fields are taken where the conversion stored them: so the test
// compiles into the conversion as the branches it was written as, where
// copies of them made GCC compute it without branches, in more instructions.
inline bool TakesDefaultYear(const int16_t& D, const int16_t& M, const int16_t& Y) {
  return M != 0 && D != 0 && Y == 0;
}

// The date of the local clock now; false when the clock cannot be read. The
// run's year is taken from it, and so is the today that the pages draw.
bool LocalDate(int16_t& Day, int16_t& Month, int16_t& Year);

// A picture with the places of its fields found once, for converting many
// strings with the same picture; the routines below that take the picture
// as a string find them anew on every call.
struct PictureLayout {
  // Where a letter's field stands: its first run, from index start (counted
  // from 0), length characters; length 0 when the picture lacks the letter.
  struct Field {
    uint8_t start = 0;
    uint8_t length = 0;
  };

 private:
  // Finds the fields of the len characters at text (defined first, so that
  // the constructors below may run it at compile time).
  template <typename Char>
  constexpr void Lay(const Char* text, int len) {
    auto at = [text](int k) { return static_cast<uint8_t>(text[k]); };
    length = static_cast<uint8_t>(len);
    for (int k = len; k >= 1; --k) {
      if (at(k - 1) == TimeOnly) amPm = static_cast<uint8_t>(k);
      if (at(k - 1) == EmOnly) em = static_cast<uint8_t>(k);
    }
    int j = 0;
    while (j < len) {
      uint8_t letter = UpperLatin(at(j));
      int start = j;
      while (j < len && UpperLatin(at(j)) == letter) ++j;
      // The first run of each letter is its field. (Each is named here: a
      // pointer to the one found would not be a constant under the
      // sanitizers' checks.)
      const Field run{static_cast<uint8_t>(start), static_cast<uint8_t>(j - start)};
      if (letter == UpperLatin(DayOnly)) {
        if (day.length == 0) day = run;
      } else if (letter == UpperLatin(MonthOnly)) {
        if (monthOrMinutes.length == 0) monthOrMinutes = run;
      } else if (letter == UpperLatin(YearOnly)) {
        if (year.length == 0) year = run;
      } else if (letter == UpperLatin(HourOnly)) {
        if (hour.length == 0) hour = run;
      } else if (letter == UpperLatin(SecOnly)) {
        if (second.length == 0) second = run;
      }
    }
    twoTwoFourDate = day.length == 2 && monthOrMinutes.length == 2 && year.length == 4;
  }

 public:
  explicit PictureLayout(const DateString& text) { Lay(text.chars, text.len); }
  // The same of the first 20 characters of text, at compile time where text
  // is known then, so that a conversion by a fixed picture finds its fields
  // in its own instructions.
  constexpr explicit PictureLayout(std::string_view text) {
    Lay(text.data(), text.size() < DateLen ? static_cast<int>(text.size()) : DateLen);
  }

  uint8_t length = 0;  // of the picture, cut to 20 characters
  Field day, monthOrMinutes, year, hour, second;  // "m" is the month of a date, the minutes of a time
  uint8_t amPm = 0;  // position (from 1) of the first TimeOnly letter, 0 when absent
  uint8_t em = 0;    // position of the first EmOnly letter
  // Day and month of two characters and a year of four, as dates are mostly
  // written: their plain digits are converted in one piece.
  bool twoTwoFourDate = false;
};

// The pictures of popr's tables: the date of a zone's date line, of a
// summer block's 1 January and of a switch line, and the time of a switch
// line; and their layouts, found once.
inline constexpr char DatePictureText[] = "dd.mm.yyyy";
inline constexpr char TimePictureText[] = "hh:mm";
inline constexpr PictureLayout DatePicture{std::string_view(DatePictureText)};
inline constexpr PictureLayout TimePicture{std::string_view(TimePictureText)};

// A field of a text as the conversions read it: its characters as written
// (a view of the text, valid while the text is), whether they read by the numeric rule once their blanks are dropped, and
// the value the conversion takes, the number's low 16 bits, or 0 when they
// do not read. A text not as long as its picture, or a field the picture
// lacks, has no characters and reads as 0, as the conversions take it.
struct PictureField {
  std::string_view text;
  bool reads = false;
  int16_t value = 0;
};
PictureField ReadPictureField(const PictureLayout& picture, PictureLayout::Field field,
                              const uint8_t* chars, int len);
template <int N>
PictureField ReadPictureField(const PictureLayout& picture, PictureLayout::Field field,
                              const ShortString<N>& S) {
  return ReadPictureField(picture, field, S.chars, S.len < DateLen ? S.len : DateLen);
}

// I receives the value of the field of letter Ch (lower case), or 0 when the
// picture lacks the letter, S is not as long as Picture, or the field text
// (blanks dropped) does not convert.
void ExtractFromPicture(const DateString& Picture, const DateString& S, uint8_t Ch, int16_t& I);

// Extracts month, day and year (DefaultYear when only the year is missing);
// true when they form a valid date.
bool DateStringToDMY(const DateString& Picture, const DateString& S, int16_t& D, int16_t& M,
                     int16_t& Y);

Date DateStringToDate(const DateString& Picture, const DateString& S);

// A field that cannot be read counts as 0, so only values out of range and
// bad A/P/M letters give BadTime.
Time TimeStringToTime(const DateString& Picture, const DateString& S);

// The same conversions with a picture whose fields were found before, of the
// text of S cut to 20 characters, read where it stands.
bool DateTextToDMY(const PictureLayout& picture, const uint8_t* chars, int len, int16_t& D,
                   int16_t& M, int16_t& Y);

namespace detail {

// The usual date in one piece: day, month and year fields of two, two and
// four characters, all plain digits, and a year that is not 0. Its eight
// characters are gathered in one word (day, month, year), tested as digits
// together, and their values put together pairwise; the date is then valid
// or not as ValidDate says. False when the date is not of that kind, and
// the fields are to be read one by one.
inline bool PlainDate(const PictureLayout& picture, const uint8_t* chars, Date& date) {
  uint16_t day, month;
  uint32_t year;
  std::memcpy(&day, chars + picture.day.start, sizeof day);
  std::memcpy(&month, chars + picture.monthOrMinutes.start, sizeof month);
  std::memcpy(&year, chars + picture.year.start, sizeof year);
  uint64_t x = day | static_cast<uint64_t>(month) << 16 | static_cast<uint64_t>(year) << 32;
  constexpr uint64_t Highs = 0xF0F0F0F0F0F0F0F0u, Lows = 0x0F0F0F0F0F0F0F0Fu;
  if ((x & Highs) != 0x3030303030303030u || (((x & Lows) + 0x0606060606060606u) & Highs) != 0) {
    return false;
  }
  uint64_t digits = x & Lows;
  // Bytes 0, 2, 4 and 6: the day, the month, the century and the year in it.
  uint64_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
  auto d = static_cast<uint32_t>(pairs & 0xFF);
  auto m = static_cast<uint32_t>((pairs >> 16) & 0xFF);
  auto y = static_cast<uint32_t>(((pairs >> 32) & 0xFF) * 100 + (pairs >> 48));
  if (y == 0) return false;  // DefaultYear may stand for it
  date = DMYtoDateOfDigits(d, m, y);
  return true;
}

// A date whose fields are read one by one.
[[gnu::noinline]] Date DateByFields(const PictureLayout& picture, const uint8_t* chars, int len);

}  // namespace detail

// Inline, so that a fixed picture's fields are found where its date lines
// are converted, one for every line.
inline Date DateTextToDate(const PictureLayout& picture, const uint8_t* chars, int len) {
  if (Date date; len == picture.length && picture.twoTwoFourDate &&
                 detail::PlainDate(picture, chars, date)) {
    return date;
  }
  return detail::DateByFields(picture, chars, len);
}
Time TimeTextToTime(const PictureLayout& picture, const uint8_t* chars, int len);
template <int N>
bool DateStringToDMY(const PictureLayout& picture, const ShortString<N>& S, int16_t& D, int16_t& M,
                     int16_t& Y) {
  return DateTextToDMY(picture, S.chars, S.len < DateLen ? S.len : DateLen, D, M, Y);
}
template <int N>
Date DateStringToDate(const PictureLayout& picture, const ShortString<N>& S) {
  return DateTextToDate(picture, S.chars, S.len < DateLen ? S.len : DateLen);
}
template <int N>
Time TimeStringToTime(const PictureLayout& picture, const ShortString<N>& S) {
  return TimeTextToTime(picture, S.chars, S.len < DateLen ? S.len : DateLen);
}

}  // namespace popr
