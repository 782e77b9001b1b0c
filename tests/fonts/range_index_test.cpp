#include "fonts/range_index.h"

#include <gtest/gtest.h>

#include <random>

namespace pagelore {
namespace {

int32_t LinearFirstMatch(const std::vector<TCodeRange>& Ranges, uint32_t Code) {
  for (size_t i = 0; i < Ranges.size(); ++i)
    if (Ranges[i].Low <= Code && Code <= Ranges[i].High) return int32_t(i);
  return -1;
}

TEST(FirstMatchIndex, AgreesWithALinearScan) {
  std::mt19937 rng(42);
  for (int round = 0; round < 200; ++round) {
    std::vector<TCodeRange> ranges;
    int n = int(rng() % 40);
    uint32_t span = round % 2 ? 300 : UINT32_MAX;
    for (int i = 0; i < n; ++i) {
      uint32_t a = rng() % span, b = rng() % span;
      // Mostly ordered ranges, some reversed (never matching), some full-width.
      if (rng() % 5 != 0 && a > b) std::swap(a, b);
      if (rng() % 17 == 0) a = 0, b = UINT32_MAX;
      ranges.push_back({a, b});
    }
    TFirstMatchIndex index;
    index.Build(ranges);
    std::vector<uint32_t> probes = {0, 1, UINT32_MAX, UINT32_MAX - 1};
    for (const TCodeRange& r : ranges)
      for (uint32_t d : {0u, 1u}) probes.insert(probes.end(), {r.Low - d, r.Low + d, r.High - d, r.High + d});
    for (int i = 0; i < 50; ++i) probes.push_back(rng() % span);
    for (uint32_t code : probes) ASSERT_EQ(index.Find(code), LinearFirstMatch(ranges, code)) << round << " " << code;
  }
}

TEST(FirstMatchIndex, EmptyFindsNothing) {
  TFirstMatchIndex index;
  EXPECT_EQ(index.Find(0), -1);
  index.Build({{5, 4}});
  EXPECT_EQ(index.Find(4), -1);
  EXPECT_EQ(index.Find(5), -1);
}

}  // namespace
}  // namespace pagelore
