// The checker of a summer table, from the summer compiler's events. It also
// keeps the year records popr stored, as the events told them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "calendar/dates.h"
#include "popr-check/first_lines.h"
#include "popr-check/table_checker.h"

namespace popr::check {

struct StoredYear {
  Date yearStart;
  int8_t value;
  DateTimeRec summer;
  uint8_t summerOnLastSunday;
  DateTimeRec winter;
  uint8_t winterOnLastSunday;
};

class SummerChecker final : public TableChecker {
 public:
  using TableChecker::TableChecker;

  void SkippedYearLine(const String& text, TableSpan span) override;
  void YearLine(const String& text, TableSpan span, Date yearStart) override;
  void SwitchLine(bool winter, const SwitchLineFields& fields, TableSpan span, DateTimeRec when,
                  uint8_t onLastSunday) override;
  void YearWritten() override;
  void ValueStored(uint16_t entry, long double stored, TableSpan span) override;

  // What popr wrote, record by record, taken out of the checker.
  std::vector<StoredYear> TakeStored() { return std::move(written_); }

 private:
  void NoValue(uint32_t dueLine, const char* what, bool atMark) override;
  const char* WholeNumbers() const override { return "summer values are"; }
  // A switch line that the end of the table left out; false when it is there.
  // A line that is only the mark closing the table is left out as well: popr
  // takes the mark for the separator and finds nothing after it, and stores
  // what the end of the table gives.
  bool Missing(const Span& span, const char* which);
  // A switch line due at an end-of-file mark with nothing after it on its
  // line but blanks or a comment, which popr takes for that line: a gap in
  // the block, as an empty line or a comment is; false for any other line.
  bool MarkWhereDue(const Span& span, const SwitchLineFields& fields, const char* which);
  void CheckSwitchDate(uint32_t line, const char* which, const SwitchLineFields& fields,
                       DateTimeRec when);
  void CheckSwitchTime(uint32_t line, const char* which, const SwitchLineFields& fields,
                       DateTimeRec when);
  void CheckLastSunday(uint32_t line, const SwitchLineFields& fields, DateTimeRec when,
                       uint8_t onLastSunday);
  void CheckOrder(uint32_t line, bool winter, DateTimeRec when);
  // Whether a summer switch after the winter switch reads as a southern
  // hemisphere year: the winter switch in its first half, the summer switch
  // in its second.
  static bool SouthernLayout(Date summer, Date winter);
  void ReadingEnded() override;

  struct Block {
    uint32_t line = 0;
    Date yearStart = BadDate;
    int year = 0;                  // of yearStart, when it converted
    Date nextYearStart = BadDate;  // 1 January of the year after it
    bool cut = false;  // the table ended inside it, and a finding says so
    DateTimeRec summer{BadDate, BadTime};
    uint32_t summerLine = 0;
    StoredYear stored{};
  } block_;
  FirstLines years_;  // converted years, each with its first line
  Date lastYear_ = BadDate;         // the converted year before, and its line
  uint32_t lastYearLine_ = 0;
  std::vector<StoredYear> written_;
  // Blocks with summer time first, and the months of their switches; the
  // blocks with summer time at both ends of the year, their switches and
  // the finding each gets if it is a slip.
  uint32_t northernBlocks_ = 0;
  std::array<uint32_t, 12> summerMonths_{}, winterMonths_{};
  std::vector<Diagnostic> southernOrder_;
  std::vector<std::pair<Date, Date>> southernSwitches_;
};

}  // namespace popr::check
