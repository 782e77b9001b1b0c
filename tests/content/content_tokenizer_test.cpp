// The content tokenizer: tokens as the lexical rule splits them, from text
// held in a string (ended by its NUL) and from a view into other text; and
// the end of literal strings, found many bytes at a time, as the plain
// reading of nesting and escapes finds it.
#include "content/content_tokenizer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pagelore {
namespace {

using namespace std::string_literals;

std::vector<std::string> TokensOf(const TContentTokenizer& Start) {
  TContentTokenizer t = Start;
  std::vector<std::string> tokens;
  for (std::string_view tok = t.Next(); !tok.empty(); tok = t.Next()) tokens.emplace_back(tok);
  return tokens;
}

TEST(ContentTokenizer, TokensAsTheRuleSplitsThem) {
  const struct {
    std::string content;
    std::vector<std::string> tokens;
  } cases[] = {
      {"1 0 0 1 5.5 -6 cm", {"1", "0", "0", "1", "5.5", "-6", "cm"}},
      {"/F1 9 Tf[(a)-250(b)]TJ", {"/F1", "9", "Tf", "[", "(a)", "-250", "(b)", "]", "TJ"}},
      {"(x)'(y)\"", {"(x)", "'", "(y)", "\""}},
      {"'x", {"'", "x"}},
      {"% a comment\r\nq %another\nQ%", {"q", "Q"}},
      {"<</A 1>>BDC <48 49>Tj", {"<</A 1>", ">", "BDC", "<48 49>", "Tj"}},
      {"/A/B{}", {"/A", "/B", "{", "}"}},
      {"(a(b)c\\)d)Tj", {"(a(b)c\\)d)", "Tj"}},
      {"(unclosed", {"(unclosed"}},
      {"<41", {"<41"}},
      {"BT\x00\t\x0c"
       "ET"s,
       {"BT", "ET"}},
      {"q Q\n", {"q", "Q"}},
      {"Tj)", {"Tj", ")"}},
      {"n", {"n"}},
      // Plain tokens longer than the eight-byte rounds, one of them running to the end.
      {"/AVeryLongFontName12 -1234.56789012 Tf abcdefghijklmnopq",
       {"/AVeryLongFontName12", "-1234.56789012", "Tf", "abcdefghijklmnopq"}},
      {"12345678/ABCDEFG(x)", {"12345678", "/ABCDEFG", "(x)"}},
      {"  (", {"("}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const std::string& content = c.content;
    EXPECT_EQ(TokensOf(TContentTokenizer(content)), c.tokens) << content;
    // The same text as a view into a longer buffer, whose next byte is regular.
    const std::string longer = content + "xyz";
    EXPECT_EQ(TokensOf(TContentTokenizer(std::string_view(longer).substr(0, content.size()))), c.tokens) << content;
  }
}

// The end of the literal string at Pos by its nesting and escapes, byte by byte.
size_t PlainLiteralEnd(std::string_view C, size_t Pos) {
  int depth = 1;
  ++Pos;
  while (Pos < C.size() && depth > 0) {
    if (C[Pos] == '\\') {
      Pos += 2;
      continue;
    }
    depth += C[Pos] == '(' ? 1 : C[Pos] == ')' ? -1 : 0;
    ++Pos;
  }
  return Pos > C.size() ? C.size() : Pos;
}

TEST(ContentTokenizer, LiteralStringsEndWhereTheirNestingEnds) {
  std::mt19937 rng(27);
  // Mostly letters, so that the brackets and escapes fall anywhere in and
  // around the sixteen-byte steps.
  const std::string alphabet = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa()\\";
  std::uniform_int_distribution<size_t> length(1, 70), pick(0, alphabet.size() - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string c = "(";
    for (size_t n = length(rng); n > 0; --n) c += alphabet[pick(rng)];
    ASSERT_EQ(LiteralStringEnd(c, 0), PlainLiteralEnd(c, 0)) << c;
  }
}

}  // namespace
}  // namespace pagelore
