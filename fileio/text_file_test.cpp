#include "fileio/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fileio/errors.h"
#include "fileio/run.h"
#include "fileio/syscalls.h"

namespace popr {
namespace {

using namespace std::string_literals;

// A scratch directory with the fixture files of one test.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/popr-text-XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path_ = made != nullptr ? made : "/tmp";
  }
  ~ScratchDirectory() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (unlink(it->c_str()) != 0) rmdir(it->c_str());
    }
    rmdir(path_.c_str());
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = path_ + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    made_.push_back(path);
    return path;
  }
  std::string Directory(const std::string& name) {
    std::string path = path_ + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    made_.push_back(path);
    return path;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> made_;
};

// The lowest free descriptor: equal before and after an operation when the
// operation left no descriptor open.
int LowestFreeDescriptor() {
  int fd = dup(2);
  close(fd);
  return fd;
}

std::string Escaped(const uint8_t* chars, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) {
    uint8_t c = chars[k];
    if (c > 32 && c < 127 && c != '<') {
      out += static_cast<char>(c);
    } else {
      out += "<" + std::to_string(c) + ">";
    }
  }
  return out;
}

// Applies the operations named in ops to f and renders what each gave:
//   F<n>  field of maximum n, shown as [chars]   C  one character
//   S     line skip                              E  end test: end or more
//   I     integer                                R  real (%Lg)
// A number pending afterwards is shown as !<number> and cleared.
std::string Trace(TextRec& f, const std::string& ops) {
  std::string out;
  size_t k = 0;
  while (k < ops.size()) {
    size_t end = ops.find(' ', k);
    if (end == std::string::npos) end = ops.size();
    std::string op = ops.substr(k, end - k);
    k = end + 1;
    if (!out.empty()) out += ' ';
    switch (op[0]) {
      case 'F': {
        uint8_t chars[255];
        uint8_t len = 99;
        ReadTextField(f, chars, len, std::stoi(op.substr(1)));
        out += "[" + Escaped(chars, len) + "]";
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
      default:
        ADD_FAILURE() << "unknown operation " << op;
    }
    if (InOutRes != 0) {
      out += "!" + std::to_string(InOutRes);
      InOutRes = 0;
    }
  }
  return out;
}

// The block sizes every reading case runs with: lines, line ends and tokens
// then straddle block boundaries at every position.
const uint32_t blockSizes[] = {1, 2, 3, 128, InputBlockSize};

class TextFileTest : public testing::Test {
 protected:
  void SetUp() override { InOutRes = 0; }
  void TearDown() override {
    if (file.Mode == fmInput) CloseTextFile(file);
    Sys = RealSystemCalls;
    InOutRes = 0;
  }

  void Open(const std::string& bytes, uint32_t blockSize) {
    if (file.Mode == fmInput) CloseTextFile(file);
    BindTextFile(file, scratch.Write("in.txt", bytes).c_str(), blockSize);
    OpenTextInput(file);
    ASSERT_EQ(InOutRes, 0);
  }

  std::string Read(const std::string& bytes, const std::string& ops, uint32_t blockSize) {
    Open(bytes, blockSize);
    return Trace(file, ops);
  }

  ScratchDirectory scratch;
  TextRec file;
};

// ---------------------------------------------------------------------------
// Reading rules, each case at every block size.

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string ops;
  std::string trace;
};

TEST_F(TextFileTest, LinesFieldsAndCharacters) {
  std::string longLine;
  for (int k = 0; k < 300; ++k) longLine += static_cast<char>('a' + k % 26);
  const ReadCase cases[] = {
      {"carriage return and line feed", "ab\r\ncd\r\n", "F255 S E F255 S E",
       "[ab] S more [cd] S end"},
      {"carriage return alone ends a line", "ab\rcd", "F255 S F255 E", "[ab] S [cd] end"},
      {"line feeds only make one line", "ab\ncd\nef\n", "F255 S E",
       "[ab<10>cd<10>ef<10>] S end"},
      {"only one line feed belongs to a line end", "a\r\n\nb", "F255 S F255 E",
       "[a] S [<10>b] end"},
      {"two carriage returns are two line ends", "a\r\r\nb", "F255 S F255 S F255 E",
       "[a] S [] S [b] end"},
      {"not at the end before the last line end", "a\r\n", "F255 E S E", "[a] more S end"},
      {"control characters are copied", "a\tb\0c\x1b" "d\r"s, "F255", "[a<9>b<0>c<27>d]"},
      {"a field at its maximum leaves the rest", "abcdef\r\ng", "F3 F3 F3 S F3",
       "[abc] [def] [] S [g]"},
      {"300 characters keep the first 255", longLine + "\r\nnext", "F255 S F255 E",
       "[" + longLine.substr(0, 255) + "] S [next] end"},
      {"line feeds do not end a field", longLine.substr(0, 200) + "\n" + longLine, "F255 S E",
       "[" + longLine.substr(0, 200) + "<10>" + longLine.substr(0, 54) + "] S end"},
      {"characters at line ends", "a\r\nb", "C C C C C C", "a <13> <10> b <26> <26>"},
      {"end-of-file mark in the middle", "ab\x1a" "cd\r\n", "F255 E S E F255 C C E F255 S E",
       "[ab] end S end [] <26> c more [d] S end"},
      {"empty file", "", "E F255 S C C I R E", "end [] S <26> <26> 0 0 end"},
      {"switch line", "28.03.2010 02:00 LASTSUNDAY\r\n", "F10 C F5 F255 S E",
       "[28.03.2010] <32> [02:00] [<32>LASTSUNDAY] S end"},
      {"switch line with an early line end", "1.3.2010\r\n02:00 x\r\n", "F10 C F5 F255 S E",
       "[1.3.2010] <13> [<10>02:0] [0<32>x] S end"},
  };
  for (uint32_t blockSize : blockSizes) {
    for (const ReadCase& c : cases) {
      EXPECT_EQ(Read(c.bytes, c.ops, blockSize), c.trace) << c.name << ", blocks of " << blockSize;
    }
  }
}

// The offset of the next character counts what each operation took, the
// blocks read before it included: an end-of-file mark is taken only by a
// character read, and the physical end takes nothing.
TEST_F(TextFileTest, OffsetCountsWhatTheReadsTook) {
  const std::string bytes = "ab\r\n\r\n  12 x\r\ncd\x1a" "ef";
  const struct {
    const char* op;
    uint64_t offset;
  } steps[] = {{"F255", 2}, {"S", 4},  {"I", 10}, {"S", 14},    {"F1", 15}, {"C", 16},
               {"E", 16},   {"S", 16}, {"C", 17}, {"F255", 19}, {"C", 19},  {"E", 19}};
  for (uint32_t blockSize : blockSizes) {
    Open(bytes, blockSize);
    EXPECT_EQ(TextOffset(file), 0u);
    for (const auto& step : steps) {
      Trace(file, step.op);
      EXPECT_EQ(TextOffset(file), step.offset) << step.op << ", blocks of " << blockSize;
    }
  }
}

TEST_F(TextFileTest, NumberTokens) {
  const ReadCase cases[] = {
      {"behind empty and blank lines", "\r\n\r\n \t \r\n  12 hours\r\n7\r\n", "I S I S E",
       "12 S 7 S end"},
      {"a word directly after the digits", "12hours\r\n5", "I F255", "0!106 []"},
      {"a comment where a number stands", "# zone one\r\n", "I F255", "0!106 [<32>zone<32>one]"},
      {"only separators before the end", " \r\n\t ", "I R E", "0 0 end"},
      {"an end-of-file mark before the token", " \r\n\x1a 5", "I E C", "0 end <26>"},
      {"an end-of-file mark ends the token", "12\x1a" "34", "I I E", "12 0 end"},
      {"code 127 is a token character", "\x1f\x7f" "12", "I", "0!106"},
      {"codes 0 to 31 separate", "\0\x01\x1f" "12\x00" "7"s, "I I", "12 7"},
      {"high codes are token characters", "5\xff", "I", "0!106"},
      {"39 zeros then 5", std::string(39, '0') + "5\r\nx", "I F255 S F255", "0 [00000005] S [x]"},
      {"a 32-character integer token", std::string(31, '0') + "42", "I I", "4 2"},
      {"a 64-character real token", "1" + std::string(63, '0') + "x", "R F255", "1e+63 [x]"},
      {"a real and the rest of its line", "2.5 hours\r\n-3", "R S I", "2.5 S -3"},
      {"a real cut inside its exponent", "1E" + std::string(61, '0') + "22", "R I", "100 2"},
  };
  for (uint32_t blockSize : blockSizes) {
    for (const ReadCase& c : cases) {
      EXPECT_EQ(Read(c.bytes, c.ops, blockSize), c.trace) << c.name << ", blocks of " << blockSize;
    }
  }
}

TEST_F(TextFileTest, IntegerTokenTable) {
  struct Case {
    const char* token;
    int32_t value;  // read with no error, unless malformed
    bool malformed;
  } cases[] = {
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
    for (const Case& c : cases) {
      Open("\t"s + c.token + " \r\n", blockSize);
      EXPECT_EQ(ReadTextInteger(file), c.value) << c.token << ", blocks of " << blockSize;
      EXPECT_EQ(InOutRes, c.malformed ? 106 : 0) << c.token << ", blocks of " << blockSize;
      InOutRes = 0;
    }
  }
}

TEST_F(TextFileTest, RealTokenTable) {
  struct Case {
    const char* token;
    long double value;  // read with no error, unless malformed
    bool malformed;
  } cases[] = {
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
    for (const Case& c : cases) {
      Open("\r\n "s + c.token + "\r\n", blockSize);
      long double value = ReadTextReal(file);
      EXPECT_EQ(value, c.value) << c.token << ", blocks of " << blockSize;
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.token;
      EXPECT_EQ(InOutRes, c.malformed ? 106 : 0) << c.token << ", blocks of " << blockSize;
      InOutRes = 0;
    }
    Open("1E4000\r\n", blockSize);
    long double large = ReadTextReal(file);
    EXPECT_EQ(InOutRes, 0);
    EXPECT_TRUE(std::isfinite(large) && large > 1E3999L);
  }
}

// ---------------------------------------------------------------------------
// Entry tests and the file's life.

TEST_F(TextFileTest, ReadingAFileNotOpenForInputGives104) {
  static TextRec neverBound;  // all zeros, as every variable starts
  const std::string empty = "[]!104 <26>!104 0!104 0!104 S!104 end!104";
  EXPECT_EQ(Trace(neverBound, "F255 C I R S E"), empty);
  BindTextFile(file, scratch.Write("in.txt", "12\r\n").c_str());
  EXPECT_EQ(Trace(file, "F255 C I R S E"), empty);
  OpenTextInput(file);
  CloseTextFile(file);
  EXPECT_EQ(Trace(file, "F255 C I R S E"), empty);
  file.Mode = fmOutput;
  EXPECT_EQ(Trace(file, "F255 C I R S E"), empty);
  file.Mode = fmClosed;
}

TEST_F(TextFileTest, APendingNumberMakesReadingDoNothing) {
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
    InOutRes = 7;
    op.op(file);
    EXPECT_EQ(InOutRes, 7) << op.name;
  }
  InOutRes = 0;
  ReadTextField(file, chars, len, 255);
  EXPECT_EQ(Escaped(chars, len), "12<32>ab");  // nothing was taken
}

TEST_F(TextFileTest, OpenErrorsLeaveTheFileClosed) {
  std::string directory = scratch.Directory("sub");
  struct Case {
    const char* name;
    std::string path;
    int16_t number;
  } cases[] = {
      {"missing file", scratch.Path() + "/missing.txt", 2},
      {"missing file, relative name", "popr-surely-missing.txt", 2},
      {"missing directory", scratch.Path() + "/nowhere/zones.txt", 3},
      {"a directory", directory, 5},
  };
  for (const Case& c : cases) {
    int freeBefore = LowestFreeDescriptor();
    BindTextFile(file, c.path.c_str());
    OpenTextInput(file);
    EXPECT_EQ(InOutRes, c.number) << c.name;
    EXPECT_EQ(file.Mode, fmClosed) << c.name;
    EXPECT_EQ(LowestFreeDescriptor(), freeBefore) << c.name;
    InOutRes = 0;
    EXPECT_EQ(Trace(file, "F255"), "[]!104") << c.name;
  }
}

int opens;
int closes;

TEST_F(TextFileTest, ACutNameOpensNothing) {
  String name = scratch.Write("in.txt", "x").c_str();
  name.cut = true;
  opens = 0;
  Sys.open = [](const char* path, int flags, mode_t mode) {
    ++opens;
    return RealSystemCalls.open(path, flags, mode);
  };
  BindTextFile(file, name);
  OpenTextInput(file);
  EXPECT_EQ(InOutRes, 3);
  EXPECT_EQ(file.Mode, fmClosed);
  EXPECT_EQ(opens, 0);
}

TEST_F(TextFileTest, NameEndsAtAZeroByte) {
  std::string path = scratch.Write("in.txt", "zero");
  BindTextFile(file, String(path + "\0junk"s));
  EXPECT_EQ(file.Name.View(), path);
  OpenTextInput(file);
  ASSERT_EQ(InOutRes, 0);
  EXPECT_EQ(Trace(file, "F255"), "[zero]");
}

TEST_F(TextFileTest, OpeningANeverBoundFileGives102) {
  static TextRec neverBound;
  OpenTextInput(neverBound);
  EXPECT_EQ(InOutRes, 102);
  EXPECT_EQ(neverBound.Mode, 0);
}

TEST_F(TextFileTest, CloseReleasesTheHandle) {
  int freeBefore = LowestFreeDescriptor();
  Open("abc", 128);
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

int closedHandle;

TEST_F(TextFileTest, OnlyTheStandardHandlesStayOpen) {
  Sys.close = [](int fd) {  // records the call and leaves the descriptor alone
    closedHandle = fd;
    return 0;
  };
  for (int handle : {0, 1, 2, 3, 4}) {
    BindTextFile(file, "x");
    file.Mode = fmInput;
    file.Handle = handle;
    closedHandle = -1;
    CloseTextFile(file);
    EXPECT_EQ(closedHandle, handle > 2 ? handle : -1) << handle;
  }
}

TEST_F(TextFileTest, ReopeningClosesAndStartsAtTheBeginning) {
  int freeBefore = LowestFreeDescriptor();
  Open("abc\r\ndef", 2);
  EXPECT_EQ(Trace(file, "F255 S"), "[abc] S");
  OpenTextInput(file);
  ASSERT_EQ(InOutRes, 0);
  EXPECT_EQ(file.Handle, freeBefore);  // the first handle was released
  EXPECT_EQ(Trace(file, "F255 S F255"), "[abc] S [def]");
}

TEST_F(TextFileTest, EmptyNameReadsTheStandardInput) {
  std::string path = scratch.Write("stdin.txt", "from standard input\r\n");
  int source = open(path.c_str(), O_RDONLY);
  ASSERT_GE(source, 0);
  int saved = dup(0);
  dup2(source, 0);
  close(source);
  opens = 0;
  closes = 0;
  Sys.open = [](const char* p, int flags, mode_t mode) {
    ++opens;
    return RealSystemCalls.open(p, flags, mode);
  };
  Sys.close = [](int fd) {
    ++closes;
    return RealSystemCalls.close(fd);
  };
  BindTextFile(file, "", 4);
  OpenTextInput(file);
  EXPECT_EQ(InOutRes, 0);
  EXPECT_EQ(file.Handle, 0);
  EXPECT_EQ(Trace(file, "F255 S E"), "[from<32>standard<32>input] S end");
  CloseTextFile(file);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(closes, 0);
  EXPECT_NE(fcntl(0, F_GETFD), -1);  // the standard handle stays open
  Sys = RealSystemCalls;
  dup2(saved, 0);
  close(saved);
}

int reads;
size_t largestRequest;

TEST_F(TextFileTest, OneReadPerBlock) {
  reads = 0;
  largestRequest = 0;
  Sys.read = [](int fd, void* buffer, size_t count) {
    ++reads;
    if (count > largestRequest) largestRequest = count;
    return RealSystemCalls.read(fd, buffer, count);
  };
  Open("0123456789", 3);
  EXPECT_EQ(Trace(file, "F255"), "[0123456789]");
  EXPECT_EQ(reads, 5);  // 3 + 3 + 3 + 1 bytes, then the physical end
  EXPECT_EQ(largestRequest, 3u);
}

int readsBeforeFailure;

ssize_t FailingRead(int fd, void* buffer, size_t count) {
  if (readsBeforeFailure-- > 0) return RealSystemCalls.read(fd, buffer, count);
  errno = EIO;
  return -1;
}

TEST_F(TextFileTest, FailedReadIsPendingAndCountsAsTheEnd) {
  Open("ab\r\ncd", 2);
  readsBeforeFailure = 2;
  Sys.read = FailingRead;
  EXPECT_EQ(Trace(file, "F255 S"), "[ab] S");  // the line end came with the second block
  EXPECT_EQ(Trace(file, "F255 E C"), "[]!161 end!161 <26>!161");  // 161: read fault

  // A token cut short by the failure keeps the read's number, not 106.
  Open("1x34", 2);
  readsBeforeFailure = 1;
  EXPECT_EQ(Trace(file, "I"), "0!161");
}

TEST_F(TextFileTest, FailedCloseIsPending) {
  Open("x", 128);
  Sys.close = [](int fd) {
    RealSystemCalls.close(fd);
    errno = EIO;
    return -1;
  };
  CloseTextFile(file);
  EXPECT_EQ(InOutRes, ErrorNumber(SysOp::Close, EIO));
  EXPECT_EQ(file.Mode, fmClosed);
}

bool openWhenWrittenOut;

void NoteWrittenOut(TextRec& f) { openWhenWrittenOut = fcntl(f.Handle, F_GETFD) != -1; }

TEST_F(TextFileTest, ClosingAnOutputFileWritesItOutFirst) {
  int freeBefore = LowestFreeDescriptor();
  BindTextFile(file, "");
  file.Mode = fmOutput;
  file.Handle = open("/dev/null", O_WRONLY);
  file.InOutFunc = NoteWrittenOut;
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
