// No two check sites share a place: the message of a failure names its
// site only while every place number of places.h is its own. Read from the
// header itself, so that a place added later is checked too.

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Places, EveryCheckSiteHasANumberOfItsOwn) {
  std::ifstream header(POPR_PLACES_HEADER);
  ASSERT_TRUE(header) << POPR_PLACES_HEADER;
  std::stringstream text;
  text << header.rdbuf();
  const std::string source = text.str();
  std::map<unsigned long, std::string> sites;
  int entries = 0;
  // Every "Name = 0xNNNN," of the header.
  for (size_t at = source.find(" = 0x"); at != std::string::npos; at = source.find(" = 0x", at + 1)) {
    size_t start = source.find_last_of(" \n", at - 1) + 1;
    std::string name = source.substr(start, at - start);
    std::string digits = source.substr(at + 5, 4);
    ++entries;
    unsigned long number = std::stoul(digits, nullptr, 16);
    auto [site, added] = sites.emplace(number, name);
    EXPECT_TRUE(added) << name << " shares " << digits << " with " << site->second;
  }
  EXPECT_GE(entries, 40) << "the places were not found in " << POPR_PLACES_HEADER;
}

}  // namespace
