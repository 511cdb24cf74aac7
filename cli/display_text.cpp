/*
 * Turns bytes of unsure encoding into UTF-8 and then makes them fit for their destination.
 * ScreenText and JsonString both start from Utf8Text, which tries Convert as UTF-8 first and code
 * page 866 second. The two iconv converters are opened on first use and kept for later calls.
 */
#include "cli/display_text.h"

#include <iconv.h>

#include <cstdio>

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

}  // namespace

std::string Utf8Text(std::string_view bytes) {
  std::string text;
  // The order matters: UTF-8 refuses a lone 0x8C, which code page 866 then reads as a Cyrillic
  // letter.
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

std::string JsonString(std::string_view bytes) {
  std::string text = "\"";
  for (char c : Utf8Text(bytes)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (u < 0x20 || u == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      text += escape;
    } else {
      text += c;
    }
  }
  return text + "\"";
}

}  // namespace popr::cli
