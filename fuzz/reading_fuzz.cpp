// The reading rules: number tokens and lines of a text file.
//
// Input: one byte that picks the block size of the second reading, eight
// bytes of a script of reading operations, then the text of the file.
//
// The file is read with the script, repeated until the text ends, once in
// blocks of 1 character, once in the default blocks and once in blocks of
// the chosen size: every result and every pending number must be the same.
// Each token the script reads is also converted on its own: an integer
// token as a model of the numeric rule converts it, a decimal integer token
// to the same value as a real, a real that fits a single back from the
// shortest text of its single, a negated token to the negated value.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fileio/errors.h"
#include "fileio/reals.h"
#include "fileio/text_file.h"
#include "tests/support/fuzz_check.h"
#include "tests/support/temp_dir.h"
#include "text/numbers.h"

namespace {


// The numeric rule as its header states it: an optional sign, then
// decimal digits within the signed 32-bit range, or "$" and hexadecimal
// digits of at most 32 significant bits read as a two's-complement pattern
// and negated for "-".
bool ModelInteger(std::string_view text, int32_t& value) {
  value = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  bool hex = !text.empty() && text[0] == '$';
  if (hex) text.remove_prefix(1);
  if (text.empty()) return false;
  const std::string_view digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (text.find_first_not_of(digits) != std::string_view::npos) return false;
  size_t first = text.find_first_not_of('0');
  std::string_view significant = first == std::string_view::npos ? "" : text.substr(first);
  if (hex) {
    if (significant.size() > 8) return false;
    uint32_t pattern = significant.empty() ? 0 : static_cast<uint32_t>(std::stoul(std::string(significant), nullptr, 16));
    value = static_cast<int32_t>(negative ? 0u - pattern : pattern);
    return true;
  }
  if (significant.size() > 10) return false;
  int64_t magnitude = significant.empty() ? 0 : std::stoll(std::string(significant));
  int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

const uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// The token a number read takes: separators skipped, then up to max
// characters above code 32. The script's reads are checked through this.
void CheckToken(std::string_view token) {
  int32_t integer = 0, model = 0;
  bool isInteger = popr::ParseInteger(Bytes(token), token.size(), integer);
  FUZZ_CHECK(isInteger == ModelInteger(token, model) && integer == model,
             "integer token \"%.*s\": %d %d, model %d %d", static_cast<int>(token.size()),
             token.data(), isInteger, integer, ModelInteger(token, model), model);

  long double real = 0;
  bool isReal = popr::ParseReal(Bytes(token), token.size(), real);
  if (!isReal) return;
  FUZZ_CHECK(std::isfinite(real), "real token \"%.*s\" is not finite", static_cast<int>(token.size()),
             token.data());
  bool decimal = isInteger && token.find('$') == std::string_view::npos;
  FUZZ_CHECK(!decimal || real == static_cast<long double>(integer), "decimal \"%.*s\" as a real",
             static_cast<int>(token.size()), token.data());
  if (!token.empty() && token[0] != '+' && token[0] != '-') {
    std::string negated = "-" + std::string(token);
    long double opposite = 0;
    FUZZ_CHECK(popr::ParseReal(Bytes(negated), negated.size(), opposite) && opposite == -real,
               "\"-%.*s\" is not the negated value", static_cast<int>(token.size()), token.data());
  }
  if (!popr::FitsSingle(real)) return;
  float single = popr::StoreSingle(real);
  char text[popr::RealTextMax];
  size_t length = popr::ShortestRealText(single, text);
  FUZZ_CHECK(length > 0 && length <= popr::RealTextMax, "no shortest text for \"%.*s\"",
             static_cast<int>(token.size()), token.data());
  long double back = 0;
  FUZZ_CHECK(popr::ParseReal(reinterpret_cast<const uint8_t*>(text), length, back) &&
                 popr::FitsSingle(back) &&
                 std::bit_cast<uint32_t>(popr::StoreSingle(back)) == std::bit_cast<uint32_t>(single),
             "\"%.*s\" does not read back", static_cast<int>(length), text);
}

popr::TextRec file;

// One reading of the file in blocks of blockSize: a trace of every result.
std::string ReadAll(const std::string& path, uint32_t blockSize, const uint8_t script[8], size_t textSize) {
  std::string trace;
  popr::InOutRes = 0;
  popr::BindTextFile(file, popr::String(std::string_view(path)), blockSize);
  popr::OpenTextInput(file);
  FUZZ_CHECK(popr::InOutRes == 0, "cannot open %s: %d", path.c_str(), popr::InOutRes);
  // Every turn ends with a character read, so it moves on; the bound only
  // guards against a reader that stops moving.
  const size_t maxTurns = textSize + 1;
  for (size_t turn = 0; turn < maxTurns && !popr::TextAtEnd(file); ++turn) {
    for (int k = 0; k < 8; ++k) {
      switch (script[k] % 7) {
        case 0: {
          popr::String line;
          popr::ReadTextField(file, line);
          trace += "F" + std::string(line.View()) + "|";
          break;
        }
        case 1: {
          popr::ShortString<5> field;
          popr::ReadTextField(file, field);
          trace += "f" + std::string(field.View()) + "|";
          break;
        }
        case 2: trace += "C" + std::to_string(popr::ReadTextChar(file)) + "|"; break;
        case 3: trace += "I" + std::to_string(popr::ReadTextInteger(file)) + "|"; break;
        case 4: {
          long double value = popr::ReadTextReal(file);
          char bits[64];
          std::snprintf(bits, sizeof bits, "R%La|", value);
          trace += bits;
          break;
        }
        case 5: popr::SkipTextLine(file); trace += "S|"; break;
        case 6: trace += popr::TextAtEnd(file) ? "E1|" : "E0|"; break;
      }
      trace += std::to_string(popr::InOutRes) + ";";
      // A malformed token leaves its number pending; the reads after it do
      // nothing, so take it as the run's check would not, to read on.
      popr::InOutRes = 0;
    }
    trace += "c" + std::to_string(popr::ReadTextChar(file)) + "|";
  }
  FUZZ_CHECK(popr::TextAtEnd(file), "the script of %zu bytes did not reach the end", textSize);
  popr::CloseTextFile(file);
  FUZZ_CHECK(popr::InOutRes == 0, "close failed");
  return trace;
}

// Every token the text holds, split as a number read splits it.
void CheckTokens(std::string_view text) {
  size_t k = 0;
  while (k < text.size()) {
    while (k < text.size() && static_cast<unsigned char>(text[k]) <= ' ' && text[k] != '\x1a') ++k;
    if (k >= text.size() || text[k] == '\x1a') return;
    size_t start = k;
    while (k < text.size() && static_cast<unsigned char>(text[k]) > ' ' && k - start < 64) ++k;
    CheckToken(text.substr(start, k - start));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const uint32_t blockSizes[] = {2, 3, 7, 64, 127, 128, 255, 4096};
  uint32_t chosen = blockSizes[data[0] % 8];
  const uint8_t* script = data + 1;
  std::string text(reinterpret_cast<const char*>(data + 9), size - 9);
  CheckTokens(text);

  static const popr::testkit::TempDir dir;
  std::string path = dir.Write("table.txt", text);
  std::string whole = ReadAll(path, popr::InputBlockSize, script, text.size());
  std::string byOne = ReadAll(path, 1, script, text.size());
  std::string byChosen = ReadAll(path, chosen, script, text.size());
  FUZZ_CHECK(byOne == whole, "blocks of 1 read otherwise than blocks of %u", popr::InputBlockSize);
  FUZZ_CHECK(byChosen == whole, "blocks of %u read otherwise than blocks of %u", chosen,
             popr::InputBlockSize);
  return 0;
}
