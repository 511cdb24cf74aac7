// What the state folder keeps, each a TOML file written and read with
// toml++: a generation's manifest, the state (which generation is in use),
// and the journal of a switch under way.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace popr::update {

// A set of record files by name, with each file's checksum.
using Checksums = std::map<std::string, std::string>;

struct RecordFileEntry {
  std::string name;
  int64_t size = 0;
  mode_t mode = 0644;
  std::string sha256;
};

// generations/NAME/manifest.toml.
struct Manifest {
  std::string name;      // "0002"
  std::string made;      // when, UTC, 2027-01-02T19:21:21Z
  std::string origin;    // "plan", or "adopted": a set found in use
  std::string database;  // the time zone database's version, or empty
  std::string format;    // "tmz" or "tzn"
  std::string serial;
  std::vector<std::string> zones;
  std::vector<RecordFileEntry> files;
  // The set in use the plan was made against: its generation (empty for
  // none) and its files' checksums (none for a first set).
  std::string baseName;
  Checksums baseFiles;
  std::vector<std::string> secondLook;
  int64_t differences = 0;
  std::string applied;  // when it was last put in place, or empty

  Checksums Files() const;
};

// state.toml.
struct State {
  std::string current;      // the generation in use, or empty
  std::string predecessor;  // the one in use before it, or empty
};

// journal.toml: a switch from one generation to another, written and
// synced before the first file in use is replaced.
struct JournalFile {
  std::string name;
  std::string old;    // the checksum of the file in use before, or empty
  std::string now;    // the checksum it is switched to
  mode_t mode = 0644;
  std::optional<uid_t> owner;
  std::optional<gid_t> group;
};
struct Journal {
  std::string from;  // or empty: no set was in use
  std::string to;
  std::string layout;  // "files" or "link"
  std::vector<JournalFile> files;
  std::vector<std::string> remove;  // the old set's files that the new one has not
  bool folderWasReal = false;       // link: the folder was a folder, exchanged for the link
};

std::string ToToml(const Manifest& manifest);
std::string ToToml(const State& state);
std::string ToToml(const Journal& journal);
// From the bytes of a file; source names it in a Failure.
Manifest ManifestOf(const std::string& bytes, const std::string& source);
State StateOf(const std::string& bytes, const std::string& source);
Journal JournalOf(const std::string& bytes, const std::string& source);

// Now, as a manifest keeps times.
std::string Now();

}  // namespace popr::update
