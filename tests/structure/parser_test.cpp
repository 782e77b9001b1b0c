#include "structure/parser.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "structure/indirect_reader.h"
#include "structure/pdf_structure.h"

namespace pagelore {
namespace {

// Parses Text and writes the result back out (single-line dictionaries).
std::string Reparse(std::string_view text, size_t* consumed = nullptr) {
  TPDFStructure t;
  t.MultiLineDictionaries = false;
  size_t c = 0;
  TPDFObject* o = t.ParseObject(text, c);
  if (consumed) *consumed = c;
  std::string s = o->Text();
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

TEST(Parser, Forms) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<</A 1 /B>>", "<< /A 1 >>"},
      {"<</A 1 /A 2>>", "<< /A 2 >>"},
      {"[1 0 R 2 0 R]", "[ 1 0 R 2 0 R ]"},
      {"[1 2 R]", "[ 1 2 R ]"},
      {"[1 2 3]", "[ 1 2 3 ]"},
      {"[1 -2 R]", "[ 1 -2 ]"},
      {"[1.0 0 R]", "[ 1 0 ]"},
      {"[1-2]", "[ 1 -2 ]"},
      {"[1.2.3]", "[ 1.2 0.3 ]"},
      {"[--5]", "[ 0 -5 ]"},
      {"-.5", "-0.5"},
      {"00000012", "12"},
      {"123456789012", "123456789012"},
      {"0.1234567891", "0.1235"},
      {"5.", "5"},
      {"(a\\(b\\)c)", "(a\\(b\\)c)"},
      {"(line\\\nnext)", "(linenext)"},
      {"(\\101)", "(A)"},
      {"(\\x)", "(x)"},
      {"(a\r\nb)", "(a\\nb)"},
      {"(a\rb)", "(a\\nb)"},
      {"(\\0053)",
       "(\x05"
       "3)"},
      {"(nested (parens) ok)", "(nested \\(parens\\) ok)"},
      {"<4E 6F7>", "<4E6F70>"},
      {"<4e6f>", "<4E6F>"},
      {"/A#20B", "/A#20B"},
      {"/A#2", "/A#232"},
      {"/#2341", "/#2341"},
      {"[/ ]", "[ / ]"},
      {"true]", "true"},
      {"null", "null"},
      {"% comment\n 42", "42"},
      {"[/a/b]", "[ /a /b ]"},
      {"<< /K [ 1 2 ] /D << /X (y) >> >>", "<<\n/K [ 1 2 ]\n/D << /X (y) >>\n>>"},
  };
  for (auto& c : cases) EXPECT_EQ(Reparse(c.in), c.out) << c.in;
}

TEST(Parser, WhatDoesNotRead) {
  // Keywords, a stray '+', an unterminated literal and a value-less key all read as nothing.
  for (const char* in : {"truex", "R", "endobj", "+5", "(unterminated", ")", "/"}) EXPECT_EQ(Reparse(in), "null") << in;
  EXPECT_EQ(Reparse("<</A (open"), "<< >>");
  EXPECT_EQ(Reparse("[1 2"), "[ 1 2 ]");
  EXPECT_EQ(Reparse("<AB"), "<A0>");  // unterminated hex runs to the end, without the last byte
  size_t consumed = 0;
  Reparse("  42 rest", &consumed);
  EXPECT_EQ(consumed, 4u);
}

TEST(Parser, NestingBound) {
  // Past the bound a value stands as null where it is; what holds it is kept.
  std::string deep(100000, '[');
  const std::string kept = Reparse(deep);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '['), kMaxParseDepth);
  EXPECT_NE(kept.find("null"), std::string::npos);
  // The deep part is passed over whole (a bracket inside a string included) and the items after it read.
  EXPECT_EQ(Reparse("[" + std::string(300, '[') + "(a]) " + std::string(300, ']') + " 7]"),
            Reparse("[" + std::string(255, '[') + "null" + std::string(255, ']') + " 7]"));
  std::string ok = std::string(100, '[') + std::string(100, ']');
  EXPECT_NE(Reparse(ok), "null");
}

TEST(Parser, StringDecodersForContent) {
  EXPECT_EQ(DecodeLiteralString("(a\\nb\\051\\\\)"), "a\nb)\\");
  EXPECT_EQ(DecodeLiteralString("(a\r\nb)"), "a\r\nb");  // no end-of-line conversion here
  EXPECT_EQ(DecodeLiteralString("(a\\\r\nb)"), "ab");
  EXPECT_EQ(DecodeLiteralString("(\\q)"), "q");
  EXPECT_EQ(DecodeHexString("<48 65 6c6C6F>"), "Hello");
  EXPECT_EQ(DecodeHexString("<4>"), "@");
  EXPECT_EQ(DecodeHexString("<ZZ41>"), std::string("\0A", 2));  // a pair beyond F gives 0
  EXPECT_EQ(DecodeHexString("4142"), "");
}

struct TReadCase {
  const char* text;
  int obj, gen;
  const char* expect;  // write-out of the result, "null" for a null
};

TEST(Parser, IndirectObjects) {
  TReadCase cases[] = {
      {"7 0 obj\n<< /A 1 >>\nendobj", 7, 0, "<< /A 1 >>"},
      {"7 0 obj\n(x)\nendobj", 7, 1, "null"},
      {"7 0 obj%c\n1\nendobj", 7, 0, "null"},
      {"7 0 obj<< /A 1 >>endobj", 7, 0, "<< /A 1 >>"},
      {"7 0 obj[1]endobj", 7, 0, "[ 1 ]"},
      {"\n\n 12 3 obj 5 endobj", 12, 3, "5"},
  };
  for (auto& c : cases) {
    TPDFStructure t;
    t.MultiLineDictionaries = false;
    TPDFObject* o = ReadIndirectObject(t, {}, c.text, c.obj, c.gen);
    std::string s = o->Text();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    EXPECT_EQ(s, c.expect) << c.text;
    if (!Is<TPDFNull>(o)) {
      EXPECT_TRUE(o->IsIndirect);
      EXPECT_EQ(o->IndirectObjNum, c.obj);
    }
  }
}

// The stream data ReadIndirectObject finds for a dictionary with this /Length.
std::string StreamData(const std::string& length, const std::string& afterData) {
  std::string text = "5 0 obj\n<< /Length " + length + " >>\nstream\r\n0123456789" + afterData;
  TPDFStructure t;
  TPDFStream* s = As<TPDFStream>(ReadIndirectObject(t, {}, text, 5, 0));
  return s ? std::string(s->RawData()) : std::string("<no stream>");
}

TEST(Parser, StreamExtents) {
  EXPECT_EQ(StreamData("10", "\nendstream\nendobj"), "0123456789");
  // Ten too long: exactly /Length bytes, running into the keyword.
  EXPECT_EQ(StreamData("20", "\r\nendstream\nendobj\n"), "0123456789\r\nendstrea");
  // Five too short: extended by the distance to "endstream".
  EXPECT_EQ(StreamData("5", "\r\nendstream\nendobj"), "0123456789\r\n");
  // A length past the end of the object text, or none that can be used: the
  // data ends before the first "endstream" (without its line end).
  EXPECT_EQ(StreamData("500", "\nendstream\nendobj"), "0123456789");
  EXPECT_EQ(StreamData("/Foo", "\nendstream"), "0123456789");
  EXPECT_EQ(StreamData("/Foo", "\r\nendstream"), "0123456789");
  EXPECT_EQ(StreamData("/Foo", "endstream"), "0123456789");
  EXPECT_EQ(StreamData("10", "\nendobj and no keyword"), "<no stream>");
  EXPECT_EQ(StreamData("/Foo", "\nendobj and no keyword"), "<no stream>");
  // Without a usable length only a "stream" right after the dictionary makes a stream.
  TPDFStructure t;
  EXPECT_EQ(As<TPDFStream>(
                ReadIndirectObject(t, {}, "5 0 obj\n<< /A 1 >>\nendobj\n6 0 obj << >>\nstream\nxy\nendstream", 5, 0)),
            nullptr);
}

TEST(Parser, StreamLengthByReference) {
  TPDFStructure t;
  TPDFNumeric* len = t.CreateNumeric(4);
  TLengthResolver r{
      [](void* ctx, int32_t num) -> TPDFObject* { return num == 9 ? static_cast<TPDFObject*>(ctx) : nullptr; }, len};
  TPDFStream* s =
      As<TPDFStream>(ReadIndirectObject(t, r, "5 0 obj\n<< /Length 9 0 R >>\nstream\nabcd\nendstream", 5, 0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->RawData(), "abcd");
  EXPECT_EQ(DictGetInteger(s->Dictionary, "Length", -1), 4);
  // A reference that resolves to nothing ends the data at "endstream".
  s = As<TPDFStream>(ReadIndirectObject(t, r, "5 0 obj\n<< /Length 8 0 R >>\nstream\nabcdef\nendstream", 5, 0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->RawData(), "abcdef");
}

}  // namespace
}  // namespace pagelore
