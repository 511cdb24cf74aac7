#include "cli/display_text.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

namespace popr::cli {

namespace {

// Converts bytes with the converter from code to UTF-8, opened once; false
// when the converter is missing or the bytes are not valid in code.
bool Convert(const char* code, std::string_view bytes, std::string& out) {
  static iconv_t fromUtf8 = iconv_open("UTF-8", "UTF-8");
  static iconv_t fromCp866 = iconv_open("UTF-8", "CP866");
  iconv_t converter = std::string_view(code) == "UTF-8" ? fromUtf8 : fromCp866;
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // Puts the shared converter back in its starting state, since an earlier call may have stopped
  // halfway.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // A code page 866 character takes at most three bytes in UTF-8, so 10 bytes get room for 34.
  out.assign(bytes.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* next = out.data();
  size_t outLeft = out.size();
  if (iconv(converter, &in, &inLeft, &next, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return false;
  }
  out.resize(out.size() - outLeft);
  return true;
}

// Whether every byte is below 0x80, eight at a time.
bool IsAscii(std::string_view bytes) {
  const char* at = bytes.data();
  size_t left = bytes.size();
  uint64_t high = 0;
  for (; left >= 8; at += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    high |= word;
  }
  for (; left > 0; ++at, --left) high |= static_cast<uint8_t>(*at);
  return (high & 0x8080808080808080u) == 0;
}

// Whether a byte of UTF-8 text stands for itself in a JSON string.
bool PlainInJson(unsigned char u) { return u >= 0x20 && u != 0x7F && u != '"' && u != '\\'; }

void AppendJsonOfUtf8(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    auto u = static_cast<unsigned char>(text[k]);
    if (PlainInJson(u)) continue;
    out.append(text, plain, k - plain);
    plain = k + 1;
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else {
      const char escape[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
      out.append(escape, sizeof escape);
    }
  }
  out.append(text, plain);
  out += '"';
}

}  // namespace

std::string Utf8Text(std::string_view bytes) {
  std::string text;
  if (IsAscii(bytes)) return std::string(bytes);
  if (Convert("UTF-8", bytes, text) || Convert("CP866", bytes, text)) return text;
  // Without the converters only ASCII is sure.
  text.assign(bytes);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return text;
}

std::string ScreenText(std::string_view bytes) {
  std::string text = Utf8Text(bytes);
  for (char& c : text) {
    // Bytes of multi-byte UTF-8 characters are 0x80 or above, so this test never splits one.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  if (IsAscii(bytes)) {
    AppendJsonOfUtf8(out, bytes);
  } else {
    AppendJsonOfUtf8(out, Utf8Text(bytes));
  }
}

std::string JsonString(std::string_view bytes) {
  std::string text;
  AppendJsonString(text, bytes);
  return text;
}

}  // namespace popr::cli
