#include <gtest/gtest.h>

#include "structure/pdf_structure.h"

namespace pagelore {
namespace {

TEST(NumberWriteOut, FourDecimals) {
  TPDFStructure t;
  struct {
    double v;
    const char* text;
  } cases[] = {{1.23456, "1.2346"}, {0.00004, "0"}, {1.5, "1.5"}, {0.25, "0.25"}, {-0.25, "-0.25"},
               {3, "3"},           {0, "0"},       {-1, "-1"},   {100, "100"},   {0.00005, "0"}};
  for (auto& c : cases) EXPECT_EQ(t.CreateNumeric(c.v)->Text(), c.text) << c.v;
}

}  // namespace
}  // namespace pagelore
