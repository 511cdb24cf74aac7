// Pictures of record sets for an operator's eye: one self-contained HTML
// page, its styles and SVG charts inline, with no script, font or image from
// elsewhere, so that it works offline, from a mail or a ticket. popr-diff
// draws old against new, popr-dump --html one set alone.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "records/kinds.h"
#include "records/record_set.h"

namespace popr::cli {
class OutputStream;
}

namespace popr::charts {

class SvgText;

// Days to shade: a run on which old and new differ.
struct Run {
  Date first, last;
};

class Page {
 public:
  // today is the day whose corrections each zone chart labels, the present
  // that every chart reaches (BadDate: none, when the clock cannot be read).
  Page(std::string title, Date today);

  void Heading(const std::string& text);
  void Paragraph(const std::string& text);
  // Lines of a listing, as the program prints them.
  void Listing(const std::vector<std::string>& lines);

  // A step chart of a zone's corrections over the years, axes labelled in
  // years and hours: the new entries (and the old ones, dashed, when given),
  // the runs where they differ shaded. It spans the entries' years and today's
  // at least, today marked on the line and its correction labelled at the
  // right end (with the old one where it differs). Entries not in day order,
  // or with the bad date, are drawn in day order without the bad dates.
  // note, when given, follows the zone's name in the title and caption
  // ("only in the new file").
  void ZoneChart(const std::string& zone, const std::vector<ZoneStep>* old, std::vector<ZoneStep> now,
                 std::vector<Run> runs, const std::string& note = "");

  // Each year's summer period, January to December, the old year's above
  // the new one's; the years that differ marked.
  void SummerChart(const std::string& title, const std::vector<YearRecord>* old,
                   const std::vector<YearRecord>& now);

  std::string Html() const;
  // The same text, written to out a few charts at a time: a page of many
  // charts is never held whole.
  void Write(cli::OutputStream& out) const;

 private:
  // What a chart is drawn from, kept until the page is written.
  struct ZoneChartFacts {
    int number;  // of the chart on the page, from 1
    std::string zone, note;
    bool hasOld;
    std::vector<ZoneStep> old, now;
    std::vector<Run> runs;
  };
  struct SummerChartFacts {
    int number;
    std::string title;
    bool hasOld;
    std::vector<YearRecord> old, now;
  };
  // A part of the body: its text, or a chart to draw.
  using Part = std::variant<std::string, ZoneChartFacts, SummerChartFacts>;

  void Draw(const Part& part, SvgText& svg) const;
  void Draw(const ZoneChartFacts& chart, SvgText& svg) const;
  void Draw(const SummerChartFacts& chart, SvgText& svg) const;
  // The page's text before its body, and after it.
  std::string HeadText() const;
  static const char TailText[];

  std::string title_;
  Date today_;
  std::vector<Part> parts_;
  int charts_ = 0;
};

// Text for HTML: &, <, > and quotes escaped; bytes that are not UTF-8 taken
// as code page 866, as the names of the tables are.
std::string Escaped(const std::string& text);

// The day of the local clock now, as a Page takes it: BadDate when the clock
// cannot be read.
Date Today();

}  // namespace popr::charts
