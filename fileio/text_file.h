// Text files: the zones and summer files read line by line, field by field,
// character by character and number by number, and the standard files Input
// and Output. A failed operation only records its number in InOutRes; while
// a number is pending the reading operations do nothing and give their empty
// result (an empty string, the character 26, the value 0, true).
//
// Line ends are a carriage return, optionally followed by one line feed; a
// line feed alone is an ordinary character. The text ends at the physical end
// of the file or at the first end-of-file mark (26), except for ReadTextChar.
// The results do not depend on the block size.
#pragma once

#include <cstdint>
#include <cstring>

#include "fileio/file_modes.h"
#include "text/short_string.h"

namespace popr {

// A line ends in a carriage return, with or without a line feed after it;
// the text ends at the end-of-file mark (Ctrl-Z).
inline constexpr uint8_t CarriageReturn = 13;
inline constexpr uint8_t LineFeed = 10;
inline constexpr uint8_t EndOfFileMark = 26;

// Console text is gathered 128 characters at a time; input files are read
// in larger blocks.
inline constexpr uint32_t ConsoleBufSize = 128;
inline constexpr uint32_t InputBlockSize = 65536;

struct TextRec;
using TextFunc = void (*)(TextRec&);

struct TextRec {
  int Handle;
  uint16_t Mode;  // 0 until bound
  uint32_t BufSize;
  uint32_t BufPos;  // next character not yet taken
  uint32_t BufEnd;  // number of valid characters in Buffer
  uint64_t BlockStart;  // offset in the file of Buffer[0]: the bytes of the blocks before it
  TextFunc InOutFunc;
  TextFunc FlushFunc;  // may be empty
  String Name;  // empty for the standard input or output
  // Text in memory that an input file reads instead of a file's blocks
  // (OpenTextInputOfBytes); null for a file.
  const uint8_t* Bytes;
  uint64_t BytesSize;
  // Every field above is one that ClearTextRec zeroes.
  uint8_t Buffer[InputBlockSize];
};

extern TextRec Input;
extern TextRec Output;

// Zeroes every field of f but the characters of its buffer: what zeroing
// the whole record gives, since a character counts only once a read has put
// it there (below BufEnd), without writing (and first touching) the buffer.
void ClearTextRec(TextRec& f);

// Records the name (up to a zero byte in it) and the block size (1 to
// InputBlockSize); Mode becomes fmClosed. No system call; cannot fail.
void BindTextFile(TextRec& f, const String& name, uint32_t blockSize = InputBlockSize);

// Opens the named existing file for reading (2, 3, 4, 5 or 150 and up when
// it cannot be; 3 for a name that was cut; 5 for a directory). An empty name
// stands for the standard input.
void OpenTextInput(TextRec& f);

// Opens f for reading the size bytes at bytes as the contents of a file:
// every operation gives what it gives on a file that holds them, at the same
// offsets, and no system call is made. The bytes stay valid while f is
// open. For the companion programs, which read a table once and then run
// popr's reading over it.
void OpenTextInputOfBytes(TextRec& f, const uint8_t* bytes, uint64_t size);

// Copies characters into chars until a carriage return or an end-of-file mark
// (not taken), N characters, or the physical end; len receives the count.
void ReadTextField(TextRec& f, uint8_t* chars, uint8_t& len, int N);

// Whether reading is allowed and the next n characters (1 to 16) lie in the
// buffer with no carriage return or end-of-file mark among them, so that
// ReadTextField of n characters takes them all. Records nothing.
bool WholeFieldAhead(const TextRec& f, int n);

template <int N>
void ReadTextField(TextRec& f, ShortString<N>& s) {
  // A field in fixed columns, such as a switch line's date and time, is
  // mostly full: it is then copied in one piece.
  if constexpr (N <= 16) {
    if (WholeFieldAhead(f, N)) {
      std::memcpy(s.chars, f.Buffer + f.BufPos, N);
      f.BufPos += N;
      s.len = N;
      s.cut = false;
      return;
    }
  }
  ReadTextField(f, s.chars, s.len, N);
  s.cut = false;
}

// A whole line: ReadTextField into line, then SkipTextLine, in one go where
// the line and its line end lie in the buffer.
void ReadTextLine(TextRec& f, String& line);

// The next character whatever its code, or 26 at the physical end.
uint8_t ReadTextChar(TextRec& f);

// A number token: separators (codes 0 to 32 but 26) skipped across lines,
// then up to IntegerTokenMax (integer) or RealTokenMax (real) token
// characters. An empty token is 0; a malformed one sets 106 and gives 0.
inline constexpr int IntegerTokenMax = 32;
inline constexpr int RealTokenMax = 64;
int32_t ReadTextInteger(TextRec& f);
long double ReadTextReal(TextRec& f);

// ReadTextReal and StoreSingle in one, for the usual token: one that starts
// at the next character, ends within sixteen, and ParseShortSingle
// converts. True with single the stored value and the token taken; false
// with nothing done (not even a failure recorded) otherwise, the token then
// ReadTextReal's to read.
bool ReadTextSingle(TextRec& f, float& single);

// ReadTextSingle and then, when it is true, SkipTextLine: a TMZ value line
// of the usual kind, taken in one look at the buffer where its line end lies
// within the same sixteen characters. tokenEnd receives the offset at which
// the token ended, where the skipped rest of the line starts.
bool ReadTextSingleLine(TextRec& f, float& single, uint64_t& tokenEnd);

// Moves past the next line end; stops before an end-of-file mark.
void SkipTextLine(TextRec& f);

// True at the physical end or before an end-of-file mark.
bool TextAtEnd(TextRec& f);

// The offset in the file of the next character not yet taken: what the reads
// so far have consumed. For a checker that tells where in the file a read
// began and ended; the reading itself never uses it.
inline uint64_t TextOffset(const TextRec& f) { return f.BlockStart + f.BufPos; }

// Closes an input file, or writes out and closes an output file; the standard
// handles stay open. 103 when the file is not open.
void CloseTextFile(TextRec& f);

}  // namespace popr
