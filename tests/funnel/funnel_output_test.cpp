// The records of modes 3 to 6 written as UTF-8 are, byte for byte, their
// UTF-16 text converted as the tool converts it (line ends, form feeds).
#include "funnel/funnel_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "funnel/text_funnel.h"
#include "output.h"
#include "structure/fixed_point_text.h"

namespace pagelore {
namespace {

const TPDFTextColor kBlack{"#000000"};
const TPDFTextColor kBlue{"#0000FF"};

struct TRun {
  double X, Y;
  std::u16string Text;
  std::string Font;
  const TPDFTextColor* Color;
  double E;
};

void Capture(TPDFTextFunnel& F, const TRun& R) {
  std::vector<double> pos;
  for (size_t i = 0; i < R.Text.size(); ++i) pos.push_back(static_cast<double>(i) * 5.3 + 0.125 * double(i % 3));
  F.CaptureText(TPDFMatrix{1, 0, 0, 1, R.X, R.Y}, R.Text, pos, 0, 0, double(R.Text.size()) * 5.3, R.E, R.E, R.Font,
                *R.Color);
}

// What the tool writes of the UTF-16 records.
std::string Converted(const std::u16string& Text, const TUtf8RecordForm& Form) {
  std::string r = cli::Utf8WithEol(Text, Form.UnixLineEnds ? cli::TEol::Unix : cli::TEol::Dos);
  // A form feed's byte is never part of a longer sequence.
  if (Form.FormFeedsAsSpaces) std::replace(r.begin(), r.end(), '\f', ' ');
  return r;
}

TEST(FunnelOutput, Utf8RecordsAreTheConvertedRecords) {
  // Names with bytes past ASCII, a CR LF, a lone CR and a form feed; texts
  // with quotes, CR, CR LF, form feeds, backslashes, letters past ASCII,
  // surrogate pairs and lone surrogates (at either end too); fonts that
  // switch back and forth, sizes and colours.
  const std::vector<TRun> runs = {
      {72, 700, u"plain words", "Times", &kBlack, 12},
      {72, 680, u"\"quoted\" \\ back\\\"slash", "Times", &kBlack, 12},
      {72, 660, u"caf\u00E9 \u20AC \uFB01 x", "Caf\xE9-Bold", &kBlue, 10.5},
      {72, 640, u"line\rend\r\nform\ffeed", "Odd\r\nName\r", &kBlack, 12},
      {72, 620, u"\xD83D\xDE00 pair, lone \xD83D and \xDE00 then \xD83D", "Form\fFeed", &kBlack, 9},
      {72, 600, u"\xDE00start", "Times", &kBlue, 12},
      {72, 580, u"Times again", "Times", &kBlack, 12},
      {72, 560, u"Caf\u00E9 again", "Caf\xE9-Bold", &kBlue, 10.5},
      {300, 560, u"far right 12345.678", "Times", &kBlack, 14.25},
      {-20.5, -3.75, u"off the page", "Times", &kBlack, 8},
      // Coordinates written the long way: on a half of the last decimal, and huge.
      {100.03125, 540.15625, u"halves", "Times", &kBlack, 8},
      {1e12, -3e11, u"far away", "Times", &kBlack, 8},
  };
  for (int widths = 0; widths < 2; ++widths)
    for (int words = 0; words < 2; ++words)
      for (int origin = 0; origin < 4; ++origin)
        for (double scale : {1.0, 0.3527777778}) {
          TPDFTextFunnel f;
          f.EmitCharWidths = widths != 0;
          f.OneItemPerWord = words != 0;
          f.CoordinateOrigin = origin;
          f.UnitScale = scale;
          f.PageWidth = 612 * scale;
          f.PageHeight = 792 * scale;
          if (origin == 3) f.SetPageBox(10, 20, 602, 772);
          // Enough records to fill the writer's buffer many times over.
          for (int copy = 0; copy < 40; ++copy)
            for (TRun r : runs) {
              r.Y -= 1000.0 * copy;
              Capture(f, r);
            }
          std::u16string wide;
          FormatBlockList(f, wide);
          ASSERT_FALSE(wide.empty());
          for (bool unix : {false, true})
            for (bool formFeeds : {false, true}) {
              const TUtf8RecordForm form{unix, formFeeds};
              std::string bytes;
              FormatBlockListUtf8(f, bytes, form);
              EXPECT_EQ(bytes, Converted(wide, form))
                  << "widths " << widths << ", words " << words << ", origin " << origin << ", scale " << scale
                  << ", unix " << unix << ", form feeds " << formFeeds;
            }
        }
}

// Each record's numbers are the record texts of its values: upright text
// (whose corners share two x and two y values), turned and slanted text, on
// zeros of either sign, halves of the last decimal and huge coordinates,
// from every origin; and the widths of their characters, some on halves and
// huge, lines of them across the writer's buffer.
TEST(FunnelOutput, RecordNumbersAreTheTextsOfTheRecordValues) {
  std::mt19937 rng(27);
  auto pick = [&](std::vector<double> Values) { return Values[rng() % Values.size()]; };
  for (int origin = 0; origin < 4; ++origin)
    for (double scale : {1.0, 0.3527777778}) {
      TPDFTextFunnel f;
      f.OneItemPerWord = true;
      f.EmitCharWidths = true;
      f.CoordinateOrigin = origin;
      f.UnitScale = scale;
      f.PageWidth = 612 * scale;
      f.PageHeight = 792 * scale;
      if (origin == 3) f.SetPageBox(10, 20, 602, 772);
      for (int i = 0; i < 3000; ++i) {
        const double x = pick({std::ldexp(double(rng() % 8000000), -13), -0.0, 0.0, 100.03125, 1e12, -3e11,
                               double(rng() % 600)}),
                     y = pick({std::ldexp(double(rng() % 8000000), -13), -0.0, 540.15625, double(rng() % 800)});
        const double angle = pick({0, 0, 0, 90, 180, 270, 33.5, -12});
        const double c = std::cos(angle * 3.14159265358979 / 180), s = std::sin(angle * 3.14159265358979 / 180);
        const TPDFMatrix m = angle == 0 ? TPDFMatrix{1, 0, 0, 1, x, y} : TPDFMatrix{c, s, -s, c, x, y};
        const double size = pick({12, 10.5, 7.25, double(rng() % 30 + 1)});
        const std::u16string text(rng() % 8 == 0 ? 1 + rng() % 200 : 1 + rng() % 5, u'a');
        std::vector<double> pos;
        for (size_t k = 0; k < text.size(); ++k)
          pos.push_back(k == 0 ? 0 : pos.back() + pick({size * 0.5, 0.03125, 3e11, double(rng() % 9)}));
        f.CaptureText(m, text, pos, 0, 0, double(text.size()) * size * 0.5, size, size, "F", kBlack);
      }
      std::string bytes;
      FormatBlockListUtf8(f, bytes, {true, false});
      const size_t n = OrderBlockRecords(f);
      ASSERT_GT(n, 1000u);
      std::string expected;
      char t[kMaxRecordNumberText];
      for (size_t i = 0; i < n; ++i) {
        TBlockRecord r;
        BlockRecordAt(f, i, r);
        expected += "\"F\",#000000,";
        expected.append(t, RecordNumberText(r.FontSize, 2, t)) += ',';
        for (double v : r.Corners) expected.append(t, RecordNumberText(v, 4, t)) += ',';
        expected += '"';
        expected.append(r.Text.size(), 'a');
        expected += "\"\n";
        std::vector<double> widths;
        BlockRecordWidths(f, i, widths);
        for (size_t k = 0; k < widths.size(); ++k) {
          if (k > 0) expected += ',';
          expected.append(t, RecordNumberText(widths[k], 4, t));
        }
        expected += '\n';
      }
      EXPECT_EQ(bytes, expected) << "origin " << origin << ", scale " << scale;
    }
}

}  // namespace
}  // namespace pagelore
