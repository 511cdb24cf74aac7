// The base of every case struct and the name generator of every table of
// cases. A case is a struct derived from Case, so that it carries a name, and
// the table is instantiated as
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite,
//                            testing::Values(SuiteCase{"FirstCase", ...}, ...),
//                            testkit::CaseName());
//
// Every test then has a name of its own (Cases/Suite.Test/FirstCase) that a
// failing run prints and that can be run again on its own, and gtest prints
// a case by that name instead of dumping its bytes. Rows of one check inside
// a single test (inputs and results of one function) stay a local array of
// struct Row, looped over with a SCOPED_TRACE naming the row.
#pragma once

#include <concepts>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace popr::testkit {

struct Case {
  const char* name;  // CamelCase, letters and digits only

  // Found through the base class for every case struct; more constrained
  // than gtest's own printer, so it wins over the byte dump.
  template <std::derived_from<Case> Derived>
  friend void PrintTo(const Derived& c, std::ostream* os) {
    *os << c.name;
  }
};

// Names the test of each case by the case's name.
struct CaseName {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

}  // namespace popr::testkit
