#include "calendar/dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace popr {
namespace {

// Every test leaves the two settings as it found them.
class Calendar : public testing::Test {
 protected:
  void SetUp() override {
    savedOldSt_ = OldSt;
    savedMaxHours_ = MaxHours;
  }
  void TearDown() override {
    OldSt = savedOldSt_;
    MaxHours = savedMaxHours_;
  }

 private:
  uint8_t savedOldSt_ = 0;
  uint8_t savedMaxHours_ = 0;
};

struct DayRow {
  int16_t day, month, year;
  Date date;
};

void ExpectDays(const DayRow* rows, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const DayRow& row = rows[k];
    SCOPED_TRACE(testing::Message() << row.day << "." << row.month << "." << row.year);
    EXPECT_EQ(DMYtoDate(row.day, row.month, row.year), row.date);
  }
}

TEST(Constants, MatchTheirDates) {
  EXPECT_EQ(DMYtoDate(1, 1, MinYear), MinDate);
  EXPECT_EQ(DMYtoDate(31, 12, MaxYear), MaxDate);
  EXPECT_EQ(DMYtoDate(1, 1, 1900), Date1900);
  EXPECT_EQ(DMYtoDate(1, 1, 1980), Date1980);
  EXPECT_EQ(FirstGregorianDay, -100840);  // 15 October 1582
  EXPECT_EQ(HMStoTime(23, 59, 59), MaxTime);
}

TEST_F(Calendar, DayNumbersOfTheMixedCalendar) {
  ASSERT_EQ(OldSt, 2);
  const DayRow rows[] = {
      {1, 1, 1900, 15020},       {1, 1, 1980, 44239},       {1, 4, 1981, 44695},
      {29, 2, 2000, 51603},      {17, 11, 1858, 0},         {16, 11, 1858, -1},
      {1, 1, -4710, -2399270},   {31, 12, 3999, 782028},    {31, 12, -4711, BadDate},
      {1, 1, 4000, BadDate},     {4, 10, 1582, -100841},    {5, 10, 1582, -100850},
      {14, 10, 1582, -100841},   {15, 10, 1582, -100840},   {28, 2, 1500, -131010},
      {29, 2, 1500, BadDate},    {1, 3, 1500, -131008},     {1, 1, 1, -678577},
      {1, 1, 0, -678943},        {31, 12, -1, -678944},     {29, 2, 0, BadDate},
      {1, 4, 81, -649267},       {29, 2, 1900, BadDate},    {31, 4, 1981, BadDate},
      {0, 4, 1981, BadDate},     {1, 13, 1981, BadDate},    {1, 0, 1981, BadDate},
      {-1, 4, 1981, BadDate},    {32, 1, 1981, BadDate},    {1, 1, INT16_MIN, BadDate},
  };
  ExpectDays(rows, std::size(rows));
}

// The calendars as a person counts their days, written apart from the
// calendar code: month lengths, the leap rules of the Julian and the
// Gregorian calendar, and the mixed calendar's step from the Julian
// 4 October 1582 to the Gregorian 15 October.
enum class Count { Julian, Gregorian, Mixed };

struct CalendarWalk {
  Count count;
  int day, month, year;

  bool GregorianLeap() const { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
  bool Leap() const {
    bool gregorian = count == Count::Gregorian || (count == Count::Mixed && year > 1582);
    return gregorian ? GregorianLeap() : year % 4 == 0;
  }
  int MonthLength() const {
    static constexpr int lengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap() ? 29 : lengths[month];
  }
  void Next() {
    if (count == Count::Mixed && year == 1582 && month == 10 && day == 4) {
      day = 15;
    } else if (++day > MonthLength()) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  bool Is(int d, int m, int y) const { return day == d && month == m && year == y; }
};

// Walks every day of each calendar, numbering the days one after another
// from a date whose number is known, to 31 December 3999. Every date of the
// walk has its number by the formula and by the inline way; DMYtoDate gives
// it too unless validation refuses the date (the Julian 29 Februaries of the
// years its leap rule makes common). The walk passes dates whose numbers are
// known on its way.
TEST_F(Calendar, DayNumbersCountTheDaysOfAnIndependentCalendarWalk) {
  struct Known {
    int day, month, year;
    Date date;
  };
  struct Row {
    const char* name;
    uint8_t oldSt;
    Count count;
    Known start;
    std::vector<Known> passed;
  };
  const Row rows[] = {
      {"Mixed", 2, Count::Mixed, {1, 1, -4710, -2399270},
       {{17, 11, 1858, 0}, {1, 1, 1980, 44239}, {4, 10, 1582, -100841}, {15, 10, 1582, -100840},
        {31, 12, 3999, 782028}}},
      {"Julian", 1, Count::Julian, {1, 1, -4710, -2399270},
       {{4, 10, 1582, -100841}, {15, 10, 1582, -100830}, {1, 1, 1900, 15032}}},
      // From the first day of year 1: the formula's Gregorian count divides
      // the years before it as negative numbers, truncated.
      {"Gregorian", 0, Count::Gregorian, {1, 1, 1, -678575},
       {{15, 10, 1582, -100840}, {17, 11, 1858, 0}, {31, 12, 3999, 782028}}},
      {"GregorianForAnyOtherSetting", 3, Count::Gregorian, {1, 1, 1, -678575},
       {{17, 11, 1858, 0}, {31, 12, 3999, 782028}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OldSt = row.oldSt;
    CalendarWalk walk{row.count, row.start.day, row.start.month, row.start.year};
    Date number = row.start.date;
    size_t passed = 0, refused = 0;
    for (;;) {
      auto d = static_cast<int16_t>(walk.day), m = static_cast<int16_t>(walk.month),
           y = static_cast<int16_t>(walk.year);
      bool valid = ValidDate(d, m, y);
      Date want = valid ? number : BadDate;
      refused += !valid;
      if (DayNumberByFormula(d, m, y) != number || DayNumber(d, m, y) != number ||
          DMYtoDate(d, m, y) != want) {
        ADD_FAILURE() << walk.day << "." << walk.month << "." << walk.year << " is day " << number
                      << ": the formula gives " << DayNumberByFormula(d, m, y) << ", DayNumber "
                      << DayNumber(d, m, y) << ", DMYtoDate " << DMYtoDate(d, m, y);
        break;
      }
      for (const Known& known : row.passed) {
        if (walk.Is(known.day, known.month, known.year)) {
          EXPECT_EQ(number, known.date) << known.day << "." << known.month << "." << known.year;
          ++passed;
        }
      }
      if (walk.Is(31, 12, 3999)) break;
      walk.Next();
      ++number;
    }
    EXPECT_EQ(passed, row.passed.size());
    // The Julian 29 Februaries of 100 to 1500 without 400, 800 and 1200,
    // of 0 and -4000, which the 4000 rule makes common, and of the 36 other
    // century years back to -4700 that 400 does not divide; in the Julian
    // count also those from 1700 on.
    size_t julianRefused = 12 + 2 + 36;
    size_t expectRefused = row.count == Count::Mixed    ? julianRefused
                           : row.count == Count::Julian ? julianRefused + 18
                                                        : 0;
    EXPECT_EQ(refused, expectRefused);
  }
}

// The ten dates that the change of calendar skipped are valid dates all the
// same, counted back from 15 October 1582 by the Gregorian count onto the
// numbers of the Julian 25 September to 4 October.
TEST_F(Calendar, TheTenSkippedDatesFallOnTheDaysBeforeTheGregorianStart) {
  ASSERT_EQ(OldSt, 2);
  for (int16_t day = 5; day <= 14; ++day) {
    SCOPED_TRACE(day);
    EXPECT_EQ(DMYtoDate(day, 10, 1582), -100840 - (15 - day));
    EXPECT_EQ(DayNumberByFormula(day, 10, 1582), -100840 - (15 - day));
  }
}

// DateToDMY against DMYtoDate: every valid date comes back as itself but
// the ten from 5 October 1582, which come back as the Julian dates of the
// same numbers; every number from MinDate to MaxDate has a date but the
// Julian 29 Februaries that validation refuses.
TEST_F(Calendar, DateToDMYInvertsDMYtoDateOverTheWholeRange) {
  ASSERT_EQ(OldSt, 2);
  int64_t dates = 0;
  for (int year = MinYear; year <= MaxYear; ++year) {
    for (int month = 1; month <= 12; ++month) {
      int length = DaysInMonth(static_cast<int16_t>(month), static_cast<int16_t>(year));
      for (int day = 1; day <= length; ++day) {
        Date date = DMYtoDate(static_cast<int16_t>(day), static_cast<int16_t>(month),
                              static_cast<int16_t>(year));
        int16_t d, m, y;
        ASSERT_TRUE(DateToDMY(date, d, m, y)) << day << "." << month << "." << year;
        int expectDay = day, expectMonth = month;
        if (year == 1582 && month == 10 && day >= 5 && day <= 14) {
          expectDay = day <= 10 ? day + 20 : day - 10;
          expectMonth = day <= 10 ? 9 : 10;
        }
        if (d != expectDay || m != expectMonth || y != year) {
          ADD_FAILURE() << day << "." << month << "." << year << " (" << date << ") -> " << d
                        << "." << m << "." << y;
          return;
        }
        ++dates;
      }
    }
  }
  // The numbers that no valid date gives: the day before the 1 March of
  // every Julian year that validation takes for a common year.
  std::vector<Date> refusedDays;
  for (int year = MinYear; year <= 1582; ++year) {
    if (year % 4 == 0 && !IsLeapYear(static_cast<int16_t>(year))) {
      refusedDays.push_back(DMYtoDate(1, 3, static_cast<int16_t>(year)) - 1);
    }
  }
  int64_t numbers = 0;
  size_t next = 0;
  for (Date date = MinDate; date <= MaxDate; ++date) {
    int16_t d, m, y;
    bool found = DateToDMY(date, d, m, y);
    bool refused = next < refusedDays.size() && refusedDays[next] == date;
    if (found == refused || (found && DMYtoDate(d, m, y) != date)) {
      ADD_FAILURE() << date << " -> " << found << " " << d << "." << m << "." << y;
      return;
    }
    numbers += found;
    next += refused;
  }
  EXPECT_EQ(next, refusedDays.size());
  // Ten dates share their numbers with the Julian ones.
  EXPECT_EQ(numbers + 10, dates);
  EXPECT_EQ(numbers + static_cast<int64_t>(refusedDays.size()), int64_t{MaxDate} - MinDate + 1);
  // 100 to 1500 without 400, 800 and 1200; the year 0 and -4000, which the
  // 4000 rule makes common; the 36 other century years back to -4700 that
  // 400 does not divide.
  EXPECT_EQ(refusedDays.size(), 12u + 2u + 36u);

  const DayRow rows[] = {
      {25, 9, 1582, -100850}, {4, 10, 1582, -100841}, {15, 10, 1582, -100840},
      {1, 1, -4710, MinDate}, {31, 12, 3999, MaxDate}, {16, 11, 1858, -1},
  };
  for (const DayRow& row : rows) {
    int16_t d, m, y;
    ASSERT_TRUE(DateToDMY(row.date, d, m, y)) << row.date;
    EXPECT_EQ(d * 10000 + m * 100 + y, row.day * 10000 + row.month * 100 + row.year) << row.date;
  }
  for (Date outside : {MinDate - 1, MaxDate + 1, INT32_MIN, INT32_MAX}) {
    int16_t d, m, y;
    EXPECT_FALSE(DateToDMY(outside, d, m, y)) << outside;
  }
}

// The short way of DateToDMY counts every Gregorian day straight from its
// number, as DateToDMY finds it, to the last day of the range.
TEST_F(Calendar, GregorianDatesAreCountedFromTheirNumbers) {
  EXPECT_EQ(FirstGregorianDay, DMYtoDate(15, 10, 1582));
  for (Date date = FirstGregorianDay; date <= MaxDate; ++date) {
    int16_t d, m, y, day, month, year;
    detail::GregorianDate(date, d, m, y);
    ASSERT_TRUE(DateToDMY(date, day, month, year));
    if (d != day || m != month || y != year || DMYtoDate(d, m, y) != date) {
      ADD_FAILURE() << date << " -> " << d << "." << m << "." << y;
      return;
    }
  }
}

// With the other calendars every valid date still finds a date of its number.
TEST_F(Calendar, DateToDMYFollowsTheOtherCalendars) {
  for (uint8_t setting : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(int(setting));
    OldSt = setting;
    for (int year = MinYear; year <= MaxYear; year += 7) {
      for (int month = 1; month <= 12; ++month) {
        for (int day : {1, 15, 28}) {
          Date date = DMYtoDate(static_cast<int16_t>(day), static_cast<int16_t>(month),
                                static_cast<int16_t>(year));
          int16_t d, m, y;
          ASSERT_TRUE(DateToDMY(date, d, m, y)) << day << "." << month << "." << year;
          ASSERT_EQ(DMYtoDate(d, m, y), date) << day << "." << month << "." << year;
        }
      }
    }
  }
}

TEST_F(Calendar, JulianThroughoutWhenOldStIs1) {
  OldSt = 1;
  const DayRow rows[] = {
      {4, 10, 1582, -100841},  // unchanged up to the change
      {15, 10, 1582, -100830},  // the Julian 15 October is the Gregorian 25th
      {1, 1, 1900, 15032},
      {1, 1, -4710, MinDate},
      {29, 2, 1900, BadDate},  // validity does not follow the calendar
  };
  ExpectDays(rows, std::size(rows));
}

TEST_F(Calendar, GregorianThroughoutForOtherOldStValues) {
  for (uint8_t setting : {uint8_t{0}, uint8_t{3}, uint8_t{255}}) {
    SCOPED_TRACE(int(setting));
    OldSt = setting;
    const DayRow rows[] = {
        {15, 10, 1582, -100840},  // unchanged from the change on
        {1, 1, 1900, 15020},
        {4, 10, 1582, -100851},
        {1, 1, 1, -678575},
        // Negative adjusted years: each division truncates toward zero.
        {1, 3, -1, -679246},
        {1, 3, -101, -715770},
    };
    ExpectDays(rows, std::size(rows));
  }
}

TEST_F(Calendar, DayNumberIsTheFormulaForEveryDateAndCalendar) {
  // Every day 0 to 32 of every month 1 to 12 of every year of the range and
  // some beyond it, in each calendar: the inline way against the formula,
  // for the valid dates and the numbers the formula gives the rest alike.
  for (uint8_t setting : {uint8_t{2}, uint8_t{1}, uint8_t{0}, uint8_t{3}}) {
    OldSt = setting;
    int64_t mismatches = 0;
    for (int year = MinYear - 3; year <= MaxYear + 3; ++year) {
      for (int month = 1; month <= 12; ++month) {
        for (int day = 0; day <= 32; ++day) {
          auto d = static_cast<int16_t>(day), m = static_cast<int16_t>(month),
               y = static_cast<int16_t>(year);
          Date got = DayNumber(d, m, y);
          Date want = DayNumberByFormula(d, m, y);
          if (got != want && ++mismatches <= 5) {
            ADD_FAILURE() << "OldSt " << int(setting) << ", " << day << "." << month << "."
                          << year << ": " << got << ", not " << want;
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "OldSt " << int(setting);
  }
}

TEST_F(Calendar, DatesOfDigitsAreDMYtoDate) {
  // Every year of four digits but 0, months and days of two: those up to 13
  // and 32 one by one, the rest at every hundredth year.
  for (uint8_t setting : {uint8_t{2}, uint8_t{1}, uint8_t{0}}) {
    OldSt = setting;
    int64_t mismatches = 0;
    for (uint32_t year = 1; year <= 9999; ++year) {
      uint32_t lastMonth = year % 100 == 0 ? 99 : 13;
      uint32_t lastDay = year % 100 == 0 ? 99 : 32;
      for (uint32_t month = 0; month <= lastMonth; ++month) {
        for (uint32_t day = 0; day <= lastDay; ++day) {
          Date got = DMYtoDateOfDigits(day, month, year);
          Date want = DMYtoDate(static_cast<int16_t>(day), static_cast<int16_t>(month),
                                static_cast<int16_t>(year));
          if (got != want && ++mismatches <= 5) {
            ADD_FAILURE() << "OldSt " << int(setting) << ", " << day << "." << month << "."
                          << year << ": " << got << ", not " << want;
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "OldSt " << int(setting);
  }
}

TEST(LeapYears, DivisibleBy4NotBy4000AndNotACenturyUnlessBy400) {
  struct Row {
    int16_t year;
    bool leap;
  };
  const Row rows[] = {
      {2000, true},  {1900, false}, {1500, false}, {0, false},    {-4000, false},
      {-4, true},    {4000, false}, {1600, true},  {2004, true},  {2001, false},
      {-100, false}, {-400, true},  {1582, false}, {1584, true},  {-1, false},
      {-4710, false}, {-4708, true}, {3996, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.year);
    EXPECT_EQ(IsLeapYear(row.year), row.leap);
  }
}

TEST(DaysInMonth, LengthsByMonthAndLeapYear) {
  struct Row {
    int16_t month, year, days;
  };
  const Row rows[] = {
      {0, 2000, 0},  {13, 2000, 0}, {-1, 2000, 0}, {2, 2000, 29}, {2, 4000, 28},
      {2, 1900, 28}, {2, 1996, 29}, {2, 0, 28},    {2, -4, 29},   {1, 1981, 31},
      {3, 1981, 31}, {4, 1981, 30}, {5, 1981, 31}, {6, 1981, 30}, {7, 1981, 31},
      {8, 1981, 31}, {9, 1981, 30}, {10, 1981, 31}, {11, 1981, 30}, {12, 1981, 31},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.month << "/" << row.year);
    EXPECT_EQ(DaysInMonth(row.month, row.year), row.days);
  }
}

TEST(ValidDate, RangeOfDaysMonthsAndYears) {
  struct Row {
    int16_t day, month, year;
    bool valid;
  };
  const Row rows[] = {
      {1, 1, -4710, true},  {31, 12, -4711, false}, {31, 12, 3999, true}, {1, 1, 4000, false},
      {0, 1, 2000, false},  {-5, 1, 2000, false},   {31, 1, 2000, true},  {32, 1, 2000, false},
      {1, 0, 2000, false},  {1, 13, 2000, false},   {29, 2, 2000, true},  {29, 2, 1500, false},
      {30, 4, 1981, true},  {31, 4, 1981, false},   {5, 10, 1582, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.day << "." << row.month << "." << row.year);
    EXPECT_EQ(ValidDate(row.day, row.month, row.year), row.valid);
  }
}

TEST_F(Calendar, TimeOfDayTakesHoursModuloMaxHoursPlusOne) {
  struct Row {
    uint8_t maxHours, hours, minutes, seconds;
    Time time;
  };
  const Row rows[] = {
      {23, 23, 59, 59, 86399}, {23, 24, 0, 0, 0},       {23, 0, 75, 0, 4500},
      {23, 0, 0, 0, 0},        {23, 2, 0, 0, 7200},     {23, 0, 0, 75, 75},
      {23, 255, 255, 255, 69555},  // 15 hours after the modulo, 255 min, 255 s
      {11, 12, 0, 0, 0},       {11, 13, 30, 0, 5400},   {255, 255, 0, 0, 918000},
      {0, 5, 1, 2, 62},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.maxHours) << ": " << int(row.hours) << ":"
                                    << int(row.minutes) << ":" << int(row.seconds));
    MaxHours = row.maxHours;
    EXPECT_EQ(HMStoTime(row.hours, row.minutes, row.seconds), row.time);
  }
}

}  // namespace
}  // namespace popr
