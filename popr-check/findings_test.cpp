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

// A finding is one line whatever its text holds: each control character
// written as an escape wherever it stands, every other byte as it is.
TEST(FormatDiagnostic, EscapesEveryControlCharacterWhereverItStands) {
  struct Control {
    char c;
    const char* escape;
  };
  const Control controls[] = {{'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"},
                              {'\x01', "\\x01"}, {'\x1f', "\\x1F"}, {'\x7f', "\\x7F"}};
  for (size_t length = 1; length < 40; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (const Control& control : controls) {
        std::string text(length, 'x'), shown(length, 'x');
        text[length - 1] = shown[length - 1] = '\xd0';  // not a control character
        text[at] = control.c;
        shown.replace(at, 1, control.escape);
        Diagnostic d{7, 0, Severity::Warning, FindingKind::BadDate, text, {}};
        ASSERT_EQ(FormatDiagnostic("t.txt", d), "t.txt:7: warning: " + shown + " [bad-date]")
            << length << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace popr::check
