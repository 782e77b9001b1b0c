// The shared CJK files decode to the characters pdftotext reads, in mode 0 and
// mode 8: character multiset overlap (F1, white space left out).
//
// Presentation forms are folded on both sides first: the peer's tables map the
// CIDs of vertical glyphs to the vertical forms (U+FE10 and on) and some Latin
// CIDs of the Chinese collection to full-width letters, where the library's
// tables (Adobe's) and mutool give the characters themselves.
#include <gtest/gtest.h>

#include <map>

#include "engine/engine.h"
#include "platform/unicode.h"
#include "support/corpus.h"

namespace pagelore {
namespace {

char16_t Folded(char16_t c) {
  static const std::u16string kVertical = u"，、。：；！？〖〗…";                         // U+FE10 to U+FE19
  static const std::u16string kCompatibility = u"‥—–__（）｛｝〔〕【】《》〈〉「」『』";  // U+FE30 to U+FE44
  if (c >= 0xFE10 && c <= 0xFE19) c = kVertical[c - 0xFE10];
  if (c >= 0xFE30 && c <= 0xFE44) c = kCompatibility[c - 0xFE30];
  if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
  if (c == 0x2011) c = u'-';  // the non-breaking hyphen
  return c;
}

double CharacterF1(const std::u16string& Ours, const std::u16string& Peer) {
  auto count = [](const std::u16string& t) {
    std::map<char16_t, int> m;
    for (char16_t c : t)
      if (c != u' ' && c != u'\r' && c != u'\n' && c != u'\t' && c != u'\f') ++m[Folded(c)];
    return m;
  };
  std::map<char16_t, int> a = count(Ours), b = count(Peer);
  int common = 0, na = 0, nb = 0;
  for (const auto& [c, n] : a) {
    na += n;
    auto it = b.find(c);
    if (it != b.end()) common += std::min(n, it->second);
  }
  for (const auto& [c, n] : b) nb += n;
  if (na == 0 && nb == 0) return 1;
  return common == 0 ? 0 : 2.0 * common / (na + nb);
}

TEST(CorpusCJK, CharactersAsThePeerReadsThem) {
  int compared = 0;
  for (const test::TCorpusFile& f : test::CorpusFiles()) {
    if (f.Path.parent_path().filename() != "cjk") continue;
    SCOPED_TRACE(f.Path.string());
    std::u16string peer = Utf8ToUtf16(f.Beside(".pdftotext.txt"));
    ASSERT_FALSE(peer.empty());
    TEngine engine;
    ASSERT_EQ(engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), u""), 1);
    for (int mode : {0, 8}) {
      std::u16string ours;
      for (int p = 1; p <= engine.PageCount(); ++p) {
        std::u16string t;
        engine.SelectPage(p);
        engine.GetPageText(mode, t);
        ours += t;
      }
      EXPECT_GE(CharacterF1(ours, peer), 0.97) << "mode " << mode;
    }
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "the shared corpus is not here";
  EXPECT_GE(compared, 4);
}

}  // namespace
}  // namespace pagelore
