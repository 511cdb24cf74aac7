#include "fileio/console.h"

namespace popr {

// TODO(output): placeholder bodies until console output lands.
void OpenTextOutput(TextRec& f) { f.Mode = fmOutput; }
void WriteTextString(TextRec&, const String&, int16_t) {}
void WriteTextChar(TextRec&, uint8_t, int16_t) {}
void WriteTextInteger(TextRec&, int32_t, int16_t) {}
void EndTextLine(TextRec&) {}
void EndTextWrite(TextRec&) {}

}  // namespace popr
