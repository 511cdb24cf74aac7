#include "charts/page.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <span>
#include <string_view>

#include "calendar/dates.h"
#include "calendar/pictures.h"
#include "charts/svg_text.h"
#include "cli/display_text.h"
#include "cli/streams.h"
#include "fileio/reals.h"

namespace popr::charts {

namespace {

// The plot area of a zone chart, in the SVG's own units.
constexpr int Width = 760, Height = 250;
// These margins leave a plot of 680 by 186 units; tick labels, axis names and run marks stand in
// the margins.
constexpr int Left = 60, Right = 20, Top = 18, Bottom = 46;

// A day that DateToDMY cannot convert is pinned to one end of the calendar by its sign, so callers
// always get a usable year.
int YearOf(Date day) {
  int16_t d, m, y;
  return DateToDMY(day, d, m, y) ? y : (day < 0 ? MinYear : MaxYear);
}

// The clamp comes before the cast to int16_t: padded years, or the year after the last one, may
// lie beyond the calendar.
Date FirstOfYear(int year) {
  year = std::clamp(year, static_cast<int>(MinYear), static_cast<int>(MaxYear));
  return DMYtoDate(1, 1, static_cast<int16_t>(year));
}

// A step that gives at most about count ticks over span: one of steps, or
// for a span beyond them (a value no zone has, but a record may hold) a
// power of ten.
double TickStep(double span, std::initializer_list<double> steps, int count) {
  for (double step : steps) {
    if (span / step <= count) return step;
  }
  return std::pow(10.0, std::ceil(std::log10(span / count)));
}

// A number of hours as a label gives it: a whole number, or the shortest
// text of its single, as the tables write a correction.
struct Hours {
  double value;
};

SvgText& operator<<(SvgText& svg, Hours hours) {
  if (hours.value == std::floor(hours.value) && std::abs(hours.value) < 1e15) {
    return svg << static_cast<long long>(hours.value);
  }
  char text[RealTextMax];
  return svg << std::string_view(text, ShortestRealText(static_cast<float>(hours.value), text));
}

// The entries as a step chart draws them: in day order, no bad date, the
// days outside the calendar left out. Each is put in its place as it comes
// (the entries of a record are few), those of one day in their order.
std::vector<ZoneStep> Drawable(const std::vector<ZoneStep>& steps) {
  std::vector<ZoneStep> drawn;
  drawn.reserve(steps.size());
  for (const ZoneStep& step : steps) {
    if (step.day < MinDate || step.day > MaxDate) continue;
    drawn.push_back(step);
    for (size_t k = drawn.size() - 1; k > 0 && drawn[k - 1].day > step.day; --k) std::swap(drawn[k - 1], drawn[k]);
  }
  return drawn;
}

// The days and hours a zone chart shows, and where they go.
struct Frame {
  // FrameOf keeps hi above lo and vhi above vlo, because X and Y divide by the differences.
  Date lo, hi;  // the first and the day after the last day shown
  double vlo, vhi;
  // Days outside the frame land on its nearer edge, so an entry at MinDate starts at Left.
  // Clamping before the subtraction also keeps the difference within the frame's own length.
  double X(Date day) const {
    double at = static_cast<double>(std::clamp(day, lo, hi) - lo) / static_cast<double>(hi - lo);
    return Left + at * (Width - Left - Right);
  }
  // SVG's y grows downwards, so vhi maps to Top and vlo to Height - Bottom. Unlike X, this does
  // not clamp.
  double Y(double value) const { return Top + (vhi - value) / (vhi - vlo) * (Height - Top - Bottom); }
};

// The correction of steps drawn in force on day: that of the latest step
// not after it; null before the first.
const ZoneStep* InForce(const std::vector<ZoneStep>& drawn, Date day) {
  const ZoneStep* found = nullptr;
  for (const ZoneStep& step : drawn) {
    if (step.day > day) break;
    found = &step;
  }
  return found;
}

// A side of a zone chart: its entries as given, and as drawn.
struct Side {
  const std::vector<ZoneStep>* steps;
  std::vector<ZoneStep> drawn;
};

Frame FrameOf(std::span<const Side> sides, const std::vector<Run>& runs, Date today) {
  Date first = MaxDate, last = MinDate;
  auto take = [&](Date day) {
    if (day == MinDate || day == MaxDate || day == BadDate) return;
    first = std::min(first, day);
    last = std::max(last, day);
  };
  for (const Side& side : sides) {
    for (const ZoneStep& step : *side.steps) take(step.day);
  }
  for (const Run& run : runs) take(run.first);
  int from = 1970, to = 2030;
  if (first <= last) {
    from = YearOf(first);
    to = YearOf(last) + 1;
    int pad = std::max(5, (to - from) / 10);
    from -= pad;
    to += pad;
  }
  // The present is always on the picture, whenever the zone last changed:
  // what TALVIK applies today is what the operator looks for first.
  if (today != BadDate) {
    from = std::min(from, YearOf(today));
    to = std::max(to, YearOf(today) + 1);
  }
  Frame frame{FirstOfYear(from), FirstOfYear(to), 0, 0};
  if (frame.hi <= frame.lo) frame.hi = frame.lo + 366;
  double vmin = 1e9, vmax = -1e9;
  for (const Side& side : sides) {
    const std::vector<ZoneStep>& drawn = side.drawn;
    for (size_t k = 0; k < drawn.size(); ++k) {
      Date end = k + 1 < drawn.size() ? drawn[k + 1].day : MaxDate;
      if (end < frame.lo || drawn[k].day > frame.hi) continue;
      vmin = std::min(vmin, static_cast<double>(drawn[k].value));
      vmax = std::max(vmax, static_cast<double>(drawn[k].value));
    }
  }
  if (vmin > vmax) vmin = vmax = 0;
  // Room above and below, enough to tell the bounds apart at any size.
  double pad = std::max({0.5, (vmax - vmin) * 0.1, std::abs(vmin) * 1e-6, std::abs(vmax) * 1e-6});
  frame.vlo = std::floor(vmin - pad);
  frame.vhi = std::ceil(vmax + pad);
  return frame;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : cli::Utf8Text(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
}

}  // namespace

std::string Escaped(const std::string& text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

Date Today() {
  int16_t day, month, year;
  return LocalDate(day, month, year) ? DMYtoDate(day, month, year) : BadDate;
}

Page::Page(std::string title, Date today) : title_(std::move(title)), today_(today) {}

void Page::Heading(const std::string& text) { parts_.push_back("<h2>" + Escaped(text) + "</h2>\n"); }

void Page::Paragraph(const std::string& text) { parts_.push_back("<p>" + Escaped(text) + "</p>\n"); }

void Page::Listing(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string text = "<pre class=\"listing\">";
  for (const std::string& line : lines) {
    AppendEscaped(text, line);
    text += '\n';
  }
  text += "</pre>\n";
  parts_.push_back(std::move(text));
}

void Page::ZoneChart(const std::string& zone, const std::vector<ZoneStep>* old, std::vector<ZoneStep> now,
                     std::vector<Run> runs, const std::string& note) {
  std::vector<ZoneStep> was = old != nullptr ? *old : std::vector<ZoneStep>{};
  parts_.push_back(ZoneChartFacts{++charts_, zone, note, old != nullptr, std::move(was), std::move(now), std::move(runs)});
}

void Page::SummerChart(const std::string& title, const std::vector<YearRecord>* old,
                       const std::vector<YearRecord>& now) {
  parts_.push_back(
      SummerChartFacts{++charts_, title, old != nullptr, old != nullptr ? *old : std::vector<YearRecord>{}, now});
}

void Page::Draw(const Part& part, SvgText& svg) const {
  if (const std::string* text = std::get_if<std::string>(&part)) {
    svg << *text;
  } else if (const ZoneChartFacts* zone = std::get_if<ZoneChartFacts>(&part)) {
    Draw(*zone, svg);
  } else {
    Draw(std::get<SummerChartFacts>(part), svg);
  }
}

void Page::Draw(const ZoneChartFacts& chart, SvgText& svg) const {
  const std::vector<ZoneStep>* old = chart.hasOld ? &chart.old : nullptr;
  const std::string& note = chart.note;
  Side sides[2] = {{&chart.now, Drawable(chart.now)}, {old, old != nullptr ? Drawable(*old) : std::vector<ZoneStep>{}}};
  Frame frame = FrameOf({sides, old != nullptr ? 2u : 1u}, chart.runs, today_);
  std::string zone = Escaped(chart.zone);
  // The name first, where an eye going down the page looks for it.
  svg << "<figure>\n<figcaption><b>" << zone << "</b>";
  if (!note.empty()) svg << " (" << Escaped(note) << ")";
  if (old != nullptr) {
    svg << ": <span class=\"key-new\">new</span>, <span class=\"key-old\">old</span>";
    if (!chart.runs.empty()) svg << ", <span class=\"key-run\">differing</span>";
  }
  svg << "</figcaption>\n<svg class=\"zone-chart\" role=\"img\" aria-labelledby=\"chart" << chart.number
      << "\" viewBox=\"0 0 " << Width << " " << Height << "\" data-zone=\"" << zone << "\">\n<title id=\"chart"
      << chart.number << "\">" << Escaped(note.empty() ? chart.zone : chart.zone + " (" + note + ")")
      << ": corrections over the years" << (old != nullptr ? ", old and new" : "") << "</title>\n";
  // The runs that differ, under everything else.
  for (const Run& run : chart.runs) {
    double x1 = frame.X(run.first), x2 = frame.X(run.last == MaxDate ? frame.hi : run.last + 1);
    svg << "<rect class=\"run\" x=\"" << Coordinate(x1) << "\" y=\"" << Top << "\" width=\""
        << Coordinate(std::max(2.0, x2 - x1)) << "\" height=\"" << Height - Top - Bottom << "\"/>\n";
    // A run of a few days is a sliver at this scale: a mark above the plot
    // shows where it is.
    if (x2 - x1 < 6) {
      double at = (x1 + x2) / 2;
      svg << "<path class=\"run-mark\" d=\"M" << Coordinate(at - 5) << " 3H" << Coordinate(at + 5) << "L"
          << Coordinate(at) << " " << Top - 2 << "Z\"/>\n";
    }
  }
  // Axes: years along the bottom, hours up the left.
  int fromYear = YearOf(frame.lo), toYear = YearOf(frame.hi);
  auto yearStep = static_cast<int>(TickStep(toYear - fromYear, {1, 2, 5, 10, 20, 25, 50, 100, 200, 500, 1000}, 10));
  for (int year = (fromYear + yearStep - 1) / yearStep * yearStep; year <= toYear; year += yearStep) {
    Coordinate x(frame.X(FirstOfYear(year)));
    svg << "<line class=\"grid\" x1=\"" << x << "\" y1=\"" << Top << "\" x2=\"" << x << "\" y2=\"" << Height - Bottom
        << "\"/>\n<text class=\"tick\" x=\"" << x << "\" y=\"" << Height - Bottom + 16 << "\" text-anchor=\"middle\">"
        << year << "</text>\n";
  }
  double hourStep = TickStep(frame.vhi - frame.vlo, {0.25, 0.5, 1, 2, 3, 6, 12, 24, 48}, 8);
  double firstHour = std::ceil(frame.vlo / hourStep) * hourStep;
  for (int k = 0; firstHour + k * hourStep <= frame.vhi + 1e-9; ++k) {
    double hour = firstHour + k * hourStep;
    double y = frame.Y(hour);
    Coordinate line(y);
    svg << "<line class=\"grid\" x1=\"" << Left << "\" y1=\"" << line << "\" x2=\"" << Width - Right << "\" y2=\""
        << line << "\"/>\n<text class=\"tick\" x=\"" << Left - 6 << "\" y=\"" << Coordinate(y + 4)
        << "\" text-anchor=\"end\">" << Hours{hour} << "</text>\n";
  }
  svg << "<text class=\"axis\" x=\"" << (Left + Width - Right) / 2 << "\" y=\"" << Height - 6
      << "\" text-anchor=\"middle\">year</text>\n<text class=\"axis\" x=\"14\" y=\"" << (Top + Height - Bottom) / 2
      << "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " << (Top + Height - Bottom) / 2
      << ")\">hours</text>\n";
  // The steps: a line a day range of one correction, the rises between them.
  auto draw = [&](const std::vector<ZoneStep>& drawn, const char* side) {
    // Whether the step of entry k is drawn, and the day it ends on.
    auto drawnUntil = [&](size_t k, Date& end) {
      end = k + 1 < drawn.size() ? drawn[k + 1].day : frame.hi;
      return !(end <= frame.lo || drawn[k].day >= frame.hi || end <= drawn[k].day);
    };
    Date end;
    for (size_t k = 0; k < drawn.size(); ++k) {
      if (!drawnUntil(k, end)) continue;
      Coordinate y(frame.Y(drawn[k].value));
      svg << "<line class=\"step " << side << "\" x1=\"" << Coordinate(frame.X(drawn[k].day)) << "\" y1=\"" << y
          << "\" x2=\"" << Coordinate(frame.X(end)) << "\" y2=\"" << y << "\"/>\n";
    }
    // The rises follow the lines, in one path.
    bool rises = false;
    for (size_t k = 0; k + 1 < drawn.size(); ++k) {
      if (!drawnUntil(k, end) || end >= frame.hi) continue;
      if (!rises) svg << "<path class=\"rise " << side << "\" d=\"";
      rises = true;
      svg << "M" << Coordinate(frame.X(end)) << " " << Coordinate(frame.Y(drawn[k].value)) << "V"
          << Coordinate(frame.Y(drawn[k + 1].value));
    }
    if (rises) svg << "\"/>\n";
  };
  if (old != nullptr) draw(sides[1].drawn, "old");
  draw(sides[0].drawn, "new");
  // Today: a mark on the new line, and its correction at the right end, in
  // the plot, above the line unless that leaves the plot.
  if (const ZoneStep* is = today_ != BadDate ? InForce(sides[0].drawn, today_) : nullptr) {
    double y = frame.Y(is->value);
    double at = y - 6 - 11 < Top ? y + 16 : y - 6;
    // The label is of digits, points, signs and plain words, which HTML
    // takes as they are.
    svg << "<circle class=\"today-mark\" cx=\"" << Coordinate(frame.X(today_)) << "\" cy=\"" << Coordinate(y)
        << "\" r=\"3.5\"/>\n<text class=\"today\" x=\"" << Width - Right - 4 << "\" y=\"" << Coordinate(at)
        << "\" text-anchor=\"end\">today " << Hours{is->value};
    if (old != nullptr) {
      const ZoneStep* was = InForce(sides[1].drawn, today_);
      if (was == nullptr) {
        svg << " (was none)";
      } else if (was->value != is->value) {
        svg << " (was " << Hours{was->value} << ")";
      }
    }
    svg << "</text>\n";
  }
  svg << "<rect class=\"frame\" x=\"" << Left << "\" y=\"" << Top << "\" width=\"" << Width - Left - Right
      << "\" height=\"" << Height - Top - Bottom << "\"/>\n</svg>\n</figure>\n";
}

void Page::Draw(const SummerChartFacts& chart, SvgText& svg) const {
  const std::vector<YearRecord>* old = chart.hasOld ? &chart.old : nullptr;
  // A row a year, the years of both sides.
  std::map<int, std::pair<const YearRecord*, const YearRecord*>> years;
  if (old != nullptr) {
    for (const YearRecord& record : *old) years[YearOf(record.yearStart)].first = &record;
  }
  for (const YearRecord& record : chart.now) years[YearOf(record.yearStart)].second = &record;
  constexpr int Row = 16, Head = 26, Foot = 26, Label = 50;
  int height = Head + Foot + Row * static_cast<int>(std::max<size_t>(years.size(), 1));
  std::string title = Escaped(chart.title);
  svg << "<figure>\n<figcaption><b>" << title << "</b>";
  if (old != nullptr) {
    svg << ": <span class=\"key-new\">new</span>, <span class=\"key-old\">old</span>, "
           "<span class=\"key-changed\">differing years</span>";
  }
  svg << "</figcaption>\n<svg class=\"summer-chart\" role=\"img\" aria-labelledby=\"chart" << chart.number
      << "\" viewBox=\"0 0 " << Width << " " << height << "\">\n<title id=\"chart" << chart.number << "\">" << title
      << "</title>\n";
  // The saving of each year stands at the right, after the bars.
  constexpr int Saving = 90;
  double plot = Width - Label - Right - Saving;
  auto x = [&](int year, Date day) {
    Date start = FirstOfYear(year);
    // A record's switch may hold any day at all: the difference in double.
    double at = std::clamp((static_cast<double>(day) - static_cast<double>(start)) / 366.0, 0.0, 1.0);
    return Label + at * plot;
  };
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    double at = Label + static_cast<double>(DMYtoDate(1, static_cast<int16_t>(month), 2001) - DMYtoDate(1, 1, 2001)) /
                            366.0 * plot;
    Coordinate grid(at);
    svg << "<line class=\"grid\" x1=\"" << grid << "\" y1=\"" << Head - 6 << "\" x2=\"" << grid << "\" y2=\""
        << height - Foot << "\"/>\n<text class=\"tick\" x=\"" << Coordinate(at + 2) << "\" y=\"" << Head - 10
        << "\">" << std::string_view(months[month - 1]) << "</text>\n";
  }
  svg << "<text class=\"axis\" x=\"" << Label + static_cast<int>(plot) / 2 << "\" y=\"" << height - 6
      << "\" text-anchor=\"middle\">summer time, day of the year</text>\n<text class=\"tick\" x=\"" << Width - Right
      << "\" y=\"" << Head - 10 << "\" text-anchor=\"end\">saving, hours</text>\n";
  // A period a bar: from the switch into summer time to the switch back, or
  // at both ends of the year when the switch back comes first.
  auto bars = [&](const YearRecord& record, int year, double y, double h, const char* side) {
    Date into = record.summerSwitch.D, back = record.winterSwitch.D;
    if (into == BadDate || back == BadDate) return;
    std::pair<Date, Date> periods[2] = {{into, back}, {}};
    int count = 1;
    if (into >= back) {
      periods[0] = {FirstOfYear(year), back};
      periods[count++] = {into, FirstOfYear(year + 1)};
    }
    for (int k = 0; k < count; ++k) {
      auto [from, to] = periods[k];
      svg << "<rect class=\"period " << std::string_view(side) << "\" x=\"" << Coordinate(x(year, from))
          << "\" y=\"" << Coordinate(y) << "\" width=\"" << Coordinate(std::max(1.0, x(year, to) - x(year, from)))
          << "\" height=\"" << Coordinate(h) << "\"/>\n";
    }
  };
  int row = 0;
  for (const auto& [year, pair] : years) {
    double top = Head + Row * row++;
    Coordinate line(top + 12);
    const auto& [was, is] = pair;
    bool differs = old != nullptr && (was == nullptr || is == nullptr || !SameRecord(*was, *is));
    if (differs) {
      svg << "<rect class=\"changed\" x=\"0\" y=\"" << Coordinate(top) << "\" width=\"" << Width << "\" height=\""
          << Row << "\"/>\n";
    }
    svg << "<text class=\"tick\" x=\"" << Label - 6 << "\" y=\"" << line << "\" text-anchor=\"end\">" << year
        << "</text>\n";
    if (old != nullptr) {
      if (was != nullptr) bars(*was, year, top + 2, 5, "old");
      if (is != nullptr) bars(*is, year, top + 8, 6, "new");
    } else if (is != nullptr) {
      bars(*is, year, top + 3, 10, "new");
    }
    svg << "<text class=\"tick saving\" x=\"" << Width - Right << "\" y=\"" << line << "\" text-anchor=\"end\">";
    if (is != nullptr) {
      svg << is->value;
    } else {
      svg << "none";
    }
    if (old != nullptr && (was == nullptr || is == nullptr || was->value != is->value)) {
      svg << " (was ";
      if (was != nullptr) {
        svg << was->value;
      } else {
        svg << "none";
      }
      svg << ")";
    }
    svg << "</text>\n";
  }
  svg << "</svg>\n</figure>\n";
}

std::string Page::HeadText() const {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(title_) +
         "</title>\n<style>\n"
         "body { font: 15px/1.4 sans-serif; margin: 2em auto; max-width: 820px; color: #222; }\n"
         "h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 2em; }\n"
         "pre.listing { background: #f6f6f6; padding: 0.6em; overflow-x: auto; font-size: 13px; }\n"
         "figure { margin: 1.5em 0; } figcaption { font-size: 14px; color: #444; margin-bottom: 0.3em; }\n"
         "svg { width: 100%; height: auto; background: #fff; }\n"
         ".grid { stroke: #e4e4e4; stroke-width: 1; }\n"
         ".frame { fill: none; stroke: #888; stroke-width: 1; }\n"
         ".tick { font-size: 11px; fill: #555; } .axis { font-size: 12px; fill: #333; }\n"
         ".step.new, .rise.new { stroke: #1f6fb5; stroke-width: 2.5; fill: none; }\n"
         ".step.old, .rise.old { stroke: #d08a1e; stroke-width: 2; stroke-dasharray: 5 3; fill: none; }\n"
         ".run { fill: #dc322f; fill-opacity: 0.16; } .run-mark { fill: #dc322f; }\n"
         ".changed { fill: #dc322f; fill-opacity: 0.10; }\n"
         ".period.new { fill: #1f6fb5; } .period.old { fill: #d08a1e; }\n"
         ".today { font-size: 12px; font-weight: bold; fill: #1f6fb5; paint-order: stroke; stroke: #fff;"
         " stroke-width: 3; }\n"
         ".today-mark { fill: #1f6fb5; stroke: #fff; stroke-width: 1.5; }\n"
         ".key-new { color: #1f6fb5; font-weight: bold; } .key-old { color: #d08a1e; font-weight: bold; }\n"
         ".key-run { background: rgba(220, 50, 47, 0.16); } .key-changed { background: rgba(220, 50, 47, 0.10); }\n"
         "</style>\n</head>\n<body>\n<h1>" +
         Escaped(title_) + "</h1>\n";
}

const char Page::TailText[] = "</body>\n</html>\n";

std::string Page::Html() const {
  std::string html = HeadText();
  {
    SvgText svg(html);
    for (const Part& part : parts_) Draw(part, svg);
  }
  return html + TailText;
}

void Page::Write(cli::OutputStream& out) const {
  SvgText svg(out);
  svg << HeadText();
  for (const Part& part : parts_) {
    if (out.Failed()) return;
    Draw(part, svg);
  }
  svg << std::string_view(TailText);
}

}  // namespace popr::charts
