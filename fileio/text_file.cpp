#include "fileio/text_file.h"

#include <emmintrin.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "fileio/errors.h"
#include "fileio/named_file.h"
#include "fileio/reals.h"
#include "fileio/syscalls.h"
#include "text/numbers.h"

namespace popr {

TextRec Input;
TextRec Output;

namespace {

// The transfer routine of an input file: one read of up to BufSize bytes.
// A failed read leaves its number pending and counts as the physical end.
void BlockRead(TextRec& f) {
  f.BlockStart += f.BufEnd;
  f.BufPos = 0;
  f.BufEnd = 0;
  ssize_t count = OsRead(f.Handle, f.Buffer, f.BufSize);
  if (count < 0) {
    InOutRes = ErrorNumber(SysOp::Read, errno);
    return;
  }
  f.BufEnd = static_cast<uint32_t>(count);
}

// The transfer routine of text in memory: its next block, as a read of the
// file would give it.
void BytesRead(TextRec& f) {
  f.BlockStart += f.BufEnd;
  f.BufPos = 0;
  uint64_t left = f.BytesSize - f.BlockStart;
  f.BufEnd = left < f.BufSize ? static_cast<uint32_t>(left) : f.BufSize;
  if (f.BufEnd > 0) std::memcpy(f.Buffer, f.Bytes + f.BlockStart, f.BufEnd);
}

// Makes the next character available, reading a block when the buffer is
// used up; false at the physical end.
bool NextAvailable(TextRec& f) {
  if (f.BufPos < f.BufEnd) return true;
  f.InOutFunc(f);
  return f.BufPos < f.BufEnd;
}

// The tests every reading operation makes first: nothing is done while a
// number is pending, and a file not open for input gives 104.
bool ReadingAllowed(const TextRec& f) {
  if (InOutRes != 0) return false;
  if (f.Mode != fmInput) {
    InOutRes = error::NotOpenForInput;
    return false;
  }
  return true;
}

// The standard handles 0 to 2 belong to the process and stay open.
void CloseHandle(TextRec& f) {
  if (f.Handle > 2 && OsClose(f.Handle) != 0) InOutRes = ErrorNumber(SysOp::Close, errno);
}

// The characters of the buffer are looked at where they lie, sixteen at a
// time where sixteen are there (with the SSE2 instructions every x86-64
// processor has), rather than taken one by one.
using Chunk = __m128i;
constexpr uint32_t ChunkSize = sizeof(Chunk);

Chunk LoadChunk(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Chunk*>(p)); }

// One bit for each of the sixteen characters of x that is a carriage return
// or an end-of-file mark, the first character's the lowest.
uint32_t LineStops(Chunk x) {
  Chunk stops = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(CarriageReturn)),
                             _mm_cmpeq_epi8(x, _mm_set1_epi8(EndOfFileMark)));
  return static_cast<uint32_t>(_mm_movemask_epi8(stops));
}

// One bit for each of the sixteen characters of x that is c.
uint32_t CharacterBits(Chunk x, uint8_t c) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c)))));
}

// Whether the first stop among the sixteen characters of x is a carriage
// return with a character after it among them: count then receives how
// many come before it, and end how many the line end takes them to (past
// its line feed, if one follows). The stops and line feeds are found
// together, so that where the next line starts waits for no further look
// at the buffer, and whether the line end comes at once or after more
// characters decides no branch.
bool LineEndInChunk(Chunk x, uint32_t& count, uint32_t& end) {
  uint32_t returns = CharacterBits(x, CarriageReturn);
  uint32_t stops = returns | CharacterBits(x, EndOfFileMark);
  // The count is taken from the stops straight away, and whether the stop
  // is a carriage return with a character after it tested beside it: where
  // the next line starts waits for no more steps than it must.
  count = static_cast<uint32_t>(std::countr_zero(stops | 0x10000u));
  if (((returns >> count) & (count < 15)) == 0) return false;
  end = count + 1 + ((CharacterBits(x, LineFeed) >> (count + 1)) & 1);
  return true;
}

// How many of the count characters at p come before the first carriage
// return or end-of-file mark (count when there is none).
uint32_t LineStop(const uint8_t* p, uint32_t count) {
  uint32_t k = 0;
  for (; k + ChunkSize <= count; k += ChunkSize) {
    if (uint32_t stops = LineStops(LoadChunk(p + k)); stops != 0) {
      return k + static_cast<uint32_t>(std::countr_zero(stops));
    }
  }
  while (k < count && p[k] != CarriageReturn && p[k] != EndOfFileMark) ++k;
  return k;
}

// One bit for each of the sixteen characters of x that is not a token
// character: a separator (codes 0 to 32) or the end-of-file mark, the
// characters that the minimum with 32 leaves as they are.
uint32_t TokenStops(Chunk x) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(' ')), x)));
}

// How many of the characters at p are token characters (above 32), up to
// limit; the first is one, and room characters are there to look at.
uint32_t TokenLength(const uint8_t* p, uint32_t room, uint32_t limit) {
  uint32_t k = 1;
  if (room >= ChunkSize) {
    uint32_t separators = TokenStops(LoadChunk(p));
    if (separators != 0) {
      uint32_t length = static_cast<uint32_t>(std::countr_zero(separators));
      return length < limit ? length : limit;
    }
    k = ChunkSize;
  }
  while (k < limit && p[k] > ' ') ++k;
  return k < limit ? k : limit;
}

// LineStop, copying the characters before the stop from `from` to `to`;
// `to` has room for count characters.
uint32_t CopyToLineStop(const uint8_t* from, uint8_t* to, uint32_t count) {
  uint32_t k = 0;
  for (; k + ChunkSize <= count; k += ChunkSize) {
    Chunk x = LoadChunk(from + k);
    _mm_storeu_si128(reinterpret_cast<Chunk*>(to + k), x);
    if (uint32_t stops = LineStops(x); stops != 0) {
      return k + static_cast<uint32_t>(std::countr_zero(stops));
    }
  }
  for (; k < count; ++k) {
    uint8_t c = from[k];
    if (c == CarriageReturn || c == EndOfFileMark) break;
    to[k] = c;
  }
  return k;
}

// The rest of a token that reaches the end of the buffer, gathered into
// scratch character by character across blocks.
[[gnu::noinline]] int GatherToken(TextRec& f, uint8_t* scratch, int count, int max) {
  while (count < max && NextAvailable(f)) {
    uint8_t c = f.Buffer[f.BufPos];
    if (c <= ' ') break;  // a separator or the end-of-file mark
    scratch[count++] = c;
    ++f.BufPos;
  }
  return count;
}

// Separators are skipped across lines; the token then runs up to the next
// separator or end-of-file mark, the physical end, or max characters. It is
// read where it lies in the buffer when it ends there (token points into the
// buffer), and gathered into scratch when it goes on into the next block.
[[gnu::noinline]] int ReadTokenAnywhere(TextRec& f, uint8_t* scratch, int max,
                                         const uint8_t*& token) {
  uint32_t next = f.BufPos;
  for (;;) {
    if (next == f.BufEnd) {
      f.BufPos = next;
      if (!NextAvailable(f)) return 0;
      next = f.BufPos;
    }
    uint8_t c = f.Buffer[next];
    if (c > ' ') break;
    if (c == EndOfFileMark) {
      f.BufPos = next;
      return 0;
    }
    ++next;
  }
  const uint8_t* start = f.Buffer + next;
  uint32_t room = f.BufEnd - next;
  uint32_t limit = room < static_cast<uint32_t>(max) ? room : static_cast<uint32_t>(max);
  uint32_t length = TokenLength(start, room, limit);
  f.BufPos = next + length;
  if (length < room || length == static_cast<uint32_t>(max)) {
    token = start;
    return static_cast<int>(length);
  }
  std::memcpy(scratch, start, length);
  token = scratch;
  return GatherToken(f, scratch, static_cast<int>(length), max);
}

// Mostly the token starts at the next character, where the line before
// ended, and ends within sixteen characters: it is then taken at once.
inline int ReadToken(TextRec& f, uint8_t* scratch, int max, const uint8_t*& token) {
  uint32_t next = f.BufPos;
  if (f.BufEnd - next >= ChunkSize && f.Buffer[next] > ' ') {
    if (uint32_t separators = TokenStops(LoadChunk(f.Buffer + next)); separators != 0) {
      uint32_t length = static_cast<uint32_t>(std::countr_zero(separators));
      if (length > static_cast<uint32_t>(max)) length = static_cast<uint32_t>(max);
      f.BufPos = next + length;
      token = f.Buffer + next;
      return static_cast<int>(length);
    }
  }
  return ReadTokenAnywhere(f, scratch, max, token);
}

// The rest of a field that reaches the end of the buffer, block by block.
[[gnu::noinline]] uint32_t ReadFieldAcrossBlocks(TextRec& f, uint8_t* chars, uint32_t count,
                                             uint32_t wanted) {
  while (count < wanted && NextAvailable(f)) {
    uint32_t room = f.BufEnd - f.BufPos;
    if (room > wanted - count) room = wanted - count;
    uint32_t taken = CopyToLineStop(f.Buffer + f.BufPos, chars + count, room);
    count += taken;
    f.BufPos += taken;
    if (taken < room) break;
  }
  return count;
}

// Moves past the next line end, or up to an end-of-file mark, across blocks.
// Kept apart from SkipTextLine, whose usual case needs none of its work.
[[gnu::noinline]] void SkipToLineEnd(TextRec& f) {
  while (NextAvailable(f)) {
    uint32_t room = f.BufEnd - f.BufPos;
    uint32_t skipped = LineStop(f.Buffer + f.BufPos, room);
    f.BufPos += skipped;
    if (skipped == room) continue;  // no stop in this block
    if (f.Buffer[f.BufPos] == EndOfFileMark) return;
    ++f.BufPos;  // the carriage return
    if (NextAvailable(f) && f.Buffer[f.BufPos] == LineFeed) ++f.BufPos;
    return;
  }
}

// ReadTextLine for every line, wherever it lies, reading allowed.
[[gnu::noinline]] void ReadLineAnywhere(TextRec& f, String& line) {
  constexpr uint32_t wanted = String::Capacity;
  uint32_t next = f.BufPos;
  uint32_t room = f.BufEnd - next;
  uint32_t count = CopyToLineStop(f.Buffer + next, line.chars, room < wanted ? room : wanted);
  f.BufPos = next + count;
  if (count == room && count < wanted) count = ReadFieldAcrossBlocks(f, line.chars, count, wanted);
  line.len = static_cast<uint8_t>(count);
  SkipTextLine(f);
}

// Sets 106 for a malformed token, unless a failed read is already pending.
void Malformed() {
  if (InOutRes == 0) InOutRes = error::InvalidNumber;
}

}  // namespace

void ClearTextRec(TextRec& f) {
  f.Handle = 0;
  f.Mode = 0;
  f.BufSize = 0;
  f.BufPos = 0;
  f.BufEnd = 0;
  f.BlockStart = 0;
  f.InOutFunc = nullptr;
  f.FlushFunc = nullptr;
  f.Name = String{};
  f.Bytes = nullptr;
  f.BytesSize = 0;
}

void BindTextFile(TextRec& f, const String& name, uint32_t blockSize) {
  f.Name = name;
  for (int k = 0; k < f.Name.len; ++k) {
    if (f.Name.chars[k] == 0) {
      f.Name.len = static_cast<uint8_t>(k);
      break;
    }
  }
  f.Handle = 0;
  f.Mode = fmClosed;
  if (blockSize < 1) blockSize = 1;
  if (blockSize > InputBlockSize) blockSize = InputBlockSize;
  f.BufSize = blockSize;
  f.BufPos = 0;
  f.BufEnd = 0;
  f.BlockStart = 0;
  f.InOutFunc = nullptr;
  f.FlushFunc = nullptr;
  f.Bytes = nullptr;
  f.BytesSize = 0;
}

void OpenTextInput(TextRec& f) {
  if (f.Mode == fmInput || f.Mode == fmOutput) CloseTextFile(f);
  if (f.Mode != fmClosed) {
    InOutRes = error::FileNotAssigned;
    return;
  }
  f.Mode = fmInput;
  f.BufPos = 0;
  f.BufEnd = 0;
  f.BlockStart = 0;
  if (f.Name.Empty()) {
    f.Handle = 0;
  } else if (int16_t failure = OpenNamedInput(f.Name, f.Handle); failure != 0) {
    InOutRes = failure;
    f.Mode = fmClosed;
    return;
  }
  f.InOutFunc = BlockRead;
  f.FlushFunc = nullptr;
}

void OpenTextInputOfBytes(TextRec& f, const uint8_t* bytes, uint64_t size) {
  if (f.Mode == fmInput || f.Mode == fmOutput) CloseTextFile(f);
  f.Mode = fmInput;
  f.Handle = -1;
  if (f.BufSize == 0) f.BufSize = InputBlockSize;
  f.BufPos = 0;
  f.BufEnd = 0;
  f.BlockStart = 0;
  f.Bytes = bytes;
  f.BytesSize = size;
  f.InOutFunc = BytesRead;
  f.FlushFunc = nullptr;
}

void ReadTextField(TextRec& f, uint8_t* chars, uint8_t& len, int N) {
  len = 0;
  if (!ReadingAllowed(f)) return;
  uint32_t wanted = static_cast<uint32_t>(N);
  uint32_t room = f.BufEnd - f.BufPos;
  uint32_t count = CopyToLineStop(f.Buffer + f.BufPos, chars, room < wanted ? room : wanted);
  f.BufPos += count;
  // A field that reaches the end of the buffer may go on in the next block.
  if (count == room && count < wanted) count = ReadFieldAcrossBlocks(f, chars, count, wanted);
  len = static_cast<uint8_t>(count);
}

bool WholeFieldAhead(const TextRec& f, int n) {
  if (InOutRes != 0 || f.Mode != fmInput || f.BufEnd - f.BufPos < ChunkSize) return false;
  uint32_t within = (1u << n) - 1;
  return (LineStops(LoadChunk(f.Buffer + f.BufPos)) & within) == 0;
}

void ReadTextLine(TextRec& f, String& line) {
  line.len = 0;
  line.cut = false;
  if (!ReadingAllowed(f)) return;
  // Mostly the line is shorter than sixteen characters, and its carriage
  // return and the character after it are in the buffer: the line is then
  // copied in one piece (the characters after it are no part of it), and
  // its line end taken here.
  uint32_t next = f.BufPos;
  if (f.BufEnd - next > ChunkSize) {
    Chunk x = LoadChunk(f.Buffer + next);
    if (uint32_t count, end; LineEndInChunk(x, count, end)) {
      _mm_storeu_si128(reinterpret_cast<Chunk*>(line.chars), x);
      line.len = static_cast<uint8_t>(count);
      f.BufPos = next + end;
      if (f.FlushFunc != nullptr) f.FlushFunc(f);
      return;
    }
  }
  ReadLineAnywhere(f, line);
}

uint8_t ReadTextChar(TextRec& f) {
  if (!ReadingAllowed(f)) return EndOfFileMark;
  if (!NextAvailable(f)) return EndOfFileMark;
  return f.Buffer[f.BufPos++];
}

int32_t ReadTextInteger(TextRec& f) {
  if (!ReadingAllowed(f)) return 0;
  uint8_t scratch[IntegerTokenMax];
  const uint8_t* token;
  int count = ReadToken(f, scratch, IntegerTokenMax, token);
  if (count == 0) return 0;
  int32_t value;
  if (!ParseInteger(token, static_cast<size_t>(count), value)) {
    Malformed();
    return 0;
  }
  return value;
}

long double ReadTextReal(TextRec& f) {
  if (!ReadingAllowed(f)) return 0;
  uint8_t scratch[RealTokenMax];
  const uint8_t* token;
  int count = ReadToken(f, scratch, RealTokenMax, token);
  if (count == 0) return 0;
  long double value;
  // A token that stops short of its limit where it lies in the buffer is
  // followed there by its separator or end-of-file mark.
  bool separated = token != scratch && count < RealTokenMax;
  if (!(separated ? ParseSeparatedReal(token, static_cast<size_t>(count), value)
                  : ParseReal(token, static_cast<size_t>(count), value))) {
    Malformed();
    return 0;
  }
  return value;
}

bool ReadTextSingle(TextRec& f, float& single) {
  if (InOutRes != 0 || f.Mode != fmInput) return false;
  uint32_t next = f.BufPos;
  if (f.BufEnd - next < ChunkSize || f.Buffer[next] <= ' ') return false;
  uint32_t separators = TokenStops(LoadChunk(f.Buffer + next));
  if (separators == 0) return false;
  auto length = static_cast<uint32_t>(std::countr_zero(separators));
  if (!ParseShortSingle(f.Buffer + next, length, single)) return false;
  f.BufPos = next + length;
  return true;
}

// Flattened: the conversion, which ReadTextSingle calls too, is then made in
// place rather than called, a tenth of its cost on every value line.
[[gnu::flatten]] bool ReadTextSingleLine(TextRec& f, float& single, uint64_t& tokenEnd) {
  if (InOutRes != 0 || f.Mode != fmInput) return false;
  uint32_t next = f.BufPos;
  if (f.BufEnd - next < ChunkSize || f.Buffer[next] <= ' ') return false;
  Chunk x = LoadChunk(f.Buffer + next);
  uint32_t separators = TokenStops(x);
  if (separators == 0) return false;
  auto length = static_cast<uint32_t>(std::countr_zero(separators));
  if (!ParseShortSingle(f.Buffer + next, length, single)) return false;
  tokenEnd = f.BlockStart + next + length;
  // Mostly the line end follows the value at once or after a short remark,
  // among the same sixteen characters: the line is then taken from the same
  // look, as SkipTextLine would take it. (No stop lies within the token, so
  // the first stop of the sixteen is the first after it.)
  if (uint32_t count, end; LineEndInChunk(x, count, end)) {
    f.BufPos = next + end;
    if (f.FlushFunc != nullptr) f.FlushFunc(f);
    return true;
  }
  f.BufPos = next + length;
  SkipTextLine(f);
  return true;
}

void SkipTextLine(TextRec& f) {
  if (!ReadingAllowed(f)) return;
  // Mostly the line end is the next character, where a field or a token
  // stopped, or a few after it, past a remark; the rest of the line is
  // looked for block by block otherwise.
  uint32_t next = f.BufPos;
  if (uint32_t count, end; f.BufEnd - next > ChunkSize &&
                           LineEndInChunk(LoadChunk(f.Buffer + next), count, end)) {
    f.BufPos = next + end;
  } else {
    SkipToLineEnd(f);
  }
  if (f.FlushFunc != nullptr) f.FlushFunc(f);
}

bool TextAtEnd(TextRec& f) {
  if (!ReadingAllowed(f)) return true;
  if (!NextAvailable(f)) return true;
  return f.Buffer[f.BufPos] == EndOfFileMark;
}

void CloseTextFile(TextRec& f) {
  if (f.Mode == fmInput) {
    CloseHandle(f);
  } else if (f.Mode == fmOutput) {
    if (f.InOutFunc != nullptr) f.InOutFunc(f);
    CloseHandle(f);
  } else {
    InOutRes = error::FileNotOpen;
    return;
  }
  f.Mode = fmClosed;
}

}  // namespace popr
