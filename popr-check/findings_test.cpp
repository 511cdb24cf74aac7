// The order in which a table's findings are given on: by line, those of a
// line in the order they came, each once the lines before it are settled.

#include "popr-check/findings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cases.h"

namespace popr::check {
namespace {

struct Step {
  uint32_t line;
  std::string tag;  // a finding at line, or empty: the lines before line are settled
};

struct OrderCase : testkit::Case {
  std::vector<Step> steps;
  std::string given;  // the tags, in the order given on, '|' where a step settled
};

class GivenOn : public testing::TestWithParam<OrderCase> {};

TEST_P(GivenOn, InLineOrderOnceSettled) {
  std::string given;
  Findings findings([&given](Diagnostic&& d) { given += d.text; });
  for (const Step& step : GetParam().steps) {
    if (step.tag.empty()) {
      findings.SettledBefore(step.line);
      given += '|';
    } else {
      findings.Warning(step.line, FindingKind::BadDate, step.tag);
    }
  }
  findings.SettleAll();
  EXPECT_EQ(given, GetParam().given);
}

// count findings at lines first, first + 1, ..., tagged a, b, c, ...
std::vector<Step> Run(uint32_t first, int count) {
  std::vector<Step> steps;
  for (int k = 0; k < count; ++k) steps.push_back({first + k, std::string(1, static_cast<char>('a' + k))});
  return steps;
}

std::vector<Step> With(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GivenOn,
    testing::Values(
        OrderCase{"InOrder", {{1, "a"}, {2, "b"}, {2, "c"}}, "abc"},
        OrderCase{"LateAmongTheLast", {{5, "a"}, {6, "b"}, {7, "c"}, {4, "d"}}, "dabc"},
        OrderCase{"LateOnALineKeepsItsPlaceAfterThatLine", {{3, "a"}, {5, "b"}, {3, "c"}}, "acb"},
        OrderCase{"LateFarBack", With(Run(10, 20), {{1, "z"}}), "zabcdefghijklmnopqrst"},
        OrderCase{"LateFarBackOnALine", With(Run(10, 20), {{11, "z"}, {30, "y"}}), "abzcdefghijklmnopqrsty"},
        OrderCase{"SettledLinesFirst", {{1, "a"}, {5, "b"}, {5, ""}, {6, "c"}}, "a|bc"},
        OrderCase{"HeldOnesKeepTheirPlace", {{9, "a"}, {2, "b"}, {5, ""}, {7, "c"}, {8, ""}}, "b|c|a"},
        OrderCase{"SortedWhenSettled", With(Run(10, 20), {{1, "z"}, {12, ""}, {40, "y"}}),
                  "zab|cdefghijklmnopqrsty"}),
    testkit::CaseName());

}  // namespace
}  // namespace popr::check
