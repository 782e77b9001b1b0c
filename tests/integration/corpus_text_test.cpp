// Mode 0 text of every corpus file against the peer extraction beside it, by
// word multiset overlap (F1). Prints the per-file table; files reach 0.95
// unless listed below with the reason for the shortfall.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "engine/engine.h"
#include "platform/unicode.h"
#include "support/corpus.h"

namespace pagelore {
namespace {

// The known shortfalls and their causes.
const std::map<std::string, const char*> kExplained = {
    {"damaged_truncated_60_percent.pdf", "no trailer: recovery refuses a file without one; mutool reconstructs it"},
    {"damaged_truncated_before_trailer.pdf", "no trailer: recovery refuses a file without one; mutool reconstructs it"},
    {"damaged_xref_stream_startxref_past_eof.pdf",
     "no trailer: recovery refuses a file without one; mutool reconstructs it"},
    {"imagemagick-images.pdf", "the text lies outside the 3.84 pt media box; mode 0 does not clip"},
    {"habibi.pdf", "right-to-left text: the peer writes visual order with bidi marks, mode 0 logical order"},
    {"habibi-rotated.pdf", "right-to-left text: the peer writes visual order with bidi marks, mode 0 logical order"},
    {"habibi-oneline-cmap.pdf",
     "right-to-left text: the peer writes visual order with bidi marks, mode 0 logical order"},
    {"unreadablemetadata.pdf", "the peer extracts nothing (its page tree root is missing); we read the pages found"},
    {"form_xobjects_reportlab.pdf", "text inside form XObjects: mode 0 scans the page content only"},
    {"optional_content_gs.pdf", "hidden optional content: the peer leaves it out, mode 0 does not look at it"},
    {"acroform_fields_reportlab.pdf", "form field values live in widget appearances, outside the page content"},
    {"annotations_mutool.pdf", "annotation appearances are outside the page content"},
    {"libreoffice-form.pdf", "form field values live in widget appearances, outside the page content"},
    {"dense_words_single_page.pdf", "words placed closer than their widths: the peer joins them, mode 0 keeps each"},
    {"lzw_large_stream.pdf", "words placed closer than their widths: the peer joins them, mode 0 keeps each"},
    {"cjk_predefined_multibyte_cmaps_reportlab.pdf",
     "legacy multi-byte CMaps without ToUnicode: composite codes are not decoded through CIDs"},
    {"cjk_vertical_cmaps_reportlab.pdf",
     "a legacy multi-byte CMap without ToUnicode, and the peer's vertical presentation forms"},
    {"truetype42_matplotlib.pdf", "glyphs placed with cm, which mode 0 ignores, so words run together"},
    {"type3_matplotlib.pdf", "glyphs placed with cm, which mode 0 ignores; the peer splits and joins differently"},
    {"GeoTopo-komprimiert.pdf", "the peer expands ligatures (fi, fl) and maps TeX math glyph names"},
    {"page_boxes_rotation_reportlab.pdf", "the peer drops lines of the rotated pages"},
    {"truetype_kerning_ligatures_cairo.pdf", "the peer expands ligatures; right-to-left lines in visual order"},
    {"standard14_outline_info.pdf",
     "the standard Symbol and ZapfDingbats fonts decode codes to themselves; the peer expands ligatures"},
    {"pdflatex-forms.pdf", "the peer leaves out the push button's appearance, which mutool and mode 8 show"},
    {"google-doc-document.pdf", "emoji from a Type 3 font the peer maps through its own names"},
};

TEST(CorpusText, WordOverlapWithThePeer) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  std::string table;
  int compared = 0;
  for (const test::TCorpusFile& f : files) {
    std::string peer = f.Beside(".pdftotext.txt");
    // Where pdftotext gives up on a damaged file, mutool's reading stands in.
    if (peer.find_first_not_of(" \n\f\r\t") == std::string::npos) {
      std::string m = f.Beside(".mutool.txt");
      if (!m.empty()) peer = m;
    }
    std::filesystem::path ref = f.Path;
    if (peer.empty() && !std::filesystem::exists(ref.replace_extension(".pdftotext.txt"))) continue;
    TEngine engine;
    std::string ours;
    if (engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(f.UserPassword)) == 1) {
      for (int p = 1; p <= engine.PageCount(); ++p) {
        std::u16string t;
        engine.SelectPage(p);
        engine.GetPageText(0, t);
        ours += Utf16ToUtf8(t);
        ours += '\n';
      }
    }
    int nOurs, nPeer;
    double f1 = test::WordOverlapF1(ours, peer, nOurs, nPeer);
    ++compared;
    char line[512];
    std::snprintf(line, sizeof line, "%.3f  %6d %6d  %s\n", f1, nOurs, nPeer, f.Path.filename().string().c_str());
    table += line;
    auto known = kExplained.find(f.Path.filename().string());
    if (known == kExplained.end()) {
      EXPECT_GE(f1, 0.95) << f.Path.string();
    }
  }
  std::printf("F1     words: ours  peer  file\n%s", table.c_str());
  EXPECT_GT(compared, 60);
}

}  // namespace
}  // namespace pagelore
