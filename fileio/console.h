// Console output through the text file Output on the standard output. On a
// character device every statement's text reaches it at the statement's end
// (EndTextLine, EndTextWrite); on a file or pipe it goes out 128 characters
// at a time and when Output is closed. The bytes are the same either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileio/text_file.h"
#include "text/short_string.h"

namespace popr {

// Opens a bound text file for output; an empty name stands for the standard
// output. Chooses the device or file write by what the handle refers to.
void OpenTextOutput(TextRec& f);

// Opens a bound text file for output that takes every text and writes
// none of it anywhere.
void OpenTextSink(TextRec& f);

// The item writes right-align their text in a field of width characters
// (nothing is added for a width not above the text's length). Nothing is
// put while InOutRes is pending; 105 when f is not open for output.
void WriteTextString(TextRec& f, const String& s, int16_t width = 0);
// A text of the program's own, put as the String it would make (its first
// 255 characters) without making one.
void WriteTextString(TextRec& f, const char* s, int16_t width = 0);
void WriteTextChar(TextRec& f, uint8_t c, int16_t width = 0);
void WriteTextInteger(TextRec& f, int32_t value, int16_t width = 0);
// count characters of the program's own, put as one item: a text made of
// several (a message and the numbers in it) goes out in the same characters
// and the same writes as its parts put one by one, in one copy.
void WriteTextChars(TextRec& f, const uint8_t* text, size_t count);

// The decimal text of value as WriteTextInteger puts it, written to out with
// no terminator; its length.
inline constexpr size_t IntegerTextMax = 11;
size_t IntegerText(int32_t value, uint8_t (&out)[IntegerTextMax]);

// Puts carriage return and line feed, then flushes a device.
void EndTextLine(TextRec& f);
// Flushes a device.
void EndTextWrite(TextRec& f);

}  // namespace popr
