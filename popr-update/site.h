// The site file: where TALVIK reads its record files, the set's serial and
// format, which zones make it (from the time zone database or a hand-kept
// table) and whose summer rules it keeps, and how the generations are kept.
// TOML, read with toml++:
//
//   folder = "/srv/talvik"          # where TALVIK reads the record files
//   serial = "1"                    # popr_1.tmz and popr_1.som
//   format = "tmz"                  # or "tzn", with since = YEAR
//   zones = ["Europe/Kaliningrad", "Europe/Moscow"]   # or zones-table = "zones.txt"
//   summer-zone = "Europe/Berlin"   # or summer-table = "summer.txt"
//   keep = 5                        # generations kept
//   tzdir = "/usr/share/zoneinfo"   # the database, else $TZDIR or that
//   layout = "files"                # or "link": folder is a link to a generation
//   apply = "manual"                # or "unattended": the timer's plan is applied
//
// Relative paths are taken from the site file's own folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/kinds.h"

namespace popr::update {

inline constexpr char DefaultSiteFile[] = "/etc/popr/site.toml";
inline constexpr int DefaultKeep = 5;

enum class Layout : uint8_t {
  Files,  // the record files are replaced one by one in the folder
  Link,   // the folder is a symbolic link to a generation's folder
};

struct Site {
  std::string file;    // the site file, as named
  std::string folder;  // folder: where TALVIK reads, absolute
  std::string serial;  // serial: a name part without "/" or blanks
  RecordKind format = RecordKind::Tmz;  // format: Tmz or Tzn
  std::optional<int64_t> since;         // since: TZN zones start at 1 January of it
  std::vector<std::string> zones;       // zones, in TALVIK's order; or
  std::string zonesTable;               // zones-table: a hand-kept table, absolute
  std::string summerZone;               // summer-zone; or
  std::string summerTable;              // summer-table, absolute
  int keep = DefaultKeep;               // keep: at least 2
  std::string tzdir;                    // tzdir, absolute; empty: $TZDIR or the system's
  Layout layout = Layout::Files;
  bool unattendedApply = false;         // apply = "unattended"

  // The record files of a set: popr_<serial>.tmz or .tzn, and popr_<serial>.som.
  std::vector<std::string> RecordFiles() const;
};

// Reads the site file at path; false with one line "FILE:LINE: what" (line
// 1 when the mistake has no line, "FILE: reason" when it cannot be read).
bool ReadSite(const std::string& path, Site& site, std::string& mistake);

// The site file a run uses: --site, else $POPR_SITE, else DefaultSiteFile.
std::string SiteFileOf(const char* option);

}  // namespace popr::update
