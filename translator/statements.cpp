/*
 * Pairs each console or table operation with an immediate CheckInOutRes, so an error is reported
 * at the place its caller passed and not at a later statement.
 */
#include "translator/statements.h"

#include "fileio/console.h"
#include "fileio/run.h"

namespace popr {

void Write(const String& text, uint16_t place) {
  WriteTextString(Output, text);
  EndTextWrite(Output);
  CheckInOutRes(place);
}

void WriteLine(const String& text, uint16_t place) {
  WriteTextString(Output, text);
  EndTextLine(Output);
  CheckInOutRes(place);
}

void Write(const char* text, uint16_t place) {
  WriteTextString(Output, text);
  EndTextWrite(Output);
  CheckInOutRes(place);
}

void WriteLine(const char* text, uint16_t place) {
  WriteTextString(Output, text);
  EndTextLine(Output);
  CheckInOutRes(place);
}

void ReadLine(TextRec& file, String& line, uint16_t place) {
  ReadTextLine(file, line);
  CheckInOutRes(place);
}

bool AtEnd(TextRec& file, uint16_t place) {
  // The answer is held until after the check, so a caller gets it just when the check lets the run
  // go on.
  bool atEnd = TextAtEnd(file);
  CheckInOutRes(place);
  return atEnd;
}

}  // namespace popr
