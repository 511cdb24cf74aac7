#include "calendar/pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/numbers.h"

namespace popr {
namespace {

// Every test leaves the settings as it found them.
class Pictures : public testing::Test {
 protected:
  void SetUp() override {
    savedYear_ = DefaultYear;
    savedMaxHours_ = MaxHours;
  }
  void TearDown() override {
    DefaultYear = savedYear_;
    MaxHours = savedMaxHours_;
  }

 private:
  int16_t savedYear_ = 0;
  uint8_t savedMaxHours_ = 0;
};

int ClockYear() {
  time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return -1;
  return local.tm_year + 1900;
}

TEST_F(Pictures, SetDefaultYearReadsTheLocalClock) {
  DefaultYear = 0;
  int before = ClockYear();
  SetDefaultYear();
  int after = ClockYear();
  ASSERT_GT(before, 2000);
  // Either reading, should the year turn over in between.
  EXPECT_TRUE(DefaultYear == before || DefaultYear == after) << DefaultYear;
}

// The date as the C library prints the local clock's: "dd.mm.yyyy".
std::string PrintedClockDate() {
  time_t now = time(nullptr);
  struct tm local;
  char text[32] = "";
  if (localtime_r(&now, &local) != nullptr) strftime(text, sizeof text, "%d.%m.%Y", &local);
  return text;
}

TEST_F(Pictures, LocalDateIsTheLocalClocksDate) {
  std::string before = PrintedClockDate();
  int16_t day = 0, month = 0, year = 0;
  ASSERT_TRUE(LocalDate(day, month, year));
  std::string after = PrintedClockDate();
  char got[32];
  std::snprintf(got, sizeof got, "%02d.%02d.%04d", day, month, year);
  // Either reading, should the day turn over in between.
  EXPECT_TRUE(got == before || got == after) << got << " " << before;
}

TEST_F(Pictures, DatesByTheTranslatorsPicture) {
  // 1 April 2000 stands for every row that falls back on DefaultYear.
  DefaultYear = 2000;
  const Date april2000 = 51635;
  struct Row {
    std::string s;
    Date date;
  };
  const Row rows[] = {
      {"01.04.1981", 44695},
      {" 1.04.1981", 44695},    // blank in the day field dropped
      {"1 .04.1981", 44695},
      {"01/04/1981", 44695},    // fillers are not compared
      {"01x04x1981", 44695},
      {"+1.04.1981", 44695},    // sign accepted
      {"$A.04.1981", 44704},    // hexadecimal day 10
      {"01.01.1900", 15020},
      {"01.01.1981", 44605},
      {"29.02.1980", 44298},
      {"16.11.1858", -1},
      {"01.04.  81", -649267},  // the year 81, no century rule
      {"01.04.-981", -1037163},
      {"01.04.0000", april2000},  // year 0 replaced
      {"01.04.    ", april2000},  // blank year replaced
      {"01.04.19x1", april2000},  // unreadable year replaced
      {"01.04.1 9 ", -671913},  // inner and trailing blanks dropped: the year 19
      {"1.4.1981", BadDate},     // 8 characters, not 10
      {"01.01.81", BadDate},
      {"01.04.1981 ", BadDate},  // 11 characters
      {"", BadDate},
      {"31.04.1981", BadDate},
      {"29.02.1981", BadDate},
      {"00.04.1981", BadDate},
      {"x1.04.1981", BadDate},   // unreadable day counts as 0
      {"01.13.1981", BadDate},
      {"01.00.1981", BadDate},
      {"00.00.0000", BadDate},
      {"01.04.5000", BadDate},
  };
  const PictureLayout layout{DateString("dd.mm.yyyy")};
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.s + "'");
    EXPECT_EQ(DateStringToDate(String("dd.mm.yyyy"), String(row.s)), row.date);
    EXPECT_EQ(DateStringToDate(layout, String(row.s)), row.date);  // as the translator converts
  }
}

TEST_F(Pictures, DateFieldsComeBackEvenWhenTheDateIsInvalid) {
  DefaultYear = 2000;
  struct Row {
    std::string s;
    bool valid;
    int16_t d, m, y;
  };
  const Row rows[] = {
      {"01.04.1981", true, 1, 4, 1981},
      {"31.04.1981", false, 31, 4, 1981},
      {"x1.04.1981", false, 0, 4, 1981},
      {"01.04.0000", true, 1, 4, 2000},
      {"00.04.0000", false, 0, 4, 0},  // the year is replaced only with day and month
      {"01.00.    ", false, 1, 0, 0},
      {"1.4.1981", false, 0, 0, 0},   // wrong length: every field 0, no replacement
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.s);
    int16_t d = 99, m = 99, y = 99;
    EXPECT_EQ(DateStringToDMY(String("dd.mm.yyyy"), String(row.s), d, m, y), row.valid);
    EXPECT_EQ(d, row.d);
    EXPECT_EQ(m, row.m);
    EXPECT_EQ(y, row.y);
  }
}

TEST_F(Pictures, OtherDatePictures) {
  DefaultYear = 2000;
  struct Row {
    std::string picture, s;
    Date date;
  };
  const Row rows[] = {
      {"yyyy-mm-dd", "1981-04-01", 44695},
      {"DD.MM.YYYY", "01.04.1981", 44695},      // letters in either case
      {"Dd.mM.yYyY", "01.04.1981", 44695},
      {"mm/dd/yy", "04/01/81", -649267},
      {"ddmm", "0104", 51635},      // no year letter at all
      {"dd.mm.yyyy dd", "01.04.1981 15", 44695},  // later runs are ignored
      {"dd.mm.yyyyy", "01.04.67517", 44695},    // low 16 bits: 67517 - 65536
      {"d.m.yyyy", "1.4.1981", 44695},
      {"d.m.yyyy", "10.4.1981", BadDate},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture + " / " + row.s);
    EXPECT_EQ(DateStringToDate(String(row.picture), String(row.s)), row.date);
  }
}

// The date of a text by the picture "dd.mm.yyyy" (or another with fields of
// the same lengths), read field by field as the rules say: each field's
// characters less its blanks by the numeric rule, taken as 16 bits, 0 when
// they do not convert; DefaultYear for a missing year of a day and month.
struct DateFields {
  int day, month, year;  // where each field starts
};

Date DateByTheRules(const DateFields& fields, const std::string& text, size_t length) {
  if (text.size() != length) return BadDate;
  auto field = [&](int start, int count) -> int16_t {
    char kept[4];
    size_t size = 0;
    for (int k = start; k < start + count; ++k) {
      if (text[static_cast<size_t>(k)] != ' ') kept[size++] = text[static_cast<size_t>(k)];
    }
    int32_t value;
    return ParseInteger(std::string_view(kept, size), value)
               ? static_cast<int16_t>(static_cast<uint16_t>(value))
               : 0;
  };
  int16_t d = field(fields.day, 2), m = field(fields.month, 2), y = field(fields.year, 4);
  if (y == 0 && d != 0 && m != 0) y = DefaultYear;
  return DMYtoDate(d, m, y);
}

// Compares the conversion with DateByTheRules over texts of the picture:
// every one of plain digits with a day up to maxDay, a month up to maxMonth
// and a year up to maxYear, then randomCount texts whose characters are
// drawn from digits, blanks, signs, "$", hexadecimal and other letters and
// the characters next to the digits, with fillers of every kind, and some a
// character too short or too long.
void CompareDates(const std::string& picture, const DateFields& fields, int maxDay, int maxMonth,
                  int maxYear, int64_t randomCount) {
  const PictureLayout layout{DateString(picture)};
  const size_t length = picture.size();
  int64_t mismatches = 0;
  auto compare = [&](const std::string& text) {
    Date got = DateStringToDate(layout, String(text));
    Date want = DateByTheRules(fields, text, length);
    if (got != want && ++mismatches <= 5) {
      ADD_FAILURE() << picture << " '" << text << "' (DefaultYear " << DefaultYear << "): " << got
                    << ", not " << want;
    }
  };
  std::string text = picture;
  auto put = [&](int start, int count, int value) {
    for (int k = count - 1; k >= 0; --k, value /= 10) {
      text[static_cast<size_t>(start + k)] = static_cast<char>('0' + value % 10);
    }
  };
  for (int day = 0; day <= maxDay; ++day) {
    put(fields.day, 2, day);
    for (int month = 0; month <= maxMonth; ++month) {
      put(fields.month, 2, month);
      for (int year = 0; year <= maxYear; ++year) {
        put(fields.year, 4, year);
        compare(text);
      }
    }
  }
  static const std::string fieldChars = "0123456789012345678901234567890123456789 +-$AaFfgx.:?/@";
  static const std::string fillerChars = "./- 0x";
  std::mt19937_64 random(20240601);
  for (int64_t k = 0; k < randomCount; ++k) {
    text = picture;
    for (size_t i = 0; i < length; ++i) {
      const std::string& from = picture[i] == '.' || picture[i] == '-' ? fillerChars : fieldChars;
      text[i] = from[random() % from.size()];
    }
    switch (random() % 16) {
      case 0: text.pop_back(); break;
      case 1: text += '1'; break;
      default: break;
    }
    compare(text);
  }
  EXPECT_EQ(mismatches, 0) << picture;
}

TEST_F(Pictures, DatesOfTwoTwoAndFourDigitFieldsFollowTheRules) {
  DefaultYear = 2000;
  CompareDates("dd.mm.yyyy", {0, 3, 6}, 32, 13, 9999, 300000);
  CompareDates("yyyy-mm-dd", {8, 5, 0}, 32, 13, 1999, 100000);
  // Year 0 where the default year is 0 too.
  DefaultYear = 0;
  CompareDates("dd.mm.yyyy", {0, 3, 6}, 32, 13, 99, 100000);
}

// The same over every text of plain digits and many more drawn at random:
// run by hand (--gtest_also_run_disabled_tests) after a change to the date
// conversion.
TEST_F(Pictures, DISABLED_DatesOfTwoTwoAndFourDigitFieldsFollowTheRulesEverywhere) {
  for (int16_t year : {int16_t{1999}, int16_t{0}}) {
    DefaultYear = year;
    CompareDates("dd.mm.yyyy", {0, 3, 6}, 99, 99, 9999, 100000000);
  }
}

TEST_F(Pictures, PictureAndStringAreCutTo20Characters) {
  // A 25-character picture and a 22-character string both become 20
  // characters long, so their lengths agree and the fields line up.
  const String picture = String("dd.mm.yyyy") + String(std::string(15, '.'));
  EXPECT_EQ(DateStringToDate(picture, String("01.04.1981") + String(std::string(12, '.'))),
            44695);
  EXPECT_EQ(TimeStringToTime(String("hh:mm") + String(std::string(20, ' ')),
                             String("02:30") + String(std::string(16, ' '))),
            9000);
  // So does a picture laid out once with a string of any length, read in place.
  const PictureLayout layout{DateString(picture)};
  EXPECT_EQ(DateStringToDate(layout, String("01.04.1981") + String(std::string(12, '.'))), 44695);
  EXPECT_EQ(DateStringToDate(layout, String("01.04.1981") + String(std::string(9, '.'))), BadDate);
  EXPECT_EQ(TimeStringToTime(PictureLayout(String("hh:mm") + String(std::string(20, ' '))),
                             String("02:30") + String(std::string(16, ' '))),
            9000);
  // A 21-character picture fits a 20-character string.
  EXPECT_EQ(DateStringToDate(String("dd.mm.yyyy" + std::string(11, '.')),
                             String("01.04.1981" + std::string(10, '.'))),
            44695);
  // A run that reaches past character 20 loses its tail: hours 12, not 125.
  const std::string lead(18, '.');
  EXPECT_EQ(TimeStringToTime(String(lead + "hhh"), String(lead + "125")), 43200);
  // Fields behind character 20 are gone.
  EXPECT_EQ(DateStringToDate(String(std::string(20, '.') + "dd.mm.yyyy"),
                             String(std::string(20, '.') + "01.04.1981")),
            BadDate);
}

// A picture laid out at compile time, from its text, is the one laid out
// from its string: every field, cut to 20 characters alike.
TEST_F(Pictures, LayoutsOfTextAndStringAgree) {
  static_assert(DatePicture.twoTwoFourDate && DatePicture.year.start == 6 && TimePicture.length == 5);
  const std::string pictures[] = {"dd.mm.yyyy", "hh:mm", "hh:mm:ss tm", "YYYY-MM-DD e",
                                  "d.m.y",      "",      "ddd mmm yyyyyyy hh.mm.ss.tt xx"};
  for (const std::string& text : pictures) {
    SCOPED_TRACE(text);
    const PictureLayout fromText{std::string_view(text)}, fromString{DateString(text)};
    auto fields = [](const PictureLayout& p) {
      return std::vector<int>{p.length,              p.day.start,    p.day.length,
                              p.monthOrMinutes.start, p.monthOrMinutes.length,
                              p.year.start,          p.year.length,  p.hour.start,
                              p.hour.length,         p.second.start, p.second.length,
                              p.amPm,                p.em,           p.twoTwoFourDate};
    };
    EXPECT_EQ(fields(fromText), fields(fromString));
  }
}

TEST_F(Pictures, ExtractFromPictureField) {
  struct Row {
    std::string picture, s;
    uint8_t letter;
    int16_t value;
  };
  const Row rows[] = {
      {"dd.mm.yyyy", "01.04.1981", 'd', 1},
      {"dd.mm.yyyy", "01.04.1981", 'm', 4},
      {"dd.mm.yyyy", "01.04.1981", 'y', 1981},
      {"dd.mm.yyyy", "01.04.1981", 'h', 0},   // letter not in the picture
      {"dd.mm.yyyy", "01.04.198", 'y', 0},    // lengths differ
      {"hhhh", "1 2 ", 'h', 12},              // blanks dropped wherever they stand
      {"hhhh", "    ", 'h', 0},               // only blanks: empty text fails
      {"hhhh", "-$Ff", 'h', -255},
      {"hhhh", "$ 7f", 'h', 127},
      {"hhhh", "1+2 ", 'h', 0},
      {"hhhh", "12.5", 'h', 0},
      {"xHhx", "a12b", 'h', 12},              // the run begins at the first h or H
      {"hxh", "1x2", 'h', 1},                 // a later run is ignored
      {"yyyyyyyyyyy", "99999999999", 'y', 0},   // beyond 32 bits
      {"yyyyyyyyy", "$FFFF8AD0", 'y', -30000},   // the low 16 bits, signed
      {"yyyyyy", "$10007", 'y', 7},
      {"yyyyyy", "-65535", 'y', 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture + " / " + row.s + " / " + char(row.letter));
    int16_t value = 77;
    ExtractFromPicture(String(row.picture), String(row.s), row.letter, value);
    EXPECT_EQ(value, row.value);
  }
}

// What a diagnostic says of a field: its characters, whether they read, and
// the value the conversion stores, plain digits and the general way alike.
TEST_F(Pictures, FieldsAsTheConversionReadsThem) {
  const PictureLayout date{DateString("dd.mm.yyyy")};
  const PictureLayout time{DateString("hh:mm")};
  struct Row {
    const PictureLayout& picture;
    PictureLayout::Field field;
    std::string s, text;
    bool reads;
    int16_t value;
  };
  const Row rows[] = {
      {date, date.day, "01.04.1981", "01", true, 1},
      {date, date.monthOrMinutes, "01.04.1981", "04", true, 4},
      {date, date.year, "01.04.1981", "1981", true, 1981},
      {date, date.day, " 1.04.1981", " 1", true, 1},        // blanks dropped
      {date, date.year, "01.04.1 9 ", "1 9 ", true, 19},
      {date, date.day, "x1.04.1981", "x1", false, 0},
      {date, date.day, "  .04.1981", "  ", false, 0},       // nothing left to read
      {date, date.day, "$A.04.1981", "$A", true, 10},
      {date, date.year, "01.04.-981", "-981", true, -981},
      {date, date.year, "01.04.0000", "0000", true, 0},     // reads, as 0
      {date, date.year, "01.04.19x1", "19x1", false, 0},
      {date, date.day, "01.04.198", "", false, 0},          // not as long as the picture
      {date, date.hour, "01.04.1981", "", false, 0},        // a field the picture lacks
      {time, time.hour, "02:30", "02", true, 2},
      {time, time.monthOrMinutes, "02:30", "30", true, 30},
      {time, time.monthOrMinutes, "02:3x", "3x", false, 0},
      {time, time.hour, " 2:30", " 2", true, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.s + " / '" + row.text + "'");
    const String text(row.s);  // the field's text is a view of it
    PictureField field = ReadPictureField(row.picture, row.field, text);
    EXPECT_EQ(field.text, row.text);
    EXPECT_EQ(field.reads, row.reads);
    EXPECT_EQ(field.value, row.value);
  }
  // The 16 bits the conversion keeps of a longer field.
  const PictureLayout wide{DateString("yyyyyy")};
  const String longer("$10007");
  PictureField field = ReadPictureField(wide, wide.year, longer);
  EXPECT_TRUE(field.reads);
  EXPECT_EQ(field.value, 7);
}

// The date whose fields fall back on DefaultYear: a day and a month, and no
// year that reads as anything but 0.
TEST_F(Pictures, DefaultYearStandsInForAMissingYear) {
  struct Row {
    int16_t d, m, y;
    bool takes;
  };
  const Row rows[] = {{1, 4, 0, true}, {1, 4, 1981, false}, {0, 4, 0, false}, {1, 0, 0, false},
                      {-1, 4, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.d) + "." + std::to_string(row.m) + "." + std::to_string(row.y));
    EXPECT_EQ(TakesDefaultYear(row.d, row.m, row.y), row.takes);
  }
  DefaultYear = 2000;
  int16_t d, m, y;
  EXPECT_TRUE(DateStringToDMY(DatePicture, String("01.04.    "), d, m, y));
  EXPECT_EQ(y, 2000);
}

struct TimeRow {
  std::string s;
  Time time;
};

void ExpectTimes(const char* picture, const TimeRow* rows, size_t count) {
  const PictureLayout layout{DateString(picture)};
  for (size_t k = 0; k < count; ++k) {
    SCOPED_TRACE(std::string(picture) + " / '" + rows[k].s + "'");
    EXPECT_EQ(TimeStringToTime(String(picture), String(rows[k].s)), rows[k].time);
    EXPECT_EQ(TimeStringToTime(layout, String(rows[k].s)), rows[k].time);
  }
}

TEST_F(Pictures, TimesByTheTranslatorsPicture) {
  const TimeRow rows[] = {
      {"02:00", 7200},
      {" 2:00", 7200},
      {"02.00", 7200},     // fillers are not compared
      {"00:00", 0},
      {"23:59", 86340},
      {"12:3x", 43200},    // unreadable minutes count as 0
      {"$A:$F", 36900},
      {"24:00", BadTime},  // hours above MaxHours
      {"02:60", BadTime},  // minutes above 59
      {"-1:00", BadTime},
      {"02:-1", BadTime},
      {"2:00", 0},         // 4 characters, not 5: every field is 0
      {"2:00 ", 0},        // hours field "2:" unreadable, minutes field 0
      {"     ", 0},
      {"", 0},
  };
  ExpectTimes("hh:mm", rows, std::size(rows));
}

TEST_F(Pictures, TimesWithSeconds) {
  const TimeRow rows[] = {
      {"23:59:59", 86399},
      {"00:00:01", 1},
      {"01:02:03", 3723},
      {"00:00:60", BadTime},
      {"00:00:-1", BadTime},
  };
  ExpectTimes("HH:MM:SS", rows, std::size(rows));
}

TEST_F(Pictures, HoursAreCheckedAgainstMaxHours) {
  MaxHours = 11;
  const TimeRow rows[] = {
      {"11:59", 43140},
      {"12:00", BadTime},
  };
  ExpectTimes("hh:mm", rows, std::size(rows));
}

TEST_F(Pictures, TwelveHourTimes) {
  const TimeRow rows[] = {
      {"02:30 PM", 52200},
      {"02:30 pm", 52200},
      {"02:30 AM", 9000},
      {"12:00 AM", 0},
      {"12:00 PM", 43200},
      {"12:00  M", 0},      // a blank A/P letter reads as A
      {"02:30 P ", 52200},  // a blank M letter passes
      {"00:00 PM", 43200},
      {"13:00 PM", BadTime},
      {"13:00 AM", BadTime},
      {"13:00  M", BadTime},
      {"02:30 XM", BadTime},
      {"02:30 PX", BadTime},
      {"02:30 am", 9000},
  };
  ExpectTimes("hh:mm te", rows, std::size(rows));
}

TEST_F(Pictures, TwelveHourLettersAreLowerCaseOnly) {
  // An upper-case T or E is a filler.
  const TimeRow rows[] = {
      {"02:30 XX", 9000},
      {"14:30 PM", 52200},
  };
  ExpectTimes("hh:mm TE", rows, std::size(rows));
}

TEST_F(Pictures, TwelveHourLettersBeyondTheStringCountAsBlanks) {
  // Too short, so every field is 0; the missing letters read as blanks and
  // pass, where any other reading would make the time invalid.
  const TimeRow rows[] = {
      {"02:30", 0},
      {"02:30 P", 43200},
  };
  ExpectTimes("hh:mm te", rows, std::size(rows));
}

}  // namespace
}  // namespace popr
