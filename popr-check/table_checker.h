// The observers of a check: they take popr's events as its compilers read a
// table, place each on its editor line, and turn what popr took silently or
// stopped on into findings. They also keep what popr stored, record by
// record, as the events told it, so that a test can hold it against popr's
// own record files.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "fileio/text_file.h"
#include "popr-check/findings.h"
#include "popr-check/source.h"
#include "translator/observer.h"

namespace popr::check {

// A zone record as popr filled it: all its entries, value widened.
struct StoredEntry {
  Date day;
  long double value;
};
using StoredZone = std::vector<StoredEntry>;

struct StoredYear {
  Date yearStart;
  long double value;
  DateTimeRec summer;
  uint8_t summerOnLastSunday;
  DateTimeRec winter;
  uint8_t winterOnLastSunday;
};

// What both tables share: where each read stands, values and their lines,
// and the findings of the whole file once the reading has ended.
class TableChecker : public TableObserver {
 public:
  TableChecker(const Source& source, const TextRec& table, Findings& findings)
      : source_(source), table_(table), findings_(findings) {}
  virtual ~TableChecker() = default;
  TableChecker(const TableChecker&) = delete;
  TableChecker& operator=(const TableChecker&) = delete;

  // Before popr's reading: the findings of the file as a whole.
  void Start();
  // popr's reading ended with exitCode (0 or the number it stopped on).
  void Finish(int exitCode);

  void ValueRead(long double value) override;
  void ValueStored(uint16_t entry, long double stored) override;

 protected:
  // The bytes one read took, and the editor line it began on.
  struct Span {
    uint64_t start, end;
    uint32_t line;
  };
  // The bytes read since the event before.
  Span Took();

  // A line popr read whole: the line was cut when it held more than 255.
  void CheckLength(const Span& span, const String& text);

  // What a value is due for: the line and what it is ("the zone header").
  void ValueDue(uint32_t line, const char* what, bool reported = false);
  // The value's token was empty: the table ended where it was due.
  virtual void NoValue(uint32_t dueLine, const char* what) = 0;
  // Called once the reading went through to the end.
  virtual void FinishTable() {}
  // Values of whole numbers (TZN, summer) or reals (TMZ).
  virtual bool RealValues() const { return false; }
  // What says that the values are whole numbers.
  virtual const char* WholeNumbers() const = 0;
  // The line of the value read last.
  uint32_t LastValueLine() const { return value_.line; }

  const Source& source_;
  const TextRec& table_;
  Findings& findings_;

 private:
  void StopAtValue(int exitCode);

  uint64_t offset_ = 0;  // where the event before left the reading
  struct Value {
    bool pending = false;  // read and not yet stored
    std::string_view token;
    uint32_t line = 0;
    long double value = 0;
    uint32_t dueLine = 0;
    const char* dueWhat = "";
    bool dueReported = false;  // a finding on the due line already says what goes wrong
  } value_;
};

class ZonesChecker final : public TableChecker {
 public:
  using TableChecker::TableChecker;

  void FormatLine(const String& text, bool tmz) override;
  void ZoneLine(ZoneLineKind kind, const String& text, uint16_t entry, Date day) override;
  void LimitMessage(uint16_t limit, uint32_t line) override;
  void ZoneWritten() override;
  void ValueStored(uint16_t entry, long double stored) override;

  const std::vector<StoredZone>& Stored() const { return written_; }

 private:
  void NoValue(uint32_t dueLine, const char* what) override;
  void FinishTable() override;
  bool RealValues() const override { return tmz_; }
  const char* WholeNumbers() const override { return "the values of a TZN table are"; }

  void StartZone(uint32_t line, const String& text);
  void EndZone();
  void CheckDate(uint32_t line, const String& text, Date day);

  bool tmz_ = false;
  uint16_t entries_ = 10;
  uint32_t lastLine_ = 1;  // the line of the event before, for an event with no read
  bool inZone_ = false;
  struct Zone {
    uint32_t line = 0;
    std::string name;
    std::map<Date, uint32_t> dates;  // its converted dates, each with its first line
    Date lastDate = BadDate;         // the converted date before, and its line
    uint32_t lastDateLine = 0;
    std::vector<uint32_t> entryLines;  // the line that filled each entry
    uint32_t firstLimit = 0;           // the value line of the first limit message
    uint32_t firstLimitNumber = 0;     // the number that message shows
    std::vector<uint32_t> replacing;   // lines of changes past the limit
    uint32_t firstReplaced = 0;        // the line of the change the first replaces
    StoredZone stored;
  } zone_;
  std::deque<StoredZone> unwritten_;  // zones ended by a header, written after its event
  std::vector<StoredZone> written_;
};

class SummerChecker final : public TableChecker {
 public:
  using TableChecker::TableChecker;

  void SkippedYearLine(const String& text) override;
  void YearLine(const String& text, Date yearStart) override;
  void SwitchLine(bool winter, const SwitchFields& fields, DateTimeRec when,
                  uint8_t onLastSunday) override;
  void YearWritten() override;
  void ValueStored(uint16_t entry, long double stored) override;

  const std::vector<StoredYear>& Stored() const { return written_; }

 private:
  void NoValue(uint32_t dueLine, const char* what) override;
  const char* WholeNumbers() const override { return "summer values are"; }
  // A switch line that the end of the table left out; false when it is there.
  bool Missing(const Span& span, const char* which);
  void CheckSwitchDate(uint32_t line, const char* which, const SwitchFields& fields,
                       DateTimeRec when);
  void CheckSwitchTime(uint32_t line, const char* which, const SwitchFields& fields,
                       DateTimeRec when);
  void CheckLastSunday(uint32_t line, const SwitchFields& fields, DateTimeRec when,
                       uint8_t onLastSunday);
  // Whether a summer switch after the winter switch reads as a southern
  // hemisphere year: the winter switch in its first half, the summer switch
  // in its second.
  static bool SouthernLayout(Date summer, Date winter);
  void FinishTable() override;

  struct Block {
    uint32_t line = 0;
    Date yearStart = BadDate;
    bool cut = false;  // the table ended inside it, and a finding says so
    DateTimeRec summer{BadDate, BadTime};
    uint32_t summerLine = 0;
    StoredYear stored{};
  } block_;
  std::map<Date, uint32_t> years_;  // converted years, each with its first line
  Date lastYear_ = BadDate;         // the converted year before, and its line
  uint32_t lastYearLine_ = 0;
  std::vector<StoredYear> written_;
  // Blocks with summer time first, and those laid out for the southern
  // hemisphere, with the finding each of these gets in a northern table.
  uint32_t northernBlocks_ = 0;
  uint32_t southernBlocks_ = 0;
  std::vector<std::pair<uint32_t, std::string>> southernOrder_;
};

}  // namespace popr::check
