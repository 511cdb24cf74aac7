/*
 * Runs popr-update's commands in-process on made-up record sets and reads back what they leave on
 * disk. WillBuild stores the wanted set in next, RequestOf hands Build to each request as its
 * builder, and Build writes whatever next holds when it is called, so WillBuild has to come before
 * the command that builds. Put lays down a starting set; InUse, Strays and ManifestFiles then
 * collect the outcome as plain maps and lists that a test can compare with ==.
 */
#include "popr-update/fixture_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cli/input.h"
#include "cli/program.h"
#include "cli/streams.h"
#include "popr-update/checksum.h"
#include "popr-update/disk.h"
#include "popr-update/store.h"
#include "tests/support/files.h"
#include "tests/support/records.h"

namespace popr::update::fixture {

namespace {

using testkit::Earliest;

// Build reads this without clearing it, so later builds make the same set until WillBuild is
// called again.
NextBuild next;

// Keep version within -128 to 127: it is narrowed to int8_t, where 257 would come out the same as
// 1.
std::string Summer(int version) {
  return testkit::OpeningRecord() +
         testkit::SomRecord(testkit::Mjd(2010, 1, 1), static_cast<int8_t>(version), testkit::Mjd(2010, 3, 28), 7200,
                            1, testkit::Mjd(2010, 10, 31), 10800, 1) +
         testkit::ClosingRecord();
}

}  // namespace

// The second record is the same in every version; versions differ in the first record's last value
// and in the .som file.
Files TmzSet(int version) {
  return {{"popr_1.tmz", testkit::TmzRecord({{Earliest, 3}, {44695, static_cast<float>(version)}}) +
                             testkit::TmzRecord({{Earliest, 5.5f}})},
          {"popr_1.som", Summer(version)}};
}

Files TznSet(int version) {
  return {{"popr_1.tzn", testkit::TznRecord({{Earliest, 2}, {44695, static_cast<int8_t>(version)}})},
          {"popr_1.som", Summer(version)}};
}

testing::AssertionResult Has(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no '" << part << "' in:\n" << text;
}

void WillBuild(const NextBuild& build) { next = build; }

bool Build(const Site&, const SetInUse& inUse, const std::string& folder, BuiltSet& built,
           std::vector<std::string>& trouble) {
  // A failing build returns before it writes anything, so folder stays as it was handed over.
  if (next.fails) {
    trouble.push_back("zones.txt:3: error: the value 'x' is no number [bad-number]");
    return false;
  }
  // A copy, so that the tables and reviews added below do not end up in next.
  Files files = next.files;
  files["zones.txt"] = "TMZ\r\n#1 Moscow\r\n3\r\n";
  files["summer.txt"] = "";
  files["review.txt"] = "against " + (inUse.folder.empty() ? std::string("nothing") : inUse.folder) + "\n";
  files["review.html"] = "<!DOCTYPE html>\n";
  for (const auto& [name, bytes] : files) {
    std::string path = folder + "/" + name;
    // WriteFile returns an errno value, 0 for success. The first failure ends the build, and the
    // files written before it stay in folder.
    if (int err = cli::WriteFile(path.c_str(), bytes); err != 0) {
      trouble.push_back(path + ": " + std::strerror(err));
      return false;
    }
  }
  built.database = "2099z";
  built.zones = {"Europe/Moscow", "Asia/Kolkata"};
  built.review = {"popr_1.tmz: Europe/Moscow: from 26.10.2014: 3 (was 4)"};
  built.differences = next.differences;
  built.secondLook = next.secondLook;
  return true;
}

// The serial must stay "1": InUse builds its file names from it, and TmzSet and TznSet name their
// files popr_1. The .toml path is only filled in here, no such file is written.
Site MakeSite(const std::string& folder, Layout layout, RecordKind format, int keep) {
  Site site;
  site.file = folder + ".toml";
  site.folder = folder;
  site.serial = "1";
  site.format = format;
  site.zones = {"Europe/Moscow", "Asia/Kolkata"};
  site.summerZone = "Europe/Berlin";
  site.keep = keep;
  site.layout = layout;
  return site;
}

namespace {

// The first argument that matches no option is the command and later ones are operands: {"apply",
// "0002", "--yes"} gives the command apply, the operand 0002 and yes set.
Request RequestOf(const std::vector<std::string>& args) {
  Request request;
  request.build = Build;
  for (const std::string& arg : args) {
    if (arg == "--yes") {
      request.yes = true;
    } else if (arg == "--json") {
      request.json = true;
    } else if (arg == "--unattended") {
      request.unattended = true;
    } else if (arg.rfind("--accept=", 0) == 0) {
      std::string items = arg.substr(9);
      // The <= keeps empty items: "a,b" gives a and b, "a," gives a and an empty item, and nothing
      // after the = gives one empty item.
      for (size_t start = 0; start <= items.size();) {
        size_t end = items.find(',', start);
        if (end == std::string::npos) end = items.size();
        request.accept.push_back(items.substr(start, end - start));
        start = end + 1;
      }
    } else if (arg.rfind("--wait=", 0) == 0) {
      request.waitSeconds = std::stoi(arg.substr(7));
    } else if (request.command.empty()) {
      request.command = arg;
    } else {
      request.operands.push_back(arg);
    }
  }
  return request;
}

}  // namespace

testkit::StreamsResult Command(const Site& site, const std::vector<std::string>& args) {
  Request request = RequestOf(args);
  return testkit::CaptureStreams([&] {
    cli::Program program("popr-update");
    return RunCommand(program, site, request);
  });
}

// Output goes to the process's own streams, so a forked child points descriptors 1 and 2 at files
// before it calls this.
int RunQuietly(const Site& site, const std::vector<std::string>& args) {
  Request request = RequestOf(args);
  cli::Program program("popr-update");
  return RunCommand(program, site, request);
}

// All three extensions are tried, so a leftover popr_1.tzn makes the result differ from TmzSet.
// stat follows links, so this works for both layouts.
Files InUse(const Site& site) {
  Files files;
  for (const char* ext : {"tmz", "tzn", "som"}) {
    std::string name = "popr_" + site.serial + "." + ext;
    std::string path = site.folder + "/" + name;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) files[name] = testkit::ReadFile(path);
  }
  return files;
}

std::vector<std::string> Strays(const Site& site) {
  std::vector<std::string> strays;
  std::vector<std::string> names;
  if (cli::ListDirectory(site.folder.c_str(), names) != 0) return strays;
  for (const std::string& name : names) {
    if (name.find(".popr-new") != std::string::npos) strays.push_back(name);
  }
  // This name stands beside the folder, where listing the folder does not show it.
  if (testkit::Exists(site.folder + ".popr-new")) strays.push_back(site.folder + ".popr-new");
  return strays;
}

Checksums ManifestFiles(const Site& site, const std::string& generation) {
  return Store(site).ReadManifest(generation).Files();
}

Checksums Sums(const Files& files) {
  Checksums sums;
  for (const auto& [name, bytes] : files) sums[name] = Sha256(bytes);
  return sums;
}

// Only the last level of folder is made, so its parent must exist; files of other names already in
// it stay. The chmod after each write sets the exact mode, whatever the umask.
void Put(const std::string& folder, const Files& files, mode_t mode) {
  ::mkdir(folder.c_str(), 0755);
  for (const auto& [name, bytes] : files) {
    std::string path = folder + "/" + name;
    testkit::WriteFile(path, bytes);
    ::chmod(path.c_str(), mode);
  }
}

}  // namespace popr::update::fixture
