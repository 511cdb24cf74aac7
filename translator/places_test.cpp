// No two check sites share a place: the message of a failure names its
// site only while every place number of places.h is its own. Read from the
// header itself, so that a place added later is checked too.

#include <fstream>
#include <map>
#include <regex>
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
  const std::regex entry(R"((\w+) = 0x([0-9A-Fa-f]{4}),)");
  std::map<unsigned long, std::string> sites;
  int entries = 0;
  for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it) {
    ++entries;
    unsigned long number = std::stoul((*it)[2].str(), nullptr, 16);
    auto [site, added] = sites.emplace(number, (*it)[1].str());
    EXPECT_TRUE(added) << (*it)[1].str() << " shares " << (*it)[2].str() << " with " << site->second;
  }
  EXPECT_GE(entries, 40) << "the places were not found in " << POPR_PLACES_HEADER;
}

}  // namespace
