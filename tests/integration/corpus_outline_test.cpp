// The bookmark listing of every corpus file with an outline against the outline
// a peer prints (mutool show FILE outline): same items, order, depth, titles, pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "platform/unicode.h"
#include "support/corpus.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

namespace fs = std::filesystem;

struct TLine {
  int Depth;
  std::string Title;
  int Page;
};

// "|\t\t"title"\t#page=N&..." lines: one tab per level after the marker.
std::vector<TLine> PeerOutline(const fs::path& p) {
  std::vector<TLine> out;
  std::ifstream f(p);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    size_t q = line.find('"');
    size_t e = line.rfind("\"\t");
    if (q == std::string::npos || e == std::string::npos || e < q) continue;
    TLine l;
    l.Depth = static_cast<int>(q) - 2;
    std::string raw = line.substr(q + 1, e - q - 1), title;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        char c = raw[++i];
        title += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
      } else {
        title += raw[i];
      }
    }
    // The listing drops CR and writes LF as "||".
    for (char c : title) {
      if (c == '\n')
        l.Title += "||";
      else if (c != '\r')
        l.Title += c;
    }
    size_t pg = line.find("#page=", e);
    l.Page = pg == std::string::npos ? 0 : std::atoi(line.c_str() + pg + 6);
    out.push_back(l);
  }
  return out;
}

std::vector<TLine> OurOutline(TEngine& engine) {
  std::u16string listing;
  TBookmarkTree(engine).BuildListing(listing);
  std::string text = Utf16ToUtf8(listing);
  std::vector<TLine> out;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Page:", 0) != 0) continue;
    size_t sp = line.find(' ');
    TLine l;
    l.Page = std::atoi(line.c_str() + 5);
    size_t t = line.find_first_not_of(' ', sp + 1);
    if (t == std::string::npos) t = line.size();
    l.Depth = static_cast<int>((t - sp - 1) / 2);
    l.Title = line.substr(t);
    out.push_back(l);
  }
  return out;
}

TEST(CorpusOutline, MatchesThePeerOutline) {
  const auto& corpus = test::CorpusFiles();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is not here";
  int files = 0;
  for (const test::TCorpusFile& f : corpus) {
    fs::path outline = f.Path;
    outline.replace_extension(".outline.txt");
    if (!fs::exists(outline)) continue;
    std::vector<TLine> peer = PeerOutline(outline);
    if (peer.empty()) continue;
    SCOPED_TRACE(f.Path.string());
    TEngine engine;
    if (engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(f.UserPassword)) != 1) {
      // Only files without any trailer are refused; pdfinfo cannot open them either.
      EXPECT_FALSE(f.PeerOpens);
      continue;
    }
    ++files;
    std::vector<TLine> ours = OurOutline(engine);
    ASSERT_EQ(ours.size(), peer.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ours[i].Title, peer[i].Title);
      EXPECT_EQ(ours[i].Page, peer[i].Page);
      EXPECT_EQ(ours[i].Depth, peer[i].Depth);
    }
  }
  EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace pagelore
