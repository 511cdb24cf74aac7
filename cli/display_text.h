// Names and file names as an operator's screen and JSON show them. The
// tables were written under DOS, in code page 866: a text that is not valid
// UTF-8 is taken as code page 866 and converted. A text of ASCII alone, as
// nearly every text of a table is, is the same in all three and is taken as
// it stands, without a converter.
#pragma once

#include <string>
#include <string_view>

namespace popr::cli {

// bytes in UTF-8.
std::string Utf8Text(std::string_view bytes);
// Utf8Text with every control character shown as "?".
std::string ScreenText(std::string_view bytes);
// A JSON string, quotes included, of Utf8Text(bytes).
std::string JsonString(std::string_view bytes);
// The same, put at the end of out.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace popr::cli
