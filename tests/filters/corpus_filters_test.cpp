// Real files written by other tools: every content stream of the filter
// samples must decode to the page text their peer extraction shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "structure/indirect_reader.h"
#include "structure/parser.h"
#include "structure/stream_decode.h"

namespace pagelore {
namespace {

const std::filesystem::path kFilters = std::filesystem::path(PAGELORE_SHARED_DIR) / "corpus" / "filters";

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string Header(int32_t Num) {
  std::string h = "\n";
  h.append(std::to_string(Num)).append(" 0 obj");
  return h;
}

// The decoded data of every stream of a file, found by scanning for object
// headers (no cross-reference reading needed for these small samples).
std::vector<std::string> DecodedStreams(const std::string& File) {
  struct Context {
    const std::string* File;
    TPDFStructure* Table;
  };
  TPDFStructure table;
  Context ctx{&File, &table};
  auto objectText = [](const std::string& file, int32_t num) -> std::string_view {
    size_t at = file.find(Header(num));
    return at == std::string::npos ? std::string_view() : std::string_view(file).substr(at + 1);
  };
  TLengthResolver resolver;
  resolver.Context = &ctx;
  resolver.Fetch = [](void* c, int32_t num) -> TPDFObject* {
    auto* x = static_cast<Context*>(c);
    size_t at = x->File->find(Header(num));
    if (at == std::string::npos) return nullptr;
    TLengthResolver none;
    return ReadIndirectObject(*x->Table, none, std::string_view(*x->File).substr(at + 1), num, 0);
  };
  std::vector<std::string> out;
  // Object headers "\nN 0 obj".
  for (size_t at = File.find(" 0 obj"); at != std::string::npos; at = File.find(" 0 obj", at + 1)) {
    size_t start = at;
    while (start > 0 && IsDigit(static_cast<unsigned char>(File[start - 1]))) --start;
    if (start == at || start == 0 || File[start - 1] != '\n') continue;
    int32_t num = std::stoi(File.substr(start, at - start));
    TPDFObject* obj = ReadIndirectObject(table, resolver, objectText(File, num), num, 0);
    if (auto* s = As<TPDFStream>(obj)) out.push_back(DecodeStream(s));
  }
  return out;
}

// Strings shown with Tj or ' in the decoded content streams of File, each of
// which must be in the peer's text; returns how many there were.
size_t CheckShownStrings(const std::string& Name, std::string& Content) {
  std::string text = ReadFile(kFilters / (Name + ".pdftotext.txt"));
  for (const std::string& s : DecodedStreams(ReadFile(kFilters / (Name + ".pdf"))))
    if (s.find("BT") != std::string::npos) Content += s;
  size_t count = 0;
  // "(text)" right before Tj or ', a space between allowed.
  for (size_t close = Content.find(')'); close != std::string::npos; close = Content.find(')', close + 1)) {
    size_t open = Content.rfind('(', close);
    size_t op = close + 1 < Content.size() && Content[close + 1] == ' ' ? close + 2 : close + 1;
    bool shows = Content.compare(op, 2, "Tj") == 0 || Content.compare(op, 1, "'") == 0;
    if (open == std::string::npos || !shows) continue;
    std::string str = Content.substr(open + 1, close - open - 1);
    if (str.find_first_of("()\\") != std::string::npos) continue;
    ++count;
    EXPECT_NE(text.find(str), std::string::npos) << Name << ": " << str;
  }
  return count;
}

TEST(CorpusFilters, EveryPageOfTheFilterSamples) {
  if (!std::filesystem::exists(kFilters)) GTEST_SKIP() << "no shared corpus at " << kFilters;
  for (const char* name :
       {"ascii85_flate_gs", "asciihex_mutool", "asciihex_flate_mutool", "lzw_content_streams", "uncompressed_qpdf"}) {
    std::string content;
    size_t shown = CheckShownStrings(name, content);
    // The first and the last line of each page: nothing cut off or garbled.
    for (int page = 1; page <= 3; ++page) {
      std::string first = "Page ", last = "(Page ";
      first.append(std::to_string(page)).append(" marker: REVISION ONE");
      last.append(std::to_string(page)).append(" of 3)");
      EXPECT_NE(content.find(first), std::string::npos) << name << ": " << first;
      EXPECT_NE(content.find(last), std::string::npos) << name << ": " << last;
    }
    EXPECT_GT(shown, 30u) << name;
  }
}

TEST(CorpusFilters, LargeLZWStreamWithTableResets) {
  if (!std::filesystem::exists(kFilters)) GTEST_SKIP() << "no shared corpus at " << kFilters;
  std::string content;
  size_t shown = CheckShownStrings("lzw_large_stream", content);
  // At least as many shown words as the peer has tokens (it joins
  // neighbouring words), so nothing was cut off.
  std::istringstream tokens(ReadFile(kFilters / "lzw_large_stream.pdftotext.txt"));
  size_t peerTokens = 0;
  for (std::string t; tokens >> t;) ++peerTokens;
  EXPECT_GT(peerTokens, 1000u);
  EXPECT_GE(shown, peerTokens);
}

}  // namespace
}  // namespace pagelore
