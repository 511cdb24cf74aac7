/*
 * Turns the events of popr's reading of a table into findings, each placed on an editor line.
 * Start runs before the reading and judges the line ends; then each value passes through ValueDue,
 * ValueRead and ValueStored in that order, and Finish closes the check with the exit code. The
 * three share value_: its pending flag is set by the read and cleared by the store, so a value
 * still pending at a failed end is the one popr stopped on. The other methods check whole lines,
 * dates and repeats for the derived checkers.
 */
#include "popr-check/table_checker.h"

#include <cstdio>

#include "calendar/pictures.h"
#include "fileio/errors.h"
#include "fileio/reals.h"
#include "fileio/text_file.h"
#include "popr-check/date_text.h"
#include "popr-check/ranges.h"
#include "text/numbers.h"

namespace popr::check {

namespace {

// Either parser accepting the text is enough; the parsed results are dropped.
bool IsNumber(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t integer;
  long double real;
  return ParseInteger(bytes, text.size(), integer) || ParseReal(bytes, text.size(), real);
}

// At most ten significant digits and no trailing zeros, so 40000 gives "40000" and 0.5 gives
// "0.5". StopAtValue puts the result into JSON unquoted, so it must stay a bare number.
std::string Number(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10Lg", value);
  return text;
}

}  // namespace

std::string LineOf(uint32_t line) { return "line " + std::to_string(line); }

// A full string does not prove a cut: a line of exactly 255 characters fills it too. The line is
// therefore measured again in the table's bytes, so 255 gives no finding and 256 gives one.
void TableChecker::CheckLength(const Span& span, const String& text) {
  if (text.len < String::Capacity) return;
  std::string_view line = bytes_.PoprLine(span.start);
  if (line.size() > static_cast<size_t>(String::Capacity)) {
    findings_.Warning(
        span.line, FindingKind::LongLine,
        "a line of " + std::to_string(line.size()) + " characters: popr reads only its first " +
            std::to_string(String::Capacity),
        {{"length", JsonNumber(line.size())}, {"read", JsonNumber(String::Capacity)}});
  }
}

void TableChecker::RunYear(uint32_t line, const String& date, Date day) {
  std::string yearField;
  if (!TakesTheRunYear(date, yearField)) return;
  std::string stored = DateText(day), runYear = std::to_string(DefaultYear);
  findings_.Warning(line, FindingKind::RunYear,
                    Text({"the year ", Quote(yearField), " stands for the year of the run: popr stores ",
                          stored, " when run in ", runYear}),
                    {{"year", JsonText(yearField)}, {"date", JsonText(stored)}, {"run_year", runYear}});
}

// The word in what also becomes the JSON key of the value.
void TableChecker::Repeated(uint32_t line, const char* what, const std::string& value,
                            uint32_t earlier, const char* both) {
  findings_.Warning(line, FindingKind::Repeated,
                    Text({"the ", what, " ", value, " repeats ", LineOf(earlier), "'s: popr stores both ", both}),
                    {{what, JsonText(value)}, {"earlier_line", JsonNumber(earlier)}});
}

// Must come before the ValueRead it describes, which reports an empty token with these fields.
// Only the pointer what is kept, so its text has to outlive the reading, as a literal does.
void TableChecker::ValueDue(uint32_t line, const char* what, bool reported) {
  value_.dueLine = line;
  value_.dueWhat = what;
  value_.dueReported = reported;
}

void TableChecker::ValueRead(long double value, TableSpan span) {
  std::string_view read = bytes_.Slice(span.start, span.end);
  // The span also holds the separators skipped before the token, so the token is found backwards
  // from the end: in "\r\n  3" the walk stops at index 4, leaving "3". The cast keeps bytes from
  // 0x80 up from counting as blanks where char is signed.
  size_t tokenStart = read.size();
  while (tokenStart > 0 && static_cast<uint8_t>(read[tokenStart - 1]) > ' ') --tokenStart;
  value_.pending = true;
  value_.token = read.substr(tokenStart);
  value_.value = value;
  value_.line = value_.token.empty() ? value_.dueLine : bytes_.LineAt(span.start + tokenStart);
  value_.column = value_.token.empty() ? 0 : bytes_.ColumnAt(span.start + tokenStart);
  // With no token there is no place of its own to show, so the due line stands in, with column 0.
  if (value_.token.empty() && !value_.dueReported) {
    NoValue(value_.dueLine, value_.dueWhat,
            bytes_.At(span.end) == EndOfFileMark && span.end + 1 < bytes_.Size());
  }
}

void TableChecker::ValueStored(uint16_t, long double, TableSpan span) {
  // Cleared ahead of the early returns; otherwise a later stop would be blamed on this value.
  value_.pending = false;
  if (value_.dueReported || value_.token.empty()) return;
  std::string_view rest = bytes_.PoprLine(span.start);
  rest = rest.substr(0, span.end - span.start);
  if (rest.empty()) return;
  // No blank between the token and the rest means that the read ended inside the number, at its
  // length limit.
  if (static_cast<uint8_t>(rest[0]) > ' ') {
    std::string number = std::string(value_.token) + std::string(rest);
    findings_.Warning(value_.line, FindingKind::LongValue,
                      "the number " + Quote(number) + " runs on past the " +
                          std::to_string(RealValues() ? RealTokenMax : IntegerTokenMax) +
                          " characters popr reads of a number: it reads " +
                          Quote(value_.token) + " and ignores the rest",
                      {{"number", JsonText(number)}, {"read", JsonText(value_.token)}}, value_.column);
    return;
  }
  // Only the first word after the blanks decides: "3 4" gets the finding, while "3 ; note" passes
  // without one.
  size_t first = 0;
  while (first < rest.size() && static_cast<uint8_t>(rest[first]) <= ' ') ++first;
  size_t last = first;
  while (last < rest.size() && static_cast<uint8_t>(rest[last]) > ' ') ++last;
  std::string_view word = rest.substr(first, last - first);
  if (!word.empty() && IsNumber(word)) {
    findings_.Warning(value_.line, FindingKind::SecondValue,
                      "popr reads the value " + Quote(value_.token) +
                          " and ignores the rest of the line, " + Quote(rest.substr(first)) +
                          ", which looks like a second value",
                      {{"value", JsonText(value_.token)}, {"rest", JsonText(rest.substr(first))}},
                      value_.column);
  }
}

// Needs a token that is not empty, since front() is called on it; Finish checks that. Exit codes
// other than the three below add no finding here.
void TableChecker::StopAtValue(int exitCode) {
  std::string token = Quote(value_.token);
  std::string due = std::string("the value of the ") + value_.dueWhat + " (line " +
                    std::to_string(value_.dueLine) + ")";
  if (exitCode == error::InvalidNumber) {
    std::string what;
    if (value_.token.front() == ';') {
      what = "a comment where " + due + " is due";
    } else if (value_.token.front() == '#') {
      what = "a zone header where " + due + " is due";
    } else if (value_.token.size() == DatePicture.length &&
               DateStringToDate(DatePicture, DateString(value_.token)) != BadDate) {
      // The length alone is not enough; the token must also convert to a date.
      what = "a date where " + due + " is due";
    } else if (!RealValues() && IsNumber(value_.token)) {
      // Reached in tables of whole numbers by a token such as "1.5", which parses as a real.
      what = token + " is not a whole number (" + WholeNumbers() + ")";
    } else {
      what = token + " is not a number";
    }
    findings_.Error(value_.line, FindingKind::BadValue, what + ": popr stops with error 106",
                    {{"token", JsonText(value_.token)}, {"due_line", JsonNumber(value_.dueLine)},
                     {"error", JsonNumber(106)}},
                    value_.column);
  } else if (exitCode == error::RangeCheck) {
    findings_.Error(
        value_.line, FindingKind::Range,
        "the value " + Number(value_.value) + " is outside " + WholeRange() +
            ": popr stops with error 201",
        {{"value", Number(value_.value)}, {"error", JsonNumber(201)}}, value_.column);
  } else if (exitCode == error::FloatOverflow) {
    findings_.Error(
        value_.line, FindingKind::TooLarge,
        "the value " + token + " is too large for single precision: popr stops with error 205",
        {{"token", JsonText(value_.token)}, {"error", JsonNumber(205)}}, value_.column);
  }
}

void TableChecker::Finish(const TableReading& reading) {
  if (reading.exitCode == 0) {
    FinishTable();
    uint64_t stop = reading.stop;
    // A mark in the last byte ignores nothing and gets no finding. With 100 bytes and the mark at
    // offset 89, 10 bytes are ignored.
    if (bytes_.At(stop) == EndOfFileMark && stop + 1 < bytes_.Size()) {
      findings_.Warning(bytes_.LineAt(stop), FindingKind::EofMark,
                        "an end-of-file mark (Ctrl-Z): popr stops reading here and ignores the " +
                            std::to_string(bytes_.Size() - stop - 1) + " bytes after it",
                        {{"ignored_bytes", JsonNumber(bytes_.Size() - stop - 1)}}, bytes_.ColumnAt(stop));
    }
  } else if (value_.pending && !value_.token.empty()) {
    // An empty token is left out because ValueRead has already dealt with it.
    StopAtValue(reading.exitCode);
  }
  ReadingEnded();
}

void TableChecker::Start() {
  TableBytes::LineEnds ends = bytes_.CountLineEnds();
  if (ends.loneLineFeeds > 0 && ends.carriageReturns == 0) {
    findings_.Error(1, FindingKind::LineEnds,
                    "line feeds but no carriage return: popr ends lines only at a carriage "
                    "return and reads the whole file as one line (convert it with unix2dos)");
  } else if (ends.loneLineFeeds > 0) {
    std::string count = ends.loneLineFeeds == 1 ? ""
                                                : " (" + std::to_string(ends.loneLineFeeds) +
                                                      " lines of the file end so)";
    findings_.Warning(bytes_.LineAt(ends.firstLoneLineFeed), FindingKind::LineEnds,
                      "this line ends in a line feed alone, which popr does not take as a line "
                      "end: it reads this line and the next as one" +
                          count,
                      {{"lines", JsonNumber(ends.loneLineFeeds)}}, bytes_.ColumnAt(ends.firstLoneLineFeed));
  }
}

}  // namespace popr::check
