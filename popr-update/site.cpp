#include "popr-update/site.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include <toml++/toml.h>

#include "cli/display_text.h"
#include "cli/input.h"
#include "popr-tzdb/database.h"

namespace popr::update {

namespace {

// The longest serial: the set's longest file name, popr_<serial>.tmz, and
// the copy put beside it while it is replaced, .popr_<serial>.tmz.popr-new,
// stay within the 255 characters of a file name.
constexpr size_t MaxSerial = 255 - std::string_view(".popr_.tmz.popr-new").size();
constexpr int64_t MaxKeep = 9999;

constexpr const char* Keys[] = {"folder",       "serial", "format", "since", "zones", "zones-table", "summer-zone",
                                "summer-table", "keep",   "tzdir",  "layout", "apply"};

// A mistake of the site file, at the line it is on.
struct Mistake {
  uint32_t line;
  std::string what;
};

uint32_t LineOf(const toml::source_region& source) { return source.begin.line > 0 ? source.begin.line : 1; }

const char* TypeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a floating-point number";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date and time";
    case toml::node_type::array: return "an array";
    case toml::node_type::table: return "a table";
    default: return "nothing";
  }
}

// Whether toml++ 3.3.0 (Debian 12's) may be given the character c where
// it looks for blanks: for these it reaches an unreachable point
// (is_non_ascii_horizontal_whitespace), and it looks for blanks between
// tokens, after a backslash that ends a line of a """ string, and through
// the token it reports a mistake on, which may run on into a string. It
// never looks in a comment.
bool BlanksLookerTakes(char32_t c) {
  return !((c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) || (c >= 0xFB26 && c <= 0xFEFE));
}

// The character of UTF-8 text at k and its length; 0 and 1 for a byte that
// starts none (toml++ refuses it, and goes no further).
std::pair<char32_t, size_t> CharacterAt(std::string_view text, size_t k) {
  unsigned char lead = static_cast<unsigned char>(text[k]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || k + length > text.size()) return {0, 1};
  char32_t c = lead & (0x3F >> (length - 1));
  for (size_t j = 1; j < length; ++j) {
    unsigned char next = static_cast<unsigned char>(text[k + j]);
    if ((next & 0xC0) != 0x80) return {0, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length};
}

// Whether the byte at k is what a backslash before it escapes: an ASCII
// character but a line feed. A line feed is the line's end; any other
// character is looked at as it is.
bool EscapedAt(std::string_view text, size_t k) {
  return k < text.size() && text[k] != '\n' && static_cast<unsigned char>(text[k]) < 0x80;
}

// The first character of text that is not for toml++: one that is not
// ASCII outside the strings and the comments, which TOML allows nowhere
// else, or one in a string that toml++ may look at for blanks (see
// BlanksLookerTakes); its line is 0 when there is none.
struct Stray {
  uint32_t line = 0;
  std::string what;
};
Stray StrayCharacter(std::string_view text) {
  enum class In { Tokens, Comment, Basic, Literal, LongBasic, LongLiteral } in = In::Tokens;
  uint32_t line = 1;
  for (size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (c == '\n') {
      ++line;
      if (in != In::LongBasic && in != In::LongLiteral) in = In::Tokens;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80 && in != In::Comment) {
      if (in == In::Tokens) return {line, "a character that is not ASCII stands outside a string or a comment"};
      auto [character, length] = CharacterAt(text, k);
      if (character != 0 && !BlanksLookerTakes(character)) {
        char code[16];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(character));
        return {line, std::string("the character U+") + code + " is taken in a string only as the escape \\u" + code +
                          ", between double quotes"};
      }
      k += length - 1;
      continue;
    }
    switch (in) {
      case In::Tokens:
        if (c == '#') in = In::Comment;
        if (c == '"' || c == '\'') {
          bool tripled = text.substr(k, 3) == std::string(3, c);
          in = c == '"' ? (tripled ? In::LongBasic : In::Basic) : (tripled ? In::LongLiteral : In::Literal);
          if (tripled) k += 2;
        }
        break;
      case In::Comment:
        break;
      case In::Basic:
      case In::Literal:
        if (c == '\\' && in == In::Basic && EscapedAt(text, k + 1)) {
          ++k;
        } else if (c == (in == In::Basic ? '"' : '\'')) {
          in = In::Tokens;
        }
        break;
      case In::LongBasic:
      case In::LongLiteral: {
        char quote = in == In::LongBasic ? '"' : '\'';
        if (c == '\\' && in == In::LongBasic && EscapedAt(text, k + 1)) {
          ++k;
        } else if (c == quote) {
          // A run of three quotes or more ends the string: up to two of
          // them may still be its own.
          size_t run = 1;
          while (k + run < text.size() && text[k + run] == quote) ++run;
          if (run >= 3) in = In::Tokens;
          k += run - 1;
        }
        break;
      }
    }
  }
  return {};
}

// The site's keys, checked one by one in the order they stand, then
// together.
class SiteReader {
 public:
  SiteReader(const std::string& file, Site& site) : site_(site) {
    site_ = Site{};
    site_.file = file;
    std::filesystem::path path(file);
    // A site file named relative to the working folder: its folder is
    // made absolute before anything is taken from it.
    if (path.is_relative()) {
      std::error_code error;
      std::filesystem::path working = std::filesystem::current_path(error);
      if (error) throw Mistake{1, "the working folder, which a relative path is taken from: " + error.message()};
      path = working / path;
    }
    base_ = path.parent_path();
  }

  void Read(const toml::table& table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto&& [key, node] : table) entries.emplace_back(&key, &node);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return LineOf(a.first->source()) < LineOf(b.first->source());
    });
    for (const auto& [key, node] : entries) Take(*key, *node);
    Together();
  }

 private:
  [[noreturn]] static void Fail(const toml::node& node, std::string what) {
    throw Mistake{LineOf(node.source()), std::move(what)};
  }

  void Take(const toml::key& key, const toml::node& node) {
    std::string_view name = key.str();
    lines_.emplace_back(std::string(name), LineOf(key.source()));
    if (name == "folder") {
      site_.folder = Path(node, "folder");
      if (site_.folder == "/") Fail(node, "folder is the root folder: TALVIK's record files need a folder of their own");
    } else if (name == "serial") {
      site_.serial = Serial(node);
    } else if (name == "format") {
      std::string word = Word(node, "format", {"tmz", "tzn"});
      site_.format = word == "tmz" ? RecordKind::Tmz : RecordKind::Tzn;
    } else if (name == "since") {
      int64_t year = Whole(node, "since", tzdb::MinRequestYear, tzdb::MaxRequestYear, "a year");
      site_.since = year;
      sinceNode_ = &node;
    } else if (name == "zones") {
      Zones(node);
    } else if (name == "zones-table") {
      site_.zonesTable = Path(node, "zones-table");
    } else if (name == "summer-zone") {
      site_.summerZone = ZoneName(node, Text(node, "summer-zone"), "summer-zone");
    } else if (name == "summer-table") {
      site_.summerTable = Path(node, "summer-table");
    } else if (name == "keep") {
      site_.keep = static_cast<int>(Whole(node, "keep", 2, MaxKeep, "a whole number"));
    } else if (name == "tzdir") {
      site_.tzdir = Path(node, "tzdir");
      tzdirNode_ = &node;
    } else if (name == "layout") {
      site_.layout = Word(node, "layout", {"files", "link"}) == "files" ? Layout::Files : Layout::Link;
    } else if (name == "apply") {
      site_.unattendedApply = Word(node, "apply", {"manual", "unattended"}) == "unattended";
    } else {
      std::string known;
      for (const char* k : Keys) known += std::string(known.empty() ? "" : ", ") + k;
      throw Mistake{LineOf(key.source()), "unknown key \"" + std::string(name) + "\" (the keys: " + known + ")"};
    }
  }

  // The line of the key name, 0 when it is not there.
  uint32_t LineOfKey(std::string_view name) const {
    for (const auto& [key, line] : lines_) {
      if (key == name) return line;
    }
    return 0;
  }

  // Exactly one of two keys that say the same thing.
  void OneOf(const char* first, const char* second, const std::string& what, const std::string& missing) {
    uint32_t a = LineOfKey(first), b = LineOfKey(second);
    if (a != 0 && b != 0) {
      throw Mistake{std::max(a, b), std::string(first) + " and " + second + " both give " + what + ": keep one"};
    }
    if (a == 0 && b == 0) throw Mistake{1, missing};
  }

  void Together() {
    if (LineOfKey("folder") == 0) throw Mistake{1, "folder is missing: the folder TALVIK reads the record files from"};
    if (LineOfKey("serial") == 0) {
      throw Mistake{1, "serial is missing: the name of the set (serial = \"1\" makes popr_1.tmz and popr_1.som)"};
    }
    OneOf("zones", "zones-table", "the zones",
          "the zones are missing: zones = [...] from the time zone database, or a hand-kept zones-table");
    OneOf("summer-zone", "summer-table", "the summer table",
          "the summer table is missing: summer-zone from the time zone database, or a hand-kept summer-table");
    if (sinceNode_ != nullptr) {
      if (site_.format != RecordKind::Tzn) {
        throw Mistake{LineOf(sinceNode_->source()), "since is for a TZN set (format = \"tzn\")"};
      }
      if (!site_.zonesTable.empty()) {
        throw Mistake{LineOf(sinceNode_->source()),
                      "since is for zones from the time zone database, not for a hand-kept zones-table"};
      }
    }
    if (tzdirNode_ != nullptr && !site_.zonesTable.empty() && !site_.summerTable.empty()) {
      throw Mistake{LineOf(tzdirNode_->source()),
                    "tzdir is for tables from the time zone database, and this site keeps both tables by hand"};
    }
  }

  static std::string Text(const toml::node& node, const std::string& key) {
    const toml::value<std::string>* text = node.as_string();
    if (text == nullptr) Fail(node, key + " takes a string, not " + TypeName(node.type()));
    return text->get();
  }

  // A file or folder: absolute, taken from the site file's folder when it
  // is relative, written plainly (no "." or ".." parts, no "/" at the end).
  std::string Path(const toml::node& node, const std::string& key) const {
    std::string text = Text(node, key);
    if (text.empty()) Fail(node, key + " is empty");
    if (text.find('\0') != std::string::npos) Fail(node, key + " holds a NUL character, which no path can");
    std::filesystem::path path(text);
    if (path.is_relative()) path = base_ / path;
    std::string plain = path.lexically_normal().string();
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    return plain;
  }

  static std::string Serial(const toml::node& node) {
    std::string serial = Text(node, "serial");
    std::string quoted = "serial \"" + serial + "\"";
    if (serial.empty()) Fail(node, "serial is empty");
    if (serial.find('/') != std::string::npos) {
      Fail(node, quoted + " holds a \"/\": it is a part of the record files' names");
    }
    for (char c : serial) {
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
        Fail(node, quoted + " holds a blank or a control character, which popr's command line cannot carry");
      }
    }
    if (serial.size() > MaxSerial) {
      Fail(node, "serial has " + std::to_string(serial.size()) + " characters: at most " +
                     std::to_string(MaxSerial) + " keep the names of the record files within 255");
    }
    return serial;
  }

  static std::string Word(const toml::node& node, const std::string& key, std::initializer_list<const char*> words) {
    std::string word = Text(node, key);
    std::string list;
    for (const char* w : words) {
      if (word == w) return word;
      list += std::string(list.empty() ? "\"" : " or \"") + w + "\"";
    }
    Fail(node, key + " is " + list + ", not \"" + word + "\"");
  }

  static int64_t Whole(const toml::node& node, const std::string& key, int64_t low, int64_t high, const char* what) {
    const toml::value<int64_t>* number = node.as_integer();
    if (number == nullptr) Fail(node, key + " takes an integer, not " + TypeName(node.type()));
    int64_t value = number->get();
    if (value < low || value > high) {
      Fail(node, key + " takes " + what + " from " + std::to_string(low) + " to " + std::to_string(high) + ", not " +
                     std::to_string(value));
    }
    return value;
  }

  static std::string ZoneName(const toml::node& node, const std::string& name, const std::string& key) {
    try {
      tzdb::CheckZoneName(name);
    } catch (const tzdb::Failure& failure) {
      Fail(node, key + ": " + failure.message);
    }
    return name;
  }

  void Zones(const toml::node& node) {
    const toml::array* zones = node.as_array();
    if (zones == nullptr) Fail(node, "zones takes an array of zone names, not " + std::string(TypeName(node.type())));
    if (zones->empty()) Fail(node, "zones is empty: TALVIK's set has at least one zone");
    for (const toml::node& zone : *zones) {
      const toml::value<std::string>* name = zone.as_string();
      if (name == nullptr) Fail(zone, "zones takes zone names, as strings, not " + std::string(TypeName(zone.type())));
      std::string checked = ZoneName(zone, name->get(), "zones");
      if (std::find(site_.zones.begin(), site_.zones.end(), checked) != site_.zones.end()) {
        Fail(zone, "zones names " + checked + " twice: TALVIK would read two records of one zone");
      }
      site_.zones.push_back(checked);
    }
  }

  Site& site_;
  std::filesystem::path base_;  // the site file's folder, absolute
  std::vector<std::pair<std::string, uint32_t>> lines_;  // each key taken, with its line
  const toml::node* sinceNode_ = nullptr;
  const toml::node* tzdirNode_ = nullptr;
};

}  // namespace

std::vector<std::string> Site::RecordFiles() const {
  return {"popr_" + serial + "." + KindName(format), "popr_" + serial + "." + KindName(RecordKind::Som)};
}

bool ReadSite(const std::string& path, Site& site, std::string& mistake) {
  std::string bytes;
  cli::FileRead read = cli::ReadRegularFile(path.c_str(), bytes);
  if (!read.Ok()) {
    mistake = cli::ScreenText(path + ": " + read.Why());
    return false;
  }
  Stray stray = StrayCharacter(bytes);
  Mistake found{stray.line, stray.what};
  try {
    if (found.line == 0) {
      toml::table table = toml::parse(std::string_view(bytes), std::string_view(path));
      SiteReader(path, site).Read(table);
      return true;
    }
  } catch (const toml::parse_error& error) {
    found = Mistake{LineOf(error.source()), std::string(error.description())};
  } catch (const Mistake& wrong) {
    found = wrong;
  }
  mistake = cli::ScreenText(path + ":" + std::to_string(found.line) + ": " + found.what);
  return false;
}

std::string SiteFileOf(const char* option) {
  if (option != nullptr) return option;
  const char* fromEnvironment = std::getenv("POPR_SITE");
  return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : DefaultSiteFile;
}

}  // namespace popr::update
