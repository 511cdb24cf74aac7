/*
 * Gets zone headers by running ReadTable over a zones table with an observer, and cuts remarks and
 * names out of them. ReadZoneHeaders fetches the bytes and ZoneHeadersOf collects the headers;
 * ZoneName works on what Remark leaves.
 */
#include "cli/zone_names.h"

#include <cstring>
#include <deque>

#include "cli/arguments.h"
#include "cli/input.h"
#include "fileio/errors.h"
#include "text/short_string.h"
#include "text/strings.h"
#include "translator/reading.h"

namespace popr::cli {

namespace {

// The headers of the zones as the zone compiler writes them: the zone a
// header ends is written after that header's event.
class HeaderNames : public TableObserver {
 public:
  explicit HeaderNames(std::vector<std::string>& written) : written_(written) {}

  void ZoneLine(ZoneLineKind kind, const String& text, TableSpan, uint16_t, Date, bool) override {
    if (kind == ZoneLineKind::Header) started_.emplace_back(text.View());
  }
  void ZoneWritten() override {
    // The oldest header is the one written: after headers A and B, this event takes A and leaves B
    // waiting. A header must have come before each such event.
    written_.push_back(std::move(started_.front()));
    started_.pop_front();
  }

 private:
  std::vector<std::string>& written_;
  std::deque<std::string> started_;
};

}  // namespace

std::string TableFileName(const std::string& argument) {
  // A name too long for String is handed back whole, so that ReadZoneHeaders can still refuse it
  // by its length.
  if (IsStandardInput(argument) || argument.size() > String::Capacity) return argument;
  return std::string(DefaultExtension(String(std::string_view(argument)), "txt").View());
}

bool ReadZoneHeaders(const char* path, std::vector<std::string>& headers, std::string& why) {
  headers.clear();
  if (std::strlen(path) > String::Capacity) {
    why = "a table name has at most 255 characters";
    return false;
  }
  std::string bytes;
  FileRead read;
  if (IsStandardInput(path)) {
    // Descriptor 0 is open already, so a failure here is worded below as a read's, with a number,
    // and not as an open's.
    read.opened = true;
    read.error = ReadAll(0, bytes);
  } else {
    read = ReadRegularFile(path, bytes);
  }
  if (read.kind != nullptr) {
    why = "not a regular file";
    return false;
  }
  if (read.error != 0) {
    why = !read.opened ? std::strerror(read.error)
                       : "cannot be read (error " +
                             std::to_string(ErrorNumber(SysOp::Read, read.error)) + ")";
    return false;
  }
  headers = ZoneHeadersOf(bytes);
  return true;
}

std::vector<std::string> ZoneHeadersOf(const std::string& table) {
  std::vector<std::string> headers;
  HeaderNames names(headers);
  // A malformed value stops popr as it stops the names.
  ReadTable(table, TableKind::Zones, &names);
  return headers;
}

std::string ZoneName(const std::string& header) {
  std::string remark = Remark(header);
  size_t start = remark.find_first_not_of("0123456789");
  // Digits count as the zone's number only when a blank follows: "3 Moscow" goes on to "Moscow",
  // but "3rd Zone" starts again at 0 and gives "3rd". A remark of digits alone is its own name.
  if (start == std::string::npos || (start > 0 && remark[start] != ' ' && remark[start] != '\t')) start = 0;
  start = remark.find_first_not_of(" \t", start);
  if (start == std::string::npos) return remark;
  size_t end = remark.find_first_of(" \t,;(", start);
  std::string name = remark.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // A remark that opens with a stop character, such as "(old) Moscow", yields an empty word, so
  // the whole remark is used.
  return name.empty() ? remark : name;
}

std::string Remark(const std::string& header) {
  String text(header);
  // Positions count from 1, so 2 is the character after the "#".
  if (text.StartsWith('#')) text = SubString(text, 2, 255);
  return std::string(Trim(text).View());
}

}  // namespace popr::cli
