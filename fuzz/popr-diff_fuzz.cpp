// Random pairs of record files through popr-diff's in-process entry. The
// first byte chooses the kind (tmz, tzn, som), JSON or the listing, a page
// (of every zone or of those that differ) and whether each file's bytes also
// serve as its names table; the next two (little-endian) how many bytes of
// the rest are the old file, the others being the new one. Then:
// - the status is 0, 1 or 2, and 2 only with a message;
// - a file against itself differs in nothing: 0, or 2 when it is refused;
//   its page says that nothing differs and, of every zone, draws one chart
//   for each record, with nothing shaded;
// - in JSON, every line of the output is one object, and no difference has
//   an old and a new side that read the same;
// - a file refused as one that popr cannot have made is one whose records
//   popr-dump reports, first of all in the words of the refusal.

#include <fcntl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "popr-diff/diff.h"
#include "popr-dump/dump.h"
#include "records/kinds.h"
#include "tests/support/capture.h"
#include "tests/support/files.h"
#include "tests/support/fuzz_check.h"
#include "tests/support/temp_dir.h"

namespace {

const popr::testkit::TempDir& Directory() {
  static const popr::testkit::TempDir dir;
  return dir;
}

const char* const kinds[] = {"tmz", "tzn", "som", "tmz"};

popr::testkit::StreamsResult Diff(uint8_t choice, const std::string& old, const std::string& now) {
  const std::string page = Directory().Path("page.html");
  std::vector<std::string> args = {"--kind", kinds[choice & 3]};
  if (choice & 4) args.push_back("--json");
  if (choice & 8) args.insert(args.end(), {"--html", page});
  if ((choice & 8) && (choice & 0x20)) args.push_back("--all");
  if (choice & 0x10) args.insert(args.end(), {"--old-names", old, "--new-names", now});
  args.insert(args.end(), {old, now});
  return popr::testkit::RunCompanion(popr::RunDiff, "popr-diff", args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t choice = data[0];
  size_t rest = size - 3, split = std::min<size_t>(rest, data[1] | data[2] << 8);
  const char* bytes = reinterpret_cast<const char*>(data + 3);
  std::string old = Directory().Write("old.txt", std::string(bytes, split));
  std::string now = Directory().Write("new.txt", std::string(bytes + split, rest - split));

  popr::testkit::StreamsResult pair = Diff(choice, old, now);
  FUZZ_CHECK(pair.status == 0 || pair.status == 1 || pair.status == 2, "status %d", pair.status);
  FUZZ_CHECK((pair.status == 2) == !pair.err.empty(), "status %d with the message '%s'", pair.status,
             pair.err.c_str());
  if (choice & 4) {
    for (size_t at = 0; at < pair.out.size();) {
      size_t end = pair.out.find('\n', at);
      FUZZ_CHECK(end != std::string::npos, "an unended line");
      std::string line = pair.out.substr(at, end - at);
      FUZZ_CHECK(line.compare(0, 13, "{\"old_file\":\"") == 0 && line.back() == '}',
                 "a line that is not an object: %s", line.c_str());
      // The sides are dates, values and record numbers: no comma in them.
      size_t was = line.rfind(",\"old\":"), is = line.rfind(",\"new\":");
      FUZZ_CHECK(was != std::string::npos && is == line.find(',', was + 1), "a line without its sides: %s",
                 line.c_str());
      std::string oldSide = line.substr(was + 7, is - was - 7);
      std::string newSide = line.substr(is + 7, line.find_first_of(",}", is + 7) - is - 7);
      FUZZ_CHECK(oldSide == "null" || oldSide != newSide, "a difference whose sides read the same: %s",
                 line.c_str());
      at = end + 1;
    }
  }
  const std::string refused = ": popr cannot have made it\n";
  if (pair.status == 2 && pair.err.size() > refused.size() &&
      pair.err.compare(pair.err.size() - refused.size(), refused.size(), refused) == 0) {
    const std::string& file = pair.err.compare(0, 11 + old.size() + 2, "popr-diff: " + old + ": ") == 0 ? old : now;
    std::string why = pair.err.substr(11 + file.size() + 2, pair.err.size() - refused.size() - 13 - file.size());
    popr::testkit::StreamsResult dump =
        popr::testkit::RunCompanion(popr::RunDump, "popr-dump", {"--kind", kinds[choice & 3], file});
    std::string first = dump.err.substr(0, dump.err.find('\n'));
    FUZZ_CHECK(dump.status == 1 && first == "popr-dump: " + file + ": " + why,
               "popr-diff refused %s as '%s', popr-dump gave %d: %s", file.c_str(), why.c_str(), dump.status,
               dump.err.c_str());
  }
  popr::testkit::StreamsResult same = Diff(choice, old, old);
  FUZZ_CHECK(same.status == 0 || same.status == 2, "a file against itself gives %d:\n%s", same.status,
             same.out.c_str());
  if ((choice & 8) && same.status == 0) {
    std::string html = popr::testkit::ReadFile(Directory().Path("page.html"));
    FUZZ_CHECK(html.find("<p>Nothing differs") != std::string::npos, "a page without its words that nothing differs");
    FUZZ_CHECK(html.find("<rect class=\"run\"") == std::string::npos, "a page of a file against itself shades a run");
    popr::RecordKind kind = *popr::KindNamed(kinds[choice & 3]);
    size_t charts = popr::testkit::Occurrences(html, "<svg class=\"zone-chart\"");
    size_t records = (choice & 0x20) && kind != popr::RecordKind::Som ? split / popr::RecordSize(kind) : 0;
    FUZZ_CHECK(charts == records, "%zu zone charts of a file of %zu records against itself", charts, records);
  }
  return 0;
}
