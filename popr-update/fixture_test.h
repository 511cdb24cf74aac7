// What popr-update's tests share: sites in a temporary folder, record sets
// made with the test kit's encoders, a builder that makes the set a test
// asks for (in place of the one from the time zone database), and the
// commands run in-process with their streams captured.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "popr-update/commands.h"
#include "popr-update/manifest.h"
#include "popr-update/site.h"
#include <gtest/gtest.h>

#include "tests/support/capture.h"

namespace popr::update::fixture {

// Whether text holds part, saying what text is when it does not.
testing::AssertionResult Has(const std::string& text, const std::string& part);

// Record files by name, with their bytes.
using Files = std::map<std::string, std::string>;

// Sets of serial 1, each version another: TMZ (popr_1.tmz, popr_1.som) and
// TZN (popr_1.tzn, popr_1.som).
Files TmzSet(int version);
Files TznSet(int version);

// What the next plan's builder makes.
struct NextBuild {
  Files files;
  std::vector<std::string> secondLook = {};
  int differences = 1;
  bool fails = false;  // the build fails, as a table popr refuses does
};
void WillBuild(const NextBuild& next);
// The builder of the tests: writes the files of WillBuild, the tables and
// the review through the seam, as BuildSet does.
bool Build(const Site& site, const SetInUse& inUse, const std::string& folder, BuiltSet& built,
           std::vector<std::string>& trouble);

Site MakeSite(const std::string& folder, Layout layout, RecordKind format = RecordKind::Tmz, int keep = 5);

// A command in-process: args are the command, its operands and the options
// --yes, --json, --unattended, --accept=ITEMS, --wait=SECONDS.
testkit::StreamsResult Command(const Site& site, const std::vector<std::string>& args);
// The same without capturing the streams (for a forked child): the status.
int RunQuietly(const Site& site, const std::vector<std::string>& args);

// The record files of the serial in the folder TALVIK reads, and every
// name in it that a switch leaves beside them (.NAME.popr-new).
Files InUse(const Site& site);
std::vector<std::string> Strays(const Site& site);
// The record files a generation's manifest names, with their checksums.
Checksums ManifestFiles(const Site& site, const std::string& generation);
Checksums Sums(const Files& files);
// Writes files into folder (made when missing) with mode.
void Put(const std::string& folder, const Files& files, mode_t mode = 0644);

}  // namespace popr::update::fixture
