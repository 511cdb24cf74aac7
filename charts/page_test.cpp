// The page's charts as SVG text: what each draws for the entries and runs
// it is given, and text made safe for HTML. What a browser makes of them is
// tested in tests/pages_test.cpp.

#include "charts/page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/dates.h"

namespace popr::charts {
namespace {

// Counts matches that do not overlap. The part must not be empty, or the search would stay in
// place and never end.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The x1 values of the lines of a class, in the order drawn.
std::vector<double> StartsOf(const std::string& html, const std::string& cls) {
  std::vector<double> starts;
  // Relies on the chart writing x1 right after the class; with another attribute between them
  // nothing would match.
  std::string mark = "<line class=\"" + cls + "\" x1=\"";
  for (size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at + 1)) {
    // atof stops at the closing quote, so the number needs no cutting out.
    starts.push_back(std::atof(html.c_str() + at + mark.size()));
  }
  return starts;
}

Date Day(int day, int month, int year) {
  return DMYtoDate(static_cast<int16_t>(day), static_cast<int16_t>(month), static_cast<int16_t>(year));
}

// The entry at MinDate begins far left of the frame but still gets its line, so the new side has
// three lines and the old side two.
TEST(ZoneChart, DrawsAStepPerEntryAndShadesEachRun) {
  Page page("t");
  std::vector<ZoneStep> old = {{MinDate, 3}, {Day(1, 4, 1981), 4}};
  std::vector<ZoneStep> now = {{MinDate, 3}, {Day(1, 4, 1981), 4}, {Day(1, 10, 1981), 3}};
  // Qualified because inside a test body the plain name Run finds the member of googletest's own
  // Test class first.
  std::vector<charts::Run> runs = {{Day(1, 10, 1981), MaxDate}};
  page.ZoneChart("Europe/Moscow", &old, now, runs);
  std::string html = page.Html();
  EXPECT_EQ(Occurrences(html, "class=\"zone-chart\""), 1u);
  EXPECT_EQ(Occurrences(html, "<line class=\"step new\""), 3u);
  EXPECT_EQ(Occurrences(html, "<line class=\"step old\""), 2u);
  EXPECT_EQ(Occurrences(html, "<rect class=\"run\""), 1u);
  EXPECT_NE(html.find("<title id=\"chart1\">Europe/Moscow: corrections over the years, old and new</title>"),
            std::string::npos);
  // Years along the bottom, hours up the side.
  EXPECT_NE(html.find(">1980</text>"), std::string::npos);
  EXPECT_NE(html.find(">hours</text>"), std::string::npos);
  // Corrections 3 to 4 are framed from 2 to 5; a step of 0.25 would give 12 ticks, more than 8, so
  // the step is 0.5 and 3.5 gets a label.
  EXPECT_NE(html.find(">3.5</text>"), std::string::npos);
}

TEST(ZoneChart, EntriesOutOfOrderAreDrawnInDayOrderWithoutTheBadDate) {
  Page page("t");
  std::vector<ZoneStep> now = {{MinDate, 2}, {Day(1, 1, 2000), 3}, {BadDate, 5}, {Day(1, 1, 1990), 4}};
  page.ZoneChart("record 1", nullptr, now, {});
  std::string html = page.Html();
  std::vector<double> starts = StartsOf(html, "step new");
  // Four entries less the one with the bad date. The starts must rise: the frame's left edge, then
  // 1990, then 2000, though 2000 was given first.
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_LT(starts[0], starts[1]);
  EXPECT_LT(starts[1], starts[2]);
  EXPECT_EQ(Occurrences(html, "<rect class=\"run\""), 0u);
  EXPECT_EQ(html.find("old and new"), std::string::npos);
}

// Value-initialized, with fixed times for both switches, so that two records built from the same
// arguments are equal and a difference comes from the arguments alone.
YearRecord Year(int year, int saving, Date into, Date back) {
  YearRecord record{};
  record.yearStart = Day(1, 1, year);
  record.value = static_cast<int8_t>(saving);
  record.summerSwitch = {into, 7200};
  record.winterSwitch = {back, 10800};
  return record;
}

TEST(SummerChart, ABarAPeriodTwoWhereItCrossesTheNewYear) {
  Page page("t");
  std::vector<YearRecord> old = {Year(2010, 1, Day(28, 3, 2010), Day(31, 10, 2010))};
  std::vector<YearRecord> now = {Year(2010, 1, Day(28, 3, 2010), Day(31, 10, 2010)),
                                 Year(2011, 2, Day(2, 10, 2011), Day(3, 4, 2011))};
  page.SummerChart("summer", &old, now);
  std::string html = page.Html();
  EXPECT_EQ(Occurrences(html, "<rect class=\"period old\""), 1u);
  // One bar for 2010 and two for 2011, where the switch back in April comes before the switch in
  // October.
  EXPECT_EQ(Occurrences(html, "<rect class=\"period new\""), 3u);
  // Only 2011 differs.
  EXPECT_EQ(Occurrences(html, "<rect class=\"changed\""), 1u);
  // The old side has no 2011, so its saving reads "none" in the brackets.
  EXPECT_NE(html.find(">2 (was none)</text>"), std::string::npos);
  EXPECT_NE(html.find(">2011</text>"), std::string::npos);
}

TEST(Page, NamesNothingOutsideItself) {
  Page page("a <b> & \"c\"");
  page.ZoneChart("Z", nullptr, {{MinDate, 1}}, {});
  page.SummerChart("s", nullptr, {Year(2010, 1, Day(28, 3, 2010), Day(31, 10, 2010))});
  std::string html = page.Html();
  // Each of these is a way for HTML or CSS to load or link to something else; a style or chart
  // that starts using one fails here.
  for (const char* outside : {"src=", "href=", "url(", "<script", "<link", "@import"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(html.find("<title>a &lt;b&gt; &amp; &quot;c&quot;</title>"), std::string::npos);
}

// Covers markup characters, control characters (a carriage return and line feed give two question
// marks), and both encodings: the same letter arrives as a code page 866 byte or as UTF-8 and
// leaves as UTF-8.
TEST(Escaped, MakesTextSafeForHtml) {
  struct Case {
    std::string text, html;
  } cases[] = {
      {"Europe/Moscow", "Europe/Moscow"},
      {"<a href='x'>&", "&lt;a href=&#39;x&#39;&gt;&amp;"},
      {"tab\there\r\n", "tab?here??"},
      {"\x8c\xae\xe1\xaa\xa2\xa0", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"},  // code page 866
      {"\xd0\x9c", "\xd0\x9c"},                                                      // UTF-8 stays
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.text), c.html) << c.text;
}

}  // namespace
}  // namespace popr::charts
