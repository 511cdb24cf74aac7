// Each year block becomes one year record; the switch lines are read in
// fixed columns.

#include "translator/summer.h"

#include "calendar/pictures.h"
#include "fileio/console.h"
#include "fileio/run.h"
#include "records/layouts.h"
#include "text/strings.h"
#include "translator/line_rules.h"
#include "translator/places.h"
#include "translator/statements.h"

namespace popr {

namespace {

// Turns a summer table into year records in one forward pass, framed by two sentinel records. The
// loop in Compile finds the next year line, then CompileYearBlock takes the value, the summer
// switch and the winter switch from where the table stands, so these reads must keep the table's
// order. One record_ is refilled for blocks and sentinels alike and must be complete before
// WriteYearRecord encodes it.
class SummerCompiler {
 public:
  explicit SummerCompiler(SummerPass& pass) : pass_(pass), observer_(pass.observer) {}

  void Compile() {
    TextRec& table = pass_.table;
    record_ = OpeningSentinel();
    WriteYearRecord(place::OpeningWrite);
    while (!AtEnd(table, place::SummerEnd)) {
      TableSpan span;
      for (;;) {
        span.start = TextOffset(table);
        ReadLine(table, pass_.lineText, place::YearLine);
        span.end = TextOffset(table);
        // The end is tested only after a line that is no year line, so blanks after the last block
        // leave the loop instead of reading on, while a year line that ends the table still starts
        // a block.
        if (IsYearLine(pass_.lineText) || AtEnd(table, place::YearLineEnd)) break;
        if (observer_ != nullptr) observer_->SkippedYearLine(pass_.lineText, span);
      }
      if (!IsYearLine(pass_.lineText)) {
        if (observer_ != nullptr) observer_->SkippedYearLine(pass_.lineText, span);
        break;
      }
      CompileYearBlock(span);
    }
    record_ = ClosingSentinel();
    WriteYearRecord(place::ClosingWrite);
    WriteLine("+", place::ClosingMark);
  }

 private:
  void CompileYearBlock(TableSpan yearLine) {
    TextRec& table = pass_.table;
    record_.yearStart = YearLineStart(pass_.lineText);
    if (observer_ != nullptr) observer_->YearLine(pass_.lineText, yearLine, record_.yearStart);
    uint64_t start = TextOffset(table);
    int32_t value = ReadTextInteger(table);
    uint64_t rest = TextOffset(table);
    if (observer_ != nullptr) observer_->ValueRead(value, {start, rest});
    // A malformed number has been read as 0 and passes here, leaving its pending 106 to the check
    // after the skip. A value of 300 stops the run with 201 before the cast could cut it to 44.
    CheckRange(value, MinWholeValue, MaxWholeValue, place::SummerRange);
    record_.value = static_cast<int8_t>(value);
    SkipTextLine(table);
    CheckInOutRes(place::SummerValue);
    if (observer_ != nullptr) observer_->ValueStored(0, record_.value, {rest, TextOffset(table)});
    ReadSwitchLine(record_.summerSwitch, record_.summerOnLastSunday, place::SummerSwitch);
    ReadSwitchLine(record_.winterSwitch, record_.winterOnLastSunday, place::WinterSwitch);
    WriteYearRecord(place::YearRecordWrite);
    Write("+", place::YearMark);
    if (observer_ != nullptr) observer_->YearWritten();
  }

  // A switch line in fixed columns: the date in 1 to 10, one separator
  // character, the time in 12 to 16, and the optional keyword after them.
  void ReadSwitchLine(DateTimeRec& when, uint8_t& onLastSunday, uint16_t place) {
    TextRec& table = pass_.table;
    uint64_t start = TextOffset(table);
    ReadSwitchLineFields(table, switchLine_);
    CheckInOutRes(place);
    // The check above covers the reading only: a field that is no date, such as "bad date", is
    // stored as BadDate and the run goes on.
    when.D = DateStringToDate(DatePicture, switchLine_.date);
    when.T = TimeStringToTime(TimePicture, switchLine_.time);
    onLastSunday = SaysLastSunday(switchLine_.keyword) ? 1 : 0;
    if (observer_ != nullptr) {
      observer_->SwitchLine(place == place::WinterSwitch, switchLine_, {start, TextOffset(table)},
                            when, onLastSunday);
    }
  }

  void WriteYearRecord(uint16_t place) {
    // With no record file a block's "+" and its YearWritten event still follow.
    if (pass_.records == nullptr) return;
    uint8_t bytes[YearRecord::Size];
    EncodeRecord(record_, bytes);
    WriteRecord(*pass_.records, bytes);
    CheckInOutRes(place);
  }

  SummerPass& pass_;
  TableObserver* const observer_;  // null in popr
  YearRecord record_{};            // sr: the record being filled, and the sentinels
  SwitchLineFields switchLine_{};  // the fields of the switch line last read
};

}  // namespace

void CompileSummer(SummerPass& pass) { SummerCompiler(pass).Compile(); }

}  // namespace popr
