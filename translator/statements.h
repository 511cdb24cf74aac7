// The translator's console and reading statements, each followed by its
// check: a failure ends the run at the statement's own place.
#pragma once

#include <cstdint>

#include "fileio/text_file.h"
#include "text/short_string.h"

namespace popr {

// Writes text to the console without ending the line.
void Write(const String& text, uint16_t place);
// Writes text and a line end.
void WriteLine(const String& text, uint16_t place);
// The same for the program's own texts, which need no String made of them.
void Write(const char* text, uint16_t place);
void WriteLine(const char* text, uint16_t place);
// Reads the next whole line of file into line, line end consumed.
void ReadLine(TextRec& file, String& line, uint16_t place);
bool AtEnd(TextRec& file, uint16_t place);

}  // namespace popr
