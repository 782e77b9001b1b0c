// The records of modes 3 to 6 written as UTF-8 are, byte for byte, their
// UTF-16 text converted as the tool converts it (line ends, form feeds).
#include "funnel/funnel_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "funnel/text_funnel.h"
#include "output.h"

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

}  // namespace
}  // namespace pagelore
