// A new set built in a folder of its own: the two tables (written from the
// time zone database, or the site's hand-kept ones copied), popr-check's
// reading of them (an error stops the build), popr's compilation, and the
// review of what it changes against the set in use, as text and as a page.
// Everything runs in-process, through the libraries of popr-tzdb,
// popr-check, popr and popr-diff.
#pragma once

#include <string>
#include <vector>

#include "popr-update/site.h"

namespace popr::update {

// The set TALVIK reads now, as the review compares against it.
struct SetInUse {
  std::string folder;      // the folder holding its record files; empty: there is none
  std::string zonesTable;  // the zones table it was made from, for the zones' names; or empty
  std::string database;    // the database version it was made from, or empty
};

// What deserves a second look before a plan is applied, by the names that
// `apply` accepts.
inline constexpr char FirstSet[] = "first-set";            // no set in use
inline constexpr char Renumbered[] = "renumbered";         // a zone is another record now
inline constexpr char Removed[] = "removed";               // a zone of the set in use is gone
inline constexpr char SummerEmptied[] = "summer-emptied";  // the summer file has no year now
inline constexpr char OlderDatabase[] = "older-database";  // than the one the set in use was made from

struct BuiltSet {
  std::string database;                // the database's version; empty for hand-kept tables
  std::vector<std::string> zones;      // the zones' names, in record order
  std::vector<std::string> findings;   // popr-tzdb's notes ("popr-tzdb: ..."), then popr-check's
                                       // warnings and notes as it prints them, one line each
  std::vector<std::string> review;     // the review's listing, one line each
  int differences = 0;                 // what the review counts as differences (notes do not)
  std::vector<std::string> secondLook; // FirstSet, Renumbered, ...
};

// The files a build leaves in its folder, beside the record files.
inline constexpr char ZonesTableFile[] = "zones.txt";
inline constexpr char SummerTableFile[] = "summer.txt";
inline constexpr char ReviewText[] = "review.txt";
inline constexpr char ReviewPage[] = "review.html";

// Builds the new set of site into folder, which exists and is empty:
// zones.txt, summer.txt, the record files, review.txt and review.html, all
// written through the system-call seam (not yet synced: the caller seals
// the folder); the process works in folder while it checks and compiles
// the tables, and comes back. False with the lines to show (the check's findings when it
// found an error, why a zone is not known, popr's error number, a file that
// failed) when a step fails; the folder then holds what was written before.
// After a keyboard break: false with no lines, for the program says it was
// interrupted.
bool BuildSet(const Site& site, const SetInUse& inUse, const std::string& folder, BuiltSet& built,
              std::vector<std::string>& trouble);

}  // namespace popr::update
