/*
 * Follows popr's reading of a summer table and compares what popr took and stored with the bytes
 * that stand there. YearLine opens a block, the value comes next through ValueStored or NoValue,
 * then the summer and the winter SwitchLine, and YearWritten keeps the finished record. These
 * calls share block_, so the summer line has to come before the winter line that is compared with
 * it. A switch order that may be a southern summer is held back until ReadingEnded, which judges
 * it by the months the other blocks use.
 */
#include "popr-check/summer_checker.h"

#include <algorithm>
#include <array>

#include "calendar/pictures.h"
#include "fileio/text_file.h"
#include "popr-check/date_text.h"
#include "popr-check/ranges.h"
#include "text/strings.h"

namespace popr::check {

namespace {

// The date of a switch, and its time when it has one.
std::string SwitchText(DateTimeRec when) {
  std::string text = DateText(when.D);
  if (when.T != BadTime) {
    text += ' ';
    text += TimeText(when.T);
  }
  return text;
}

// An empty text is blank too, so callers may use front() once this is false. The cast keeps bytes
// from 0x80 up from counting as blank where char is signed.
bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) <= ' '; });
}

// Whether both fields of a switch time read as numbers.
bool Readable(const ShortString<5>& time) {
  return ReadPictureField(TimePicture, TimePicture.hour, time).reads &&
         ReadPictureField(TimePicture, TimePicture.monthOrMinutes, time).reads;
}

}  // namespace

// Opens no block: the length is checked and block_ stays as it was.
void SummerChecker::SkippedYearLine(const String& text, TableSpan span) {
  CheckLength(Placed(span), text);
}

void SummerChecker::YearLine(const String& text, TableSpan read, Date yearStart) {
  Span span = Placed(read);
  // The block before has ended; a switch order held for the end of the
  // table is still to come at its line.
  findings_.SettledBefore(southernOrder_.empty() ? span.line : southernOrder_.front().line);
  CheckLength(span, text);
  // Drops what the block before left behind, such as cut and the summer switch that CheckOrder
  // compares with.
  block_ = Block{};
  block_.line = span.line;
  block_.yearStart = yearStart;
  block_.stored.yearStart = yearStart;
  if (yearStart != BadDate) {
    block_.year = DateParts(yearStart).year;
    block_.nextYearStart = DMYtoDate(1, 1, static_cast<int16_t>(block_.year + 1));
  }
  ValueDue(span.line, "year line");

  String trimmed = Trim(text);
  // Tested on the trimmed text, while the messages quote the line as it stands. "97" fails by its
  // length, "19x7" by its digits.
  bool fourDigits = trimmed.len == 4 && std::all_of(trimmed.chars, trimmed.chars + 4,
                                                    [](uint8_t c) { return c >= '0' && c <= '9'; });
  if (!fourDigits) {
    findings_.Warning(
        span.line, FindingKind::BadYear,
        "the year line " + Quote(text.View()) + " is not four digits: popr " +
            (yearStart == BadDate ? std::string("stores a bad date (-1) for the block's year")
                                  : "reads the year " + std::to_string(DateParts(yearStart).year)),
        {{"text", JsonText(text.View())},
         {"year", yearStart == BadDate ? "null" : JsonNumber(DateParts(yearStart).year)}});
  } else if (yearStart == BadDate) {
    findings_.Warning(span.line, FindingKind::BadYear,
                      "the year " + std::string(trimmed.View()) +
                          " is outside " + YearRange() +
                          ": popr stores a bad date (-1) for the block's year",
                      {{"text", JsonText(text.View())}, {"stored", JsonNumber(BadDate)}});
  }
  // A year without a date can't be compared: it is neither noted in years_ nor made lastYear_, so
  // the next good year is measured against the last good one.
  if (yearStart == BadDate) return;
  // The year is made into a full date text, "1997" into "01.01.1997", so that it can go through
  // the same check as a switch date.
  RunYear(span.line, "01.01." + trimmed, yearStart);
  int year = block_.year;
  // A repeated year is reported as repeated and not also as out of order. Note has to run for each
  // good year, since it also records the year's first line.
  if (uint32_t earlier = years_.Note(yearStart, span.line); earlier != 0) {
    Repeated(span.line, "year", std::to_string(year), earlier, "blocks");
  } else if (lastYear_ != BadDate && yearStart < lastYear_) {
    findings_.Warning(span.line, FindingKind::Unsorted,
                      "the year " + std::to_string(year) + " comes after " + LineOf(lastYearLine_) +
                          "'s " + std::to_string(DateParts(lastYear_).year) +
                          ": popr stores the blocks in the order they stand",
                      {{"year", JsonNumber(year)},
                       {"earlier_line", JsonNumber(lastYearLine_)},
                       {"earlier_year", JsonNumber(DateParts(lastYear_).year)}});
  }
  // This is the year just before, not the highest so far: in 1997, 2000, 1998, 1999 the finding is
  // for 1998 alone, since 1999 follows 1998.
  lastYear_ = yearStart;
  lastYearLine_ = span.line;
}

// Both findings go to the year line, as there is no value line to name. They differ in what
// follows: after a mark the block's switch lines are still checked, after the table's end they are
// not.
void SummerChecker::NoValue(uint32_t, const char*, bool atMark) {
  if (atMark) {
    // The block is read on: its switch lines start at the mark.
    findings_.Warning(block_.line, FindingKind::EofMark,
                      "an end-of-file mark (Ctrl-Z) where the value of this year line is due: "
                      "popr stores the value 0 and reads the block's switch lines from the mark "
                      "on",
                      {{"stored", JsonNumber(0)}});
    return;
  }
  findings_.Warning(block_.line, FindingKind::ShortBlock,
                    "the table ends after this year line: popr stores the block with the value 0 "
                    "and bad switch dates",
                    {{"stored", JsonNumber(0)}});
  // Makes SwitchLine return before its checks, so the two lines that can't be there get no
  // findings of their own.
  block_.cut = true;
}

// Besides what the base class does with it, the value goes into the record that YearWritten keeps.
void SummerChecker::ValueStored(uint16_t entry, long double stored, TableSpan span) {
  TableChecker::ValueStored(entry, stored, span);
  block_.stored.value = static_cast<int8_t>(stored);
}

bool SummerChecker::Missing(const Span& span, const char* which) {
  // A mark that is the table's last byte counts as no line. In a table of 200 bytes, the span 199
  // to 200 holding the mark is treated like the empty span 200 to 200.
  bool closingMark = span.end == bytes_.Size() && span.end == span.start + 1 &&
                     bytes_.At(span.start) == EndOfFileMark;
  if (span.start != span.end && !closingMark) return false;
  findings_.Warning(block_.line, FindingKind::ShortBlock,
                    std::string("the table ends before the ") + which +
                        " switch line of this block: popr stores a bad date for it",
                    {{"switch", JsonText(which)}, {"stored", JsonNumber(BadDate)}});
  // When the summer line is missing, this spares the winter line a second finding for the same
  // cause.
  block_.cut = true;
  return true;
}

void SummerChecker::SwitchLine(bool winter, const SwitchLineFields& fields, TableSpan read,
                               DateTimeRec when, uint8_t onLastSunday) {
  Span span = Placed(read);
  // Stored ahead of the early returns below, so that the record has popr's values even for a line
  // that is missing or taken wrongly.
  if (winter) {
    block_.stored.winter = when;
    block_.stored.winterOnLastSunday = onLastSunday;
  } else {
    block_.stored.summer = when;
    block_.stored.summerOnLastSunday = onLastSunday;
  }
  const char* which = winter ? "winter" : "summer";
  // The order of the tests matters: a mark that ends the table is a missing line, and Missing has
  // to claim it before MarkWhereDue looks at the text behind it.
  if (block_.cut || Missing(span, which) || MarkWhereDue(span, fields, which)) return;
  uint32_t line = span.line;
  // "the summer switch line", as the findings below that are about the
  // line as a whole name it.
  auto switchLine = [which] { return std::string("the ") + which + " switch line"; };
  if (bytes_.At(span.start + fields.date.len) == EndOfFileMark) {
    // The separator's column is read as whatever character stands there,
    // the mark too: the line goes on after it.
    findings_.Warning(line, FindingKind::EofMark,
                      "an end-of-file mark (Ctrl-Z) in " + switchLine() +
                          ": popr takes it for column " + std::to_string(SwitchSeparatorColumn) +
                          " and reads on past it, the time " +
                          Quote(fields.time.View()) + " and the rest of the line after it",
                      {{"switch", JsonText(which)}, {"time", JsonText(fields.time.View())}},
                      bytes_.ColumnAt(span.start + fields.date.len));
    // The time is quoted in the finding above and gets no check of its own here; the date, the
    // last Sunday and the order are checked as for a whole line.
    CheckSwitchDate(line, which, fields, when);
    CheckLastSunday(line, fields, when, onLastSunday);
    CheckOrder(line, winter, when);
    return;
  }
  std::string_view content = bytes_.PoprLine(span.start);
  // A line that ends right after its date has its carriage return in the separator's place, and
  // popr then reads the time from the next line.
  bool swallowed = fields.separator == '\r';

  if (Blank(content) || content.front() == ';') {
    std::string what = Blank(content) ? "an empty line" : "a comment";
    findings_.Warning(line, FindingKind::BlockGap,
                      what + " where the " + which + " switch line is due: popr takes it as that " +
                          (swallowed ? "line, and the line after it with it" : "line") +
                          " (a bad date)",
                      {{"switch", JsonText(which)}, {"text", JsonText(content)}});
    // The finding already tells of the bad date, which CheckSwitchDate would report again. Without
    // CheckOrder, a summer line that ends here leaves the winter switch nothing to be compared
    // with.
    return;
  }
  if (swallowed) {
    findings_.Warning(line, FindingKind::ShortSwitch,
                      switchLine() + " " + Quote(content) +
                          " is shorter than its " + std::to_string(SwitchLineColumns) +
                          " columns: popr takes its line end for column " +
                          std::to_string(SwitchSeparatorColumn) +
                          " and reads the time from the next line, which it takes in as well",
                      {{"switch", JsonText(which)}, {"text", JsonText(content)}});
    // The date is all that stands on this line. The time came from the next one, so the time, the
    // keyword and the order, which can turn on the time, are left unchecked.
    CheckSwitchDate(line, which, fields, when);
    return;
  }
  // This finding tells how the time was read, so CheckSwitchTime is kept for lines of full length;
  // otherwise one short line could be reported twice for its time.
  if (content.size() < static_cast<size_t>(SwitchLineColumns)) {
    findings_.Warning(line, FindingKind::ShortSwitch,
                      switchLine() + " " + Quote(content) +
                          " is shorter than its " + std::to_string(SwitchLineColumns) +
                          " columns: popr reads the time " +
                          Quote(fields.time.View()) + " as " +
                          (when.T == BadTime ? std::string("-1") : TimeText(when.T)),
                      {{"switch", JsonText(which)},
                       {"text", JsonText(content)},
                       {"time", JsonText(fields.time.View())},
                       {"stored", when.T == BadTime ? JsonNumber(BadTime) : JsonText(TimeText(when.T))}});
  } else {
    CheckSwitchTime(line, which, fields, when);
    // A keyword field that is not full has room left, so nothing was cut off. A full one may still
    // be an exact fit: a line of just SwitchLineReadLength characters is not reported.
    if (fields.keyword.len == String::Capacity &&
        content.size() > static_cast<size_t>(SwitchLineReadLength)) {
      findings_.Warning(line, FindingKind::LongLine,
                        "a line of " + std::to_string(content.size()) +
                            " characters: popr reads only its first " +
                            std::to_string(SwitchLineReadLength),
                        {{"length", JsonNumber(content.size())},
                         {"read", JsonNumber(SwitchLineReadLength)}});
    }
  }
  CheckSwitchDate(line, which, fields, when);
  CheckLastSunday(line, fields, when, onLastSunday);
  CheckOrder(line, winter, when);
}

bool SummerChecker::MarkWhereDue(const Span& span, const SwitchLineFields& fields,
                                 const char* which) {
  // The date field is empty because the mark stands at the line's very first byte. A mark further
  // on is left to SwitchLine's test of the separator.
  if (fields.date.len != 0 || bytes_.At(span.start) != EndOfFileMark) return false;
  std::string_view rest = bytes_.PoprLine(span.start + 1);
  bool blank = Blank(rest);
  // With other text behind the mark, SwitchLine goes on to its separator test. There the date's
  // length of 0 makes the mark itself the separator, and the rest is checked as a switch line.
  if (!blank && rest.front() != ';') return false;
  findings_.Warning(span.line, FindingKind::BlockGap,
                    std::string(blank ? "an end-of-file mark (Ctrl-Z), with nothing after it on its "
                                        "line,"
                                      : "an end-of-file mark (Ctrl-Z) and a comment") +
                        " where the " + which +
                        " switch line is due: popr reads on past the mark and takes " +
                        (blank ? "it" : "them") + " as that line (a bad date)",
                    {{"switch", JsonText(which)}, {"text", JsonText(rest)}},
                    bytes_.ColumnAt(span.start));
  return true;
}

// The summer switch is kept for the winter switch, which is to come after it.
void SummerChecker::CheckOrder(uint32_t line, bool winter, DateTimeRec when) {
  if (!winter) {
    block_.summer = when;
    block_.summerLine = line;
  } else if (block_.summer.D != BadDate && when.D != BadDate) {
    const DateTimeRec& summer = block_.summer;
    // On the same day the times decide, and equal times count as not before: 02:00 against 02:00
    // is reported. If either time is bad, the same day passes as in order.
    bool notBefore = summer.D > when.D || (summer.D == when.D && summer.T != BadTime &&
                                           when.T != BadTime && summer.T >= when.T);
    if (!notBefore) {
      // Blocks in the usual order show which months the table uses: switches on 30.03. and 26.10.
      // raise summerMonths_[2] and winterMonths_[9]. ReadingEnded weighs the held blocks against
      // these counts.
      ++summerMonths_[DateParts(summer.D).month - 1];
      ++winterMonths_[DateParts(when.D).month - 1];
      ++northernBlocks_;
      return;
    }
    Diagnostic order{
        block_.summerLine, 0, Severity::Warning, FindingKind::SwitchOrder,
        "the summer switch " + SwitchText(summer) + " is not before the winter switch " +
            SwitchText(when) + " (" + LineOf(line) + ")",
        {{"summer", JsonText(SwitchText(summer))},
         {"winter", JsonText(SwitchText(when))},
         {"winter_line", JsonNumber(line)}}};
    // Within one month this can't be summer time at both ends of a year, so no other block is
    // needed to judge it. The summer line belongs to the current block, so YearLine has not
    // settled it yet.
    if (DateParts(summer.D).month == DateParts(when.D).month &&
        DateParts(summer.D).year == DateParts(when.D).year) {
      findings_.Add(std::move(order));
      return;
    }
    // Summer time at both ends of the year, or the two switch lines in the
    // wrong order: which one is told once the whole table is read.
    southernOrder_.push_back(std::move(order));
    // Has the same index as its message in southernOrder_; the two must grow together, as
    // ReadingEnded pairs them by index.
    southernSwitches_.push_back({summer.D, when.D});
  }
}

bool SummerChecker::SouthernLayout(Date summer, Date winter) {
  int16_t day, month, year, winterDay, winterMonth, winterYear;
  DateToDMY(summer, day, month, year);
  DateToDMY(winter, winterDay, winterMonth, winterYear);
  // Summer from 05.10.1997 and winter from 16.03.1997 fit. Summer from 29.03.1998 with winter from
  // 26.10.1997 does not, for its years and its months alike.
  return year == winterYear && month >= 7 && winterMonth >= 1 && winterMonth <= 6;
}

namespace {

// Whether month (1 to 12) is among the most common of counts.
bool MostCommon(const std::array<uint32_t, 12>& counts, int month) {
  // Months that tie for the highest count all pass. The test for more than 0 matters when nothing
  // was counted, as each month would then equal the maximum of 0.
  return counts[month - 1] > 0 && counts[month - 1] == *std::max_element(counts.begin(), counts.end());
}

}  // namespace

void SummerChecker::ReadingEnded() {
  // A block whose summer switch comes after its winter switch has summer
  // time at both ends of its year: a southern summer, or a period that
  // moves through the calendar (Morocco's Ramadan) and crosses the new year.
  // It is a slip only when it is a block of the other blocks' kind with its
  // switch lines swapped: its summer switch in the month where theirs end
  // summer time, its winter switch where theirs start it. A table with no
  // such blocks keeps the southern summer's months, July to December and
  // January to June, in one year.
  for (size_t k = 0; k < southernOrder_.size(); ++k) {
    auto [summer, winter] = southernSwitches_[k];
    // Suppose the other blocks run from March to October. A block with summer from 26.10. and
    // winter from 30.03. has exactly their months swapped and is a slip; one with summer from June
    // and winter from May is not, and its message is dropped.
    bool slip = northernBlocks_ > 0 ? MostCommon(winterMonths_, DateParts(summer).month) &&
                                          MostCommon(summerMonths_, DateParts(winter).month)
                                    : !SouthernLayout(summer, winter);
    if (!slip) continue;
    Diagnostic& order = southernOrder_[k];
    if (northernBlocks_ > 0) order.text += ", while most blocks of the table have summer time first";
    // The line may lie far back, but it can still be put in order: YearLine settled nothing from
    // the first held line on.
    findings_.Add(std::move(order));
  }
}

void SummerChecker::CheckSwitchDate(uint32_t line, const char* which, const SwitchLineFields& fields,
                                    DateTimeRec when) {
  String date = fields.date;
  if (when.D == BadDate) {
    findings_.Warning(line, FindingKind::BadDate,
                      std::string("the ") + which + " switch date " + Quote(date.View()) +
                          " does not convert (" + WhyNotADate(date) +
                          "): popr stores a bad date (-1)",
                      {{"switch", JsonText(which)},
                       {"text", JsonText(date.View())},
                       {"stored", JsonNumber(BadDate)}});
    return;
  }
  RunYear(line, date, when.D);
  // The date itself has been checked; without a year for the block there is nothing to hold it
  // against.
  if (block_.yearStart == BadDate) return;
  int year = block_.year;
  // This is BadDate when the year after has no date, and the upper limit is then not tested.
  // Otherwise the year is half open: for 1997, 31.12.1997 is inside and 01.01.1998 is outside.
  Date next = block_.nextYearStart;
  if (when.D < block_.yearStart || (next != BadDate && when.D >= next)) {
    findings_.Warning(line, FindingKind::SwitchYear,
                      std::string("the ") + which + " switch date " + DateText(when.D) +
                          " is outside the block's year " + std::to_string(year) + " (" +
                          LineOf(block_.line) + ")",
                      {{"switch", JsonText(which)},
                       {"date", JsonText(DateText(when.D))},
                       {"year", JsonNumber(year)},
                       {"year_line", JsonNumber(block_.line)}});
  }
}

void SummerChecker::CheckSwitchTime(uint32_t line, const char* which, const SwitchLineFields& fields,
                                    DateTimeRec when) {
  // Two different cases: a time that popr rejected and stored as -1, and one with a field that
  // does not read as a number though popr still took a time from it. The second message therefore
  // quotes the time taken.
  if (when.T == BadTime) {
    findings_.Warning(line, FindingKind::BadTime,
                      std::string("the ") + which + " switch time " + Quote(fields.time.View()) +
                          " is out of range (00:00 to 23:59): popr stores -1",
                      {{"switch", JsonText(which)},
                       {"time", JsonText(fields.time.View())},
                       {"stored", JsonNumber(BadTime)}});
  } else if (!Readable(fields.time)) {
    findings_.Warning(line, FindingKind::BadTime,
                      std::string("the ") + which + " switch time " + Quote(fields.time.View()) +
                          " cannot be read: popr takes " + TimeText(when.T),
                      {{"switch", JsonText(which)},
                       {"time", JsonText(fields.time.View())},
                       {"stored", JsonText(TimeText(when.T))}});
  }
}

void SummerChecker::CheckLastSunday(uint32_t line, const SwitchLineFields& fields, DateTimeRec when,
                                    uint8_t onLastSunday) {
  std::string_view keyword = TrimmedView(fields.keyword);
  if (!keyword.empty() && onLastSunday == 0) {
    findings_.Warning(
        line, FindingKind::Keyword,
        Quote(keyword) + " after the time is not LASTSUNDAY: popr stores the flag 0",
        {{"keyword", JsonText(keyword)}, {"stored", JsonNumber(0)}});
    // The unknown word explains the flag 0, so a last Sunday is not reported as well for lacking
    // LASTSUNDAY.
    return;
  }
  if (when.D == BadDate) return;
  // A day that is no Sunday is no last Sunday: its month's is looked for
  // only when the line says LASTSUNDAY or the day is a Sunday.
  bool sunday = Weekday(when.D) == 0;
  if (onLastSunday == 0 && !sunday) return;
  Date lastSunday = LastSundayOfMonth(when.D);
  // In March 1997 the last Sunday is the 30th. LASTSUNDAY beside 23.03.1997 is reported, as is
  // 30.03.1997 without the word; 23.03.1997 without it is a plain Sunday and passes.
  if (onLastSunday != 0 && when.D != lastSunday) {
    std::string date = DateText(when.D), last = DateText(lastSunday);
    findings_.Warning(line, FindingKind::LastSunday,
                      Text({"the line says LASTSUNDAY, but ", date,
                            " is not the last Sunday of its month (", last, " is)"}),
                      {{"date", JsonText(date)}, {"last_sunday", JsonText(last)}, {"stored", JsonNumber(1)}});
  } else if (onLastSunday == 0 && when.D == lastSunday) {
    std::string date = DateText(when.D);
    findings_.Warning(line, FindingKind::LastSunday,
                      Text({date, " is the last Sunday of its month, but the line does not say "
                                  "LASTSUNDAY: popr stores the flag 0"}),
                      {{"date", JsonText(date)}, {"stored", JsonNumber(0)}});
  }
}

// Has to run after both SwitchLine calls and before the next YearLine, which replaces block_. A
// value that never came leaves the record with the one Block starts with.
void SummerChecker::YearWritten() { written_.push_back(block_.stored); }

}  // namespace popr::check
