#include "fonts/cmap_parser.h"

#include <algorithm>

namespace pagelore {

namespace {

constexpr TByteSet kWhitespace(std::string_view("\0\t\n\f\r ", 6));
constexpr TByteSet kLineEnds("\r\n");
// Bytes that end a plain token.
constexpr TByteSet kNonToken(std::string_view("\0\t\n\f\r %[]", 9));

enum class TSection : uint8_t { None, CMap, Codespace, BfChar, BfRange, CidChar, CidRange };

struct TSectionKeywords {
  TSection Section;
  std::string_view Begin;
  std::string_view End;
  int EntryTokens;
};

constexpr TSectionKeywords kSections[] = {
    {TSection::Codespace, "begincodespacerange", "endcodespacerange", 2},
    {TSection::BfChar, "beginbfchar", "endbfchar", 2},
    {TSection::BfRange, "beginbfrange", "endbfrange", 3},
    {TSection::CidChar, "begincidchar", "endcidchar", 2},
    {TSection::CidRange, "begincidrange", "endcidrange", 3},
};

const TSectionKeywords* SectionFor(TSection s) {
  for (const TSectionKeywords& k : kSections)
    if (k.Section == s) return &k;
  return nullptr;
}

enum class TValue : uint8_t { Ok, Invalid, Fail };

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "<hex>" is unsigned, kept modulo 2^32 (invalid past 63 bits or with a
// non-hex digit); anything else must be a 32-bit decimal integer, invalid when
// negative. A token of neither form fails the parse.
TValue CodeValue(std::string_view Token, uint32_t& Value) {
  Value = 0;
  if (!Token.empty() && Token.front() == '<') {
    std::string_view digits = Token.substr(1);
    if (!digits.empty() && digits.back() == '>') digits.remove_suffix(1);
    if (digits.empty()) return TValue::Invalid;
    uint64_t v = 0;
    for (char c : digits) {
      int h = Hex(c);
      if (h < 0 || v > (uint64_t(INT64_MAX) >> 4)) return TValue::Invalid;
      v = (v << 4) | uint64_t(h);
    }
    Value = static_cast<uint32_t>(v);
    return TValue::Ok;
  }
  size_t i = 0;
  bool negative = false;
  if (i < Token.size() && (Token[i] == '-' || Token[i] == '+')) negative = Token[i++] == '-';
  if (i >= Token.size()) return TValue::Fail;
  int64_t v = 0;
  for (; i < Token.size(); ++i) {
    char c = Token[i];
    if (c < '0' || c > '9') return TValue::Fail;
    v = v * 10 + (c - '0');
    if (v > int64_t(INT32_MAX) + 1) return TValue::Fail;
  }
  if (negative) return TValue::Invalid;
  if (v > INT32_MAX) return TValue::Fail;
  Value = static_cast<uint32_t>(v);
  return TValue::Ok;
}

bool IsOneByteSource(std::string_view Token) {
  return Token.size() == 4 && Token.front() == '<' && Token.back() == '>';
}

// The count before a section keyword; 0 when it is not a decimal integer.
int64_t EntryCount(std::string_view Token) {
  if (Token.empty() || Token.size() > 18) return 0;
  size_t i = (Token[0] == '-' || Token[0] == '+') ? 1 : 0;
  if (i >= Token.size()) return 0;
  int64_t v = 0;
  for (; i < Token.size(); ++i) {
    if (Token[i] < '0' || Token[i] > '9') return 0;
    v = v * 10 + (Token[i] - '0');
  }
  return Token[0] == '-' ? -v : v;
}

class TParseRun {
 public:
  TParseRun(TCMapParser& Parser, TCMap& CMap, TCMapTables& Tables) : P(Parser), C(CMap), T(Tables) {}

  bool Run() {
    TSection section = TSection::None;
    int64_t expected = 0;
    int position = 0;
    std::string_view h1, h2;  // the last two tokens; entries need no more
    for (;;) {
      std::string_view tok = P.NextToken();
      if (tok.empty()) break;
      if (tok == "/CMapType") {
        tok = P.NextToken();
        if (tok.empty()) break;
        if (tok == "0" || tok == "1") C.MappingKind = kCMapKindCID;
        if (tok == "2") C.MappingKind = kCMapKindUnicode;
      }
      if (tok == "/WMode") {
        tok = P.NextToken();
        if (tok.empty()) break;
        if (tok == "1") C.Vertical = true;
      }
      if (tok == "usecmap") C.ParentName = std::string(h1.empty() ? h1 : h1.substr(1));
      if (tok == "begincmap") {
        section = TSection::CMap;
      } else if (section == TSection::CMap) {
        for (const TSectionKeywords& k : kSections) {
          if (tok != k.Begin) continue;
          section = k.Section;
          expected = EntryCount(h1);
          position = 0;
          break;
        }
      } else if (const TSectionKeywords* k = SectionFor(section)) {
        if (expected > 0) {
          // An end keyword met inside an unfinished entry is read as part of it.
          if (++position == k->EntryTokens) {
            position = 0;
            --expected;
            if (!Entry(section, h2, h1, tok, expected)) return false;
          }
        }
        if (tok == k->End) {
          section = TSection::CMap;
          expected = 0;
        }
      }
      h2 = h1;
      h1 = tok;
      if (tok == "endcmap") break;
    }
    return true;
  }

 private:
  bool Entry(TSection Section, std::string_view H2, std::string_view H1, std::string_view Tok, int64_t& Expected) {
    switch (Section) {
      case TSection::Codespace: {
        uint32_t a, b;
        return CodeValue(H1, a) != TValue::Fail && CodeValue(Tok, b) != TValue::Fail;
      }
      case TSection::BfChar:
        if (IsOneByteSource(H1)) C.HasOneByteCodes = true;
        return BfChar(H1, Tok);
      case TSection::BfRange:
        if (IsOneByteSource(H2)) C.HasOneByteCodes = true;
        return BfRange(H2, H1, Tok);
      case TSection::CidChar:
        if (IsOneByteSource(H1)) C.HasOneByteCodes = true;
        return Cid(H1, H1, Tok);
      case TSection::CidRange:
        if (IsOneByteSource(H2)) C.HasOneByteCodes = true;
        if (Tok == "[") {
          Expected = 0;
          return true;
        }
        return Cid(H2, H1, Tok);
      default: return true;
    }
  }

  // A destination: "<...>" gives one UTF-16 unit per four hex digits (a
  // partial group is dropped); any other token is one unit read as a code value.
  TValue Destination(std::string_view Tok, TUnicodeMapping& M) {
    M.UnitCount = 0;
    std::fill(std::begin(M.Units), std::end(M.Units), uint16_t(0));
    if (!Tok.empty() && Tok.front() == '<') {
      std::string_view digits = Tok.substr(1);
      if (!digits.empty() && digits.back() == '>') digits.remove_suffix(1);
      bool valid = true;
      for (size_t g = 0; g + 4 <= digits.size(); g += 4) {
        uint32_t unit = 0;
        for (size_t i = g; i < g + 4; ++i) {
          int h = Hex(digits[i]);
          if (h < 0) valid = false;
          unit = (unit << 4) | uint32_t(h < 0 ? 0 : h);
        }
        if (M.UnitCount < 4) M.Units[M.UnitCount++] = static_cast<uint16_t>(unit);
      }
      return valid ? TValue::Ok : TValue::Invalid;
    }
    uint32_t v;
    TValue r = CodeValue(Tok, v);
    if (r == TValue::Ok) {
      M.Units[0] = static_cast<uint16_t>(v);
      M.UnitCount = 1;
    }
    return r;
  }

  void AddUnicode(const TUnicodeMapping& M) {
    if (T.UnicodeMappings.size() < kMaxCMapEntries) T.UnicodeMappings.push_back(M);
  }

  bool BfChar(std::string_view Src, std::string_view Dst) {
    TUnicodeMapping m{};
    TValue s = CodeValue(Src, m.Low);
    TValue d = Destination(Dst, m);
    if (s == TValue::Fail || d == TValue::Fail) return false;
    m.High = m.Low;
    if (s == TValue::Ok && d == TValue::Ok) AddUnicode(m);
    return true;
  }

  bool BfRange(std::string_view Low, std::string_view High, std::string_view Dst) {
    TUnicodeMapping m{};
    TValue l = CodeValue(Low, m.Low);
    TValue h = CodeValue(High, m.High);
    if (l == TValue::Fail || h == TValue::Fail) return false;
    bool sourcesValid = l == TValue::Ok && h == TValue::Ok && Low.size() == High.size();
    if (Dst == "[") {
      // One destination per code, each a single-code entry; the array is one entry.
      if (sourcesValid) {
        for (uint64_t c = m.Low; c <= m.High; ++c) {
          std::string_view tok = P.NextToken();
          if (tok.empty()) return true;
          TUnicodeMapping one{};
          TValue d = Destination(tok, one);
          if (d == TValue::Fail) return false;
          one.Low = one.High = static_cast<uint32_t>(c);
          if (d == TValue::Ok) AddUnicode(one);
        }
      }
      for (std::string_view tok = P.NextToken(); !tok.empty() && tok != "]"; tok = P.NextToken()) {
      }
      return true;
    }
    TValue d = Destination(Dst, m);
    if (d == TValue::Fail) return false;
    if (sourcesValid && d == TValue::Ok) AddUnicode(m);
    return true;
  }

  bool Cid(std::string_view Low, std::string_view High, std::string_view CID) {
    TCIDMapping m{};
    uint32_t cid = 0;
    TValue l = CodeValue(Low, m.Low);
    TValue h = CodeValue(High, m.High);
    TValue c = CodeValue(CID, cid);
    if (l == TValue::Fail || h == TValue::Fail || c == TValue::Fail) return false;
    m.FirstCID = static_cast<uint16_t>(cid);
    if (l == TValue::Ok && h == TValue::Ok && c == TValue::Ok && Low.size() == High.size() &&
        T.CIDMappings.size() < kMaxCMapEntries)
      T.CIDMappings.push_back(m);
    return true;
  }

  TCMapParser& P;
  TCMap& C;
  TCMapTables& T;
};

}  // namespace

TCMapParser::TCMapParser(std::string_view Text) {
  Buffer_.SetMemory(Text);
}

std::string_view TCMapParser::NextToken() {
  TByteBuffer& b = Buffer_;
  int64_t skip = b.FindNotIn(kWhitespace);
  if (skip < 0) {
    b.SeekTo(b.Length());
    return {};
  }
  b.Skip(skip);
  int c = b.ByteAt(0);
  int64_t length = -1;
  if (c == '%') {
    length = b.FindAnyOf(kLineEnds);
  } else if (c == '[' || c == ']') {
    length = 1;
  } else if (c == '<') {
    int64_t close = b.FindByte('>');
    // "<<" runs through the first ">" and one byte more.
    if (close >= 0) length = std::min(close + (b.ByteAt(1) == '<' ? 2 : 1), b.Length() - b.Position());
  } else {
    length = b.FindAnyOf(kNonToken);
  }
  if (length <= 0) {
    b.SeekTo(b.Length());
    return {};
  }
  return b.ReadChunk(length);
}

bool TCMapParser::Parse(TCMap& CMap) {
  auto tables = std::make_shared<TCMapTables>();
  bool ok = TParseRun(*this, CMap, *tables).Run();
  tables->CIDMappings.shrink_to_fit();
  tables->UnicodeMappings.shrink_to_fit();
  tables->BuildIndexes();
  CMap.SetTables(std::move(tables));
  return ok;
}

bool ParseCMap(std::string_view Text, TCMap& CMap) {
  TCMapParser parser(Text);
  return parser.Parse(CMap);
}

}  // namespace pagelore
