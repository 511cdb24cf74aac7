// What popr takes each line of its tables as: the rules the compilers read
// by, and that the writer of table text (translator/table_text.h) reads its
// lines back by.
#pragma once

#include <cstring>
#include <string_view>

#include "calendar/pictures.h"
#include "fileio/text_file.h"
#include "records/kinds.h"
#include "text/short_string.h"
#include "text/strings.h"

namespace popr {

// Zones table: the first line names the format, TMZ when it says so in any
// letter case with blanks around allowed, TZN whatever else it says.
inline RecordKind ZonesFormatOf(const String& firstLine) {
  return Trim(StUpcase(firstLine)) == "TMZ" ? RecordKind::Tmz : RecordKind::Tzn;
}

// After it, lines of fewer than two characters once trimmed, and comments,
// are skipped; a significant line that starts with "#" starts a zone, any
// other is a date line.
inline bool IsSignificantZoneLine(const String& line) {
  return TrimmedLength(line) >= 2 && !line.StartsWith(';');
}
inline bool IsZoneHeader(const String& line) { return line.StartsWith('#'); }

// Summer table: between blocks only empty and comment lines are skipped, so
// a single significant character makes a year line, whose 1 January is the
// block's year.
inline bool IsYearLine(const String& line) { return TrimmedLength(line) >= 1 && !line.StartsWith(';'); }
inline Date YearLineStart(const String& line) {
  // DateStringToDate(DatePicture, "01.01." + Trim(line)), of whose text the
  // conversion looks at the first 20 characters: they are put together here
  // rather than in two strings of 255.
  constexpr std::string_view newYear = "01.01.";
  constexpr size_t looked = DateLen;
  std::string_view year = TrimmedView(line);
  uint8_t text[looked];
  std::memcpy(text, newYear.data(), newYear.size());
  size_t kept = year.size() < looked - newYear.size() ? year.size() : looked - newYear.size();
  std::memcpy(text + newYear.size(), year.data(), kept);
  size_t length = newYear.size() + year.size();
  return DateTextToDate(DatePicture, text, static_cast<int>(length < looked ? length : looked));
}

// A switch line in fixed columns: the date in 1 to 10, one separator
// character (whatever it is), the time in 12 to 16, and the rest, where
// LASTSUNDAY may stand; the line end after it is taken too.
struct SwitchLineFields {
  ShortString<10> date;  // dtstr
  uint8_t separator;     // prob: read and not used
  ShortString<5> time;   // tmstr
  String keyword;        // lastsun
};
// The column of the separator; the columns of the date, the separator and
// the time; and the most that one reading of a switch line takes of its
// line, the keyword's field included.
inline constexpr int SwitchSeparatorColumn = decltype(SwitchLineFields::date)::Capacity + 1;
inline constexpr int SwitchLineColumns =
    SwitchSeparatorColumn + decltype(SwitchLineFields::time)::Capacity;
inline constexpr int SwitchLineReadLength =
    SwitchLineColumns + decltype(SwitchLineFields::keyword)::Capacity;
inline void ReadSwitchLineFields(TextRec& table, SwitchLineFields& fields) {
  ReadTextField(table, fields.date);
  fields.separator = ReadTextChar(table);
  ReadTextField(table, fields.time);
  ReadTextField(table, fields.keyword);
  SkipTextLine(table);
}
inline bool SaysLastSunday(const String& keyword) { return TrimmedUpcaseIs(keyword, "LASTSUNDAY"); }

}  // namespace popr
