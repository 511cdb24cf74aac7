// Day numbers and times of day. A Date is a Modified Julian Day number (day 0
// is 17 November 1858), Julian up to 4 October 1582 and Gregorian after; a
// Time is seconds since midnight. Both stand as they are in the record files.
#pragma once

#include <cstdint>

namespace popr {

using Date = int32_t;
using Time = int32_t;

struct DateTimeRec {
  Date D;
  Time T;
};

inline constexpr int16_t MinYear = -4710;
inline constexpr int16_t MaxYear = 3999;
inline constexpr Date MinDate = -2399270;  // 1 January -4710
inline constexpr Date MaxDate = 782028;    // 31 December 3999
inline constexpr Date Date1900 = 15020;
inline constexpr Date Date1980 = 44239;
inline constexpr Date BadDate = -1;
inline constexpr Time MinTime = 0;
inline constexpr Time MaxTime = 86399;
inline constexpr Time BadTime = -1;
inline constexpr int32_t SecondsInHour = 3600;
inline constexpr int32_t SecondsInMinute = 60;
inline constexpr int32_t SecondsInDay = 86400;

// The largest hour a time may have.
inline uint8_t MaxHours = 23;
// Calendar of DMYtoDate: 2 = Julian up to 4 October 1582 and Gregorian after,
// 1 = Julian throughout, anything else = Gregorian throughout.
inline uint8_t OldSt = 2;

bool IsLeapYear(int16_t Year);
int16_t DaysInMonth(int16_t Month, int16_t Year);
bool ValidDate(int16_t Day, int16_t Month, int16_t Year);
// The day number of a valid date, BadDate otherwise.
Date DMYtoDate(int16_t Day, int16_t Month, int16_t Year);
// The day number of a date already known to be valid.
Date DayNumber(int16_t Day, int16_t Month, int16_t Year);
// The valid date that DMYtoDate turns into date, by the same calendar: false
// when there is none (a number outside MinDate..MaxDate, or a Julian 29
// February that ValidDate refuses, such as that of 1500). The ten dates from
// 5 October 1582 on, which the Gregorian count puts onto the numbers of the
// Julian 25 September to 4 October, give those Julian dates back.
bool DateToDMY(Date date, int16_t& Day, int16_t& Month, int16_t& Year);
// (Hours modulo MaxHours + 1) * 3600 + Minutes * 60 + Seconds.
Time HMStoTime(uint8_t Hours, uint8_t Minutes, uint8_t Seconds);

}  // namespace popr
