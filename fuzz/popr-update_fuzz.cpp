// libFuzzer harness of popr-update's site file: any bytes, as the file
// read. A site refused is one line "FILE:LINE: what", its line one of the
// file's; a site taken holds what the program relies on (an absolute
// folder, a serial that names files, exactly one source of each table, a
// keep of at least 2, ...), and written back as TOML by toml++ it is read
// back to the same settings. A character toml++ 3.3.0 cannot be given
// where it looks for blanks never reaches it.
//
// It needs the popr_update library and its dependencies.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "popr-tzdb/database.h"
#include "popr-update/site.h"
#include "tests/support/fuzz_check.h"
#include "tests/support/temp_dir.h"

namespace {

using popr::update::Layout;
using popr::update::Site;

void Require(bool condition, const char* what) { FUZZ_CHECK(condition, "%s", what); }

const popr::testkit::TempDir& Directory() {
  static const popr::testkit::TempDir dir;
  return dir;
}

bool Plain(const std::string& path) {
  return !path.empty() && path.front() == '/' && path == std::filesystem::path(path).lexically_normal().string() &&
         (path == "/" || path.back() != '/');
}

bool ZoneName(const std::string& name) {
  try {
    popr::tzdb::CheckZoneName(name);
    return true;
  } catch (const popr::tzdb::Failure&) {
    return false;
  }
}

void CheckRefused(const std::string& path, std::string_view text, const std::string& mistake) {
  Require(mistake.find_first_of("\n\r") == std::string::npos, "a mistake of one line");
  Require(std::none_of(mistake.begin(), mistake.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
          "a mistake without control characters");
  Require(mistake.compare(0, path.size() + 1, path + ":") == 0, "a mistake starting with the file's name");
  size_t digits = path.size() + 1, end = mistake.find(": ", digits);
  Require(end != std::string::npos && end > digits && end + 2 < mistake.size(), "FILE:LINE: what");
  std::string number = mistake.substr(digits, end - digits);
  Require(number.size() <= 9 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }),
          "a line number");
  size_t line = std::stoul(number);
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  Require(line >= 1 && line <= lines, "a line of the file");
}

void CheckTaken(const Site& site) {
  Require(Plain(site.folder) && site.folder != "/", "an absolute folder, written plainly, not the root");
  Require(!site.serial.empty() && site.serial.size() <= 236, "a serial of 1 to 236 characters");
  Require(std::none_of(site.serial.begin(), site.serial.end(),
                       [](char c) { return c == '/' || static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }),
          "a serial without a slash, a blank or a control character");
  Require(site.zones.empty() != site.zonesTable.empty(), "the zones from the database or a table");
  Require(site.summerZone.empty() != site.summerTable.empty(), "the summer table from the database or a table");
  Require(site.zonesTable.empty() || Plain(site.zonesTable), "an absolute zones table");
  Require(site.summerTable.empty() || Plain(site.summerTable), "an absolute summer table");
  Require(site.tzdir.empty() || Plain(site.tzdir), "an absolute tzdir");
  for (size_t k = 0; k < site.zones.size(); ++k) {
    Require(ZoneName(site.zones[k]), "zone names as popr-tzdb takes them");
    Require(std::find(site.zones.begin(), site.zones.begin() + static_cast<std::ptrdiff_t>(k), site.zones[k]) ==
                site.zones.begin() + static_cast<std::ptrdiff_t>(k),
            "each zone once");
  }
  Require(site.summerZone.empty() || ZoneName(site.summerZone), "a summer zone as popr-tzdb takes it");
  Require(site.keep >= 2 && site.keep <= 9999, "keep from 2 to 9999");
  Require(!site.since || (site.format == popr::RecordKind::Tzn && site.zonesTable.empty() && *site.since >= 1 &&
                          *site.since <= 9999),
          "since for zones of a TZN set from the database");
  Require(site.tzdir.empty() || site.zonesTable.empty() || site.summerTable.empty(), "tzdir for a table to make");
}

// The site's settings written as a site file by toml++.
std::string Written(const Site& site) {
  toml::table table;
  table.insert("folder", site.folder);
  table.insert("serial", site.serial);
  table.insert("format", site.format == popr::RecordKind::Tmz ? "tmz" : "tzn");
  if (site.since) table.insert("since", *site.since);
  if (!site.zones.empty()) {
    toml::array zones;
    for (const std::string& zone : site.zones) zones.push_back(zone);
    table.insert("zones", zones);
  } else {
    table.insert("zones-table", site.zonesTable);
  }
  if (!site.summerZone.empty()) {
    table.insert("summer-zone", site.summerZone);
  } else {
    table.insert("summer-table", site.summerTable);
  }
  table.insert("keep", site.keep);
  if (!site.tzdir.empty()) table.insert("tzdir", site.tzdir);
  table.insert("layout", site.layout == Layout::Files ? "files" : "link");
  table.insert("apply", site.unattendedApply ? "unattended" : "manual");
  // Strings between double quotes, with every character that is not ASCII
  // and every line feed as an escape: the reader takes some characters only
  // so, and toml++ 3.3.0 writes a string that holds a line feed and three
  // single quotes between three single quotes, which its quotes then end.
  std::ostringstream text;
  text << toml::toml_formatter(table, toml::toml_formatter::default_flags & ~toml::format_flags::allow_unicode_strings &
                                          ~toml::format_flags::allow_literal_strings &
                                          ~toml::format_flags::allow_multi_line_strings)
       << "\n";
  return text.str();
}

bool Same(const Site& a, const Site& b) {
  return a.folder == b.folder && a.serial == b.serial && a.format == b.format && a.since == b.since &&
         a.zones == b.zones && a.zonesTable == b.zonesTable && a.summerZone == b.summerZone &&
         a.summerTable == b.summerTable && a.keep == b.keep && a.tzdir == b.tzdir && a.layout == b.layout &&
         a.unattendedApply == b.unattendedApply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string path = Directory().Write("site.toml", std::string(text));
  Site site;
  std::string mistake;
  if (!popr::update::ReadSite(path, site, mistake)) {
    CheckRefused(path, text, mistake);
    return 0;
  }
  Require(mistake.empty(), "no mistake for a site taken");
  CheckTaken(site);
  std::string again = Directory().Write("again.toml", Written(site));
  Site reread;
  Require(popr::update::ReadSite(again, reread, mistake), "a site written back is taken");
  Require(Same(site, reread), "a site written back reads back the same");
  return 0;
}
