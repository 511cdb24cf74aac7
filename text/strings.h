// String and file-name routines: trimming, upper-casing by the fixed code
// page 866 mapping, default extensions and the file-name part of a path.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/short_string.h"

namespace popr {

// The characters that end a drive or directory part of a path: code 0, ":",
// "\" and, on this platform, "/".
struct CharSet {
  bool member[256];
  constexpr bool Contains(uint8_t c) const { return member[c]; }
};
inline constexpr CharSet DosDelimSet = [] {
  CharSet set{};
  for (uint8_t c : {uint8_t{0x00}, uint8_t{':'}, uint8_t{'\\'}, uint8_t{'/'}}) set.member[c] = true;
  return set;
}();

// S without the characters of code 0x00 to 0x20 at either end.
String Trim(const String& S);
// The length of Trim(S), found without making it.
int TrimmedLength(const String& S);
// The characters of Trim(S) where they stand in S, found without making it.
std::string_view TrimmedView(const String& S);

// Latin a to z and the Cyrillic small letters of code page 866 to capitals;
// every other code unchanged. No locale is consulted.
uint8_t UpCasePrim(uint8_t c);
uint8_t Upcase(uint8_t c);
String StUpcase(const String& S);
// Whether StUpcase(Trim(S)) == word, found without making either: a
// keyword compared with every copy left out.
bool TrimmedUpcaseIs(const String& S, std::string_view word);

// Whether Name ends in an extension: true when it has a "." that is not
// followed, within 64 characters, by a directory delimiter. DotPos receives
// the position of the last "." (0 when there is none) in either case.
bool HasExtension(const String& Name, uint16_t& DotPos);

// Name with "." + Ext appended unless it already has an extension.
String DefaultExtension(const String& Name, const String& Ext);

// The part of PathName after its last delimiter, at most 64 characters.
String JustFilename(const String& PathName);

}  // namespace popr
