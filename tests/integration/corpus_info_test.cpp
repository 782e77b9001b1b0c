// Document information of every corpus file against pdfinfo: the same texts
// for kinds 1 to 6 and the same instants for the two dates.
#include <gtest/gtest.h>

#include <ctime>

#include "engine/engine.h"
#include "platform/unicode.h"
#include "support/corpus.h"

namespace pagelore {
namespace {

// "D:YYYYMMDDHHmmSS" + "Z..." or "+HH'mm'" as pdfinfo writes it: the UTC time
// as "Www Mmm dd hh:mm:ss yyyy UTC" (day padded with a space).
std::string AsPeerDate(const std::string& d) {
  if (d.size() != 23 || d.rfind("D:", 0) != 0) {
    std::string bad = "not a date: ";
    bad += d;
    return bad;
  }
  auto num = [&](size_t at, size_t n) { return std::stoi(d.substr(at, n)); };
  std::tm t{};
  t.tm_year = num(2, 4) - 1900;
  t.tm_mon = num(6, 2) - 1;
  t.tm_mday = num(8, 2);
  t.tm_hour = num(10, 2);
  t.tm_min = num(12, 2);
  t.tm_sec = num(14, 2);
  // "Z" with an offset after it (a writer's slip) counts the offset, as pdfinfo does.
  int offset = 0;
  char sign = d[16];
  if (sign == '+' || sign == '-' || sign == 'Z') offset = (sign == '-' ? -1 : 1) * (num(17, 2) * 60 + num(20, 2));
  time_t utc = timegm(&t) - offset * 60;
  std::tm u{};
  gmtime_r(&utc, &u);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y UTC", &u);
  return buf;
}

TEST(CorpusInfo, FieldsMatchPdfinfo) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  static const struct {
    int Kind;
    const char* Label;
  } kFields[] = {{1, "Author:"},  {2, "Title:"},    {3, "Subject:"},      {4, "Keywords:"},
                 {5, "Creator:"}, {6, "Producer:"}, {7, "CreationDate:"}, {8, "ModDate:"}};
  int checked = 0;
  for (const test::TCorpusFile& f : files) {
    if (!f.PeerOpens) continue;
    SCOPED_TRACE(f.Path.string());
    std::string report = f.Beside(".pdfinfo.txt");
    TEngine engine;
    ASSERT_EQ(engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(f.UserPassword)), 1);
    ++checked;
    for (const auto& field : kFields) {
      SCOPED_TRACE(field.Label);
      std::u16string value;
      engine.GetDocumentInfo(field.Kind, value);
      std::string ours = Utf16ToUtf8(value);
      std::string peer = test::PdfInfoField(report, field.Label);
      std::string line = "\n";
      line += field.Label;
      bool present = report.find(line) != std::string::npos || report.rfind(field.Label, 0) == 0;
      if (field.Kind >= 7) {
        if (present) {
          EXPECT_EQ(AsPeerDate(ours), peer);
        }
        continue;
      }
      // pdfinfo prints a field only when the entry is there, one line of it.
      size_t nl = ours.find_first_of("\r\n");
      if (nl != std::string::npos) ours.resize(nl);
      while (!ours.empty() && ours.back() == ' ') ours.pop_back();
      EXPECT_EQ(ours, present ? peer : std::string());
    }
  }
  EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace pagelore
