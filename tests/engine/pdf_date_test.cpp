#include "engine/pdf_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace pagelore {
namespace {

// Sets TZ for the scope of one case and restores it afterwards.
class TZone {
 public:
  explicit TZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_;
  std::string old_;
};

TEST(PDFDate, OffsetFollowsTheLocalZone) {
  struct {
    const char* tz;
    const char* suffix;
  } cases[] = {
      {"UTC0", "Z"}, {"IST-5:30", "+05'30'"}, {"EST5", "-05'00'"}, {"NPT-5:45", "+05'45'"}, {"HST10", "-10'00'"}};
  for (auto& c : cases) {
    TZone zone(c.tz);
    std::string d = PDFDateNow();
    std::string suffix = c.suffix;
    ASSERT_EQ(d.size(), suffix == "Z" ? 17u : 23u) << c.tz << " " << d;
    EXPECT_EQ(d.substr(0, 2), "D:");
    EXPECT_EQ(d.substr(16), suffix) << c.tz;
  }
}

TEST(PDFDate, Format) {
  platform::TLocalTime t{2009, 3, 15, 14, 30, 5, 0, -300};
  EXPECT_EQ(PDFDateOf(t), "D:20090315143005-05'00'");
  t.OffsetMinutes = 0;
  EXPECT_EQ(PDFDateOf(t), "D:20090315143005Z");
  t.OffsetMinutes = 330;
  EXPECT_EQ(PDFDateOf(t), "D:20090315143005+05'30'");
}

}  // namespace
}  // namespace pagelore
