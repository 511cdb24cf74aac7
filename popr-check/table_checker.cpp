#include "popr-check/table_checker.h"

#include <cstdio>

#include "calendar/pictures.h"
#include "fileio/errors.h"
#include "fileio/reals.h"
#include "text/numbers.h"

namespace popr::check {

namespace {

constexpr int EndOfFileMark = 26;

bool IsNumber(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t integer;
  long double real;
  return ParseInteger(bytes, text.size(), integer) || ParseReal(bytes, text.size(), real);
}

std::string Number(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10Lg", value);
  return text;
}

}  // namespace

TableChecker::Span TableChecker::Took() {
  uint64_t now = TextOffset(table_);
  Span span{offset_, now, source_.LineAt(offset_)};
  offset_ = now;
  return span;
}

void TableChecker::CheckLength(const Span& span, const String& text) {
  if (text.len < String::Capacity) return;
  std::string_view line = source_.PoprLine(span.start);
  if (line.size() > static_cast<size_t>(String::Capacity)) {
    findings_.Warning(
        span.line, "long-line",
        "a line of " + std::to_string(line.size()) + " characters: popr reads only its first 255");
  }
}

void TableChecker::ValueDue(uint32_t line, const char* what, bool reported) {
  value_.dueLine = line;
  value_.dueWhat = what;
  value_.dueReported = reported;
}

void TableChecker::ValueRead(long double value) {
  Span span = Took();
  std::string_view read = source_.Slice(span.start, span.end);
  size_t tokenStart = read.size();
  while (tokenStart > 0 && static_cast<uint8_t>(read[tokenStart - 1]) > ' ') --tokenStart;
  value_.pending = true;
  value_.token = read.substr(tokenStart);
  value_.value = value;
  value_.line = value_.token.empty() ? value_.dueLine : source_.LineAt(span.start + tokenStart);
  if (value_.token.empty() && !value_.dueReported) NoValue(value_.dueLine, value_.dueWhat);
}

void TableChecker::ValueStored(uint16_t, long double) {
  Span span = Took();
  value_.pending = false;
  if (value_.dueReported || value_.token.empty()) return;
  std::string_view rest = source_.PoprLine(span.start);
  rest = rest.substr(0, span.end - span.start);
  if (rest.empty()) return;
  if (static_cast<uint8_t>(rest[0]) > ' ') {
    findings_.Warning(value_.line, "long-value",
                      "the number " + Quote(std::string(value_.token) + std::string(rest)) +
                          " runs on past the " + (RealValues() ? "64" : "32") +
                          " characters popr reads of a number: it reads " + Quote(value_.token) +
                          " and ignores the rest");
    return;
  }
  size_t first = 0;
  while (first < rest.size() && static_cast<uint8_t>(rest[first]) <= ' ') ++first;
  size_t last = first;
  while (last < rest.size() && static_cast<uint8_t>(rest[last]) > ' ') ++last;
  std::string_view word = rest.substr(first, last - first);
  if (!word.empty() && IsNumber(word)) {
    findings_.Warning(value_.line, "second-value",
                      "popr reads the value " + Quote(value_.token) +
                          " and ignores the rest of the line, " + Quote(rest.substr(first)) +
                          ", which looks like a second value");
  }
}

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
    } else if (value_.token.size() == 10 &&
               DateStringToDate("dd.mm.yyyy", DateString(value_.token)) != BadDate) {
      what = "a date where " + due + " is due";
    } else if (!RealValues() && IsNumber(value_.token)) {
      what = token + " is not a whole number (" + WholeNumbers() + ")";
    } else {
      what = token + " is not a number";
    }
    findings_.Error(value_.line, "bad-value", what + ": popr stops with error 106");
  } else if (exitCode == error::RangeCheck) {
    findings_.Error(
        value_.line, "range",
        "the value " + Number(value_.value) + " is outside -128..127: popr stops with error 201");
  } else if (exitCode == error::FloatOverflow) {
    findings_.Error(
        value_.line, "too-large",
        "the value " + token + " is too large for single precision: popr stops with error 205");
  }
}

void TableChecker::Finish(int exitCode) {
  if (exitCode == 0) {
    FinishTable();
    uint64_t stop = TextOffset(table_);
    if (source_.At(stop) == EndOfFileMark && stop + 1 < source_.Size()) {
      findings_.Warning(source_.LineAt(stop), "eof-mark",
                        "an end-of-file mark (Ctrl-Z): popr stops reading here and ignores the " +
                            std::to_string(source_.Size() - stop - 1) + " bytes after it");
    }
  } else if (value_.pending && !value_.token.empty()) {
    StopAtValue(exitCode);
  }
}

void TableChecker::Start() {
  Source::LineEnds ends = source_.CountLineEnds();
  if (ends.loneLineFeeds > 0 && ends.carriageReturns == 0) {
    findings_.Error(1, "line-ends",
                    "line feeds but no carriage return: popr ends lines only at a carriage "
                    "return and reads the whole file as one line (convert it with unix2dos)");
  } else if (ends.loneLineFeeds > 0) {
    std::string count = ends.loneLineFeeds == 1 ? ""
                                                : " (" + std::to_string(ends.loneLineFeeds) +
                                                      " lines of the file end so)";
    findings_.Warning(source_.LineAt(ends.firstLoneLineFeed), "line-ends",
                      "this line ends in a line feed alone, which popr does not take as a line "
                      "end: it reads this line and the next as one" +
                          count);
  }
}

}  // namespace popr::check
