// The observers of a check: they take popr's events as its compilers read a
// table, place each on its editor line, and turn what popr took silently or
// stopped on into findings. This is what both tables share: where each read
// stands, values and their lines, and the findings of the whole file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "popr-check/findings.h"
#include "popr-check/table_bytes.h"
#include "translator/observer.h"
#include "translator/reading.h"

namespace popr::check {

class TableChecker : public TableObserver {
 public:
  TableChecker(const TableBytes& bytes, Findings& findings) : bytes_(bytes), findings_(findings) {}
  virtual ~TableChecker() = default;
  TableChecker(const TableChecker&) = delete;
  TableChecker& operator=(const TableChecker&) = delete;

  // Before popr's reading: the findings of the file as a whole.
  void Start();
  // popr's reading ended as reading says.
  void Finish(const TableReading& reading);

  void ValueRead(long double value, TableSpan span) override;
  void ValueStored(uint16_t entry, long double stored, TableSpan span) override;

 protected:
  // The bytes one event's reads took, and the editor line they began on.
  struct Span {
    uint64_t start, end;
    uint32_t line;
  };
  Span Placed(TableSpan span) const { return Span{span.start, span.end, bytes_.LineAt(span.start)}; }

  // A line popr read whole: the line was cut when it held more than 255.
  void CheckLength(const Span& span, const String& text);

  // What a value is due for: the line and what it is ("the zone header").
  void ValueDue(uint32_t line, const char* what, bool reported = false);
  // The value's token was empty: nothing but separators was left where it
  // was due, up to the end of the table or, when atMark, an end-of-file mark
  // with more of the table after it. A mark that is the table's last byte
  // ends it as its physical end does: nothing follows to read on.
  virtual void NoValue(uint32_t dueLine, const char* what, bool atMark) = 0;
  // Called once the reading went through to the end.
  virtual void FinishTable() {}
  // Called once the reading has ended, whatever it ended with.
  virtual void ReadingEnded() {}
  // Values of whole numbers (TZN, summer) or reals (TMZ).
  virtual bool RealValues() const { return false; }
  // What says that the values are whole numbers.
  virtual const char* WholeNumbers() const = 0;
  // The line of the value read last.
  uint32_t LastValueLine() const { return value_.line; }

  // The findings that both tables have, each written once.
  void RunYear(uint32_t line, const String& date, Date day);
  void Repeated(uint32_t line, const char* what, const std::string& value, uint32_t earlier,
                const char* both);

  const TableBytes& bytes_;
  Findings& findings_;

 private:
  void StopAtValue(int exitCode);

  struct Value {
    bool pending = false;  // read and not yet stored
    std::string_view token;
    uint32_t line = 0;
    uint32_t column = 0;
    long double value = 0;
    uint32_t dueLine = 0;
    const char* dueWhat = "";
    bool dueReported = false;  // a finding on the due line already says what goes wrong
  } value_;
};

// "line 12".
std::string LineOf(uint32_t line);

}  // namespace popr::check
