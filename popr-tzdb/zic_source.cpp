#include "popr-tzdb/zic_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <optional>

namespace popr::tzdb {

namespace {

// Years an UNTIL may name. zic takes any year; a table cannot hold a change
// far outside the calendar anyway, and the bound keeps every instant in range.
constexpr int64_t MaxUntilYear = 999999;
// 100000 hours are 360,000,000 seconds, which fits an int32_t with ample room.
constexpr int64_t MaxHours = 100000;

// Carries the reason alone; the parsers that throw it don't know the line, which ParseZicSource
// puts in front. It must not leave that function.
class SyntaxError {
 public:
  explicit SyntaxError(std::string reason) : reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

bool IsFieldSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A line's fields: blanks separate them, an unquoted "#" starts a comment,
// double quotes keep blanks and "#" inside a field. Each field is a view of
// chars, which holds the fields' characters without their quotes; both are
// kept from line to line, so that a line makes no strings.
void SplitFields(std::string_view line, std::string& chars, std::vector<std::string_view>& fields) {
  fields.clear();
  // The fields never hold more characters than their line.
  chars.resize(line.size());
  size_t used = 0;
  size_t k = 0;
  while (k < line.size()) {
    if (IsFieldSpace(line[k])) {
      ++k;
      continue;
    }
    if (line[k] == '#') break;
    size_t start = used;
    bool quoted = false;
    while (k < line.size() && (quoted || (!IsFieldSpace(line[k]) && line[k] != '#'))) {
      if (line[k] == '"') {
        quoted = !quoted;
      } else {
        chars[used++] = line[k];
      }
      ++k;
    }
    if (quoted) throw SyntaxError("a quote is not closed");
    fields.emplace_back(chars.data() + start, used - start);
  }
}

// In the C locale, as zic compares its names.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsPrefixOf(std::string_view word, std::string_view name) {
  // An empty word would otherwise begin every name.
  if (word.empty() || word.size() > name.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (Lower(word[k]) != Lower(name[k])) return false;
  }
  return true;
}

// The index of the name that word spells out or abbreviates, as zic matches
// its keywords, months and weekdays: in any letter case, by an initial part
// that only one of the names begins with.
template <size_t N>
std::optional<size_t> MatchName(std::string_view word, const std::array<std::string_view, N>& names) {
  std::optional<size_t> found;
  for (size_t k = 0; k < N; ++k) {
    // A full spelling wins at once, so a name that also begins another one would not be ambiguous.
    if (word.size() == names[k].size() && IsPrefixOf(word, names[k])) return k;
  }
  for (size_t k = 0; k < N; ++k) {
    if (IsPrefixOf(word, names[k])) {
      // A second match makes the word ambiguous: "Ma" begins March and May and gives nothing,
      // while "Mar" gives index 2.
      if (found) return std::nullopt;
      found = k;
    }
  }
  return found;
}

constexpr std::array<std::string_view, 3> LineKinds = {"Rule", "Zone", "Link"};
// The values are indexes into LineKinds, so both must keep the same order.
enum LineKind { RuleLine, ZoneKindLine, LinkLine };

constexpr std::array<std::string_view, 12> Months = {"January", "February", "March",     "April",
                                                     "May",     "June",     "July",      "August",
                                                     "September", "October", "November", "December"};
// In the order of cctz::weekday, which starts on Monday.
constexpr std::array<std::string_view, 7> Weekdays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};
// Indexed by the position MatchName finds in Weekdays, so the two arrays must stay in step.
constexpr std::array<cctz::weekday, 7> WeekdayValues = {
    cctz::weekday::monday, cctz::weekday::tuesday,  cctz::weekday::wednesday, cctz::weekday::thursday,
    cctz::weekday::friday, cctz::weekday::saturday, cctz::weekday::sunday};

// Takes digits only, no sign. The limit is tested after each digit, so even a very long number
// stops before it can overflow. On failure value may hold a part of the number and must not be
// used.
bool ParseInteger(std::string_view text, int64_t limit, int64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  return true;
}

int64_t ParseYear(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  int64_t year = 0;
  if (!ParseInteger(negative ? text.substr(1) : text, MaxUntilYear, year)) {
    throw SyntaxError("\"" + std::string(text) + "\" is not a year from -" +
                      std::to_string(MaxUntilYear) + " to " + std::to_string(MaxUntilYear));
  }
  return negative ? -year : year;
}

// text is the weekday alone and field the whole ON field, which is what the message quotes.
cctz::weekday ParseWeekday(std::string_view text, std::string_view field) {
  std::optional<size_t> k = MatchName(text, Weekdays);
  if (!k) throw SyntaxError("\"" + std::string(field) + "\" is not a day of the month");
  return WeekdayValues[*k];
}

// The ON field of an UNTIL in year and month: "5", "lastSun", "Sun>=8" or
// "Sun<=25"; the last two may fall in the month before or after.
cctz::civil_day ParseDay(std::string_view text, int64_t year, int month) {
  const cctz::civil_day first(year, month, 1);
  // In December month + 1 is 13, which cctz normalizes to January of the next year, so the length
  // comes out as 31.
  const int length = static_cast<int>(cctz::civil_day(year, month + 1, 1) - first);
  auto dayOfMonth = [&](std::string_view digits) {
    int64_t day = 0;
    if (!ParseInteger(digits, 31, day) || day < 1 || day > length) {
      throw SyntaxError("\"" + std::string(text) + "\" is not a day of the month");
    }
    return first + (day - 1);
  };
  // The four characters must equal "last" in any letter case, and a weekday must follow.
  // prev_weekday looks strictly before its argument, so it starts from the first day of the next
  // month to let the month's last day count.
  if (IsPrefixOf("last", text.substr(0, 4)) && text.size() > 4) {
    return cctz::prev_weekday(first + length, ParseWeekday(text.substr(4), text));
  }
  size_t relation = text.find_first_of("<>");
  if (relation != std::string_view::npos) {
    if (relation + 1 >= text.size() || text[relation + 1] != '=') {
      throw SyntaxError("\"" + std::string(text) + "\" is not a day of the month");
    }
    cctz::weekday weekday = ParseWeekday(text.substr(0, relation), text);
    cctz::civil_day bound = dayOfMonth(text.substr(relation + 2));
    // Both cctz functions exclude the day they start from, so the bound is moved by one to include
    // it. In March 2010 "Sun>=8" starts from the 7th, itself a Sunday, and gives the 14th;
    // "Sun<=25" starts from the 26th and gives the 21st.
    return text[relation] == '>' ? cctz::next_weekday(bound - 1, weekday)
                                 : cctz::prev_weekday(bound + 1, weekday);
  }
  return dayOfMonth(text);
}

Clock ClockOfSuffix(char suffix, std::string_view field) {
  switch (Lower(suffix)) {
    // Zero is what ParseClockTime leaves when the time has no letter, which means wall clock time.
    case 0:
    case 'w':
      return Clock::Wall;
    case 's':
      return Clock::Standard;
    case 'u':
    case 'g':
    case 'z':
      return Clock::Universal;
    default:
      throw SyntaxError("\"" + std::string(field) + "\" is not a time of day");
  }
}

int32_t ParseStandardOffset(std::string_view text) {
  int64_t seconds = 0;
  char suffix = 0;
  // A clock letter has no meaning in an offset, so "1:00s" is refused although it is a valid time
  // of day.
  if (!ParseClockTime(text, seconds, suffix) || suffix != 0 || seconds <= INT32_MIN ||
      seconds >= INT32_MAX) {
    throw SyntaxError("\"" + std::string(text) + "\" is not a standard offset");
  }
  return static_cast<int32_t>(seconds);
}

// STDOFF RULES FORMAT [YEAR [MONTH [DAY [TIME]]]], the fields after a zone
// line's name or a whole continuation line.
ZoneLine ParseZoneFields(const std::vector<std::string_view>& fields, size_t start, int lineNumber) {
  size_t count = fields.size() - start;
  if (count < 3) throw SyntaxError("a zone line needs a standard offset, rules and a format");
  if (count > 7) throw SyntaxError("a zone line has at most four fields of UNTIL");
  ZoneLine line;
  line.lineNumber = lineNumber;
  line.standardOffset = ParseStandardOffset(fields[start]);
  if (count == 3) return line;
  line.hasUntil = true;
  int64_t year = ParseYear(fields[start + 3]);
  int month = 1;
  if (count > 4) {
    std::optional<size_t> k = MatchName(fields[start + 4], Months);
    if (!k) throw SyntaxError("\"" + std::string(fields[start + 4]) + "\" is not a month");
    month = static_cast<int>(*k) + 1;
  }
  cctz::civil_day day(year, month, 1);
  if (count > 5) day = ParseDay(fields[start + 5], year, month);
  int64_t seconds = 0;
  char suffix = 0;
  if (count > 6 && !ParseClockTime(fields[start + 6], seconds, suffix)) {
    throw SyntaxError("\"" + std::string(fields[start + 6]) + "\" is not a time of day");
  }
  line.untilClock = count > 6 ? ClockOfSuffix(suffix, fields[start + 6]) : Clock::Wall;
  line.until = cctz::civil_second(day) + seconds;
  return line;
}

void CheckNewName(const ZicSource& source, std::string_view name) {
  if (name.empty()) throw SyntaxError("a name is empty");
  if (source.zones.count(name) != 0 || source.links.count(name) != 0) {
    throw SyntaxError("\"" + std::string(name) + "\" is named twice");
  }
}

void ReadVersionComment(std::string_view line, ZicSource& source) {
  constexpr std::string_view Mark = "# version ";
  // The first version that isn't blank is kept, and the mark must stand at the very start of the
  // line.
  if (!source.version.empty() || line.substr(0, Mark.size()) != Mark) return;
  std::string_view rest = line.substr(Mark.size());
  while (!rest.empty() && IsFieldSpace(rest.back())) rest.remove_suffix(1);
  source.version = std::string(rest);
}

// Whether a zone line's RULES can give a negative saving, with the rule
// lines' savings by name: whether one of each name is negative or no time.
bool CanSaveNegative(const std::string& rules, const std::map<std::string, bool, std::less<>>& negativeRules) {
  int64_t amount = 0;
  char suffix = 0;
  bool isAmount = ParseClockTime(rules, amount, suffix);
  if (isAmount && amount < 0) return true;
  auto named = negativeRules.find(rules);
  if (named != negativeRules.end()) return named->second;
  return !isAmount;
}

}  // namespace

bool ParseClockTime(std::string_view text, int64_t& seconds, char& suffix) {
  suffix = 0;
  if (text == "-") {
    seconds = 0;
    return true;
  }
  // Any letter is taken off here, and the caller decides which letters it accepts.
  if (!text.empty() && std::isalpha(static_cast<unsigned char>(text.back()))) {
    suffix = text.back();
    text.remove_suffix(1);
  }
  // The sign is set aside and applied to the total, so "-0:30" gives -1800 although its hours are
  // zero.
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // hours, minutes, seconds and the fraction's digits
  std::string_view parts[3];
  std::string_view fraction;
  size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    fraction = text.substr(dot + 1);
    text = text.substr(0, dot);
    if (fraction.empty()) return false;
  }
  size_t count = 0;
  while (true) {
    size_t colon = text.find(':');
    // Tested before the store, so a fourth part fails instead of running past the array.
    if (count == 3) return false;
    parts[count++] = text.substr(0, colon);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  // A fraction belongs to seconds only: "1:00:00.5" is read, "1.5" is not.
  if (!fraction.empty() && count != 3) return false;
  int64_t hours = 0, minutes = 0, secs = 0;
  if (!ParseInteger(parts[0], MaxHours, hours)) return false;
  // The length test refuses padded parts such as "1:005", whose value alone would pass.
  if (count > 1 && (!ParseInteger(parts[1], 59, minutes) || parts[1].size() > 2)) return false;
  if (count > 2 && (!ParseInteger(parts[2], 59, secs) || parts[2].size() > 2)) return false;
  // "2:30:17" gives (2 * 60 + 30) * 60 + 17 = 9017.
  int64_t total = (hours * 60 + minutes) * 60 + secs;
  if (!fraction.empty()) {
    if (fraction.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // Rounded to the nearest second, a half to the even second.
    bool overHalf = fraction[0] > '5' ||
                    (fraction[0] == '5' && fraction.find_first_not_of('0', 1) != std::string_view::npos);
    // "0:00:01.5" goes up to 2 and "0:00:02.5" stays at 2, while "0:00:02.51" is over the half and
    // gives 3. The sign comes later, so negative times round the same way.
    bool half = fraction[0] == '5' && !overHalf;
    if (overHalf || (half && total % 2 == 1)) ++total;
  }
  seconds = negative ? -total : total;
  return true;
}

const Zone* ZicSource::Find(const std::string& name) const {
  std::string current = name;
  // A link to a link is followed too, a few steps deep, so a loop ends.
  for (int step = 0; step < 8; ++step) {
    auto zone = zones.find(current);
    // The pointer refers into this object's own map and is good only as long as that entry is.
    // Eight lookups allow a chain of up to seven links before the zone.
    if (zone != zones.end()) return &zone->second;
    auto link = links.find(current);
    if (link == links.end()) return nullptr;
    current = link->second;
  }
  return nullptr;
}

std::vector<std::string> ZicSource::Names() const {
  std::vector<std::string> names;
  for (const auto& zone : zones) names.push_back(zone.first);
  for (const auto& link : links) names.push_back(link.first);
  std::sort(names.begin(), names.end());
  return names;
}

bool ParseZicSource(std::string_view text, ZicSource& source, std::string& error) {
  source = ZicSource{};
  Zone* continued = nullptr;  // the zone whose last line had an UNTIL
  // The rule lines by name, whether one has a negative SAVE or one that is
  // no time; and the RULES of each zone line, for its zone, since rule
  // lines may follow the zones that name them.
  std::map<std::string, bool, std::less<>> negativeRules;
  std::vector<std::pair<Zone*, std::string>> zoneRules;
  int lineNumber = 0;
  std::string chars;
  std::vector<std::string_view> fields;
  size_t start = 0;
  try {
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      ++lineNumber;
      if (line.find('\0') != std::string_view::npos) throw SyntaxError("the line holds a NUL byte");
      ReadVersionComment(line, source);
      SplitFields(line, chars, fields);
      if (fields.empty()) continue;
      if (continued != nullptr) {
        continued->lines.push_back(ParseZoneFields(fields, 0, lineNumber));
        zoneRules.emplace_back(continued, fields[1]);
        if (!continued->lines.back().hasUntil) continued = nullptr;
        continue;
      }
      std::optional<size_t> kind = MatchName(fields[0], LineKinds);
      if (!kind) throw SyntaxError("\"" + std::string(fields[0]) + "\" does not begin a rule, zone or link line");
      if (*kind == ZoneKindLine) {
        if (fields.size() < 2) throw SyntaxError("a zone line needs a name");
        CheckNewName(source, fields[1]);
        Zone& zone = source.zones[std::string(fields[1])];
        zone.name = fields[1];
        zone.lines.push_back(ParseZoneFields(fields, 2, lineNumber));
        zoneRules.emplace_back(&zone, fields[3]);
        if (zone.lines.back().hasUntil) continued = &zone;
      } else if (*kind == LinkLine) {
        if (fields.size() != 3) throw SyntaxError("a link line has a target and a name");
        CheckNewName(source, fields[2]);
        if (fields[1].empty()) throw SyntaxError("a link's target is empty");
        source.links[std::string(fields[2])] = fields[1];
      } else if (fields.size() > 1) {
        // NAME FROM TO - IN ON AT SAVE LETTER
        int64_t save = 0;
        char suffix = 0;
        bool negative = fields.size() < 9 || !ParseClockTime(fields[8], save, suffix) || save < 0;
        auto named = negativeRules.find(fields[1]);
        if (named == negativeRules.end()) named = negativeRules.emplace(fields[1], false).first;
        named->second = named->second || negative;
      }
    }
    if (continued != nullptr) {
      ++lineNumber;
      throw SyntaxError("zone " + continued->name + " ends with an UNTIL but no line follows it");
    }
    for (const auto& [zone, rules] : zoneRules) {
      zone->negativeSave = zone->negativeSave || CanSaveNegative(rules, negativeRules);
    }
  } catch (const SyntaxError& failure) {
    error = "line " + std::to_string(lineNumber) + ": " + failure.Reason();
    source = ZicSource{};
    return false;
  }
  return true;
}

}  // namespace popr::tzdb
