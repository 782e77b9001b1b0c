// The fidelity table: the text of every shared file in mode 0 and in mode 8
// against two peer readings, by word multiset overlap (F1). One reading is
// the pdftotext text stored beside the file; the other is mutool's, made
// when the test runs (the corpus lives outside the repository and can be
// regenerated, so a stored copy of it could go stale unseen). Each mode is
// judged by the better of the two peers.
//
// Files the peers read differently from each other (F1 below 0.9), and files
// in which neither peer finds a word, are left out of the judgement, with the
// reason printed. Every file below 0.95 in mode 0 or mode 8, judged or left
// out, has its cause named below; a judged one without a cause fails. Mode 8
// must also not fall below the floor recorded for the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/engine.h"
#include "platform/unicode.h"
#include "support/corpus.h"

namespace pagelore {
namespace {

constexpr double kTarget = 0.95;
constexpr double kPeerAgreement = 0.9;

// Why mode 0 or mode 8 stays below the target on these files.
const std::map<std::string, const char*> kBelowTargetCauses = {
    {"dense_words_single_page.pdf",
     "12,000 words placed one by one, closely: the peers glue neighbours together (9,228 and 7,226 words)"},
    {"lzw_large_stream.pdf",
     "12,000 words placed one by one, closely: the peers glue neighbours together (9,228 and 7,226 words)"},
    {"cjk_predefined_multibyte_cmaps_reportlab.pdf",
     "one-byte codes of legacy CMaps: mutool spaces their letters out, pdftotext writes full-width forms"},
    {"type1_embedded_custom_encoding_gs.pdf",
     "xshow text placed glyph by glyph and letter-spaced text: each peer parts those words another way"},
    {"type1c_embedded_gs.pdf",
     "xshow text placed glyph by glyph and letter-spaced text: each peer parts those words another way"},
    {"GeoTopo-komprimiert.pdf",
     "mathematics: accents, primes and negated relations built from pieces, which each reader joins another way; "
     "its ligature glyphs read as the ligature characters their names give (U+FB01), which the peers write as letters"},
    {"habibi.pdf", "right-to-left text: the peers write the Arabic words in visual order"},
    {"habibi-rotated.pdf", "right-to-left text: the peers write the Arabic words in visual order"},
    {"habibi-oneline-cmap.pdf", "right-to-left text: the peers write the Arabic words in visual order"},
    {"unreadablemetadata.pdf",
     "the peers fail on its damaged cross-reference data; modes 0 and 8 read its four pages (pdflatex-4-pages.pdf)"},
};

// Mode 8 against the better peer when the table was made, less 0.001 for
// the rounding of the printed figure: no file may fall below. Files where
// it was 0 have none.
const std::map<std::string, double> kMode8Floors = {
    {"long_text_reportlab.pdf", 0.999},
    {"cjk_identity_h_embedded_cairo.pdf", 0.999},
    {"damaged_junk_before_header.pdf", 0.999},
    {"damaged_offsets_shifted.pdf", 0.968},
    {"damaged_truncated_60_percent.pdf", 0.999},
    {"damaged_truncated_before_trailer.pdf", 0.999},
    {"damaged_wrong_startxref.pdf", 0.999},
    {"damaged_xref_stream_startxref_past_eof.pdf", 0.999},
    {"damaged_xref_table_removed.pdf", 0.999},
    {"aes128_r4.pdf", 0.968},
    {"aes128_r4_cleartext_metadata.pdf", 0.968},
    {"aes128_r4_empty_user_password.pdf", 0.968},
    {"aes256_mutool.pdf", 0.968},
    {"aes256_r5.pdf", 0.968},
    {"aes256_r6.pdf", 0.968},
    {"aes256_r6_empty_user_password.pdf", 0.968},
    {"aes256_r6_unicode_passwords.pdf", 0.968},
    {"plain_with_metadata_gs.pdf", 0.968},
    {"rc4_128_mutool.pdf", 0.968},
    {"rc4_128_r3.pdf", 0.968},
    {"rc4_128_r3_empty_user_password.pdf", 0.968},
    {"rc4_128_r4_crypt_filter.pdf", 0.968},
    {"rc4_40_r2.pdf", 0.968},
    {"ascii85_flate_gs.pdf", 0.968},
    {"asciihex_flate_mutool.pdf", 0.999},
    {"asciihex_mutool.pdf", 0.999},
    {"lzw_content_streams.pdf", 0.999},
    {"uncompressed_qpdf.pdf", 0.999},
    {"cff_opentype_cairo.pdf", 0.999},
    {"standard14_outline_info.pdf", 0.961},
    {"truetype_kerning_ligatures_cairo.pdf", 0.956},
    {"truetype_subset_layout_reportlab.pdf", 0.991},
    {"type1_embedded_cairo.pdf", 0.999},
    {"acroform_fields_reportlab.pdf", 0.999},
    {"annotations_mutool.pdf", 0.999},
    {"form_xobjects_reportlab.pdf", 0.999},
    {"inline_image_reportlab.pdf", 0.999},
    {"optional_content_gs.pdf", 0.999},
    {"base_reportlab.pdf", 0.999},
    {"hybrid_xref_postprocessed.pdf", 0.999},
    {"incremental_update_classic_mutool.pdf", 0.999},
    {"incremental_update_xref_stream_mutool.pdf", 0.999},
    {"linearized_object_streams_qpdf.pdf", 0.999},
    {"linearized_qpdf.pdf", 0.999},
    {"page_boxes_rotation_reportlab.pdf", 0.999},
    {"qdf_qpdf.pdf", 0.999},
    {"xref_classic_qpdf.pdf", 0.999},
    {"xref_stream_object_streams_qpdf.pdf", 0.999},
    {"minimal-document.pdf", 0.999},
    {"002-trivial-libre-office-writer.pdf", 0.999},
    {"pdflatex-image.pdf", 0.999},
    {"pdflatex-4-pages.pdf", 0.999},
    {"libreoffice-writer-password.pdf", 0.999},
    {"pdflatex-outline.pdf", 0.999},
    {"inline-image.pdf", 0.999},
    {"google-doc-document.pdf", 0.999},
    {"libreoffice-form.pdf", 0.999},
    {"reportlab-overlay.pdf", 0.999},
    {"mistitled_outlines_example.pdf", 0.999},
    {"libre-office-link.pdf", 0.999},
    {"base64image.pdf", 0.999},
    {"output_with_metadata_pymupdf.pdf", 0.999},
    {"crazyones-pdfa.pdf", 0.987},
    {"pdfkit.pdf", 0.999},
    {"annotated_pdf.pdf", 0.999},
    {"with-attachment.pdf", 0.999},
    {"multicolumn.pdf", 0.997},
    {"dense_words_single_page.pdf", 0.850},
    {"cjk_predefined_multibyte_cmaps_reportlab.pdf", 0.845},
    {"cjk_predefined_ucs2_cmaps_reportlab.pdf", 0.977},
    {"cjk_vertical_cmaps_reportlab.pdf", 0.999},
    {"lzw_large_stream.pdf", 0.850},
    {"truetype42_matplotlib.pdf", 0.999},
    {"type1_embedded_custom_encoding_gs.pdf", 0.935},
    {"type1c_embedded_gs.pdf", 0.935},
    {"type3_matplotlib.pdf", 0.999},
    {"imagemagick-ASCII85Decode.pdf", 0.999},
    {"imagemagick-CCITTFaxDecode.pdf", 0.999},
    {"imagemagick-lzw.pdf", 0.999},
    {"GeoTopo-komprimiert.pdf", 0.839},
    {"pdflatex-forms.pdf", 0.999},
    {"habibi-oneline-cmap.pdf", 0.332},
    {"habibi-rotated.pdf", 0.332},
    {"habibi.pdf", 0.332},
    {"grayscale-image.pdf", 0.999},
    {"cmyk-image.pdf", 0.999},
};

// The text of every page of F in Mode, pages separated by a line feed.
std::string OurText(const test::TCorpusFile& F, int Mode) {
  TEngine engine;
  std::string text;
  if (engine.LoadFromFile(Utf8ToUtf16(F.Path.string()), Utf8ToUtf16(F.UserPassword)) != 1) return text;
  for (int p = 1; p <= engine.PageCount(); ++p) {
    std::u16string t;
    engine.SelectPage(p);
    engine.GetPageText(Mode, t);
    text += Utf16ToUtf8(t);
    text += '\n';
  }
  return text;
}

std::string ShellQuoted(const std::string& S) {
  std::string q(1, '\'');
  for (char c : S) {
    if (c == '\'')
      q.append("'\\''");
    else
      q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

bool HaveMutool() {
  static const bool have = std::system("mutool -v >/dev/null 2>&1") == 0;
  return have;
}

// mutool's reading of F (empty when it cannot read it).
std::string MutoolText(const test::TCorpusFile& F) {
  std::string cmd = "mutool draw -q -F txt -o -";
  if (!F.UserPassword.empty()) cmd.append(" -p ").append(ShellQuoted(F.UserPassword));
  cmd.append(" ").append(ShellQuoted(F.Path.string())).append(" 2>/dev/null");
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// A peer's reading; one that finds no word where the other finds some has
// failed to read the file and does not count.
struct TPeer {
  std::string Text;
  int Words = 0;
};

struct TScores {
  int Words = 0;
  double F1[2] = {0, 0};  // against pdftotext, against mutool
  double Best = 0;        // against the better of the peers that read the file
};

TScores Score(const std::string& Ours, const TPeer (&Peers)[2]) {
  TScores s;
  const bool anyRead = Peers[0].Words > 0 || Peers[1].Words > 0;
  for (int k = 0; k < 2; ++k) {
    int n;
    s.F1[k] = test::WordOverlapF1(Ours, Peers[k].Text, s.Words, n);
    if (Peers[k].Words > 0 || !anyRead) s.Best = std::max(s.Best, s.F1[k]);
  }
  return s;
}

std::string F1Text(double F1, const TPeer& Peer) {
  char t[16];
  if (Peer.Words == 0) return "  -  ";
  std::snprintf(t, sizeof t, "%.3f", F1);
  return t;
}

TEST(CorpusText, FidelityAgainstTheBetterPeer) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  if (!HaveMutool()) GTEST_SKIP() << "mutool is not installed (scripts/deps.sh installs mupdf-tools)";
  std::string table, leftOut;
  int judged = 0, reached = 0;
  char line[1024];
  for (const test::TCorpusFile& f : files) {
    std::filesystem::path stored = f.Path;
    if (!std::filesystem::exists(stored.replace_extension(".pdftotext.txt"))) continue;
    const std::string name = f.Path.filename().string();
    TPeer peers[2] = {{f.Beside(".pdftotext.txt")}, {MutoolText(f)}};
    const double agreement = test::WordOverlapF1(peers[0].Text, peers[1].Text, peers[0].Words, peers[1].Words);
    const TScores m0 = Score(OurText(f, 0), peers), m8 = Score(OurText(f, 8), peers);

    std::string note;
    bool judge = true;
    if (peers[0].Words == 0 && peers[1].Words == 0) {
      judge = false;
      note = "left out: neither peer finds a word";
    } else if (peers[0].Words > 0 && peers[1].Words > 0 && agreement < kPeerAgreement) {
      judge = false;
      std::snprintf(line, sizeof line, "left out: the peers agree to %.3f only", agreement);
      note = line;
    }
    auto cause = kBelowTargetCauses.find(name);
    const bool below = m0.Best < kTarget || m8.Best < kTarget;
    if (judge) {
      ++judged;
      if (m0.Best >= kTarget) ++reached;
    }
    auto addNote = [&](const std::string& n) { note += note.empty() ? n : "; " + n; };
    if (below && cause != kBelowTargetCauses.end()) {
      addNote(cause->second);
    } else if (below) {
      addNote("BELOW THE TARGET WITH NO CAUSE NAMED");
      if (judge)
        ADD_FAILURE() << name << ": modes 0 and 8 reach " << m0.Best << " and " << m8.Best
                      << " against the better peer";
    } else if (cause != kBelowTargetCauses.end()) {
      addNote("reaches the target now: its cause can go");
    }
    auto floor = kMode8Floors.find(name);
    if (floor == kMode8Floors.end()) {
      note += note.empty() ? "no mode 8 floor" : "; no mode 8 floor";
    } else if (m8.Best < floor->second) {
      note += note.empty() ? "MODE 8 BELOW ITS FLOOR" : "; MODE 8 BELOW ITS FLOOR";
      ADD_FAILURE() << name << ": mode 8 reaches " << m8.Best << ", below its floor " << floor->second;
    }
    std::snprintf(line, sizeof line, "%-44.44s %6d %6d %6d  %s %s %.3f  %s %s %.3f %s  %s  %s\n", name.c_str(),
                  m0.Words, peers[0].Words, peers[1].Words, F1Text(m0.F1[0], peers[0]).c_str(),
                  F1Text(m0.F1[1], peers[1]).c_str(), m0.Best, F1Text(m8.F1[0], peers[0]).c_str(),
                  F1Text(m8.F1[1], peers[1]).c_str(), m8.Best,
                  floor == kMode8Floors.end() ? "  -  " : F1Text(floor->second, TPeer{{}, 1}).c_str(),
                  peers[0].Words && peers[1].Words ? F1Text(agreement, peers[0]).c_str() : "  -  ", note.c_str());
    (judge ? table : leftOut) += line;
  }
  std::printf("%-44s %-20s  %-17s  %-23s  %s\n", "", "  words", "  mode 0 F1", "  mode 8 F1", "peers");
  std::printf("%-44s %6s %6s %6s  %-5s %-5s %-5s  %-5s %-5s %-5s %-5s  %-5s\n%s%s", "file", "mode 0", "pdftt", "mutool",
              "pdftt", "mutl", "best", "pdftt", "mutl", "best", "floor", "agree", table.c_str(), leftOut.c_str());
  std::printf("mode 0 reaches %.2f against the better peer on %d of %d judged files (%.1f %%)\n", kTarget, reached,
              judged, judged ? 100.0 * reached / judged : 0.0);
  EXPECT_GT(judged, 60);
}

}  // namespace
}  // namespace pagelore
