// Run colour on built pages: the device spaces, colour spaces from the
// resources with their tint transforms, patterns, the CMYK form and d1; and
// the function types a tint transform can be.
#include "graphics/text_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "graphics/pdf_function.h"
#include "platform/unicode.h"
#include "structure/numbers.h"
#include "structure/pdf_structure.h"
#include "support/positional_pages.h"

namespace pagelore {
namespace {

using test::Ref;

// The colour field of the first record.
std::string ColourOf(const std::u16string& Records) {
  std::string s = Utf16ToUtf8(Records);
  size_t a = s.find("\",");
  if (a == std::string::npos) return "(no text)";
  return s.substr(a + 2, s.find(',', a + 2) - a - 2);
}

// A page whose resources hold the colour spaces below; Prefix comes before the text.
std::string ColourPage(const std::string& Prefix) {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  int toCyan = b.Add("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");
  int grey3 = b.AddStream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{ dup dup }");
  int sampled =
      b.AddStream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8", std::string("\x00\xFF", 2));
  int stitched = b.Add(
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [ << "
      "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] "
      "/C0 [1] /C1 [1] /N 1 >> ] >>");
  int lastOfTwo = b.AddStream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ exch pop dup dup }");
  int icc = b.AddStream("/N 3", "");
  int palette = b.AddStream("", std::string("\x00\x00\x00\x00\x80\x00", 6));
  std::string spaces = "/ColorSpace << /Cyan [/Separation /Spot /DeviceCMYK " + Ref(toCyan) +
                       "] /Grey [/Separation /G /DeviceRGB " + Ref(grey3) + "] /Sampled [/Separation /S /DeviceGray " +
                       Ref(sampled) + "] /Stitched [/Separation /T /DeviceGray " + Ref(stitched) +
                       "] /Two [/DeviceN [/A /B] /DeviceRGB " + Ref(lastOfTwo) +
                       "] /Ix [/Indexed /DeviceRGB 2 <000000FFFFFF3366FF>] /IxGrey [/Indexed /DeviceGray 1 <00FF>] "
                       "/IxCMYK [/Indexed /DeviceCMYK 0 <00000000>] /IxLab [/Indexed [/Lab << /WhitePoint [0.9505 1 "
                       "1.089] >>] 0 <FF8080>] /IxSpot [/Indexed [/Separation /Spot /DeviceCMYK " +
                       Ref(toCyan) + "] 1 <00FF>] /IxStream [/Indexed /DeviceRGB 1 " + Ref(palette) +
                       "] /IxShort [/Indexed /DeviceRGB 3 <FF0000>] /IxBad [/Indexed /Pattern 1 <0001>] "
                       "/Lab [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
                       "/ICC [/ICCBased " +
                       Ref(icc) + "] /CalG [/CalGray << /WhitePoint [0.9505 1 1.089] >>] >>";
  return test::OnePage(b, {Prefix + " BT /F1 12 Tf 72 700 Td (A) Tj ET"},
                       "/Font << /F1 " + Ref(f1) + " >> " + spaces + " /Pattern << /P0 << /PatternType 1 >> >>");
}

TEST(TextColour, FillColours) {
  struct {
    const char* prefix;
    const char* colour;
  } cases[] = {
      {"", "#000000"},
      {"0.5 g", "#808080"},  // 127.5 rounds to 128
      {"1 0 0 rg", "#FF0000"},
      {"0 0 1 rg", "#0000FF"},
      {"2 -1 0.5 rg", "#FF0080"},  // RGB components are clamped
      {"1.2 g", "#323333"},        // grey is not: 306 spills into the next byte
      // Far out of range: the component saturates and only the low 32 bits are kept.
      {"9000000000000000000.5 g", "#FFFEFE"},
      {"0 0 0 1 k", "#231F20"},
      {"0 1 0 0 k", "#EC008C"},
      {"1 0 0 RG", "#000000"},  // stroke colours do not colour text
      {"/Cyan cs 1 scn", "#00ADEF"},
      {"/Grey cs 0.5 scn", "#808080"},
      {"/Sampled cs 0.5 sc", "#808080"},
      {"/Stitched cs 0.25 sc", "#808080"},
      {"/Stitched cs 0.75 sc", "#FFFFFF"},
      {"/Two cs 0.2 1 scn", "#FFFFFF"},  // the last colorant is on top of the stack
      {"/Two cs 1 0.2 scn", "#333333"},
      // Indexed spaces: the palette entry of the index, in the base space.
      {"/Ix cs 2 sc", "#3366FF"},
      {"/Ix cs 1 sc", "#FFFFFF"},
      {"/Ix cs 1.4 sc", "#FFFFFF"},  // indices round
      {"/Ix cs 7 sc", "#3366FF"},    // and stay within the palette
      {"/Ix cs -1 sc", "#000000"},
      {"/IxGrey cs 1 sc", "#FFFFFF"},
      {"/IxCMYK cs 0 sc", "#FFFFFF"},
      {"/IxLab cs 0 sc", "#FFFFFE"},  // L* 100; a* and b* 0x80 of 0..0xFF over -100..100, a little above 0
      {"/IxSpot cs 1 sc", "#00ADEF"},
      {"/IxStream cs 1 sc", "#008000"},
      {"/IxShort cs 2 sc", "#000000"},         // bytes the palette lacks read 0
      {"1 0 0 rg /IxBad cs 1 sc", "#FF0000"},  // a base no colour comes from leaves the colour
      {"/Lab cs 100 0 0 sc", "#FFFFFF"},
      {"/Lab cs 0 0 0 sc", "#000000"},
      {"/ICC cs 0 1 0 sc", "#00FF00"},
      {"/CalG cs 0.5 sc", "#808080"},
      {"/Missing cs 0 0 1 sc", "#0000FF"},  // an unknown space is DeviceRGB
      {"/DeviceRGB cs 0 1 0 sc", "#00FF00"},
      {"1 0 0 rg /Pattern cs /P0 scn", "#FF0000"},  // a known pattern leaves the colour
      {"1 0 0 rg /Pattern cs /P9 scn", "#FFFFFF"},  // an unknown one makes it white
      // A shading leaves the fill colour and its space alone.
      {"1 0 0 rg /P0 sh", "#FF0000"},
      {"/DeviceRGB cs /P0 sh 0 0 1 sc", "#0000FF"},
      {"/P9 sh", "#000000"},
      {"0 0 0 0 0 0 d1 1 0 0 rg 0.5 g", "#000000"},  // d1 locks the colour
      {"1 0 0 rg q 0 0 1 rg Q", "#FF0000"},
  };
  for (auto& c : cases) EXPECT_EQ(ColourOf(test::PageText(ColourPage(c.prefix), 3)), c.colour) << c.prefix;
}

// A component from 0 to 1 becomes its byte by the one rounding, halves to
// even, whichever way it is computed: every step of 1/510 (the halves),
// its neighbours, and values at random.
TEST(TextColour, ComponentBytesRoundAsTheGeneralRounding) {
  std::vector<double> values = {0.0, -0.0, 1.0, 0.5, std::nextafter(1.0, 0.0), 1e-300};
  for (int k = 0; k <= 510; ++k) {
    const double v = k / 510.0;
    values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1.0), (k / 2 + 0.5) / 255.0});
  }
  std::mt19937_64 rng(27);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 100000; ++i) values.push_back(unit(rng));
  for (double v : values) {
    if (v < 0 || v > 1) continue;
    const auto byte = static_cast<uint32_t>(RoundToInt64(v * 255.0));
    ASSERT_EQ(RGBValue(v, 0, 0), byte) << v;
    ASSERT_EQ(RGBValue(0, 0, v), byte << 16) << v;
  }
}

TEST(TextColour, SpacesOfAFormAreTheFormsOwn) {
  // The page's /CS0 is red and the form's /CS0 blue: the same name, two spaces.
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  auto space = [&](const char* c1) {
    return "[/Separation /Ink /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [" + std::string(c1) +
           "] /N 1 >>]";
  };
  int form = b.AddStream("/Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 " + Ref(f1) +
                             " >> /ColorSpace << /CS0 " + space("0 0 1") + " >> >>",
                         "/CS0 cs 1 scn BT /F1 12 Tf 72 600 Td (B) Tj ET");
  std::string pdf = test::OnePage(b, {"/CS0 cs 1 scn BT /F1 12 Tf 72 700 Td (A) Tj ET /X Do"},
                                  "/Font << /F1 " + Ref(f1) + " >> /ColorSpace << /CS0 " + space("1 0 0") +
                                      " >> /XObject << /X " + Ref(form) + " >>");
  std::u16string t = test::PageText(pdf, 3);
  EXPECT_EQ(ColourOf(t), "#FF0000");
  EXPECT_EQ(ColourOf(t.substr(t.find(u"\r\n") + 2)), "#0000FF");
}

TEST(TextColour, CMYKForm) {
  TTextOptions o;
  o.ColourAsCMYK = true;
  struct {
    const char* prefix;
    const char* colour;
  } cases[] = {
      {"0 0 0 1 k", "000000FF"},
      {"1 0 0.5 0 k", "FF008000"},
      {"/Cyan cs 1 scn", "FF000000"},    // a Separation with a DeviceCMYK alternate
      {"0 0 0 1 k 0.5 g", "#808080"},    // a later grey is written as RGB
      {"0.2 0.3 0.4 0.5 K", "#000000"},  // stroke CMYK is not kept
      // A Separation stroke space with a DeviceCMYK alternate turns the fill's last CMYK values on.
      {"0 1 0 0 k 1 0 0 rg /Cyan CS 1 SCN", "00FF0000"},
      {"0 1 0 0 k 1 0 0 rg /Grey CS 1 SCN", "#FF0000"},
  };
  for (auto& c : cases) EXPECT_EQ(ColourOf(test::PageTextWith(ColourPage(c.prefix), 3, o)), c.colour) << c.prefix;
}

// Functions read from parsed objects.
std::vector<double> Evaluate(TPDFStructure& S, const std::string& Dict, const std::string& Program,
                             std::vector<double> In) {
  size_t used;
  TPDFObject* d = S.ParseObject(Dict, used);
  TPDFObject* obj = d;
  if (!Program.empty()) {
    TPDFStream* s = S.CreateStream(Program, false);
    s->Dictionary->AssignEntries(As<TPDFDictionary>(d));
    obj = s;
  }
  auto fn = TPDFFunction::Read(obj);
  std::vector<double> out;
  if (!fn) return {-999};
  fn->Evaluate(In, out);
  return out;
}

TEST(TextColour, Calculator) {
  TPDFStructure s;
  const std::string d1 = "<< /FunctionType 4 /Domain [-10 10] /Range [-100 100] >>";
  struct {
    const char* program;
    double in;
    double out;
  } cases[] = {
      {"{ 2 mul 1 add }", 3, 7},
      {"{ dup 0 gt { 1 } { -1 } ifelse exch pop }", 3, 1},
      {"{ dup 0 gt { 1 } { -1 } ifelse exch pop }", -3, -1},
      {"{ dup 5 lt { 10 add } if }", 1, 11},
      {"{ dup 5 lt { 10 add } if }", 7, 7},
      {"{ 1 2 3 3 -1 roll pop pop add }", 0, 2},  // 0 1 2 3 -> 0 2 3 1
      {"{ 1 2 2 index add add add }", 4, 11},     // 4 1 2 -> 4 1 2 4
      {"{ 7 3 idiv exch pop }", 0, 2},
      {"{ 7 3 mod exch pop }", 0, 1},
      {"{ 1 3 bitshift exch pop }", 0, 8},
      {"{ 2.7 cvi exch pop }", 0, 2},
      {"{ 90 sin exch pop }", 0, 1},
      {"{ 1000 }", 0, 100},          // clipped to the range
      {"{ pop pop pop }", 0, 0},     // an error leaves zeros
      {"{ 2 copy add add }", 2, 0},  // copy of more items than the stack holds: an error
  };
  for (auto& c : cases) {
    std::vector<double> out = Evaluate(s, d1, c.program, {c.in});
    ASSERT_EQ(out.size(), 1u) << c.program;
    EXPECT_NEAR(out[0], c.out, 1e-9) << c.program << " of " << c.in;
  }
  // Functions that cannot be read.
  EXPECT_EQ(Evaluate(s, "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 1 if }", {0}),
            std::vector<double>{-999});
  EXPECT_EQ(Evaluate(s, "<< /FunctionType 2 /C0 [0] >>", "", {0}), std::vector<double>{-999});
  EXPECT_EQ(Evaluate(s, "<< /FunctionType 7 /Domain [0 1] >>", "", {0}), std::vector<double>{-999});
  // A sampled table shorter than its size reads the missing samples as 0.
  EXPECT_EQ(Evaluate(s, "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 8 >>",
                     std::string("\xFF", 1), {1}),
            std::vector<double>{0});
}

// A tint transform whose stitching functions name one function 16 times at
// each of 8 levels: reading it stops at a budget instead of making 16^8
// functions, and the colour is the one of a transform that cannot be read.
TEST(TextColour, StitchingFanOutIsBounded) {
  test::TPdfBuilder b;
  int fn = b.Add("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  for (int level = 0; level < 8; ++level) {
    std::string bounds, encode, functions;
    for (int k = 0; k < 16; ++k) {
      if (k) bounds += std::to_string((k + 0.0) / 16) + " ";
      encode += "0 1 ";
      functions += Ref(fn) + " ";
    }
    fn = b.Add("<< /FunctionType 3 /Domain [0 1] /Bounds [" + bounds + "] /Encode [" + encode + "] /Functions [" +
               functions + "] >>");
  }
  int f1 = test::AddHelvetica(b);
  std::string pdf = test::OnePage(
      b, {"/S cs 0.5 scn BT /F1 12 Tf 72 700 Td (A) Tj ET"},
      "/Font << /F1 " + Ref(f1) + " >> /ColorSpace << /S [/Separation /T /DeviceGray " + Ref(fn) + "] >>");
  EXPECT_EQ(ColourOf(test::PageText(pdf, 3)), "#000000");
}

}  // namespace
}  // namespace pagelore
