// The page's charts as SVG text: what each draws for the entries and runs
// it is given, and text made safe for HTML. What a browser makes of them is
// tested in tests/pages_test.sh.

#include "charts/page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/dates.h"
#include "tests/support/cases.h"
#include "tests/support/files.h"

namespace popr::charts {
namespace {

using testkit::Occurrences;

// The x1 values of the lines of a class, in the order drawn.
std::vector<double> StartsOf(const std::string& html, const std::string& cls) {
  std::vector<double> starts;
  // The mark runs up to the opening quote of x1, so the class has to match as a whole and x1 has
  // to be the attribute right after it.
  std::string mark = "<line class=\"" + cls + "\" x1=\"";
  // Each search resumes one character past the last match, so a tag is counted once and the values
  // come out in page order.
  for (size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at + 1)) {
    // atof stops at the closing quote: from x1="132.8" y1="49.0" it takes 132.8.
    starts.push_back(std::atof(html.c_str() + at + mark.size()));
  }
  return starts;
}

// Day, month, year, in that order: Day(1, 4, 1981) is the first of April. The arguments must fit
// in 16 bits, as the casts narrow them without a check.
Date Day(int day, int month, int year) {
  return DMYtoDate(static_cast<int16_t>(day), static_cast<int16_t>(month), static_cast<int16_t>(year));
}

// The day the charts take as today, fixed so that no test depends on the
// clock.
const Date Midsummer2024 = Day(15, 6, 2024);

// The number in attribute name of the first element that starts with tag,
// NaN when there is none.
double Attribute(const std::string& html, const std::string& tag, const std::string& name) {
  size_t at = html.find(tag);
  // NaN compares false with any number, so a missing element makes the EXPECT_GT and EXPECT_LE
  // checks on it fail, where a 0 might pass by chance.
  if (at == std::string::npos) return std::nan("");
  // The space before the name keeps "x" from matching inside cx="...". The search runs on from the
  // tag without stopping at its end, so name must be an attribute that the element has.
  size_t value = html.find(" " + name + "=\"", at);
  // The number starts past the name and three characters more: the space, the equals sign and the
  // opening quote.
  return value == std::string::npos ? std::nan("") : std::atof(html.c_str() + value + name.size() + 3);
}

// The text of the first element that starts with tag, empty when none.
std::string TextOf(const std::string& html, const std::string& tag) {
  size_t at = html.find(tag);
  if (at == std::string::npos) return "";
  // Skips the attributes by going past the tag's own closing bracket; the text then ends at the
  // next tag, so an element nested inside would cut it short.
  size_t from = html.find('>', at) + 1;
  return html.substr(from, html.find('<', from) - from);
}

TEST(ZoneChart, DrawsAStepPerEntryAndShadesEachRun) {
  Page page("t", Midsummer2024);
  // Two entries in the old set and three in the new one give the two and three step lines counted
  // below: a line is drawn for an entry even where both sets agree.
  std::vector<ZoneStep> old = {{MinDate, 3}, {Day(1, 4, 1981), 4}};
  std::vector<ZoneStep> now = {{MinDate, 3}, {Day(1, 4, 1981), 4}, {Day(1, 10, 1981), 3}};
  std::vector<charts::Run> runs = {{Day(1, 10, 1981), MaxDate}};
  page.ZoneChart("Europe/Moscow", &old, now, runs);
  std::string html = page.Html();
  EXPECT_EQ(Occurrences(html, "class=\"zone-chart\""), 1u);
  // The count takes the opening of the whole tag, since html holds the page's style block as well
  // as its elements.
  EXPECT_EQ(Occurrences(html, "<line class=\"step new\""), 3u);
  EXPECT_EQ(Occurrences(html, "<line class=\"step old\""), 2u);
  EXPECT_EQ(Occurrences(html, "<rect class=\"run\""), 1u);
  // The number in chart1 is the chart's place on the page, counted from 1, and "old and new" is
  // there because an old set was given.
  EXPECT_NE(html.find("<title id=\"chart1\">Europe/Moscow: corrections over the years, old and new</title>"),
            std::string::npos);
  // Years along the bottom, hours up the side.
  EXPECT_NE(html.find(">1980</text>"), std::string::npos);
  EXPECT_NE(html.find(">hours</text>"), std::string::npos);
  // 3.5 is no entry's correction, so this label can come only from the hours scale, which is
  // divided between 3 and 4.
  EXPECT_NE(html.find(">3.5</text>"), std::string::npos);
}

TEST(ZoneChart, EntriesOutOfOrderAreDrawnInDayOrderWithoutTheBadDate) {
  Page page("t", Midsummer2024);
  // Four entries, of which three are to be drawn: the one with the bad date goes, and 1990 moves
  // before 2000. The value 5 belongs to the dropped entry.
  std::vector<ZoneStep> now = {{MinDate, 2}, {Day(1, 1, 2000), 3}, {BadDate, 5}, {Day(1, 1, 1990), 4}};
  page.ZoneChart("record 1", nullptr, now, {});
  std::string html = page.Html();
  std::vector<double> starts = StartsOf(html, "step new");
  // ASSERT, not EXPECT: the lines below index starts up to 2 and must not run when there are
  // fewer.
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_LT(starts[0], starts[1]);
  EXPECT_LT(starts[1], starts[2]);
  EXPECT_EQ(Occurrences(html, "<rect class=\"run\""), 0u);
  // A null old set must leave the words out of title and caption alike, hence a search of the
  // whole page.
  EXPECT_EQ(html.find("old and new"), std::string::npos);
}

// Whatever the years of its entries, a chart reaches today, marks it on the
// line and labels the correction in force then at its right end, inside the
// plot: the old one beside it where it differs.
struct TodayCase : testkit::Case {
  std::vector<ZoneStep> old;  // none when empty
  std::vector<ZoneStep> now;
  Date today;
  std::string label;  // empty: no label and no mark
  std::string year;   // a year the axis is labelled with
};

// Inside this unnamed namespace the name hides the function Today() of charts/page.h. The day a
// test uses comes from its case, not from the clock.
class Today : public testing::TestWithParam<TodayCase> {};

TEST_P(Today, IsOnTheChartWithItsCorrection) {
  const TodayCase& c = GetParam();
  Page page("t", c.today);
  // An empty old vector stands for no old set at all, so it is passed as null and not as a set
  // without entries.
  page.ZoneChart("Z", c.old.empty() ? nullptr : &c.old, c.now, {});
  std::string html = page.Html();
  EXPECT_NE(html.find(">" + c.year + "</text>"), std::string::npos) << c.year;
  // Without a clock neither label nor mark may appear. The searched text has no closing quote, so
  // it would find both "today" and "today-mark".
  if (c.label.empty()) {
    EXPECT_EQ(html.find("class=\"today"), std::string::npos);
    return;
  }
  EXPECT_EQ(TextOf(html, "<text class=\"today\""), c.label);
  // With the closing quote the mark's class "today-mark" does not count, so this is about the
  // label alone.
  EXPECT_EQ(Occurrences(html, "class=\"today\""), 1u);
  // The frame is the plot's rectangle, from which the limits below are worked out: x 60 and width
  // 680 put the right edge at 740, y 18 and height 186 the bottom at 204.
  double left = Attribute(html, "<rect class=\"frame\"", "x"), top = Attribute(html, "<rect class=\"frame\"", "y");
  double right = left + Attribute(html, "<rect class=\"frame\"", "width");
  double bottom = top + Attribute(html, "<rect class=\"frame\"", "height");
  double x = Attribute(html, "<text class=\"today\"", "x"), y = Attribute(html, "<text class=\"today\"", "y");
  // The label's right end near the plot's, its line of text within it.
  EXPECT_GT(x, right - 20);
  EXPECT_LE(x, right);
  // In SVG a text's y is its baseline and the letters stand above it, so 11 units are allowed for
  // their height. A label at y 136 then reaches up to 125, well below a top of 18.
  EXPECT_GE(y - 11, top);
  EXPECT_LE(y, bottom);
  double markX = Attribute(html, "<circle class=\"today-mark\"", "cx");
  double markY = Attribute(html, "<circle class=\"today-mark\"", "cy");
  // Strict on all four sides: a mark on the frame itself fails.
  EXPECT_GT(markX, left);
  EXPECT_LT(markX, right);
  EXPECT_GT(markY, top);
  EXPECT_LT(markY, bottom);
  // The mark on the step line of today's correction.
  bool onALine = false;
  for (size_t at = html.find("<line class=\"step new\""); at != std::string::npos;
       at = html.find("<line class=\"step new\"", at + 1)) {
    // Cut at the end of the tag, so that the attributes read next are this line's and not those of
    // a later element.
    std::string line = html.substr(at, html.find('>', at) - at);
    double x1 = Attribute(line, "<line", "x1"), x2 = Attribute(line, "<line", "x2");
    // Both ends count, since on the day of a change the two steps meet at the mark's x; there the
    // label's text tells which correction was taken. Coordinates are printed in tenths, so a
    // tolerance of 0.06 lets the same tenth through and rejects the next one.
    onALine = onALine || (x1 <= markX && markX <= x2 && std::abs(Attribute(line, "<line", "y1") - markY) < 0.06);
  }
  EXPECT_TRUE(onALine) << html;
}

// Each case ends with the label and a year expected on the axis. In OldDiffersOnlyBefore the old
// set is at 4 until 1981 and at 3 since, so today both are 3 and no "(was ...)" follows. In
// ChangeAfterToday the step of 2030 is not yet in force, so the label stays at 3, but the axis
// must still reach 2030. NoClock expects 1898 although its one dated change is in 1893: the axis
// runs on past the last entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, Today,
    testing::Values(
        // Europe/Berlin: the last change of its standard offset was in 1893.
        TodayCase{{"LastChangeLongAgo"}, {}, {{MinDate, 0.883333f}, {Day(1, 4, 1893), 1}}, Midsummer2024,
                  "today 1", "2020"},
        TodayCase{{"ChangeAfterToday"}, {}, {{MinDate, 3}, {Day(1, 1, 2030), 4}}, Midsummer2024, "today 3",
                  "2030"},
        TodayCase{{"AllChangesAfterToday"}, {}, {{MinDate, 1}, {Day(1, 1, 2100), 2}}, Midsummer2024, "today 1",
                  "2030"},
        TodayCase{{"OnlyTheEarliestDate"}, {}, {{MinDate, 5.75f}}, Midsummer2024, "today 5.75", "2020"},
        TodayCase{{"TodayIsAChangesDay"}, {}, {{MinDate, 2}, {Midsummer2024, 3}}, Midsummer2024, "today 3",
                  "2024"},
        TodayCase{{"OldDiffersToday"}, {{MinDate, 2}}, {{MinDate, 2}, {Day(26, 10, 2014), 3}}, Midsummer2024,
                  "today 3 (was 2)", "2020"},
        TodayCase{{"OldDiffersOnlyBefore"}, {{MinDate, 4}, {Day(1, 4, 1981), 3}}, {{MinDate, 3}}, Midsummer2024,
                  "today 3", "2020"},
        // Without a clock the chart spans the entries alone.
        TodayCase{{"NoClock"}, {}, {{MinDate, 0.883333f}, {Day(1, 4, 1893), 1}}, BadDate, "", "1898"}),
    testkit::CaseName());

// The dates may come in either order: back earlier in the year than into makes a period that
// crosses the new year. The times of the switches are the same for all records, so two records of
// one year differ only by what the caller passes.
YearRecord Year(int year, int saving, Date into, Date back) {
  YearRecord record{};
  record.yearStart = Day(1, 1, year);
  record.value = static_cast<int8_t>(saving);
  record.summerSwitch = {into, 7200};
  record.winterSwitch = {back, 10800};
  return record;
}

TEST(SummerChart, ABarAPeriodTwoWhereItCrossesTheNewYear) {
  Page page("t", Midsummer2024);
  std::vector<YearRecord> old = {Year(2010, 1, Day(28, 3, 2010), Day(31, 10, 2010))};
  // 2010 is the same in both sets, and 2011 is in the new one alone. Its summer starts on 2
  // October and ends on 3 April, so within the calendar year it is two bars, January to April and
  // October to December.
  std::vector<YearRecord> now = {Year(2010, 1, Day(28, 3, 2010), Day(31, 10, 2010)),
                                 Year(2011, 2, Day(2, 10, 2011), Day(3, 4, 2011))};
  page.SummerChart("summer", &old, now);
  std::string html = page.Html();
  EXPECT_EQ(Occurrences(html, "<rect class=\"period old\""), 1u);
  // One bar for 2010 and two for 2011.
  EXPECT_EQ(Occurrences(html, "<rect class=\"period new\""), 3u);
  // Only 2011 differs.
  EXPECT_EQ(Occurrences(html, "<rect class=\"changed\""), 1u);
  // A year that the old set lacks counts as differing, and its old saving is given as "none", not
  // as 0.
  EXPECT_NE(html.find(">2 (was none)</text>"), std::string::npos);
  EXPECT_NE(html.find(">2011</text>"), std::string::npos);
}

TEST(Page, NamesNothingOutsideItself) {
  Page page("a <b> & \"c\"", Midsummer2024);
  // Both kinds of chart are put on the page, so that the markup each of them writes is searched
  // too.
  page.ZoneChart("Z", nullptr, {{MinDate, 1}}, {});
  page.SummerChart("s", nullptr, {Year(2010, 1, Day(28, 3, 2010), Day(31, 10, 2010))});
  std::string html = page.Html();
  // The ways in which markup (src, href, script, link) and styles (url, @import) would load
  // something from elsewhere.
  for (const char* outside : {"src=", "href=", "url(", "<script", "<link", "@import"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(html.find("<title>a &lt;b&gt; &amp; &quot;c&quot;</title>"), std::string::npos);
}

// Every part of a page, drawn as it was drawn when its text was first
// pinned: the numbers' rounding, each element's attributes and their order.
TEST(Page, EveryPartIsDrawnAsBefore) {
  Page page("t <&>", Midsummer2024);
  page.Heading("a & b");
  page.Paragraph("p \"q\"");
  page.Listing({"x < y", "z"});
  std::vector<ZoneStep> old = {{MinDate, 3}, {Day(1, 4, 1981), 4}};
  // The last two entries are two days apart, less than a tenth of a unit or so on this scale:
  // their steps start at 132.8 and 132.9, which pins how a very short step is rounded.
  std::vector<ZoneStep> now = {{MinDate, 3}, {Day(1, 4, 1981), 4.5f}, {Day(3, 4, 1981), 3}};
  // The first run is two days long, yet its rectangle is 2.0 wide and has a pointer above the
  // plot, so that it can be seen. The second ends at MaxDate and is cut at the plot's edge: 132.9
  // + 607.1 = 740.0. It gets no pointer.
  page.ZoneChart("Z", &old, now, {{Day(1, 4, 1981), Day(2, 4, 1981)}, {Day(3, 4, 1981), MaxDate}}, "n");
  std::vector<YearRecord> was = {Year(2010, 1, Day(28, 3, 2010), Day(31, 10, 2010))};
  // The new 2010 crosses the new year: its bars run from 50.0 for 145.9, up to 31 March, and from
  // 541.8 to the end of December. The old 2010 is one bar, and 2011 has no old bar at all.
  std::vector<YearRecord> is = {Year(2010, 2, Day(28, 10, 2010), Day(31, 3, 2010)),
                                Year(2011, 1, Day(27, 3, 2011), Day(30, 10, 2011))};
  page.SummerChart("s", &was, is);
  std::string html = page.Html();
  // The head is compared up to the style block and the page again from the body on, so the style
  // rules between them can change without touching this test.
  EXPECT_EQ(html.substr(0, html.find("<style>")),
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>t &lt;&amp;&gt;</title>\n");
  // The raw string needs its own delimiter, because the rotate(...) attribute contains a bracket
  // followed by a quote, which would end a plain one. Heights can be checked by hand: an hour is
  // 62 units and 2 hours lie at 204, so 4.5 is at 204 - 2.5 * 62 = 49.
  EXPECT_EQ(html.substr(html.find("<body>")), R"page(<body>
<h1>t &lt;&amp;&gt;</h1>
<h2>a &amp; b</h2>
<p>p &quot;q&quot;</p>
<pre class="listing">x &lt; y
z
</pre>
<figure>
<figcaption><b>Z</b> (n): <span class="key-new">new</span>, <span class="key-old">old</span>, <span class="key-run">differing</span></figcaption>
<svg class="zone-chart" role="img" aria-labelledby="chart1" viewBox="0 0 760 250" data-zone="Z">
<title id="chart1">Z (n): corrections over the years, old and new</title>
<rect class="run" x="132.8" y="18" width="2.0" height="186"/>
<path class="run-mark" d="M127.9 3H137.9L132.9 16Z"/>
<rect class="run" x="132.9" y="18" width="607.1" height="186"/>
<line class="grid" x1="115.5" y1="18" x2="115.5" y2="204"/>
<text class="tick" x="115.5" y="220" text-anchor="middle">1980</text>
<line class="grid" x1="184.9" y1="18" x2="184.9" y2="204"/>
<text class="tick" x="184.9" y="220" text-anchor="middle">1985</text>
<line class="grid" x1="254.3" y1="18" x2="254.3" y2="204"/>
<text class="tick" x="254.3" y="220" text-anchor="middle">1990</text>
<line class="grid" x1="323.7" y1="18" x2="323.7" y2="204"/>
<text class="tick" x="323.7" y="220" text-anchor="middle">1995</text>
<line class="grid" x1="393.0" y1="18" x2="393.0" y2="204"/>
<text class="tick" x="393.0" y="220" text-anchor="middle">2000</text>
<line class="grid" x1="462.5" y1="18" x2="462.5" y2="204"/>
<text class="tick" x="462.5" y="220" text-anchor="middle">2005</text>
<line class="grid" x1="531.8" y1="18" x2="531.8" y2="204"/>
<text class="tick" x="531.8" y="220" text-anchor="middle">2010</text>
<line class="grid" x1="601.2" y1="18" x2="601.2" y2="204"/>
<text class="tick" x="601.2" y="220" text-anchor="middle">2015</text>
<line class="grid" x1="670.6" y1="18" x2="670.6" y2="204"/>
<text class="tick" x="670.6" y="220" text-anchor="middle">2020</text>
<line class="grid" x1="740.0" y1="18" x2="740.0" y2="204"/>
<text class="tick" x="740.0" y="220" text-anchor="middle">2025</text>
<line class="grid" x1="60" y1="204.0" x2="740" y2="204.0"/>
<text class="tick" x="54" y="208.0" text-anchor="end">2</text>
<line class="grid" x1="60" y1="173.0" x2="740" y2="173.0"/>
<text class="tick" x="54" y="177.0" text-anchor="end">2.5</text>
<line class="grid" x1="60" y1="142.0" x2="740" y2="142.0"/>
<text class="tick" x="54" y="146.0" text-anchor="end">3</text>
<line class="grid" x1="60" y1="111.0" x2="740" y2="111.0"/>
<text class="tick" x="54" y="115.0" text-anchor="end">3.5</text>
<line class="grid" x1="60" y1="80.0" x2="740" y2="80.0"/>
<text class="tick" x="54" y="84.0" text-anchor="end">4</text>
<line class="grid" x1="60" y1="49.0" x2="740" y2="49.0"/>
<text class="tick" x="54" y="53.0" text-anchor="end">4.5</text>
<line class="grid" x1="60" y1="18.0" x2="740" y2="18.0"/>
<text class="tick" x="54" y="22.0" text-anchor="end">5</text>
<text class="axis" x="400" y="244" text-anchor="middle">year</text>
<text class="axis" x="14" y="111" text-anchor="middle" transform="rotate(-90 14 111)">hours</text>
<line class="step old" x1="60.0" y1="142.0" x2="132.8" y2="142.0"/>
<line class="step old" x1="132.8" y1="80.0" x2="740.0" y2="80.0"/>
<path class="rise old" d="M132.8 142.0V80.0"/>
<line class="step new" x1="60.0" y1="142.0" x2="132.8" y2="142.0"/>
<line class="step new" x1="132.8" y1="49.0" x2="132.9" y2="49.0"/>
<line class="step new" x1="132.9" y1="142.0" x2="740.0" y2="142.0"/>
<path class="rise new" d="M132.8 142.0V49.0M132.9 49.0V142.0"/>
<circle class="today-mark" cx="732.4" cy="142.0" r="3.5"/>
<text class="today" x="736" y="136.0" text-anchor="end">today 3 (was 4)</text>
<rect class="frame" x="60" y="18" width="680" height="186"/>
</svg>
</figure>
<figure>
<figcaption><b>s</b>: <span class="key-new">new</span>, <span class="key-old">old</span>, <span class="key-changed">differing years</span></figcaption>
<svg class="summer-chart" role="img" aria-labelledby="chart2" viewBox="0 0 760 84">
<title id="chart2">s</title>
<line class="grid" x1="50.0" y1="20" x2="50.0" y2="58"/>
<text class="tick" x="52.0" y="16">Jan</text>
<line class="grid" x1="100.8" y1="20" x2="100.8" y2="58"/>
<text class="tick" x="102.8" y="16">Feb</text>
<line class="grid" x1="146.7" y1="20" x2="146.7" y2="58"/>
<text class="tick" x="148.7" y="16">Mar</text>
<line class="grid" x1="197.5" y1="20" x2="197.5" y2="58"/>
<text class="tick" x="199.5" y="16">Apr</text>
<line class="grid" x1="246.7" y1="20" x2="246.7" y2="58"/>
<text class="tick" x="248.7" y="16">May</text>
<line class="grid" x1="297.5" y1="20" x2="297.5" y2="58"/>
<text class="tick" x="299.5" y="16">Jun</text>
<line class="grid" x1="346.7" y1="20" x2="346.7" y2="58"/>
<text class="tick" x="348.7" y="16">Jul</text>
<line class="grid" x1="397.5" y1="20" x2="397.5" y2="58"/>
<text class="tick" x="399.5" y="16">Aug</text>
<line class="grid" x1="448.4" y1="20" x2="448.4" y2="58"/>
<text class="tick" x="450.4" y="16">Sep</text>
<line class="grid" x1="497.5" y1="20" x2="497.5" y2="58"/>
<text class="tick" x="499.5" y="16">Oct</text>
<line class="grid" x1="548.4" y1="20" x2="548.4" y2="58"/>
<text class="tick" x="550.4" y="16">Nov</text>
<line class="grid" x1="597.5" y1="20" x2="597.5" y2="58"/>
<text class="tick" x="599.5" y="16">Dec</text>
<text class="axis" x="350" y="78" text-anchor="middle">summer time, day of the year</text>
<text class="tick" x="740" y="16" text-anchor="end">saving, hours</text>
<rect class="changed" x="0" y="26.0" width="760" height="16"/>
<text class="tick" x="44" y="38.0" text-anchor="end">2010</text>
<rect class="period old" x="191.0" y="28.0" width="355.7" height="5.0"/>
<rect class="period new" x="50.0" y="34.0" width="145.9" height="6.0"/>
<rect class="period new" x="541.8" y="34.0" width="106.6" height="6.0"/>
<text class="tick saving" x="740" y="38.0" text-anchor="end">2 (was 1)</text>
<rect class="changed" x="0" y="42.0" width="760" height="16"/>
<text class="tick" x="44" y="54.0" text-anchor="end">2011</text>
<rect class="period new" x="189.3" y="50.0" width="355.7" height="6.0"/>
<text class="tick saving" x="740" y="54.0" text-anchor="end">1 (was none)</text>
</svg>
</figure>
</body>
</html>
)page");
}

// Tab, carriage return and line feed each become a question mark, so "\r\n" gives two. The row of
// code page 866 starts with a byte that cannot begin a UTF-8 character, so it is converted; the
// last row is valid UTF-8 and must not be converted a second time.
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
