/*
 * Runs short scripts of one-letter operations over files of chosen bytes and compares the rendered
 * outcome with a written expectation. The bytes go to a scratch file, the file is bound to a
 * TextRec with a chosen block size, and Trace turns results and recorded numbers into one string.
 * Repeating a case at many block sizes moves the buffer refills to different places in the same
 * data, so a result that depends on a refill shows up as a difference. The tests share the global
 * InOutRes, so a number left pending by one step must be cleared before the next read can do
 * anything. The later tests set modes, handles and faults by hand to check opening, closing and
 * failing system calls.
 */
#include "fileio/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fileio/errors.h"
#include "fileio/reals.h"
#include "fileio/run.h"
#include "tests/support/cases.h"
#include "tests/support/descriptors.h"
#include "tests/support/fault_fake.h"
#include "tests/support/temp_dir.h"

namespace popr {
namespace {

using namespace std::string_literals;
using testkit::Fault;
using testkit::FaultFake;
using testkit::LowestFreeDescriptor;
using testkit::Op;

// Codes 33 to 126 stand for themselves and the rest become their decimal code in angle brackets.
// The character < is itself written as <60>, so a bracket in the result can only come from the
// escaping, and a space appears as <32>, so it cannot be mistaken for the blank between two
// results.
std::string Escaped(const uint8_t* chars, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) {
    uint8_t c = chars[k];
    if (c > 32 && c < 127 && c != '<') {
      out += static_cast<char>(c);
    } else {
      out += '<';
      out += std::to_string(c);
      out += '>';
    }
  }
  return out;
}

// Applies the operations named in ops to f and renders what each gave:
//   F<n>  field of maximum n, shown as [chars]   C  one character
//   S     line skip                              E  end test: end or more
//   I     integer                                R  real (%Lg)
//   L     whole line, shown as [chars]L          V  TMZ value, as its single (%a)
//   W     TMZ value line, as the compiler reads it: its single @ where the
//         token ended, and the line skipped (shown as S)
//   D, T  fields of a switch line's date and time columns, as [chars]
// A number pending afterwards is shown as !<number> and cleared.
std::string Trace(TextRec& f, const std::string& ops) {
  std::string out;
  size_t k = 0;
  while (k < ops.size()) {
    size_t end = ops.find(' ', k);
    // The last operation has no blank after it; it then runs to the end of ops, and k = end + 1
    // lands past the end and stops the loop.
    if (end == std::string::npos) end = ops.size();
    std::string op = ops.substr(k, end - k);
    k = end + 1;
    if (!out.empty()) out += ' ';
    switch (op[0]) {
      case 'F': {
        // Exactly as many characters as the field may take, so that the
        // sanitizers see a write past them.
        int n = std::stoi(op.substr(1));
        std::vector<uint8_t> chars(static_cast<size_t>(n));
        // A start value that is wrong for the short fields here, so a read that forgot to set the
        // count would not pass as an empty field.
        uint8_t len = 99;
        ReadTextField(f, chars.data(), len, n);
        out += '[';
        out += Escaped(chars.data(), len);
        out += ']';
        break;
      }
      case 'C': {
        uint8_t c = ReadTextChar(f);
        out += Escaped(&c, 1);
        break;
      }
      case 'S':
        SkipTextLine(f);
        out += "S";
        break;
      case 'E':
        out += TextAtEnd(f) ? "end" : "more";
        break;
      case 'I':
        out += std::to_string(ReadTextInteger(f));
        break;
      case 'R': {
        char text[64];
        std::snprintf(text, sizeof text, "%Lg", ReadTextReal(f));
        out += text;
        break;
      }
      case 'L': {
        String line;
        ReadTextLine(f, line);
        out += '[';
        out += Escaped(line.chars, line.len);
        out += "]L";
        break;
      }
      case 'V': {
        // As the TMZ compiler reads a value: the single at once where it can
        // be, else the real stored as a single.
        float single;
        // A false result has taken nothing, so ReadTextReal starts at the same character and both
        // ways must give the same single.
        if (!ReadTextSingle(f, single)) single = StoreSingle(ReadTextReal(f));
        char text[64];
        // Hexadecimal output shows the single exactly, where a rounded decimal could hide a
        // difference in the last bit: 3.5 is 1.75 times 2 and prints as 0x1.cp+1.
        std::snprintf(text, sizeof text, "%a", static_cast<double>(single));
        out += text;
        break;
      }
      case 'W': {
        // The value line in one look where it can be; else as V and S.
        float single;
        uint64_t tokenEnd;
        if (!ReadTextSingleLine(f, single, tokenEnd)) {
          single = StoreSingle(ReadTextReal(f));
          // The offset has to be taken between the two calls, because SkipTextLine moves it on to
          // the next line.
          tokenEnd = TextOffset(f);
          SkipTextLine(f);
        }
        char text[64];
        std::snprintf(text, sizeof text, "%a@%llu S", static_cast<double>(single),
                      static_cast<unsigned long long>(tokenEnd));
        out += text;
        break;
      }
      case 'D':
      case 'T': {
        // The ShortString overload may copy the whole field in one piece when its 10 or 5
        // characters lie in the buffer; operation F calls the character-pointer overload and so
        // does not test that path.
        ShortString<10> date;
        ShortString<5> time;
        if (op[0] == 'D') {
          ReadTextField(f, date);
        } else {
          ReadTextField(f, time);
        }
        out += '[';
        out += op[0] == 'D' ? Escaped(date.chars, date.len) : Escaped(time.chars, time.len);
        out += ']';
        break;
      }
      default:
        ADD_FAILURE() << "unknown operation " << op;
    }
    // Clearing the number lets the next operation run, but within one operation it stays pending.
    // For W on 5x the value records 106, the skip that follows then does nothing, and a following
    // F255 finds the carriage return at offset 2 and gives an empty field.
    if (InOutRes != 0) {
      out += '!';
      out += std::to_string(InOutRes);
      InOutRes = 0;
    }
  }
  return out;
}

// The block sizes every reading case runs with: lines, line ends and tokens
// then straddle block boundaries at every position. The reading looks at the
// buffer sixteen characters at a time, so blocks around sixteen are among
// them.
const uint32_t blockSizes[] = {1, 2, 3, 15, 16, 17, 33, 128, InputBlockSize};

class TextFile : public testing::Test {
 protected:
  void SetUp() override { InOutRes = 0; }
  // The close comes before the clearing because closing can record a number too, which would
  // otherwise leak into the next test through the global.
  void TearDown() override {
    if (file.Mode == fmInput) CloseTextFile(file);
    InOutRes = 0;
  }

  // The same file name is written again for each call, so an input file still open from the last
  // call is closed first. A failed assertion returns from Open alone; the calling test goes on.
  void Open(const std::string& bytes, uint32_t blockSize) {
    if (file.Mode == fmInput) CloseTextFile(file);
    BindTextFile(file, scratch.Write("in.txt", bytes).c_str(), blockSize);
    OpenTextInput(file);
    ASSERT_EQ(InOutRes, 0);
  }

  // Opens the file anew, so the script starts at offset 0 with an empty buffer whatever the
  // previous script left behind.
  std::string Read(const std::string& bytes, const std::string& ops, uint32_t blockSize) {
    Open(bytes, blockSize);
    return Trace(file, ops);
  }

  testkit::TempDir scratch;
  TextRec file;
};

// ---------------------------------------------------------------------------
// Reading rules, each case at every block size.

struct ReadCase : testkit::Case {
  // The whole contents of the file. Contents with a zero byte need a literal with the s suffix,
  // since a plain literal would be cut at the zero when it becomes a string.
  std::string bytes;
  std::string ops;
  // What Trace must give, character for character, at each block size.
  std::string trace;
};

class TextFileReading : public TextFile, public testing::WithParamInterface<ReadCase> {};

// Each at every block size, and outside a run and in one, where values go
// the short way.
TEST_P(TextFileReading, GivesTheTraceAtEveryBlockSize) {
  const ReadCase& c = GetParam();
  for (bool held : {false, true}) {
    for (uint32_t blockSize : blockSizes) {
      SCOPED_TRACE(testing::Message() << "blocks of " << blockSize << (held ? ", in a run" : ""));
      std::fenv_t caller;
      // The same variable goes to the hold and to the release. Only the read lies between them, so
      // the comparison and its message are made after the release.
      if (held) HoldConversionEnvironment(caller);
      std::string trace = Read(c.bytes, c.ops, blockSize);
      if (held) ReleaseConversionEnvironment(caller);
      EXPECT_EQ(trace, c.trace);
    }
  }
}

// 300 characters, a to z over and over.
const std::string longLine = [] {
  // 300 characters are more than the 255 a field's one-byte count can express, so a read of this
  // line has to stop early. The last character kept has index 254, which is 9 * 26 + 20, a letter
  // u.
  std::string line;
  for (int k = 0; k < 300; ++k) line += static_cast<char>('a' + k % 26);
  return line;
}();

// Literals are split after \x1a and the like where a hexadecimal digit follows, since the escape
// would swallow it. The limits on token length show in what is left over: of 39 zeros and a 5, the
// integer takes 32 zeros and leaves 00000005; 1E, 61 zeros and 22 is cut after 64 characters,
// giving 1E2 = 100 and then 2. The value lines ending after fourteen and fifteen characters put
// the line feed at index 15, the last of sixteen, and at index 16, just outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileReading,
    testing::Values(
        // Lines, fields and characters.
        ReadCase{"CarriageReturnAndLineFeed", "ab\r\ncd\r\n", "F255 S E F255 S E",
                 "[ab] S more [cd] S end"},
        ReadCase{"CarriageReturnAloneEndsALine", "ab\rcd", "F255 S F255 E", "[ab] S [cd] end"},
        ReadCase{"LineFeedsOnlyMakeOneLine", "ab\ncd\nef\n", "F255 S E",
                 "[ab<10>cd<10>ef<10>] S end"},
        ReadCase{"OnlyOneLineFeedBelongsToALineEnd", "a\r\n\nb", "F255 S F255 E",
                 "[a] S [<10>b] end"},
        ReadCase{"TwoCarriageReturnsAreTwoLineEnds", "a\r\r\nb", "F255 S F255 S F255 E",
                 "[a] S [] S [b] end"},
        ReadCase{"NotAtTheEndBeforeTheLastLineEnd", "a\r\n", "F255 E S E", "[a] more S end"},
        ReadCase{"ControlCharactersAreCopied", "a\tb\0c\x1b" "d\r"s, "F255", "[a<9>b<0>c<27>d]"},
        ReadCase{"AFieldAtItsMaximumLeavesTheRest", "abcdef\r\ng", "F3 F3 F3 S F3",
                 "[abc] [def] [] S [g]"},
        ReadCase{"LongLineKeepsTheFirst255", longLine + "\r\nnext", "F255 S F255 E",
                 "[" + longLine.substr(0, 255) + "] S [next] end"},
        ReadCase{"LineFeedsDoNotEndAField", longLine.substr(0, 200) + "\n" + longLine, "F255 S E",
                 "[" + longLine.substr(0, 200) + "<10>" + longLine.substr(0, 54) + "] S end"},
        ReadCase{"CharactersAtLineEnds", "a\r\nb", "C C C C C C", "a <13> <10> b <26> <26>"},
        ReadCase{"EndOfFileMarkInTheMiddle", "ab\x1a" "cd\r\n", "F255 E S E F255 C C E F255 S E",
                 "[ab] end S end [] <26> c more [d] S end"},
        ReadCase{"EmptyFile", "", "E F255 S C C I R E", "end [] S <26> <26> 0 0 end"},
        ReadCase{"SwitchLine", "28.03.2010 02:00 LASTSUNDAY\r\n", "F10 C F5 F255 S E",
                 "[28.03.2010] <32> [02:00] [<32>LASTSUNDAY] S end"},
        ReadCase{"SwitchLineWithAnEarlyLineEnd", "1.3.2010\r\n02:00 x\r\n", "F10 C F5 F255 S E",
                 "[1.3.2010] <13> [<10>02:0] [0<32>x] S end"},
        ReadCase{"SwitchLineInItsColumns", "28.03.2010 02:00 LASTSUNDAY\r\n", "D C T F255 S E",
                 "[28.03.2010] <32> [02:00] [<32>LASTSUNDAY] S end"},
        ReadCase{"ColumnsWithAnEarlyLineEnd", "1.3.2010\r\n02:00 x\r\n", "D C T F255 S E",
                 "[1.3.2010] <13> [<10>02:0] [0<32>x] S end"},
        ReadCase{"ColumnsCutByAnEndOfFileMark", "28.03.20\x1a" "10 02:00 LASTSUNDAY", "D C T E",
                 "[28.03.20] <26> [10<32>02] more"},
        ReadCase{"ColumnsCutAtTheirLastCharacter", "28.03.201\r\n02:00 x\r\n", "D C C T",
                 "[28.03.201] <13> <10> [02:00]"},
        ReadCase{"ColumnsAtTheEnd", "28.03.2010 02", "D C T T E", "[28.03.2010] <32> [02] [] end"},
        // Number tokens.
        ReadCase{"NumberBehindEmptyAndBlankLines", "\r\n\r\n \t \r\n  12 hours\r\n7\r\n",
                 "I S I S E", "12 S 7 S end"},
        ReadCase{"WordDirectlyAfterTheDigits", "12hours\r\n5", "I F255", "0!106 []"},
        ReadCase{"CommentWhereANumberStands", "# zone one\r\n", "I F255",
                 "0!106 [<32>zone<32>one]"},
        ReadCase{"OnlySeparatorsBeforeTheEnd", " \r\n\t ", "I R E", "0 0 end"},
        ReadCase{"EndOfFileMarkBeforeTheToken", " \r\n\x1a 5", "I E C", "0 end <26>"},
        ReadCase{"EndOfFileMarkEndsTheToken", "12\x1a" "34", "I I E", "12 0 end"},
        ReadCase{"Code127IsATokenCharacter", "\x1f\x7f" "12", "I", "0!106"},
        ReadCase{"Codes0To31Separate", "\0\x01\x1f" "12\x00" "7"s, "I I", "12 7"},
        ReadCase{"HighCodesAreTokenCharacters", "5\xff", "I", "0!106"},
        ReadCase{"ThirtyNineZerosThen5", std::string(39, '0') + "5\r\nx", "I F255 S F255",
                 "0 [00000005] S [x]"},
        ReadCase{"IntegerTokenOf32Characters", std::string(31, '0') + "42", "I I", "4 2"},
        ReadCase{"RealTokenOf64Characters", "1" + std::string(63, '0') + "x", "R F255", "1e+63 [x]"},
        ReadCase{"RealAndTheRestOfItsLine", "2.5 hours\r\n-3", "R S I", "2.5 S -3"},
        ReadCase{"RealCutInsideItsExponent", "1E" + std::string(61, '0') + "22", "R I", "100 2"},
        // Value lines as the TMZ compiler reads them.
        ReadCase{"ValueLinesWithAndWithoutARemark", "3.5 remark\r\n-2\r\n", "W W E",
                 "0x1.cp+1@3 S -0x1p+1@14 S end"},
        ReadCase{"ValueLineEndingFarOn", "7 " + std::string(20, 'x') + "\r\n5\r\n", "W W",
                 "0x1.cp+2@1 S 0x1.4p+2@25 S"},
        ReadCase{"ValueLineEndAfterFourteen", "1" + std::string(12, ' ') + "x\r\n2\r\n", "W W",
                 "0x1p+0@1 S 0x1p+1@17 S"},
        ReadCase{"ValueLineEndAfterFifteen", "1" + std::string(13, ' ') + "x\r\n2\r\n", "W W",
                 "0x1p+0@1 S 0x1p+1@18 S"},
        ReadCase{"ValueLinesOfCarriageReturnsAlone", "2.5\r3\r\n\n", "W W F255",
                 "0x1.4p+1@3 S 0x1.8p+1@5 S [<10>]"},
        ReadCase{"ValueBeforeAnEndOfFileMark", "4\x1a rest\r\n", "W E C", "0x1p+2@1 S end <26>"},
        ReadCase{"ValueOfMoreThanSevenDigits", "12345678.5 x\r\n-0.25\r\n", "W W",
                 "0x1.78c29cp+23@10 S -0x1p-2@19 S"},
        ReadCase{"ValueBehindBlankLines", "\r\n  1.5\r\n2", "W W", "0x1.8p+0@7 S 0x1p+1@10 S"},
        ReadCase{"MalformedValue", "5x\r\n6\r\n", "W F255", "0x0p+0@2 S!106 []"}),
    testkit::CaseName());

// A long table of lines of every kind, read by every kind of operation: the
// same at every block size as when read a character at a time. Its blocks
// and the windows of characters the reading keeps are many, and end
// everywhere.
TEST_F(TextFile, LongTableReadsAlikeAtEveryBlockSize) {
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so the same
  // text and operations come up in each run and a failure can be repeated.
  std::mt19937 random(5);
  // Valid numbers stand beside malformed ones, remarks, blanks and empty lines. The date has
  // exactly ten characters, so it can fill a D field completely.
  const char* pieces[] = {"3.5", "-2.75", "12", "+0.25", "1E2", "7 remark", "$1F", "-",
                          "01.04.1981", "#Zone 7 with a longer remark than sixteen", "", " ",
                          "\t5", ";", "x1.5", "1234567.5", ".5", "2.", "9999999", "00000001.5"};
  // Half the entries are the ordinary line end. The entry with two carriage returns adds an empty
  // line, and the one that starts with a line feed leaves that line feed as the last character of
  // its line.
  const char* ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\r\r\n", "\n\r\n"};
  std::string text, ops;
  const char opKinds[] = {'L', 'L', 'V', 'V', 'W', 'W', 'I', 'R', 'F', 'D', 'T', 'C', 'E'};
  for (int k = 0; k < 3000; ++k) {
    text += pieces[random() % std::size(pieces)];
    text += ends[random() % std::size(ends)];
    char op = opKinds[random() % std::size(opKinds)];
    ops += op;
    // Maxima from 1 to 20 lie on both sides of the sixteen characters that the reading looks at
    // together.
    if (op == 'F') ops += std::to_string(1 + random() % 20);
    // These operations stop inside a line, so a skip follows. L and W skip by themselves, while D,
    // T, C and E get no skip, which lets the operations drift out of step with the lines and start
    // at odd places.
    if (op == 'V' || op == 'I' || op == 'R' || op == 'F') ops += " S";
    ops += ' ';
  }
  text += "5\x1a" "after the mark";
  ops += "L V S E C L";
  // With blocks of one character the buffer cannot hold two at once, so this reading serves as the
  // plain reference. It is also made outside a run, so the comparison covers the short way against
  // the long one. It proves agreement, not correctness; the written cases above do that.
  std::string expected = Read(text, ops, 1);
  for (uint32_t blockSize : {2u, 3u, 15u, 16u, 17u, 33u, 63u, 64u, 65u, 127u, 128u, 4096u,
                             InputBlockSize}) {
    std::fenv_t caller;
    HoldConversionEnvironment(caller);  // as a run, where values go the short way
    std::string trace = Read(text, ops, blockSize);
    ReleaseConversionEnvironment(caller);
    EXPECT_EQ(trace, expected) << "blocks of " << blockSize;
  }
}

// The offset of the next character counts what each operation took, the
// blocks read before it included: an end-of-file mark is taken only by a
// character read, and the physical end takes nothing.
TEST_F(TextFile, OffsetCountsWhatTheReadsTook) {
  struct Row {
    const char* op;
    uint64_t offset;  // after the operation
  };
  const Row rows[] = {{"F255", 2}, {"S", 4},  {"I", 10}, {"S", 14},    {"F1", 15}, {"C", 16},
                      {"E", 16},   {"S", 16}, {"C", 17}, {"F255", 19}, {"C", 19},  {"E", 19}};
  for (uint32_t blockSize : blockSizes) {
    Open("ab\r\n\r\n  12 x\r\ncd\x1a" "ef", blockSize);
    EXPECT_EQ(TextOffset(file), 0u);
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.op << " to " << row.offset << ", blocks of "
                                      << blockSize);
      // The rendered text is not needed here; Trace is called for its effect on the file, and it
      // leaves no number pending for the next row.
      Trace(file, row.op);
      EXPECT_EQ(TextOffset(file), row.offset);
    }
  }
}

// A stop (a line end, an end-of-file mark, a separator) after n characters,
// for n over the sixteen-character steps of the reading and one step beyond,
// each at every block size.
struct StopCase : testkit::Case {
  // The bytes, operations and trace for a stop after text, n characters.
  void (*make)(const std::string& text, ReadCase& c);
};

class TextFileStops : public TextFile, public testing::WithParamInterface<StopCase> {};

TEST_P(TextFileStops, AtEveryPlaceAndBlockSize) {
  // 0 to 33 covers a stop at the very start, just before, at and after 16 and 32 characters, and
  // one beyond.
  for (int n = 0; n <= 33; ++n) {
    std::string text;
    for (int k = 0; k < n; ++k) text += static_cast<char>('a' + k % 26);
    // make assigns the whole case. The empty braces that open its lists stand for the
    // testkit::Case base, which needs no name here because the case is not itself a test
    // parameter.
    ReadCase c{};
    GetParam().make(text, c);
    for (uint32_t blockSize : blockSizes) {
      EXPECT_EQ(Read(c.bytes, c.ops, blockSize), c.trace)
          << "after " << n << " characters, blocks of " << blockSize;
    }
  }
}

// A real token of as many digits 7 as text has characters (at least one).
void RealTokenStop(const std::string& text, ReadCase& c) {
  // Text of length 0 still needs one digit, since E0 alone would be malformed. The longest token
  // is 33 digits and E0, 35 characters, which stays below RealTokenMax.
  std::string digits(text.empty() ? 1 : text.size(), '7');
  char value[64];
  // The format is the one operation R uses, so the strings can be compared directly; it shows six
  // significant digits, and 33 sevens give 7.77778e+32 on both sides. E0 multiplies by one, so the
  // expectation can leave it out.
  std::snprintf(value, sizeof value, "%Lg", std::strtold(digits.c_str(), nullptr));
  c = {{}, "\t" + digits + "E0 x", "R F255", value + " [<32>x]"s};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileStops,
    testing::Values(
        StopCase{{"LineEnd"},
                 [](const std::string& text, ReadCase& c) {
                   c = {{}, text + "\r\nnext", "F255 S F255 E", "[" + text + "] S [next] end"};
                 }},
        StopCase{{"EndOfFileMark"},
                 [](const std::string& text, ReadCase& c) {
                   // The skip must stop before the mark: the end test still sees it, and the
                   // character read then takes it as 26.
                   c = {{}, text + "\x1a" "z\r\n", "F255 S E C", "[" + text + "] S end <26>"};
                 }},
        StopCase{{"CarriageReturnThenMark"},
                 [](const std::string& text, ReadCase& c) {
                   // After a carriage return the skip has to look at one more character, perhaps
                   // in the next block, and take it only if it is a line feed. Here it is the
                   // mark, which must stay.
                   c = {{}, text + "\r\x1a", "F255 S E", "[" + text + "] S end"};
                 }},
        StopCase{{"FieldLimit"},
                 [](const std::string& text, ReadCase& c) {
                   // From three characters on, the limit falls inside the text: 33 characters give
                   // a field of 17 and leave 16 for the skip. With no text the limit is 1 and the
                   // field is empty.
                   size_t limit = text.size() / 2 + 1;
                   c = {{}, text + "\r\n", "F" + std::to_string(limit) + " S",
                        "[" + text.substr(0, limit) + "] S"};
                 }},
        StopCase{{"RemarkSkipped"},
                 [](const std::string& text, ReadCase& c) {
                   c = {{}, "5 " + text + "\r\n6", "I S I", "5 S 6"};
                 }},
        StopCase{{"RemarkUpToAMark"},
                 [](const std::string& text, ReadCase& c) {
                   c = {{}, "5 " + text + "\x1a" "6", "I S E", "5 S end"};
                 }},
        StopCase{{"RealToken"}, RealTokenStop}),
    testkit::CaseName());

TEST_F(TextFile, IntegerTokenTable) {
  struct Row {
    const char* token;
    int32_t value;  // read with no error, unless malformed
    bool malformed;
  };
  // Decimal tokens must fit the signed range, so 2147483648 fails by one while -2147483648 is
  // accepted. Tokens with $ may fill all 32 bits and are taken as a bit pattern: $FFFFFFFF is -1,
  // its negation is 1, and negating $80000000 gives the same value again.
  const Row rows[] = {
      {"+5", 5, false},
      {"-0", 0, false},
      {"0000000123", 123, false},
      {"2147483647", 2147483647, false},
      {"2147483648", 0, true},
      {"-2147483648", INT32_MIN, false},
      {"$7f", 127, false},
      {"-$80", -128, false},
      {"$FFFFFFFF", -1, false},
      {"-$FFFFFFFF", 1, false},
      {"$80000000", INT32_MIN, false},
      {"-$80000000", INT32_MIN, false},
      {"$100000000", 0, true},
      {"5.0", 0, true},
      {"1,5", 0, true},
      {"12h", 0, true},
      {"+", 0, true},
      {"$", 0, true},
  };
  for (uint32_t blockSize : blockSizes) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.token << ", blocks of " << blockSize);
      // The tab has to be skipped before the token and the blank has to end it, so neither may
      // reach the conversion.
      Open("\t"s + row.token + " \r\n", blockSize);
      EXPECT_EQ(ReadTextInteger(file), row.value);
      EXPECT_EQ(InOutRes, row.malformed ? 106 : 0);
      // A 106 left pending would make the following reads do nothing.
      InOutRes = 0;
    }
  }
}

TEST_F(TextFile, RealTokenTable) {
  struct Row {
    const char* token;
    long double value;  // read with no error, unless malformed
    bool malformed;
  };
  // A lone point counts as 0 but a lone sign is malformed, and an exponent may be hexadecimal, so
  // 1E$A is 1E10. A tiny value such as 1E-4998 becomes 0 without an error, while 1E-4999 and the
  // too large 1E4933 record 106.
  const Row rows[] = {
      {"5", 5, false},        {"+5", 5, false},       {"5.", 5, false},
      {"5.000", 5, false},    {".5", 0.5L, false},    {"-2.75", -2.75L, false},
      {".", 0, false},        {"1e+2", 100, false},   {"1E2", 100, false},
      {"0.001E5", 100, false}, {"1E$A", 1E10L, false}, {"1E-4998", 0, false},
      {"1E4933", 0, true},    {"1E4999", 0, true},    {"1E-4999", 0, true},
      {"E5", 0, true},        {"-", 0, true},         {"+", 0, true},
      {"1E", 0, true},        {"1E+", 0, true},       {"1.2.3", 0, true},
      {"1,5", 0, true},       {"5x", 0, true},        {"$5", 0, true},
  };
  for (uint32_t blockSize : blockSizes) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.token << ", blocks of " << blockSize);
      Open("\r\n "s + row.token + "\r\n", blockSize);
      long double value = ReadTextReal(file);
      EXPECT_EQ(value, row.value);
      // Equality treats 0 and -0 as the same, so the sign is compared separately: a malformed
      // token, even a lone minus, must give a positive zero.
      EXPECT_EQ(std::signbit(value), std::signbit(row.value));
      EXPECT_EQ(InOutRes, row.malformed ? 106 : 0);
      InOutRes = 0;
    }
    // 1E4000 is far beyond the range of a double, so it stays finite only if the conversion keeps
    // to long double throughout. The bound is loose because the check is about range, not the last
    // digit.
    Open("1E4000\r\n", blockSize);
    long double large = ReadTextReal(file);
    EXPECT_EQ(InOutRes, 0);
    EXPECT_TRUE(std::isfinite(large) && large > 1E3999L);
  }
}

// ---------------------------------------------------------------------------
// Entry tests and the file's life.

TEST_F(TextFile, ReadingAFileNotOpenForInputGives104) {
  static TextRec neverBound;  // all zeros, as every variable starts
  // Trace clears the number after each operation, so the repeated 104 shows that each one makes
  // the check itself and does not merely find the number of the one before.
  const std::string empty = "[]!104 <26>!104 0!104 0!104 S!104 end!104";
  EXPECT_EQ(Trace(neverBound, "F255 C I R S E"), empty);
  BindTextFile(file, scratch.Write("in.txt", "12\r\n").c_str());
  EXPECT_EQ(Trace(file, "F255 C I R S E"), empty);
  OpenTextInput(file);
  CloseTextFile(file);
  EXPECT_EQ(Trace(file, "F255 C I R S E"), empty);
  // The mode alone makes this an output file for the reading operations; its handle was already
  // released by the close above.
  file.Mode = fmOutput;
  EXPECT_EQ(Trace(file, "F255 C I R S E"), empty);
  file.Mode = fmClosed;
}

TEST_F(TextFile, APendingNumberMakesReadingDoNothing) {
  Open("12 ab\r\ncd", 2);
  uint8_t chars[255];
  uint8_t len = 99;
  struct {
    const char* name;
    void (*op)(TextRec&);
  } ops[] = {
      {"field", [](TextRec& f) { uint8_t c[255], n = 9; ReadTextField(f, c, n, 255); EXPECT_EQ(n, 0); }},
      {"char", [](TextRec& f) { EXPECT_EQ(ReadTextChar(f), 26); }},
      {"integer", [](TextRec& f) { EXPECT_EQ(ReadTextInteger(f), 0); }},
      {"real", [](TextRec& f) { EXPECT_EQ(ReadTextReal(f), 0.0L); }},
      {"skip", [](TextRec& f) { SkipTextLine(f); }},
      {"end", [](TextRec& f) { EXPECT_TRUE(TextAtEnd(f)); }},
  };
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    // 7 differs from the 104 and 106 that reading records elsewhere in these tests, so a number
    // that was overwritten instead of kept would show.
    InOutRes = 7;
    op.op(file);
    EXPECT_EQ(InOutRes, 7);
  }
  InOutRes = 0;
  ReadTextField(file, chars, len, 255);
  EXPECT_EQ(Escaped(chars, len), "12<32>ab");  // nothing was taken
}

TEST_F(TextFile, OpenErrorsLeaveTheFileClosed) {
  std::string directory = scratch.MakeDir("sub");
  struct Row {
    const char* name;
    std::string path;
    int16_t number;
  };
  const Row rows[] = {
      {"missing file", scratch.Path("missing.txt"), 2},
      {"missing file, relative name", "popr-surely-missing.txt", 2},
      {"missing directory", scratch.Path("nowhere/zones.txt"), 3},
      {"a directory", directory, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The system hands out the lowest free descriptor, so the same value afterwards means that no
    // handle was left behind. The directory row needs this check most, since a plain open for
    // reading succeeds on a directory.
    int freeBefore = LowestFreeDescriptor();
    BindTextFile(file, row.path.c_str());
    OpenTextInput(file);
    EXPECT_EQ(InOutRes, row.number);
    EXPECT_EQ(file.Mode, fmClosed);
    EXPECT_EQ(LowestFreeDescriptor(), freeBefore);
    InOutRes = 0;
    EXPECT_EQ(Trace(file, "F255"), "[]!104");
  }
}

TEST_F(TextFile, ACutNameOpensNothing) {
  // The name belongs to a file that exists, so the cut flag alone can be the reason for the
  // failure.
  String name = scratch.Write("in.txt", "x").c_str();
  name.cut = true;
  FaultFake fake;
  BindTextFile(file, name);
  OpenTextInput(file);
  EXPECT_EQ(InOutRes, 3);
  EXPECT_EQ(file.Mode, fmClosed);
  EXPECT_EQ(fake.Calls(Op::Open), 0);
}

TEST_F(TextFile, NameEndsAtAZeroByte) {
  std::string path = scratch.Write("in.txt", "zero");
  // The s suffix keeps the zero byte and the characters after it; without it the literal would end
  // at the zero and the test would append nothing.
  BindTextFile(file, String(path + "\0junk"s));
  EXPECT_EQ(file.Name.View(), path);
  OpenTextInput(file);
  ASSERT_EQ(InOutRes, 0);
  EXPECT_EQ(Trace(file, "F255"), "[zero]");
}

TEST_F(TextFile, OpeningANeverBoundFileGives102) {
  static TextRec neverBound;
  OpenTextInput(neverBound);
  EXPECT_EQ(InOutRes, 102);
  EXPECT_EQ(neverBound.Mode, 0);
}

TEST_F(TextFile, CloseReleasesTheHandle) {
  int freeBefore = LowestFreeDescriptor();
  Open("abc", 128);
  // A new descriptor is the lowest free one, which makes the expected handle predictable.
  EXPECT_EQ(file.Handle, freeBefore);
  EXPECT_NE(LowestFreeDescriptor(), freeBefore);
  CloseTextFile(file);
  EXPECT_EQ(InOutRes, 0);
  EXPECT_EQ(file.Mode, fmClosed);
  EXPECT_EQ(LowestFreeDescriptor(), freeBefore);
  CloseTextFile(file);
  EXPECT_EQ(InOutRes, 103);
  EXPECT_EQ(file.Mode, fmClosed);
}

TEST_F(TextFile, OnlyTheStandardHandlesStayOpen) {
  // Two handles above 2 of the test's own, which the close may take.
  int above[] = {open("/dev/null", O_RDONLY), open("/dev/null", O_RDONLY)};
  ASSERT_GT(above[0], 2);
  ASSERT_GT(above[1], 2);
  for (int handle : {0, 1, 2, above[0], above[1]}) {
    SCOPED_TRACE(handle);
    FaultFake fake;
    fake.KeepLog();
    // The name is not empty, so the outcome for handles 0 to 2 must come from the handle number
    // and not from the name.
    BindTextFile(file, "x");
    // Set by hand in place of an open, and after the binding, which puts Mode back to fmClosed.
    file.Mode = fmInput;
    file.Handle = handle;
    CloseTextFile(file);
    std::vector<testkit::Call> closes = fake.Log(Op::Close);
    if (handle > 2) {
      ASSERT_EQ(closes.size(), 1u);
      EXPECT_EQ(closes[0].fd, handle);
      EXPECT_EQ(fcntl(handle, F_GETFD), -1) << "closed";
    } else {
      EXPECT_TRUE(closes.empty());
      EXPECT_NE(fcntl(handle, F_GETFD), -1) << "still open";
    }
  }
}

TEST_F(TextFile, ReopeningClosesAndStartsAtTheBeginning) {
  int freeBefore = LowestFreeDescriptor();
  Open("abc\r\ndef", 2);
  EXPECT_EQ(Trace(file, "F255 S"), "[abc] S");
  // Opened again without a close, while the second block and a read position inside the text are
  // still in the record; the trace below must start at the first character again.
  OpenTextInput(file);
  ASSERT_EQ(InOutRes, 0);
  // Had the second open come before the first handle was released, it would have received a higher
  // number.
  EXPECT_EQ(file.Handle, freeBefore);  // the first handle was released
  EXPECT_EQ(Trace(file, "F255 S F255"), "[abc] S [def]");
}

TEST_F(TextFile, EmptyNameReadsTheStandardInput) {
  std::string path = scratch.Write("stdin.txt", "from standard input\r\n");
  int source = open(path.c_str(), O_RDONLY);
  ASSERT_GE(source, 0);
  testkit::Redirect in(0, source);
  close(source);
  // Created after the test's own open and close, so the zero counts below concern the text file
  // alone.
  FaultFake fake;
  BindTextFile(file, "", 4);
  OpenTextInput(file);
  EXPECT_EQ(InOutRes, 0);
  EXPECT_EQ(file.Handle, 0);
  EXPECT_EQ(Trace(file, "F255 S E"), "[from<32>standard<32>input] S end");
  CloseTextFile(file);
  EXPECT_EQ(fake.Calls(Op::Open), 0);
  EXPECT_EQ(fake.Calls(Op::Close), 0);
  EXPECT_NE(fcntl(0, F_GETFD), -1);  // the standard handle stays open
}

TEST_F(TextFile, OneReadPerBlock) {
  FaultFake fake;
  fake.KeepLog();
  Open("0123456789", 3);
  EXPECT_EQ(Trace(file, "F255"), "[0123456789]");
  EXPECT_EQ(fake.Calls(Op::Read), 5);  // 3 + 3 + 3 + 1 bytes, then the physical end
  size_t largestRequest = 0;
  // The buffer has room for 65536 characters, so the size of the requests, not just their number,
  // has to show that the block size is respected.
  for (const testkit::Call& call : fake.Log(Op::Read)) {
    if (call.count > largestRequest) largestRequest = call.count;
  }
  EXPECT_EQ(largestRequest, 3u);
}

TEST_F(TextFile, FailedReadIsPendingAndCountsAsTheEnd) {
  Open("ab\r\ncd", 2);
  FaultFake fake;
  // Two blocks come in, then every read fails.
  fake.Arm(Fault::Fail(Op::Read, 3, EIO).AndLater());
  EXPECT_EQ(Trace(file, "F255 S"), "[ab] S");  // the line end came with the second block
  EXPECT_EQ(Trace(file, "F255 E C"), "[]!161 end!161 <26>!161");  // 161: read fault

  // A token cut short by the failure keeps the read's number, not 106.
  Open("1x34", 2);
  fake.Disarm();
  // The first block brings 1x, which would be malformed if it were converted, and the read for the
  // rest of the token fails. The failed read is the real cause, so its number must be the one that
  // remains.
  fake.Arm(Fault::Fail(Op::Read, 2, EIO).AndLater());
  EXPECT_EQ(Trace(file, "I"), "0!161");
}

TEST_F(TextFile, FailedCloseIsPending) {
  Open("x", 128);
  int handle = file.Handle;
  FaultFake fake;
  fake.Arm(Fault::Fail(Op::Close, 1, EIO));
  CloseTextFile(file);
  EXPECT_EQ(InOutRes, ErrorNumber(SysOp::Close, EIO));
  // The file counts as closed even though the close failed. Otherwise TearDown would close the
  // same number again, and by then it could belong to another file.
  EXPECT_EQ(file.Mode, fmClosed);
  EXPECT_EQ(fcntl(handle, F_GETFD), -1) << "the handle is released all the same";
}

// A TextFunc is a plain function pointer and can carry no state, so the function below reports
// through this variable.
bool openWhenWrittenOut;

// Records whether the handle is still open at the moment the output is written; a write after the
// close would find it gone.
void NoteWrittenOut(TextRec& f) { openWhenWrittenOut = fcntl(f.Handle, F_GETFD) != -1; }

TEST_F(TextFile, ClosingAnOutputFileWritesItOutFirst) {
  int freeBefore = LowestFreeDescriptor();
  BindTextFile(file, "");
  file.Mode = fmOutput;
  file.Handle = open("/dev/null", O_WRONLY);
  // Mode, Handle and this function are set after the binding and stand in for an output file
  // opened in the usual way.
  file.InOutFunc = NoteWrittenOut;
  // Reset first, so that it can become true only through a call made during the close.
  openWhenWrittenOut = false;
  CloseTextFile(file);
  EXPECT_TRUE(openWhenWrittenOut);
  EXPECT_EQ(file.Mode, fmClosed);
  EXPECT_EQ(LowestFreeDescriptor(), freeBefore);
  EXPECT_EQ(InOutRes, 0);

  // The standard output stays open.
  BindTextFile(file, "");
  file.Mode = fmOutput;
  file.Handle = 1;
  CloseTextFile(file);
  EXPECT_EQ(file.Mode, fmClosed);
  EXPECT_NE(fcntl(1, F_GETFD), -1);
}

}  // namespace
}  // namespace popr
