// Micro-benchmarks of the parts of a run that read and convert the tables:
// reading a line, an integer, a real token and a TMZ value, the date and
// time pictures, and encoding a record; and the whole of each pass over the
// benchmark's tables, as a companion's reading runs it. The text files read
// from memory, so the figures are the reading code's own.

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "calendar/pictures.h"
#include "fileio/errors.h"
#include "fileio/reals.h"
#include "fileio/syscalls.h"
#include "fileio/text_file.h"
#include "bench/tables.h"
#include "records/layouts.h"
#include "translator/reading.h"

namespace popr {
namespace {

// The text that every read returns, over and over: the file never ends.
std::string_view memoryText;
size_t memoryOffset = 0;

ssize_t ReadFromMemory(int, void* buffer, size_t count) {
  size_t taken = std::min(count, memoryText.size() - memoryOffset);
  std::memcpy(buffer, memoryText.data() + memoryOffset, taken);
  memoryOffset = (memoryOffset + taken) % memoryText.size();
  return static_cast<ssize_t>(taken);
}

int OpenMemory(const char*, int, mode_t) { return 100; }
int CloseMemory(int) { return 0; }
int StatMemory(int, struct stat* status) {
  *status = {};
  status->st_mode = S_IFREG;
  return 0;
}

// A text file open on `text`, repeated without end, read in blocks of the
// input block size.
class MemoryTable {
 public:
  explicit MemoryTable(std::string_view text) {
    memoryText = text;
    memoryOffset = 0;
    Sys.open = OpenMemory;
    Sys.read = ReadFromMemory;
    Sys.close = CloseMemory;
    Sys.fstat = StatMemory;
    InOutRes = 0;
    BindTextFile(file, "table.txt");
    OpenTextInput(file);
  }
  ~MemoryTable() {
    CloseTextFile(file);
    Sys = RealSystemCalls;
  }
  MemoryTable(const MemoryTable&) = delete;
  MemoryTable& operator=(const MemoryTable&) = delete;

  TextRec file;
};

// Lines as a zones table has them: headers, dates and values with remarks.
std::string Repeated(std::initializer_list<std::string_view> lines, int times) {
  std::string text;
  for (int k = 0; k < times; ++k) {
    for (std::string_view line : lines) {
      text += line;
      text += "\r\n";
    }
  }
  return text;
}

const std::string zoneLines = Repeated(
    {"#Zone 17 Moscow", "3", "01.04.1981", "4 summer", "01.10.1981", "-2.75", "; a comment"}, 64);

// As the compilers read a line: the field and the line end in one call.
void BM_ReadLine(benchmark::State& state) {
  MemoryTable table(zoneLines);
  String line;
  size_t bytes = 0;
  for (auto _ : state) {
    ReadTextLine(table.file, line);
    benchmark::DoNotOptimize(line);
    bytes += line.len + 2u;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadLine);

// The same as a field and a line skip, the way other readers take a line.
void BM_ReadFieldAndSkip(benchmark::State& state) {
  MemoryTable table(zoneLines);
  String line;
  size_t bytes = 0;
  for (auto _ : state) {
    ReadTextField(table.file, line);
    SkipTextLine(table.file);
    benchmark::DoNotOptimize(line);
    bytes += line.len + 2u;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadFieldAndSkip);

// A value line as the compilers read it: the token, then the rest of the line.
template <typename Read>
void ReadValues(benchmark::State& state, const std::string& text, size_t tokens, Read read) {
  MemoryTable table(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(read(table.file));
    SkipTextLine(table.file);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() / tokens));
}

void BM_ReadInteger(benchmark::State& state) {
  const std::string text = Repeated({"3", "-128", "$7F", "12 remark", "  -5"}, 64);
  ReadValues(state, text, 5 * 64, ReadTextInteger);
}
BENCHMARK(BM_ReadInteger);

const std::string realLines =
    Repeated({"3", "-2.75", "5.5 until 1986", "12.75", "1E2", "0.1"}, 64);

// As a run reads them: the run holds the conversion's floating-point
// environment from its start to its end.
void BM_ReadReal(benchmark::State& state) {
  std::fenv_t caller;
  HoldConversionEnvironment(caller);
  ReadValues(state, realLines, 6 * 64, ReadTextReal);
  ReleaseConversionEnvironment(caller);
}
BENCHMARK(BM_ReadReal);

const std::string singleLines =
    Repeated({"3", "-2.75", "5.5 until 1986", "12.75", "-11", "0.1"}, 64);

// As the TMZ compiler reads a value: straight to the single where the token
// is of the usual kind, as these all are.
void BM_ReadSingle(benchmark::State& state) {
  std::fenv_t caller;
  HoldConversionEnvironment(caller);
  ReadValues(state, singleLines, 6 * 64, [](TextRec& file) {
    float single;
    return ReadTextSingle(file, single) ? single : static_cast<float>(ReadTextReal(file));
  });
  ReleaseConversionEnvironment(caller);
}
BENCHMARK(BM_ReadSingle);

// Outside a run, where every conversion sets up and restores the
// environment itself.
void BM_ReadRealOutsideARun(benchmark::State& state) {
  ReadValues(state, realLines, 6 * 64, ReadTextReal);
}
BENCHMARK(BM_ReadRealOutsideARun);

const String dates[] = {"01.04.1981", "31.12.2010", " 1.10.1981", "29.02.2000", "01.13.1981"};
const ShortString<5> times[] = {"02:00", "23:59", "24:00", " 3:00", "12:3x"};

// Strings converted by picture, five by five; convert is the conversion of
// one of them.
template <typename Convert>
void ConvertPictures(benchmark::State& state, int64_t length, Convert convert) {
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convert(k));
    k = k == 4 ? 0 : k + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * length);
}

// As the translator converts its lines: the picture laid out once.
void BM_DatePicture(benchmark::State& state) {
  const PictureLayout picture(DateString("dd.mm.yyyy"));
  ConvertPictures(state, 10, [&](size_t k) { return DateStringToDate(picture, dates[k]); });
}
BENCHMARK(BM_DatePicture);

void BM_TimePicture(benchmark::State& state) {
  const PictureLayout picture(DateString("hh:mm"));
  ConvertPictures(state, 5, [&](size_t k) { return TimeStringToTime(picture, times[k]); });
}
BENCHMARK(BM_TimePicture);

// The picture given as a string, laid out on every call.
void BM_DatePictureAsText(benchmark::State& state) {
  ConvertPictures(state, 10, [](size_t k) { return DateStringToDate("dd.mm.yyyy", dates[k]); });
}
BENCHMARK(BM_DatePictureAsText);

void BM_TimePictureAsText(benchmark::State& state) {
  ConvertPictures(state, 5, [](size_t k) { return TimeStringToTime("hh:mm", times[k]); });
}
BENCHMARK(BM_TimePictureAsText);

void BM_EncodeTmzRecord(benchmark::State& state) {
  TmzZone zone{};
  for (int k = 1; k <= TmzZone::Entries; ++k) zone.At(k) = {44239 + k, 0.25f * static_cast<float>(k)};
  uint8_t bytes[TmzZone::Size];
  for (auto _ : state) {
    benchmark::DoNotOptimize(zone);
    EncodeRecord(zone, bytes);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TmzZone::Size));
}
BENCHMARK(BM_EncodeTmzRecord);

void BM_EncodeYearRecord(benchmark::State& state) {
  YearRecord record{44239, 1, {44320, 7200}, 1, {44530, 10800}, 0};
  uint8_t bytes[YearRecord::Size];
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    EncodeRecord(record, bytes);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * YearRecord::Size));
}
BENCHMARK(BM_EncodeYearRecord);

// A table the generator writes, as text in memory.
std::string GeneratedTable(bool summer) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  if (summer) {
    bench::WriteSummerTable(out, 16000);
  } else {
    bench::WriteZonesTable(out, bench::LargestZonesLines);
  }
  std::fclose(out);
  std::string table(text, size);
  std::free(text);
  return table;
}

// The whole zones or summer pass, with no observer: the compilers' own work
// on the tables that make bench/run.sh, without the system calls.
void ReadWholeTable(benchmark::State& state, bool summer) {
  const std::string table = GeneratedTable(summer);
  for (auto _ : state) {
    TableReading reading = ReadTable(table, summer ? TableKind::Summer : TableKind::Zones, nullptr);
    if (reading.exitCode != 0) state.SkipWithError("the pass stopped");
    benchmark::DoNotOptimize(reading);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
}

void BM_ZonesPass(benchmark::State& state) { ReadWholeTable(state, false); }
BENCHMARK(BM_ZonesPass);

void BM_SummerPass(benchmark::State& state) { ReadWholeTable(state, true); }
BENCHMARK(BM_SummerPass);

}  // namespace
}  // namespace popr

BENCHMARK_MAIN();
