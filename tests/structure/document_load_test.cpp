// Cross-reference reading, indirect objects, recovery and the load sequence, on built files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "pages/page_tree.h"
#include "structure/document.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

using test::TPdfBuilder;

// Objects laid out one after another; their offsets kept for hand-written tables.
struct TBody {
  std::string Text = "%PDF-1.4\n";
  std::map<int, long> Offsets;
  void Add(int num, const std::string& body, int gen = 0) {
    Offsets[num] = static_cast<long>(Text.size());
    Text += std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
  }
};

std::string Entry(long offset, int gen, char kind, const char* eol = " \n") {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%010ld %05d %c%s", offset, gen, kind, eol);
  return buf;
}

// A three-object document: catalog 1, pages 2, page 3.
TBody Minimal() {
  TBody b;
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  b.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>");
  return b;
}

std::string ClassicTable(const TBody& b, int size, const char* eol = " \n") {
  std::string t = "xref\n0 " + std::to_string(size) + "\n" + Entry(0, 65535, 'f', eol);
  for (int n = 1; n < size; ++n) {
    auto it = b.Offsets.find(n);
    t += it == b.Offsets.end() ? Entry(0, 0, 'f', eol) : Entry(it->second, 0, 'n', eol);
  }
  return t;
}

struct TLoaded {
  std::unique_ptr<TPDFDocument> Doc = std::make_unique<TPDFDocument>(&MakePageTree);
  TLoadResult Result;
  explicit TLoaded(std::string bytes, std::u16string_view pw = u"")
      : Result(Doc->LoadFromBytes(std::move(bytes), pw)) {}
  int Pages() const { return PageTreeOf(*Doc)->PageCount(); }
  TPDFObject* Obj(int n) { return Doc->ObjectByNumber(n); }
};

std::string Finish(TBody b, const std::string& table, const std::string& trailer, long xrefAt = -1) {
  long at = static_cast<long>(b.Text.size());
  b.Text += table + "trailer\n" + trailer + "\nstartxref\n" + std::to_string(xrefAt < 0 ? at : xrefAt) + "\n%%EOF\n";
  return b.Text;
}

TEST(DocumentLoad, ClassicTableAndStartXRefForms) {
  TBody b = Minimal();
  // Section offsets bound object texts: keep a wrong startxref from cutting object 3.
  b.Text += "% padding padding padding padding padding\n";
  long at = static_cast<long>(b.Text.size());
  std::string table = ClassicTable(b, 4);
  std::string trailer = "<< /Size 4 /Root 1 0 R >>";
  struct {
    std::string bytes;
    bool rebuilt;
  } cases[] = {
      {Finish(b, table, trailer), false},
      {Finish(b, table, trailer) + "garbage after the marker\n", false},
      {Finish(b, table, trailer, at - 26), false},  // up to 26 bytes before "xref"
      {Finish(b, table, trailer, at + 10), false},  // up to 10 bytes after its start
      {Finish(b, table, trailer, at + 200), true},  // nowhere near: recovery
      {b.Text + table + "trailer\n" + trailer + "\nstartxref\n" + std::to_string(at) + "\n\n%%EOF\n", true},
      {Finish(b, ClassicTable(b, 4, "\n"), trailer), false},  // 19-byte entries
  };
  for (auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    TLoaded d(c.bytes);
    ASSERT_EQ(d.Result, TLoadResult::Loaded);
    EXPECT_EQ(d.Doc->Rebuilt(), c.rebuilt);
    EXPECT_EQ(d.Pages(), 1);
    EXPECT_EQ(PageTreeOf(*d.Doc)->BoxWidth(), 300);
  }
}

TEST(DocumentLoad, TwentyOneByteEntriesLoseTheTail) {
  TBody b = Minimal();
  b.Add(4, "(four)");
  b.Add(5, "(five)");
  b.Add(6, "(six)");
  TLoaded d(Finish(b, ClassicTable(b, 7, "  \r\n"), "<< /Size 7 /Root 1 0 R >>"));
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_FALSE(d.Doc->Rebuilt());
  EXPECT_TRUE(Is<TPDFString>(d.Obj(5)));
  // Its entry fell outside count x 20 bytes; number 6 went to the page's new content stream.
  EXPECT_FALSE(Is<TPDFString>(d.Obj(6)));
}

TEST(DocumentLoad, CountZeroEndsTheTable) {
  TBody b = Minimal();
  std::string table = ClassicTable(b, 4) + "4 0\n";
  TLoaded d(Finish(b, table, "<< /Size 4 /Root 1 0 R >>"));
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_FALSE(d.Doc->Rebuilt());
}

TEST(DocumentLoad, IncrementalUpdates) {
  TBody b = Minimal();
  b.Add(4, "(old four)");
  b.Add(5, "(old five)");
  long first = static_cast<long>(b.Text.size());
  b.Text +=
      ClassicTable(b, 6) + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(first) + "\n%%EOF\n";
  long new4 = static_cast<long>(b.Text.size());
  b.Text += "4 0 obj\n(new four)\nendobj\n";
  long second = static_cast<long>(b.Text.size());
  b.Text += "xref\n4 2\n" + Entry(new4, 0, 'n') + Entry(0, 1, 'f') + "trailer\n<< /Size 6 /Root 1 0 R /Prev " +
            std::to_string(first) + " >>\nstartxref\n" + std::to_string(second) + "\n%%EOF\n";
  TLoaded d(b.Text);
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_FALSE(d.Doc->Rebuilt());
  EXPECT_EQ(As<TPDFString>(d.Obj(4))->Value, "new four");  // the newest section wins
  EXPECT_EQ(As<TPDFString>(d.Obj(5))->Value, "old five");  // a free entry does not hide an older one
  EXPECT_EQ(d.Doc->Trailer()->Get("Prev"), nullptr);
}

TEST(DocumentLoad, PrevLoopEndsInRecovery) {
  TBody b = Minimal();
  long at = static_cast<long>(b.Text.size());
  TLoaded d(Finish(b, ClassicTable(b, 4), "<< /Size 4 /Root 1 0 R /Prev " + std::to_string(at) + " >>"));
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_TRUE(d.Doc->Rebuilt());
  EXPECT_EQ(d.Pages(), 1);
}

TEST(DocumentLoad, CrossReferenceStreams) {
  TPdfBuilder b = test::SimpleDocument({"BT ET", "BT ET"});
  b.XRef = TPdfBuilder::TXRef::Stream;
  for (bool compress : {false, true}) {
    b.CompressXRefStream = compress;
    TLoaded d(b.Build());
    ASSERT_EQ(d.Result, TLoadResult::Loaded);
    EXPECT_FALSE(d.Doc->Rebuilt());
    EXPECT_EQ(d.Pages(), 2);
  }
}

// An xref stream body over given entries (W = [1 2 1] unless told otherwise).
std::string XRefStreamObject(int num, const std::string& data, const std::string& extra) {
  return std::to_string(num) + " 0 obj\n<< /Type /XRef " + extra + " /Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream\nendobj\n";
}

std::string Field(long v, int width) {
  std::string s;
  for (int i = width - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

TEST(DocumentLoad, XRefStreamWidths) {
  TBody b = Minimal();
  long at = static_cast<long>(b.Text.size());
  // /W [1 2 1], no /Index: objects 0 to /Size - 1.
  std::string data = Field(0, 1) + Field(0, 2) + Field(255, 1);
  for (int n = 1; n <= 3; ++n) data += Field(1, 1) + Field(b.Offsets[n], 2) + Field(0, 1);
  data += Field(1, 1) + Field(at, 2) + Field(0, 1);
  std::string text = b.Text + XRefStreamObject(4, data, "/Size 5 /W [1 2 1] /Root 1 0 R") + "startxref\n" +
                     std::to_string(at) + "\n%%EOF\n";
  TLoaded d(text);
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_FALSE(d.Doc->Rebuilt());
  // /W [0 2 0]: every entry is type 1 with generation 0.
  std::string data2;
  for (int n = 0; n <= 3; ++n) data2 += Field(n == 0 ? 0 : b.Offsets[n], 2);
  data2 += Field(at, 2);
  text = b.Text + XRefStreamObject(4, data2, "/Size 5 /W [0 2 0] /Root 1 0 R") + "startxref\n" + std::to_string(at) +
         "\n%%EOF\n";
  TLoaded d2(text);
  ASSERT_EQ(d2.Result, TLoadResult::Loaded);
  EXPECT_FALSE(d2.Doc->Rebuilt());
  EXPECT_EQ(d2.Pages(), 1);
}

TEST(DocumentLoad, HybridPrefersTheClassicEntry) {
  TBody b = Minimal();
  b.Add(4, "(classic)");
  b.Add(5, "(stream)");
  b.Add(6, "(only in stream)");
  long xs = static_cast<long>(b.Text.size());
  std::string data = Field(1, 1) + Field(b.Offsets[5], 2) + Field(0, 1) +  // object 4 -> the other text
                     Field(1, 1) + Field(b.Offsets[6], 2) + Field(0, 1);   // object 5 -> ...
  b.Text += XRefStreamObject(7, data, "/Size 8 /W [1 2 1] /Index [4 2]");
  long table = static_cast<long>(b.Text.size());
  std::string t = "xref\n0 5\n" + Entry(0, 65535, 'f');
  for (int n = 1; n <= 4; ++n) t += Entry(b.Offsets[n], 0, 'n');
  b.Text += t + "trailer\n<< /Size 8 /Root 1 0 R /XRefStm " + std::to_string(xs) + " >>\nstartxref\n" +
            std::to_string(table) + "\n%%EOF\n";
  TLoaded d(b.Text);
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_FALSE(d.Doc->Rebuilt());
  EXPECT_EQ(As<TPDFString>(d.Obj(4))->Value, "classic");
  // Object 5 is only in the stream, pointing at object 6's text: the header
  // there names another object, so object 5 is read where the scan finds it.
  ASSERT_TRUE(Is<TPDFString>(d.Obj(5)));
  EXPECT_EQ(As<TPDFString>(d.Obj(5))->Value, "stream");
}

TEST(DocumentLoad, ObjectStreams) {
  // Object stream 4 holds objects 5 and 6; a second one (7) claims /N 3 with two pairs.
  std::string payload = "5 0 6 4 (aa) (last one)";
  std::string bad = "8 0 9 3 (x) (y)";
  TBody b = Minimal();
  b.Add(4, "<< /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(payload.size()) + " >>\nstream\n" + payload +
               "\nendstream");
  b.Add(7,
        "<< /Type /ObjStm /N 3 /First 8 /Length " + std::to_string(bad.size()) + " >>\nstream\n" + bad + "\nendstream");
  long at = static_cast<long>(b.Text.size());
  std::string data;
  auto put = [&](int type, long f2, int f3) { data += Field(type, 1) + Field(f2, 4) + Field(f3, 1); };
  put(0, 0, 255);
  for (int n = 1; n <= 4; ++n) put(1, b.Offsets[n], 0);
  put(2, 4, 0);  // 5
  put(2, 4, 1);  // 6
  put(1, b.Offsets[7], 0);
  put(2, 7, 0);   // 8
  put(2, 7, 1);   // 9
  put(1, at, 0);  // 10, the xref stream
  b.Text +=
      XRefStreamObject(10, data, "/Size 11 /W [1 4 1] /Root 1 0 R") + "startxref\n" + std::to_string(at) + "\n%%EOF\n";
  TLoaded d(b.Text);
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_EQ(As<TPDFString>(d.Obj(5))->Value, "aa");
  EXPECT_EQ(As<TPDFString>(d.Obj(6))->Value, "last one");  // the last object runs to the end of the data
  EXPECT_TRUE(Is<TPDFNull>(d.Obj(8)));                     // index array too short for /N
  EXPECT_TRUE(Is<TPDFNull>(d.Obj(9)));
}

// Offsets that go up and down again make every other object claim the whole
// stream; the stream's bytes are handed out about twice over, then its further
// objects read as null, so that each does not parse the whole stream again.
TEST(DocumentLoad, ObjectStreamOffsetsThatOverlap) {
  std::string filler = "[" + std::string(100000, '0') + "]";
  std::string index;
  for (int i = 0; i < 8; ++i)
    index += std::to_string(20 + i) + " " + (i % 2 ? std::to_string(filler.size()) : "0") + " ";
  std::string payload = index + filler;
  TBody b = Minimal();
  b.Add(4, "<< /Type /ObjStm /N 8 /First " + std::to_string(index.size()) + " /Length " +
               std::to_string(payload.size()) + " >>\nstream\n" + payload + "\nendstream");
  long at = static_cast<long>(b.Text.size());
  std::string data;
  auto put = [&](int type, long f2, int f3) { data += Field(type, 1) + Field(f2, 4) + Field(f3, 1); };
  put(0, 0, 255);
  for (int n = 1; n <= 4; ++n) put(1, b.Offsets[n], 0);
  for (int n = 5; n < 20; ++n) put(0, 0, 0);
  for (int i = 0; i < 8; ++i) put(2, 4, i);
  put(1, at, 0);  // 28, the xref stream
  b.Text +=
      XRefStreamObject(28, data, "/Size 29 /W [1 4 1] /Root 1 0 R") + "startxref\n" + std::to_string(at) + "\n%%EOF\n";
  TLoaded d(b.Text);
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_TRUE(Is<TPDFArray>(d.Obj(20)));
  EXPECT_TRUE(Is<TPDFNull>(d.Obj(21)));  // its text would end before it starts
  EXPECT_TRUE(Is<TPDFArray>(d.Obj(22)));
  EXPECT_TRUE(Is<TPDFNull>(d.Obj(24)));  // the stream has been handed out twice over
  EXPECT_TRUE(Is<TPDFNull>(d.Obj(26)));
}

TEST(DocumentLoad, SharedOffsetsAndGenerations) {
  TBody b = Minimal();
  b.Add(9, "(nine)");
  b.Add(10, "(ten)");
  long at = static_cast<long>(b.Text.size());
  std::string t = "xref\n0 4\n" + Entry(0, 65535, 'f');
  for (int n = 1; n <= 3; ++n) t += Entry(b.Offsets[n], 0, 'n');
  t += "5 1\n" + Entry(b.Offsets[9], 0, 'n');                                 // 5 and 9 share an offset
  t += "9 2\n" + Entry(b.Offsets[9], 0, 'n') + Entry(b.Offsets[10], 1, 'n');  // 10: generation 1 in the table
  TLoaded d(b.Text + t + "trailer\n<< /Size 11 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_TRUE(Is<TPDFNull>(d.Obj(5)));
  EXPECT_EQ(As<TPDFString>(d.Obj(9))->Value, "nine");
  EXPECT_TRUE(Is<TPDFNull>(d.Obj(10)));
  EXPECT_EQ(d.Obj(42), nullptr);
}

// A table whose entries rise through the file is read on a path of its own;
// an early section that a /Prev names sends the same entries the general way.
// Both give the same records (lengths up to the next object or the table),
// the same objects, and the same verdict on an offset that shows no header.
TEST(DocumentLoad, TablesInFileOrderReadAsOtherTables) {
  // The early section lies before every object, so that it bounds none.
  TBody b;
  const long early = static_cast<long>(b.Text.size());
  b.Text += "xref\n0 1\n" + Entry(0, 65535, 'f') + "trailer\n<< /Size 1 >>\n";
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  b.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>");
  for (int n = 4; n <= 8; ++n) b.Add(n, "(" + std::string(static_cast<size_t>(n * 7), 'o') + ")");
  b.Offsets[9] = static_cast<long>(b.Text.size());
  b.Text += "9 0 obj\n(no end)\n";  // the last object's text runs to the table
  struct TCase {
    const char* What;
    bool Stream;  // a cross-reference stream (W [1 4 4]) instead of a table
    int Unnamed;  // an entry of generation -1 (streams only): bounds the one before, no record
    int Lying;    // an entry whose offset shows no header: 0 for none
  };
  const TCase cases[] = {{"table", false, 0, 0},
                         {"table, first lies", false, 0, 1},
                         {"table, middle lies", false, 0, 5},
                         {"table, last lies", false, 0, 9},
                         {"stream", true, 0, 0},
                         {"stream, generation -1", true, 6, 0},
                         {"stream, last lies", true, 0, 9}};
  for (const TCase& c : cases) {
    std::vector<std::unique_ptr<TLoaded>> loads;
    for (bool general : {false, true}) {
      TBody f = b;
      const long at = static_cast<long>(f.Text.size());
      auto offset = [&](int n) { return f.Offsets[n] + (n == c.Lying ? 9 : 0); };
      const std::string prev = general ? " /Prev " + std::to_string(early) : "";
      if (c.Stream) {
        std::string data = Field(0, 1) + Field(0, 4) + Field(65535, 4);
        for (int n = 1; n <= 9; ++n) data += Field(1, 1) + Field(offset(n), 4) + Field(n == c.Unnamed ? -1 : 0, 4);
        // The stream does not list itself: an entry at its own offset would
        // share that offset with the section.
        f.Text += XRefStreamObject(10, data, "/Size 10 /W [1 4 4] /Root 1 0 R" + prev);
      } else {
        std::string t = "xref\n0 10\n" + Entry(0, 65535, 'f');
        for (int n = 1; n <= 9; ++n) t += Entry(offset(n), 0, 'n');
        f.Text += t + "trailer\n<< /Size 10 /Root 1 0 R" + prev + " >>\n";
      }
      f.Text += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
      loads.push_back(std::make_unique<TLoaded>(f.Text));
    }
    TLoaded& inOrder = *loads[0];
    TLoaded& general = *loads[1];
    ASSERT_EQ(inOrder.Result, TLoadResult::Loaded) << c.What;
    ASSERT_EQ(general.Result, TLoadResult::Loaded) << c.What;
    EXPECT_EQ(inOrder.Doc->Rebuilt(), c.Lying != 0) << c.What;
    EXPECT_EQ(general.Doc->Rebuilt(), c.Lying != 0) << c.What;
    for (int n = 1; n <= 9; ++n) {
      const TPDFIndObj* x = inOrder.Doc->FindIndObj(n);
      const TPDFIndObj* y = general.Doc->FindIndObj(n);
      ASSERT_EQ(x == nullptr, y == nullptr) << c.What << ", object " << n;
      if (!x) continue;
      EXPECT_EQ(x->Offset, y->Offset) << c.What << ", object " << n;
      EXPECT_EQ(x->TextLength, y->TextLength) << c.What << ", object " << n;
      EXPECT_EQ(x->GenNum, y->GenNum) << c.What << ", object " << n;
      const TPDFString* sx = As<TPDFString>(inOrder.Obj(n));
      const TPDFString* sy = As<TPDFString>(general.Obj(n));
      ASSERT_EQ(sx == nullptr, sy == nullptr) << c.What << ", object " << n;
      if (sx) {
        EXPECT_EQ(sx->Value, sy->Value) << c.What << ", object " << n;
      }
    }
    if (c.Unnamed) {
      EXPECT_EQ(inOrder.Doc->FindIndObj(c.Unnamed), nullptr) << c.What;
    }
    if (!c.Lying) {
      // The record before the unnamed entry ends at it; the last ends at the table.
      if (c.Unnamed) {
        EXPECT_EQ(inOrder.Doc->FindIndObj(c.Unnamed - 1)->TextLength, b.Offsets[c.Unnamed] - b.Offsets[c.Unnamed - 1]);
      }
      EXPECT_EQ(As<TPDFString>(inOrder.Obj(9))->Value, "no end") << c.What;
      EXPECT_EQ(inOrder.Doc->FindIndObj(9)->TextLength, static_cast<long>(b.Text.size()) - b.Offsets[9]) << c.What;
    }
  }
}

TEST(DocumentLoad, AddIndirectTakesTheNextNumber) {
  TBody b = Minimal();
  b.Add(41, "(high)");
  long at = static_cast<long>(b.Text.size());
  std::string t = "xref\n0 4\n" + Entry(0, 65535, 'f');
  for (int n = 1; n <= 3; ++n) t += Entry(b.Offsets[n], 0, 'n');
  t += "41 1\n" + Entry(b.Offsets[41], 0, 'n');
  TLoaded d(b.Text + t + "trailer\n<< /Size 42 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  // Page selection already made one new object (the marked content stream, 42).
  TPDFIndObj* r = d.Doc->AddIndirect(d.Doc->Objects().CreateNull());
  EXPECT_EQ(r->ObjNum, 43);
  EXPECT_EQ(DictGetInteger(d.Doc->Trailer(), "Size", 0), 44);
}

// A file that uses the highest object number there is: new objects take the
// lowest free numbers instead of overflowing, and stay findable.
TEST(DocumentLoad, AddIndirectAfterTheHighestNumber) {
  TBody b = Minimal();
  b.Add(5, "(five)");
  std::string high = "2147483647 0 obj (high) endobj\n";
  long highAt = static_cast<long>(b.Text.size());
  b.Text += high;
  long at = static_cast<long>(b.Text.size());
  std::string t = "xref\n0 6\n" + Entry(0, 65535, 'f');
  for (int n = 1; n <= 3; ++n) t += Entry(b.Offsets[n], 0, 'n');
  t += Entry(0, 0, 'f') + Entry(b.Offsets[5], 0, 'n') + "2147483647 1\n" + Entry(highAt, 0, 'n');
  TLoaded d(b.Text + t + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  // Page selection made the marked content stream first: it took 4.
  TPDFIndObj* r = d.Doc->AddIndirect(d.Doc->Objects().CreateString("new", false));
  EXPECT_EQ(r->ObjNum, 6);
  EXPECT_EQ(As<TPDFString>(d.Obj(6))->Value, "new");
  EXPECT_EQ(As<TPDFString>(d.Obj(5))->Value, "five");
  EXPECT_EQ(As<TPDFString>(d.Obj(2147483647))->Value, "high");
  EXPECT_TRUE(Is<TPDFStream>(d.Obj(4)));
  // Later ones go on upwards and are found by their numbers.
  for (int32_t n = 7; n < 2000; ++n) {
    TPDFIndObj* next = d.Doc->AddIndirect(d.Doc->Objects().CreateNumeric(n));
    ASSERT_EQ(next->ObjNum, n);
    ASSERT_EQ(d.Doc->FindIndObj(n), next);
  }
  EXPECT_EQ(As<TPDFString>(d.Obj(6))->Value, "new");
}

TEST(DocumentLoad, HeadersAndJunk) {
  TPdfBuilder b = test::SimpleDocument({"BT ET"});
  std::string good = b.Build();
  TLoaded junk(std::string(3000, 'J') + good);
  ASSERT_EQ(junk.Result, TLoadResult::Loaded);
  EXPECT_EQ(junk.Doc->VersionText(), "1.4");
  EXPECT_FALSE(junk.Doc->Rebuilt());  // offsets count from the header after the cut

  std::string letter = good;
  letter.replace(0, 8, "%PDF-x.4");
  TLoaded l(letter);
  ASSERT_EQ(l.Result, TLoadResult::Loaded);
  EXPECT_EQ(l.Doc->VersionText(), "");

  b.Header = "%!PS-Adobe-3.0 PDF-1.4\n";
  TLoaded ps(b.Build());
  ASSERT_EQ(ps.Result, TLoadResult::Loaded);
  EXPECT_EQ(ps.Doc->VersionText(), "1.4");

  // A header that is gone or damaged over whole objects and trailer: the file
  // opens as it stands (by recovery, since its offsets are off), version unknown.
  for (std::string text :
       {"no header here\n" + good.substr(9), good.substr(good.find("1 0 obj")), "%PDX-1.4\n" + good.substr(9)}) {
    TLoaded none(text);
    ASSERT_EQ(none.Result, TLoadResult::Loaded) << text.substr(0, 20);
    EXPECT_EQ(none.Doc->VersionText(), "");
    EXPECT_EQ(none.Pages(), 1);
  }
  // Text that holds no object is no PDF file.
  EXPECT_EQ(TLoaded("no header and no object either\n").Result, TLoadResult::NotLoadable);
}

// A stream's bytes stay where the file holds them: loading an image costs its
// dictionary, not a copy of its data. Also after junk before the header.
TEST(DocumentLoad, StreamsViewTheFileText) {
  TPdfBuilder b = test::SimpleDocument({"BT ET"});
  int image = b.AddStream("/Type /XObject /Subtype /Image", std::string(5000, 'I'));
  for (const std::string& junk : {std::string(), std::string(3000, 'J')}) {
    TLoaded d(junk + b.Build());
    ASSERT_EQ(d.Result, TLoadResult::Loaded);
    const TPDFStream* s = As<TPDFStream>(d.Obj(image));
    ASSERT_NE(s, nullptr);
    std::string_view file = d.Doc->Text().Whole(), data = s->RawData();
    EXPECT_EQ(data, std::string(5000, 'I'));
    EXPECT_TRUE(data.data() >= file.data() && data.data() + data.size() <= file.data() + file.size());
    EXPECT_EQ(DictGetInteger(s->Dictionary, "Length", -1), 5000);
  }
}

TEST(DocumentLoad, Recovery) {
  TBody b = Minimal();
  // No cross-reference data, but intact objects and a trailer.
  TLoaded scanned(b.Text + "trailer\n<< /Size 4 /Root 1 0 R >>\n%%EOF\n");
  ASSERT_EQ(scanned.Result, TLoadResult::Loaded);
  EXPECT_TRUE(scanned.Doc->Rebuilt());
  EXPECT_EQ(scanned.Pages(), 1);
  // An updated object scanned: the later header of an object number wins.
  TBody u = Minimal();
  u.Add(4, "(first)");
  u.Add(4, "(second)");
  TLoaded both(u.Text + "trailer\n<< /Size 5 /Root 1 0 R >>\n");
  ASSERT_EQ(both.Result, TLoadResult::Loaded);
  ASSERT_TRUE(Is<TPDFString>(both.Obj(4)));
}

// An object stream holding Bodies as objects First, First + 1, ...
std::string ObjectStream(int First, const std::vector<std::string>& Bodies) {
  size_t first;
  std::string data = test::ObjectStreamData(First, Bodies, first);
  return "<< /Type /ObjStm /N " + std::to_string(Bodies.size()) + " /First " + std::to_string(first) + " /Length " +
         std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Files that lost their trailer (cut short, or a cross-reference stream that
// startxref misses): the catalog, else a flat tree over the page objects, and
// the information dictionary are found again; without page objects, or with an
// encryption dictionary that nothing ties to the file, they stay unloadable.
TEST(DocumentLoad, RecoveryWithoutATrailer) {
  const std::string info = "<< /Title (Found) /Producer (P) /CreationDate (D:20240101) >>";
  // Two pages, an information dictionary and, later, an annotation that holds a date too.
  TPdfBuilder full = test::SimpleDocument({"BT ET", "BT ET"});
  full.Info = full.Add(info);
  full.Add("<< /Type /Annot /Subtype /Text /CreationDate (D:20250101) /Rect [0 0 1 1] >>");
  std::string built = full.Build();
  std::string cutShort = built.substr(0, built.find("xref\n"));
  std::string cutInside = cutShort.substr(0, cutShort.size() - 30);

  TBody noCatalog;
  noCatalog.Add(7, "<< /Type /Page /MediaBox [0 0 100 100] >>");
  noCatalog.Add(3, "<< /Type /Page /MediaBox [0 0 200 200] >>");
  TBody noPages;
  noPages.Add(1, "<< /Type /Catalog >>");
  noPages.Add(2, "<< /Producer (P) >>");
  TBody encrypted = Minimal();
  encrypted.Add(4, "<< /Filter /Standard /V 2 /R 3 /Length 128 /O <00> /U <00> /P -4 >>");

  // Catalog, pages, page and information in an object stream; the
  // cross-reference stream after it holds the trailer's entries.
  TBody packed;
  packed.Add(1, ObjectStream(2, {"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Count 1 /Kids [4 0 R] >>",
                                 "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 400] >>", info}));
  std::string packedCut = packed.Text;
  packed.Add(6, "<< /Type /XRef /Size 7 /W [1 2 1] /Root 2 0 R /Info 5 0 R /Length 0 >>\nstream\n\nendstream");
  std::string packedPastEnd = packed.Text + "startxref\n999999\n%%EOF\n";

  struct TCase {
    const char* Name;
    std::string Bytes;
    TLoadResult Result;
    int Pages;
    const char* Title;
  } cases[] = {
      {"catalog", Minimal().Text + "%%EOF\n", TLoadResult::Loaded, 1, ""},
      {"cut short", cutShort, TLoadResult::Loaded, 2, "Found"},
      {"cut inside the last object", cutInside, TLoadResult::Loaded, 2, "Found"},
      {"no catalog", noCatalog.Text, TLoadResult::Loaded, 2, ""},
      {"no page objects", noPages.Text, TLoadResult::NotLoadable, 0, ""},
      {"nothing at all", "%PDF-1.4\n%%EOF\n", TLoadResult::NotLoadable, 0, ""},
      {"an encryption dictionary", encrypted.Text, TLoadResult::NotLoadable, 0, ""},
      {"startxref past the end", packedPastEnd, TLoadResult::Loaded, 1, "Found"},
      {"cut before the cross-reference stream", packedCut, TLoadResult::Loaded, 1, ""},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoaded d(c.Bytes);
    ASSERT_EQ(d.Result, c.Result);
    if (c.Result != TLoadResult::Loaded) continue;
    EXPECT_TRUE(d.Doc->Rebuilt());
    EXPECT_EQ(d.Pages(), c.Pages);
    EXPECT_EQ(d.Doc->GetInfoEntry("Title"), c.Title);
  }
  // The flat tree keeps the pages in file order.
  TLoaded flat(noCatalog.Text);
  ASSERT_EQ(flat.Result, TLoadResult::Loaded);
  TPDFArray* kids = As<TPDFArray>(DictGet(flat.Doc->GetPagesRoot(), "Kids", true));
  ASSERT_NE(kids, nullptr);
  EXPECT_EQ(As<TPDFIndRef>(kids->Items(0))->ObjNum, 7);
}

TEST(DocumentLoad, CatalogWithoutPages) {
  TBody b;
  b.Add(1, "<< /Type /Catalog >>");
  long at = static_cast<long>(b.Text.size());
  TLoaded d(b.Text + "xref\n0 2\n" + Entry(0, 65535, 'f') + Entry(b.Offsets[1], 0, 'n') +
            "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
  EXPECT_EQ(d.Result, TLoadResult::NotLoadable);
}

TEST(DocumentLoad, RenumberingFix) {
  // A table that starts at object 2 while the objects are written from 1.
  TBody b = Minimal();
  long at = static_cast<long>(b.Text.size());
  std::string t = "xref\n2 3\n";
  for (int n = 1; n <= 3; ++n) t += Entry(b.Offsets[n], 0, 'n');
  TLoaded d(b.Text + t + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_FALSE(d.Doc->Rebuilt());
  EXPECT_EQ(d.Pages(), 1);
}

TEST(DocumentLoad, LinearizationFlag) {
  TBody b;
  b.Add(5, "<< /Linearized 1 /L 1000 /N 1 >>");
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  b.Add(3, "<< /Type /Page /Parent 2 0 R >>");
  long at = static_cast<long>(b.Text.size());
  std::string t = "xref\n0 6\n" + Entry(0, 65535, 'f');
  for (int n = 1; n <= 5; ++n) t += n == 4 ? Entry(0, 0, 'f') : Entry(b.Offsets[n], 0, 'n');
  TLoaded d(b.Text + t + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
  ASSERT_EQ(d.Result, TLoadResult::Loaded);
  EXPECT_TRUE(d.Doc->Linearized());
  EXPECT_EQ(As<TPDFDictionary>(d.Obj(5))->EntryCount(), 0);
}

}  // namespace
}  // namespace pagelore
