/*
 * Turns manifests, states and journals into TOML text and back; it works on strings and leaves the
 * files themselves to its callers. Each ToToml has a reader for the same keys, so a key added or
 * renamed on one side has to change on the other too. The readers go through Parse and then
 * Fields, which throws a Failure naming the source at the first required value that is absent or
 * value that has the wrong type. Keys that may be absent read as empty or as a default.
 */
#include "popr-update/manifest.h"

#include <time.h>

#include <sstream>
#include <toml++/toml.h>

#include "popr-update/disk.h"

namespace popr::update {

namespace {

toml::array Strings(const std::vector<std::string>& values) {
  toml::array array;
  for (const std::string& value : values) array.push_back(value);
  return array;
}

// toml++ keeps a table's keys sorted, so the order in which ToToml inserts them does not show in
// the text.
std::string Text(const toml::table& table) {
  std::ostringstream out;
  out << table << "\n";
  return out.str();
}

// Turns toml++'s exception into a Failure that starts with source and line, as in "state.toml:3:
// ", so callers meet one kind of error for bad syntax and bad fields alike.
toml::table Parse(const std::string& bytes, const std::string& source) {
  try {
    return toml::parse(bytes, source);
  } catch (const toml::parse_error& mistake) {
    throw Failure(source + ":" + std::to_string(mistake.source().begin.line) + ": " +
                  std::string(mistake.description()));
  }
}

// The fields of a table read back, each required to be there with its type.
class Fields {
 public:
  // Only references are kept: the table and the source string must outlive this object, which is
  // why the readers hold the parsed table in a local.
  Fields(const toml::table& table, const std::string& source) : table_(table), source_(source) {}

  // With required false, only an absent key reads as empty; a value of another type, such as
  // database = 1, still throws.
  std::string Str(const char* key, bool required = true) const {
    const toml::node* node = table_.get(key);
    if (node == nullptr && !required) return "";
    if (node == nullptr || !node->is_string()) Missing(key, "a string");
    return node->as_string()->get();
  }
  // Without a default the key must be there; a default stands in for an absent key, not for one of
  // the wrong type.
  int64_t Int(const char* key, std::optional<int64_t> otherwise = std::nullopt) const {
    const toml::node* node = table_.get(key);
    if (node == nullptr && otherwise) return *otherwise;
    if (node == nullptr || !node->is_integer()) Missing(key, "a whole number");
    return node->as_integer()->get();
  }
  // An absent list reads as empty, but one item that is not a string refuses the whole list.
  std::vector<std::string> Strs(const char* key) const {
    std::vector<std::string> values;
    const toml::node* node = table_.get(key);
    if (node == nullptr) return values;
    if (!node->is_array()) Missing(key, "a list of strings");
    for (const toml::node& item : *node->as_array()) {
      if (!item.is_string()) Missing(key, "a list of strings");
      values.push_back(item.as_string()->get());
    }
    return values;
  }
  // The tables of the array of tables key, each read by read.
  template <typename Read>
  void Tables(const char* key, Read read) const {
    const toml::node* node = table_.get(key);
    if (node == nullptr) return;
    // toml++ does not count an empty array as an array of tables, so files = [], which ToToml
    // writes for a journal without files, needs the separate empty() test. Past this check,
    // as_table() below cannot be null.
    if (!node->is_array() || (!node->as_array()->empty() && !node->is_array_of_tables())) {
      Missing(key, "a list of tables");
    }
    for (const toml::node& item : *node->as_array()) read(Fields(*item.as_table(), source_));
  }
  // The pointer points into the parsed table and is valid as long as that is; null means the key
  // is absent.
  const toml::table* Table(const char* key) const {
    const toml::node* node = table_.get(key);
    if (node != nullptr && !node->is_table()) Missing(key, "a table");
    return node != nullptr ? node->as_table() : nullptr;
  }

 private:
  // It never returns, which is what lets the callers use node right after their check. An absent
  // key and a wrong type give the same message.
  [[noreturn]] void Missing(const char* key, const char* what) const {
    throw Failure(source_ + ": '" + key + "' is not " + what);
  }
  const toml::table& table_;
  const std::string& source_;
};

}  // namespace

// Sizes and modes are left out, so two sets compare equal by name and content alone.
Checksums Manifest::Files() const {
  Checksums sums;
  for (const RecordFileEntry& file : files) sums[file.name] = file.sha256;
  return sums;
}

std::string ToToml(const Manifest& m) {
  toml::table table{{"name", m.name},         {"made", m.made},         {"origin", m.origin},
                    {"database", m.database}, {"format", m.format},     {"serial", m.serial},
                    {"zones", Strings(m.zones)}, {"second-look", Strings(m.secondLook)},
                    {"differences", m.differences}};
  // Left out when empty; ManifestOf reads the absent key back as empty.
  if (!m.applied.empty()) table.insert("applied", m.applied);
  toml::table base{{"name", m.baseName}};
  toml::table baseFiles;
  // A name such as popr_1.tmz is a single key, which toml++ quotes because of its dot, not a path
  // of nested tables.
  for (const auto& [name, sum] : m.baseFiles) baseFiles.insert(name, sum);
  base.insert("files", std::move(baseFiles));
  table.insert("base", std::move(base));
  toml::array files;
  for (const RecordFileEntry& file : m.files) {
    // TOML integers are signed 64-bit, hence the cast. The mode is written in decimal: 0644
    // becomes 420.
    files.push_back(toml::table{{"name", file.name},
                                {"size", file.size},
                                {"mode", static_cast<int64_t>(file.mode)},
                                {"sha256", file.sha256}});
  }
  table.insert("files", std::move(files));
  return Text(table);
}

std::string ToToml(const State& state) {
  return Text(toml::table{{"current", state.current}, {"predecessor", state.predecessor}});
}

std::string ToToml(const Journal& j) {
  toml::table table{{"from", j.from}, {"to", j.to}, {"layout", j.layout}, {"remove", Strings(j.remove)}};
  if (j.folderWasReal) table.insert("folder-was-real", true);
  toml::array files;
  for (const JournalFile& file : j.files) {
    // The key is "new" though the field is now, as new is a C++ keyword.
    toml::table entry{{"name", file.name}, {"old", file.old}, {"new", file.now},
                      {"mode", static_cast<int64_t>(file.mode)}};
    // Tests whether an owner is set, not its value: owner 0 is written as 0, and no owner leaves
    // the key out.
    if (file.owner) entry.insert("owner", static_cast<int64_t>(*file.owner));
    if (file.group) entry.insert("group", static_cast<int64_t>(*file.group));
    files.push_back(std::move(entry));
  }
  table.insert("files", std::move(files));
  return Text(table);
}

Manifest ManifestOf(const std::string& bytes, const std::string& source) {
  toml::table table = Parse(bytes, source);
  Fields f(table, source);
  Manifest m;
  m.name = f.Str("name");
  m.made = f.Str("made");
  m.origin = f.Str("origin");
  m.database = f.Str("database", false);
  m.format = f.Str("format");
  m.serial = f.Str("serial");
  m.zones = f.Strs("zones");
  m.secondLook = f.Strs("second-look");
  m.differences = f.Int("differences", 0);
  m.applied = f.Str("applied", false);
  // Without a base table, baseName and baseFiles stay empty, the same as for a first set.
  if (const toml::table* base = f.Table("base")) {
    Fields b(*base, source);
    m.baseName = b.Str("name", false);
    if (const toml::table* files = b.Table("files")) {
      for (const auto& [name, sum] : *files) {
        if (!sum.is_string()) throw Failure(source + ": the base's checksum of '" + std::string(name.str()) +
                                            "' is not a string");
        m.baseFiles[std::string(name.str())] = sum.as_string()->get();
      }
    }
  }
  f.Tables("files", [&](const Fields& file) {
    m.files.push_back(RecordFileEntry{file.Str("name"), file.Int("size"), static_cast<mode_t>(file.Int("mode")),
                                      file.Str("sha256")});
  });
  return m;
}

State StateOf(const std::string& bytes, const std::string& source) {
  toml::table table = Parse(bytes, source);
  Fields f(table, source);
  // Both keys may be absent, so an empty text gives a State with no generation in use.
  return State{f.Str("current", false), f.Str("predecessor", false)};
}

Journal JournalOf(const std::string& bytes, const std::string& source) {
  toml::table table = Parse(bytes, source);
  Fields f(table, source);
  Journal j;
  j.from = f.Str("from", false);
  // Unlike from, which is empty when no set was in use, the target and the layout must be there.
  j.to = f.Str("to");
  j.layout = f.Str("layout");
  j.remove = f.Strs("remove");
  if (const toml::node* real = table.get("folder-was-real")) j.folderWasReal = real->value_or(false);
  f.Tables("files", [&](const Fields& file) {
    // The values follow the order of JournalFile's members; a member added or moved there has to
    // be matched here.
    JournalFile entry{file.Str("name"), file.Str("old", false), file.Str("new"),
                      static_cast<mode_t>(file.Int("mode")), std::nullopt, std::nullopt};
    // -1 stands for an absent key, so owner = 0 is kept as 0 and a missing owner stays unset.
    if (int64_t owner = file.Int("owner", -1); owner >= 0) entry.owner = static_cast<uid_t>(owner);
    if (int64_t group = file.Int("group", -1); group >= 0) entry.group = static_cast<gid_t>(group);
    j.files.push_back(entry);
  });
  return j;
}

// The text is always UTC and of fixed width, so times compare in order as strings; its 20
// characters and the final null fit in the 32 bytes.
std::string Now() {
  time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace popr::update
