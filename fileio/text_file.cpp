#include "fileio/text_file.h"

#include "fileio/run.h"

namespace popr {

// TODO(input): placeholder bodies until the reading rules land.
TextRec Input;
TextRec Output;

void BindTextFile(TextRec& f, const String& name, uint32_t blockSize) {
  f.Name = name;
  f.BufSize = blockSize;
  f.Mode = fmClosed;
}
void OpenTextInput(TextRec& f) { f.Mode = fmInput; }
void ReadTextField(TextRec&, uint8_t*, uint8_t& len, int) { len = 0; }
uint8_t ReadTextChar(TextRec&) { return 26; }
int32_t ReadTextInteger(TextRec&) { return 0; }
long double ReadTextReal(TextRec&) { return 0; }
void SkipTextLine(TextRec&) {}
bool TextAtEnd(TextRec&) { return true; }
void CloseTextFile(TextRec& f) { f.Mode = fmClosed; }

}  // namespace popr
