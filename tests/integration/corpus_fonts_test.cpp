// Every font named in the resources of every corpus page loads into a record.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "fonts/font_collection.h"
#include "pages/page_tree.h"
#include "platform/unicode.h"
#include "support/corpus.h"

namespace pagelore {
namespace {

TEST(CorpusFonts, EveryPageFontLoads) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  int fonts = 0;
  for (const test::TCorpusFile& f : files) {
    TEngine engine;
    if (engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(f.UserPassword)) != 1) continue;
    SCOPED_TRACE(f.Path.string());
    TPDFFontCollection collection;
    collection.LoadFontPrograms = true;
    for (int p = 1; p <= engine.PageCount(); ++p) {
      engine.SelectPage(p);
      TPDFDictionary* resources = engine.CurrentPageTree()->GetResources();
      TPDFDictionary* fontDict = As<TPDFDictionary>(DictGet(resources, "Font", true));
      if (!fontDict) continue;
      for (const auto& e : fontDict->EntryVector()) {
        TPDFIndRef* ref = As<TPDFIndRef>(e.Value);
        if (!ref) continue;
        ASSERT_TRUE(collection.SelectFontByRef(ref)) << e.Key->Value;
        ASSERT_NE(collection.CurrentFont, nullptr);
        ++fonts;
      }
    }
  }
  EXPECT_GT(fonts, 100);
}

}  // namespace
}  // namespace pagelore
