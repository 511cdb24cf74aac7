// The names of the zone records: a record carries none, so its name is the
// header of the zone that made it, as popr's own reading of the zones table
// sees it: record k gets the header of the k-th zone that popr writes.
#pragma once

#include <string>
#include <vector>

namespace popr::cli {

// The file popr opens for a table named argument: with ".txt" added when the
// name has no extension; "-" (the standard input) as it is.
std::string TableFileName(const std::string& argument);

// The header lines of the zones that popr writes from the zones table at
// path, in order; false and why when it cannot be read. A table that popr
// stops on (a malformed value, one out of range) gives the zones written
// before it stops.
bool ReadZoneHeaders(const char* path, std::vector<std::string>& headers, std::string& why);
// The same of a zones table's bytes.
std::vector<std::string> ZoneHeadersOf(const std::string& table);

// The remark of a header line: the text after its "#", trimmed.
std::string Remark(const std::string& header);

// The name of the zone of a header line, for matching the zones of two
// tables: the first word of its remark after the zone's number, up to a
// blank, a comma, a semicolon or a parenthesis ("#3 Europe/Moscow (a link
// to ...)" is Europe/Moscow, "#2 Moscow, with ..." is Moscow); the remark
// when there is no such word.
std::string ZoneName(const std::string& header);

}  // namespace popr::cli
