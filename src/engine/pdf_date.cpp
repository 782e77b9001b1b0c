#include "engine/pdf_date.h"

#include <cstdio>
#include <cstdlib>

namespace pagelore {

std::string PDFDateOf(const platform::TLocalTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", t.Year % 10000, t.Month % 100, t.Day % 100, t.Hour % 100,
                t.Minute % 100, t.Second % 100);
  std::string s = buf;
  if (t.OffsetMinutes == 0) return s + "Z";
  int m = std::abs(t.OffsetMinutes);
  std::snprintf(buf, sizeof buf, "%c%02d'%02d'", t.OffsetMinutes > 0 ? '+' : '-', (m / 60) % 100, m % 60);
  return s + buf;
}

std::string PDFDateNow() {
  return PDFDateOf(platform::LocalTimeNow());
}

}  // namespace pagelore
