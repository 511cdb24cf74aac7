// A chart's text as it is put together: its coordinates against printf's
// "%.1f", which they were written with before, and its pieces in the order
// given, however many and however long.

#include "charts/svg_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace popr::charts {
namespace {

std::string Printed(double value) {
  char text[512];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Written(double value) {
  std::string out;
  SvgText(out) << Coordinate(value);
  return out;
}

TEST(Coordinate, AreWhatPrintfWrites) {
  const double denormal = std::numeric_limits<double>::denorm_min();
  struct Row {
    const char* name;
    double value;
    const char* text;
  } rows[] = {
      {"Zero", 0, "0.0"},
      {"NegativeZero", -0.0, "-0.0"},
      {"NegativeRoundingToZero", -0.04, "-0.0"},
      {"TieToEvenDown", 0.25, "0.2"},
      {"TieToEvenUp", 0.75, "0.8"},
      {"NegativeTie", -132.25, "-132.2"},
      {"JustAboveATie", 0.25000000000000006, "0.3"},
      {"NotATieInBinary", 0.05, "0.1"},  // 0.05000000000000000277
      {"BelowHalfATenth", 0.0499999999999999, "0.0"},
      {"RoundsUpToAWhole", 9.96, "10.0"},
      {"Plot", 740, "740.0"},
      {"Tiny", 1e-300, "0.0"},
      {"Denormal", -denormal, "-0.0"},
      {"LastOfTheShortWay", 0x1p52 - 0.5, "4503599627370495.5"},
      {"FirstOfTheLongWay", 0x1p52, "4503599627370496.0"},
      {"Huge", 1e300, nullptr},
      {"Infinite", -INFINITY, "-inf"},
      {"NaN", std::nan(""), "nan"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Written(row.value), Printed(row.value));
    if (row.text != nullptr) {
      EXPECT_EQ(Written(row.value), row.text);
    }
  }
}

// Coordinates as the charts make them: within a few thousand of the plot,
// quarters and eighths (ties among them), and any bits at all.
TEST(Coordinate, AreWhatPrintfWritesForASampleOfEveryKind) {
  std::mt19937_64 random(25);
  std::uniform_real_distribution<double> plot(-2000, 2000);
  for (int k = 0; k < 100000; ++k) {
    double values[] = {plot(random), std::round(plot(random) * 8) / 8,
                       std::bit_cast<double>(static_cast<uint64_t>(random()))};
    for (double value : values) ASSERT_EQ(Written(value), Printed(value)) << value;
  }
}

// Every sign, every exponent of the values below 2^52, which are counted in
// tenths, and the leading 16 bits of the fraction, its other bits 0 (where
// the ties are) and mixed: run by hand (--gtest_also_run_disabled_tests)
// after a change to the writing.
TEST(Coordinate, DISABLED_AreWhatPrintfWritesForEveryExponentAndLeadingBits) {
  constexpr uint64_t Exponents = 1075, Leads = uint64_t{1} << 16;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  std::atomic<uint64_t> failures{0};
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([t, threads, &failures] {
      for (uint64_t pattern = t; pattern < 2 * Exponents * Leads; pattern += threads) {
        uint64_t sign = pattern / (Exponents * Leads), exponent = pattern / Leads % Exponents, lead = pattern % Leads;
        uint64_t high = sign << 63 | exponent << 52 | lead << 36;
        for (uint64_t low : {uint64_t{0}, (pattern * 0x9E3779B97F4A7C15u) >> 28}) {
          double value = std::bit_cast<double>(high | low);
          if (Written(value) != Printed(value)) ++failures;
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures, 0u);
}

TEST(SvgText, KeepsEveryPieceInOrder) {
  std::string out = "<";
  std::string expected = "<";
  {
    SvgText svg(out);
    std::string name(5000, 'n');  // longer than the buffer
    for (int k = 0; k < 3000; ++k) {
      svg << "x=\"" << k - 1500 << "\" " << std::string_view(k % 1000 == 0 ? name : "y") << Coordinate(k / 4.0);
      expected += "x=\"" + std::to_string(k - 1500) + "\" " + (k % 1000 == 0 ? name : "y") + Printed(k / 4.0);
    }
    svg << "" << -9223372036854775807LL - 1;
    expected += "-9223372036854775808";
  }
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace popr::charts
