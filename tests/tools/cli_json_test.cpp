// The JSON output of the tool: records read back from the text of modes 2 to
// 6 and 8 without losing a field, colours in RGB order, each page's size
// before its records, and every shared file in every record mode giving JSON
// that says exactly what its text says.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "page_records.h"
#include "platform/unicode.h"
#include "support/corpus.h"
#include "support/pdf_builder.h"
#include "tools/cli_run.h"

namespace pagelore {
namespace {

using cli::ParsePageRecords;
using cli::TPageRecord;
using nlohmann::json;

TEST(PageRecords, FieldsReadBackFromTheText) {
  const struct {
    int Mode;
    const char16_t* Text;
    std::vector<std::u16string> Texts;
    std::u16string Font;
    std::string Colour;
  } cases[] = {
      // A quote of the text, a backslash at its end, a backslash before a quote, a line feed.
      {3, u"\"F\",#FF0000,12,1,2,3,4,5,6,7,8,\"say \\\"hi\\\"\"\r\n", {u"say \"hi\""}, u"F", "#FF0000"},
      {3, u"\"F\",#000000,12,1,2,3,4,5,6,7,8,\"ends in \\\"\r\n", {u"ends in \\"}, u"F", "#000000"},
      {4, u"\"F\",#000000,12,1,2,3,4,5,6,7,8,\"x\\\\\"y\"\r\n", {u"x\\\"y"}, u"F", "#000000"},
      {3,
       u"\"F\",#000000,1,1,2,3,4,5,6,7,8,\"one\nline \"\r\n\"G\",#000000,1,1,2,3,4,5,6,7,8,\"\"\r\n",
       {u"one\nline ", u""},
       u"G",
       "#000000"},
      // Font names are not escaped.
      {3, u"\"Odd\"Name\",#000000,12,-1.5,0,3,4,5,6,7,8,\"t\"\r\n", {u"t"}, u"Odd\"Name", "#000000"},
      // Mode 2: blue first; a text may hold CR LF and a quote before it.
      {2, u"72,700.5,#0000FF,12,\"Helvetica\",\"say \\\"hi\\\"\"\r\n", {u"say \"hi\""}, u"Helvetica", "#FF0000"},
      {2,
       u"1,2,#000000,12,\"F\",\"a\\\"\r\nb\"\r\n-3,4,#102030,9.5,\"G\",\"c\"\r\n",
       {u"a\"\r\nb", u"c"},
       u"G",
       "#302010"},
      // Mode 8 is the plain text: a backslash before a quote stays.
      {8, u"a\"b\\\"\r\n\r\nc\r\n", {u"a\"b\\\"", u"", u"c"}, u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    std::vector<TPageRecord> records;
    ASSERT_TRUE(ParsePageRecords(c.Text, c.Mode, records));
    ASSERT_EQ(records.size(), c.Texts.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].Text, c.Texts[i]) << i;
    EXPECT_EQ(records.back().Font, c.Font);
    EXPECT_EQ(records.back().Colour, c.Colour);
  }
}

TEST(PageRecords, WidthLinesAndMalformedText) {
  std::vector<TPageRecord> r;
  ASSERT_TRUE(
      ParsePageRecords(u"\"F\",#000000,12,1,2,3,4,5,6,7,8,\"ab\"\r\n1.5,2\r\n"
                       u"\"F\",#000000,12,1,2,3,4,5,6,7,8,\"\"\r\n\r\n",
                       5, r));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Widths, (std::vector<std::string>{"1.5", "2"}));
  EXPECT_EQ(r[0].Numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_TRUE(r[1].Widths.empty());
  for (auto [mode, text] :
       std::vector<std::pair<int, std::u16string>>{{3, u"not a record\r\n"},
                                                   {3, u"\"F\",#000000,12,1,2,3,4,5,6,7,\"seven corners\"\r\n"},
                                                   {5, u"\"F\",#000000,12,1,2,3,4,5,6,7,8,\"no widths line\"\r\n"},
                                                   {5, u"\"F\",#000000,12,1,2,3,4,5,6,7,8,\"a\"\r\n1,\r\n"},
                                                   {2, u"1,2,black,12,\"F\",\"t\"\r\n"},
                                                   {2, u"1,2,#000000,12,\"F\",\"unterminated"},
                                                   {7, u"a grid line\r\n"}})
    EXPECT_FALSE(ParsePageRecords(text, mode, r)) << mode << " " << Utf16ToUtf8(text);
  EXPECT_TRUE(ParsePageRecords(u"", 3, r));
  EXPECT_TRUE(r.empty());
}

std::vector<json> JsonLines(const std::string& Out) {
  std::vector<json> objects;
  size_t start = 0;
  for (size_t nl = Out.find('\n'); nl != std::string::npos; nl = Out.find('\n', start)) {
    objects.push_back(json::parse(Out.substr(start, nl - start)));
    start = nl + 1;
  }
  EXPECT_EQ(start, Out.size()) << "the last line has no line end";
  return objects;
}

bool IsPageSize(const json& o) {
  return o.contains("width") && !o.contains("text");
}

// The records alone, without the page size objects.
std::vector<json> Records(const std::vector<json>& Objects) {
  std::vector<json> r;
  std::copy_if(Objects.begin(), Objects.end(), std::back_inserter(r), [](const json& o) { return !IsPageSize(o); });
  return r;
}

TEST(CliJson, ColoursAreRedGreenBlueInEveryMode) {
  // The sample's second page: a black heading, a red line, a blue line.
  const std::string sample = test::ShellQuoted(PAGELORE_SOURCE_DIR "/samples/sample.pdf");
  for (int mode : {2, 3, 4, 5, 6}) {
    std::vector<json> records =
        Records(JsonLines(test::RunCli("text --json -f 2 --mode " + std::to_string(mode) + " " + sample).Out));
    ASSERT_GE(records.size(), 3u) << mode;
    auto red = std::find_if(records.begin(), records.end(),
                            [](const json& r) { return r["text"].get<std::string>().rfind("Red", 0) == 0; });
    ASSERT_NE(red, records.end());
    EXPECT_EQ((*red)["colour"], "#FF0000") << mode;
    EXPECT_EQ(records.back()["colour"], "#0000FF") << mode;
    EXPECT_EQ(records.back()["page"], 2);
  }
  std::string text = test::RunCli("text -f 2 --mode 2 " + sample).Out;
  EXPECT_NE(text.find(",#0000FF,12,\"Helvetica\",\"Red text"), std::string::npos) << text;
  std::vector<json> red = Records(JsonLines(test::RunCli("text --json -f 2 --mode 3 " + sample).Out));
  EXPECT_EQ(red[1]["text"], "Red text says \"hello\".");
}

TEST(CliJson, EachPageSizeComesBeforeItsRecords) {
  // A media box away from the origin, turned by an inherited /Rotate of -90.
  test::TPdfBuilder b;
  int pages = b.Reserve();
  int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  int content = b.AddStream("", "BT /F1 12 Tf 172 800 Td (Hello) Tj ET");
  int turned = b.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                     " 0 R /MediaBox [100 100 712.5 892] /Resources << /Font << /F1 " + std::to_string(font) +
                     " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
  int plain = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Rotate 0 /MediaBox [0 0 420 595] >>");
  b.Set(pages, "<< /Type /Pages /Count 2 /Rotate -90 /Kids [" + std::to_string(turned) + " 0 R " +
                   std::to_string(plain) + " 0 R] >>");
  b.Root = b.Add("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  test::TTempFile doc(b.Build());
  const std::string name = test::ShellQuoted(doc.Path());
  const json first = {{"page", 1}, {"width", 612.5}, {"height", 792}, {"rotate", 270}, {"box", {100, 100, 712.5, 892}}};
  const json second = {{"page", 2}, {"width", 420}, {"height", 595}, {"rotate", 0}, {"box", {0, 0, 420, 595}}};
  for (const char* mode : {"--records", "--blocks", "--mode 6", "--plain"}) {
    std::vector<json> objects = JsonLines(test::RunCli(std::string("text --json ") + mode + " " + name).Out);
    ASSERT_EQ(objects.size(), 3u) << mode;
    EXPECT_EQ(objects[0], first) << mode;
    EXPECT_EQ(objects[1]["text"], "Hello") << mode;
    EXPECT_EQ(objects[2], second) << mode;
  }
  // info --json: the document, then every page (or those of the range).
  std::vector<json> info = JsonLines(test::RunCli("info --json " + name).Out);
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0]["pages"], 2);
  EXPECT_EQ(info[0]["encrypted"], false);
  EXPECT_EQ(info[1], first);
  EXPECT_EQ(info[2], second);
  EXPECT_EQ(JsonLines(test::RunCli("info --json -f 2 " + name).Out).back(), second);
}

// The record text of one JSON object, written back the way the mode writes it.
std::string RecordText(const json& o, int Mode) {
  auto escaped = [](std::string t) {
    for (size_t p = t.find('"'); p != std::string::npos; p = t.find('"', p + 2)) t.insert(p, 1, '\\');
    return t;
  };
  // Mode 8 is plain text; the records escape their quotes.
  std::string text = Mode == 8 ? o["text"].get<std::string>() : escaped(o["text"].get<std::string>());
  // The text output writes a form feed of a text as a space; JSON keeps it.
  for (char& c : text)
    if (c == '\f') c = ' ';
  if (Mode == 8) return text + "\r\n";
  std::string font = o["font"].get<std::string>();
  if (Mode == 2) {
    std::string c = o["colour"];
    return o["x"].dump() + "," + o["y"].dump() + ",#" + c.substr(5, 2) + c.substr(3, 2) + c.substr(1, 2) + "," +
           o["size"].dump() + ",\"" + font + "\",\"" + text + "\"\r\n";
  }
  std::string r = "\"" + font + "\"," + o["colour"].get<std::string>() + "," + o["size"].dump() + ",";
  for (const json& corner : o["corners"]) r += corner[0].dump() + "," + corner[1].dump() + ",";
  r += "\"" + text + "\"\r\n";
  if (Mode == 5 || Mode == 6) {
    std::string widths;
    for (const json& w : o["widths"]) widths += (widths.empty() ? "" : ",") + w.dump();
    r += widths + "\r\n";
  }
  return r;
}

class CliJsonOfSharedFiles : public testing::TestWithParam<int> {};

TEST_P(CliJsonOfSharedFiles, SayWhatTheTextSays) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  const int mode = GetParam();
  const std::string m = " --mode " + std::to_string(mode) + " ";
  int compared = 0;
  for (const test::TCorpusFile& f : files) {
    const std::string env = "PAGELORE_PASSWORD=" + test::ShellQuoted(f.UserPassword);
    const std::string name = test::ShellQuoted(f.Path.string());
    test::TCliRun text = test::RunCli("text --exact --eol dos" + m + name, env);
    if (text.Status != 0) continue;  // not openable: nothing to compare
    test::TCliRun js = test::RunCli("text --json" + m + name, env);
    ASSERT_EQ(js.Status, 0) << f.Path << js.Err;
    std::vector<std::string> pages(1);
    for (char c : text.Out) {
      if (c == '\f')
        pages.emplace_back();
      else
        pages.back() += c;
    }
    std::vector<std::string> rebuilt(pages.size());
    std::vector<json> objects;
    ASSERT_NO_THROW(objects = JsonLines(js.Out)) << f.Path;
    size_t sized = 0;  // the last page whose size came
    for (const json& o : objects) {
      size_t page = o["page"].get<size_t>();
      ASSERT_TRUE(page >= 1 && page < pages.size()) << f.Path;
      if (IsPageSize(o)) {
        ASSERT_EQ(page, sized + 1) << f.Path << ": the pages' sizes come in order, once each";
        sized = page;
        continue;
      }
      ASSERT_EQ(page, sized) << f.Path << ": a record before its page's size";
      rebuilt[page - 1] += RecordText(o, mode);
    }
    EXPECT_EQ(sized + 1, pages.size()) << f.Path;
    for (size_t p = 0; p + 1 < pages.size(); ++p) EXPECT_EQ(rebuilt[p], pages[p]) << f.Path << " page " << p + 1;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(RecordModes, CliJsonOfSharedFiles, testing::Values(2, 3, 4, 5, 6, 8));

}  // namespace
}  // namespace pagelore
