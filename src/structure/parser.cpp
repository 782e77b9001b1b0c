#include "structure/parser.h"

#include <cstring>

#include "structure/numbers.h"

namespace pagelore {

bool ParseInt64(std::string_view Text, int64_t& Value) {
  Value = 0;
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) {
    negative = Text[i] == '-';
    ++i;
  }
  if (i >= Text.size()) return false;
  uint64_t mag = 0;
  for (; i < Text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(Text[i]);
    if (!IsDigit(c)) return false;
    if (mag > (UINT64_MAX - 9) / 10) return false;
    mag = mag * 10 + (c - '0');
  }
  if (negative) {
    if (mag > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    Value = static_cast<int64_t>(0 - mag);
  } else {
    if (mag > static_cast<uint64_t>(INT64_MAX)) return false;
    Value = static_cast<int64_t>(mag);
  }
  return true;
}

double ParseRealToken(std::string_view Token) {
  while (!Token.empty() && Token.front() == ' ') Token.remove_prefix(1);
  while (!Token.empty() && Token.back() == ' ') Token.remove_suffix(1);
  size_t points = 0;
  for (size_t i = 0; i < Token.size(); ++i) {
    char c = Token[i];
    if (c == '.') {
      ++points;
    } else if (c == '-') {
      if (i != 0) return 0;
    } else if (!IsDigit(static_cast<unsigned char>(c))) {
      return 0;
    }
  }
  if (points > 1) return 0;
  if (points == 0) {
    int64_t v;
    return ParseInt64(Token, v) ? static_cast<double>(v) : 0.0;
  }
  bool negative = Token.find('-') != std::string_view::npos;
  size_t dot = Token.find('.');
  std::string_view intPart = Token.substr(0, dot);
  if (!intPart.empty() && intPart.front() == '-') intPart.remove_prefix(1);
  int64_t ip = 0;
  if (!intPart.empty() && !ParseInt64(intPart, ip)) ip = 0;
  std::string_view frac = Token.substr(dot + 1);
  if (frac.size() > 9) frac = frac.substr(0, 9);
  double value = static_cast<double>(ip < 0 ? -ip : ip);
  if (!frac.empty()) {
    int64_t f = 0;
    if (ParseInt64(frac, f)) {
      double div = 1;
      for (size_t i = 0; i < frac.size(); ++i) div *= 10;
      value += static_cast<double>(f) / div;
    }
  }
  return negative ? -value : value;
}

namespace {

class TObjectParser {
 public:
  TObjectParser(TPDFStructure& table, std::string_view text) : T(table), S(text), L(text.size()) {}

  TPDFObject* ParseTop(size_t& consumed) {
    SkipBlanks();
    TPDFObject* obj = nullptr;
    if (!Failed) obj = ScanObject();
    consumed = Pos;
    if (Failed || !obj) return T.CreateNull();
    return obj;
  }

 private:
  unsigned char At(size_t p) const { return static_cast<unsigned char>(S[p]); }
  // Bytes after the current one.
  size_t After() const { return Pos < L ? L - Pos - 1 : 0; }

  void SkipBlanks() {
    if (L == 0) return;
    for (;;) {
      while (Pos < L - 1 && IsPDFWhitespace(At(Pos))) ++Pos;
      while (Pos < L - 1 && At(Pos) == '%') {
        while (Pos < L - 1 && At(Pos) != '\n' && At(Pos) != '\r') ++Pos;
      }
      if (Pos >= L - 1) return;
      unsigned char c = At(Pos);
      if (!IsPDFWhitespace(c) && c != '%') return;
    }
  }

  bool KeywordAt(std::string_view kw) const {
    size_t r = After();
    if (r + 1 < kw.size()) return false;
    if (S.compare(Pos, kw.size(), kw) != 0) return false;
    size_t need = kw.size() - 1;  // bytes after the current one inside the keyword
    if (r == need) return true;
    unsigned char next = At(Pos + kw.size());
    return IsPDFWhitespace(next) || IsPDFDelimiter(next);
  }

  TPDFObject* ScanObject() {
    if (Pos >= L) return nullptr;
    if (T.ObjectCount() >= T.ParseLimit) {
      Failed = true;
      return nullptr;
    }
    size_t r = After();
    unsigned char c = At(Pos);
    if (r >= 3 && c == '<' && At(Pos + 1) == '<') return ScanDictionary();
    if (r >= 1 && c == '[') return ScanArray();
    if (c == 't' && KeywordAt("true")) {
      Pos += 4;
      return T.CreateBoolean(true);
    }
    if (c == 'f' && KeywordAt("false")) {
      Pos += 5;
      return T.CreateBoolean(false);
    }
    if (c == 'n' && KeywordAt("null")) {
      Pos += 4;
      return T.CreateNull();
    }
    if (c == '-' || c == '.' || IsDigit(c)) return ScanNumberOrReference();
    if (r >= 1 && c == '(') return ScanLiteralString();
    if (r >= 1 && c == '<') return ScanHexString();
    if (r >= 1 && c == '/') return ScanName();
    return nullptr;
  }

  // True when the value starting here is nested deeper than values are
  // followed: it is then passed over whole and stands as null, so that one
  // absurd value does not take the object around it down.
  bool TooDeep() const { return Depth >= kMaxParseDepth; }

  TPDFObject* SkipTooDeep() {
    int nest = 0;
    while (Pos < L) {
      const unsigned char c = At(Pos);
      if (c == '(') {
        int parens = 0;
        for (; Pos < L; ++Pos) {
          const unsigned char s = At(Pos);
          if (s == '\\') {
            ++Pos;
          } else if (s == '(') {
            ++parens;
          } else if (s == ')' && --parens == 0) {
            break;
          }
        }
      } else if (c == '%') {
        while (Pos < L && At(Pos) != '\n' && At(Pos) != '\r') ++Pos;
        continue;
      } else if (c == '<' && Pos + 1 < L && At(Pos + 1) == '<') {
        ++nest;
        ++Pos;
      } else if (c == '<') {
        while (Pos < L && At(Pos) != '>') ++Pos;
      } else if (c == '[') {
        ++nest;
      } else if ((c == '>' && Pos + 1 < L && At(Pos + 1) == '>') || c == ']') {
        if (c == '>') ++Pos;
        if (--nest <= 0) {
          ++Pos;
          break;
        }
      }
      ++Pos;
    }
    if (Pos > L) Pos = L;
    return T.CreateNull();
  }

  TPDFObject* ScanDictionary() {
    if (TooDeep()) return SkipTooDeep();
    ++Depth;
    Pos += 2;
    TPDFDictionary* d = T.CreateDictionary();
    for (;;) {
      SkipBlanks();
      TPDFObject* k = ScanObject();
      if (Failed) break;
      SkipBlanks();
      TPDFObject* v = ScanObject();
      if (Failed) break;
      TPDFName* key = As<TPDFName>(k);
      if (!key || !v) break;
      d->PutParsed(key, v);
    }
    if (!Failed && Pos + 1 < L && At(Pos) == '>' && At(Pos + 1) == '>') Pos += 2;
    --Depth;
    return d;
  }

  TPDFObject* ScanArray() {
    if (TooDeep()) return SkipTooDeep();
    ++Depth;
    Pos += 1;
    TPDFArray* a = T.CreateArray();
    bool first = true;
    for (;;) {
      SkipBlanks();
      TPDFObject* item = ScanObject();
      if (Failed || !item) break;
      a->Add(item);
      if (first) {
        first = false;
        // Arrays of references (page lists) are sized once.
        if (Is<TPDFIndRef>(item) && Pos < L && At(Pos) != ']') {
          size_t end = S.find(']', Pos + 1);
          if (end == std::string_view::npos) end = L - 1;
          int32_t count = 0;
          for (size_t i = Pos + 1; i <= end && i < L; ++i)
            if (At(i) == 'R') ++count;
          a->Reserve(count);
        }
      }
    }
    if (!Failed && Pos < L && At(Pos) == ']') Pos += 1;
    --Depth;
    return a;
  }

  // A number token: the first byte, then digits and at most one point.
  std::string_view ScanNumberToken(bool& hasPoint) {
    size_t start = Pos;
    hasPoint = At(Pos) == '.';
    ++Pos;
    while (Pos < L) {
      unsigned char c = At(Pos);
      if (IsDigit(c)) {
        ++Pos;
      } else if (c == '.' && !hasPoint) {
        hasPoint = true;
        ++Pos;
      } else {
        break;
      }
    }
    return S.substr(start, Pos - start);
  }

  static double TokenValue(std::string_view token, bool hasPoint) {
    std::string norm;
    if (!token.empty() && token.front() == '.') {
      norm = "0";
      norm += token;
    } else {
      norm = token;
    }
    if (!norm.empty() && norm.back() == '.') norm += '0';
    if (!hasPoint && norm.size() <= 8) {
      int64_t v;
      return ParseInt64(norm, v) ? static_cast<double>(v) : 0.0;
    }
    return ParseRealToken(norm);
  }

  TPDFObject* ScanNumberOrReference() {
    bool hasPoint;
    std::string_view tok = ScanNumberToken(hasPoint);
    double first = TokenValue(tok, hasPoint);
    if (!hasPoint) {
      size_t mark = Pos;
      SkipBlanks();
      if (Pos < L && IsDigit(At(Pos))) {
        bool secondPoint;
        std::string_view tok2 = ScanNumberToken(secondPoint);
        double second = TokenValue(tok2, secondPoint);
        SkipBlanks();
        if (Pos < L && At(Pos) == 'R') {
          ++Pos;
          return T.CreateIndRef(TruncToInt32(first), TruncToInt32(second));
        }
      }
      Pos = mark;
    }
    return T.CreateNumeric(first);
  }

  TPDFObject* ScanLiteralString() {
    size_t i = Pos + 1;
    int depth = 1;
    while (depth > 0 && i < L) {
      unsigned char c = At(i);
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (c == '\\' && i + 2 < L) {
        unsigned char n = At(i + 1);
        if (n == '(' || n == ')' || n == '\\') ++i;
      }
      ++i;
    }
    if (depth > 0) return nullptr;
    std::string_view raw = S.substr(Pos + 1, i - Pos - 2);
    Pos = i;
    return T.CreateString(DecodeParsedLiteral(raw), false);
  }

  static std::string DecodeParsedLiteral(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    size_t n = raw.size();
    for (size_t i = 0; i < n;) {
      unsigned char c = static_cast<unsigned char>(raw[i]);
      if (c == '\\') {
        if (i + 1 >= n) {
          out += '\\';
          ++i;
          continue;
        }
        unsigned char e = static_cast<unsigned char>(raw[i + 1]);
        if (e >= '0' && e <= '7') {
          unsigned v = 0;
          size_t j = i + 1;
          for (int k = 0; k < 3 && j < n && raw[j] >= '0' && raw[j] <= '7'; ++k, ++j) v = v * 8 + (raw[j] - '0');
          out += static_cast<char>(v & 0xFF);
          i = j;
          continue;
        }
        switch (e) {
          case 'n':
            out += '\n';
            i += 2;
            continue;
          case 'r':
            out += '\r';
            i += 2;
            continue;
          case 't':
            out += '\t';
            i += 2;
            continue;
          case 'b':
            out += '\b';
            i += 2;
            continue;
          case 'f':
            out += '\f';
            i += 2;
            continue;
          case '(':
          case ')':
          case '\\':
            out += static_cast<char>(e);
            i += 2;
            continue;
          case '\n': i += 2; continue;
          case '\r':
            i += 2;
            if (i < n && raw[i] == '\n') ++i;
            continue;
          default:
            ++i;  // the backslash is dropped; the byte is read normally
            continue;
        }
      }
      if (c == '\r') {
        out += '\n';
        ++i;
        if (i < n && raw[i] == '\n') ++i;
        continue;
      }
      out += static_cast<char>(c);
      ++i;
    }
    return out;
  }

  TPDFObject* ScanHexString() {
    size_t close = S.find('>', Pos + 1);
    std::string_view content;
    if (close == std::string_view::npos) {
      content = S.substr(Pos + 1, L - 1 - (Pos + 1));
      Pos = L;
    } else {
      content = S.substr(Pos + 1, close - Pos - 1);
      Pos = close + 1;
    }
    std::string out;
    out.reserve(content.size() / 2 + 1);
    int pending = -1;
    for (char ch : content) {
      int v = HexValue(static_cast<unsigned char>(ch));
      if (v < 0) continue;
      if (pending < 0) {
        pending = v;
      } else {
        out += static_cast<char>(pending << 4 | v);
        pending = -1;
      }
    }
    if (pending >= 0) out += static_cast<char>(pending << 4);
    return T.CreateString(std::move(out), true);
  }

  TPDFObject* ScanName() {
    size_t start = Pos + 1;
    size_t i = start;
    while (i < L && !IsPDFWhitespace(At(i)) && !IsPDFDelimiter(At(i))) ++i;
    std::string_view raw = S.substr(start, i - start);
    Pos = i;
    if (raw.find('#') == std::string_view::npos) return T.CreateName(raw);
    std::string out;
    out.reserve(raw.size());
    for (size_t k = 0; k < raw.size();) {
      if (raw[k] == '#' && k + 2 < raw.size()) {
        int h = HexValue(static_cast<unsigned char>(raw[k + 1]));
        int l = HexValue(static_cast<unsigned char>(raw[k + 2]));
        if (h >= 0 && l >= 0) {
          out += static_cast<char>(h << 4 | l);
          k += 3;
          continue;
        }
      }
      out += raw[k++];
    }
    return T.CreateName(out);
  }

  TPDFStructure& T;
  std::string_view S;
  size_t L;
  size_t Pos = 0;
  int Depth = 0;
  bool Failed = false;
};

bool IsStreamPad(unsigned char c) {
  return c == 0 || c == 9 || c == 12 || c == 32;
}

// The two numbers of an object header, as the indirect-object reader takes them.
int64_t TakeHeaderNumber(std::string_view& text) {
  while (text.size() > 1 && !(IsDigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) text.remove_prefix(1);
  size_t run = 0;
  while (run + 1 < text.size() && (IsDigit(static_cast<unsigned char>(text[run])) || text[run] == '.')) ++run;
  std::string_view tok = text.substr(0, run);
  text.remove_prefix(run);
  if (tok.empty() || tok.find('.') != std::string_view::npos) return 0;
  int64_t v;
  return ParseInt64(tok, v) ? v : 0;
}

// Stream extent once the dictionary at the start of Rest is known to cover
// DictEnd bytes; Length is its /Length entry (not resolved).
bool LocateStreamData(const TLengthResolver& Resolver, std::string_view Rest, size_t DictEnd, TPDFObject* Length,
                      int64_t& Start, int64_t& Count) {
  const int64_t L = static_cast<int64_t>(Rest.size());
  // 1-based positions, as the rules are stated.
  auto at = [&](int64_t p) -> int { return (p >= 1 && p <= L) ? static_cast<unsigned char>(Rest[p - 1]) : -1; };
  auto startsAt = [&](int64_t p, std::string_view kw) {
    return p >= 1 && p - 1 + static_cast<int64_t>(kw.size()) <= L && Rest.compare(p - 1, kw.size(), kw) == 0;
  };
  int64_t p = static_cast<int64_t>(DictEnd) + 1;
  if (L - p < 13) return false;
  size_t kw = Rest.find("stream", static_cast<size_t>(p - 1));
  if (kw == std::string_view::npos) return false;
  int64_t q = static_cast<int64_t>(kw) + 1 + 6;
  while (at(q) >= 0 && IsStreamPad(static_cast<unsigned char>(at(q)))) ++q;
  if (at(q) == '\r') {
    ++q;
    if (at(q) == '\n') ++q;
  } else if (at(q) == '\n') {
    ++q;
  } else {
    return false;
  }
  int64_t start = q;
  // Without a usable length (none, one that does not resolve, or one that is
  // the stream's own object, which is not read yet), or with one that misses
  // the end: the data ends before the first "endstream", and the line end
  // that goes with it.
  // Only a "stream" keyword right after the dictionary makes it a stream then.
  size_t after = DictEnd;
  while (after < Rest.size() && IsPDFWhitespace(static_cast<unsigned char>(Rest[after]))) ++after;
  const bool adjacent = after == kw;
  auto endAtKeyword = [&]() {
    if (!adjacent) return false;
    const size_t f = Rest.find("endstream", static_cast<size_t>(start - 1));
    if (f == std::string_view::npos) return false;
    int64_t end = static_cast<int64_t>(f);  // 0-based, one past the data
    if (end > start - 1 && Rest[static_cast<size_t>(end - 1)] == '\n') --end;
    if (end > start - 1 && Rest[static_cast<size_t>(end - 1)] == '\r') --end;
    Start = start - 1;
    Count = end - Start;
    return true;
  };
  if (TPDFIndRef* ref = As<TPDFIndRef>(Length))
    Length = Resolver.Fetch ? Resolver.Fetch(Resolver.Context, ref->ObjNum) : nullptr;
  TPDFNumeric* num = As<TPDFNumeric>(Length);
  if (!num) return endAtKeyword();
  int64_t n = num->AsInteger();
  // Keep the arithmetic below clear of overflow on absurd lengths.
  if (n > (int64_t(1) << 40)) n = int64_t(1) << 40;
  if (n < -(int64_t(1) << 40)) n = -(int64_t(1) << 40);
  int64_t e = start + n;
  // A length past the object's text: its first "endstream" ends the data.
  if (e > L && endAtKeyword()) return true;
  if (e > L) {
    int64_t found = L - 21;
    for (int64_t s = L - 1; s >= L - 20; --s)
      if (startsAt(s, "endstream")) {
        found = s;
        break;
      }
    e = found;
  }
  q = e;
  if (at(q) >= 0 && IsStreamPad(static_cast<unsigned char>(at(q)))) ++q;
  if (at(q) == 'n') --q;
  if (at(q) == '\r') ++q;
  if (at(q) == '\n') ++q;
  int64_t k = 0;
  bool found = false;
  size_t from = q >= 1 ? static_cast<size_t>(q - 1) : 0;
  size_t f = Rest.find("endstream", from);
  if (f != std::string_view::npos) {
    k = static_cast<int64_t>(f) + 1 - q + 1;
    found = true;
  } else {
    for (int64_t s = q - 1; s >= q - 11; --s)
      if (startsAt(s, "endstream")) {
        k = s - q + 1;
        found = true;
        break;
      }
  }
  if (!found) return endAtKeyword();
  Start = start - 1;
  Count = k > 1 ? n + k - 1 : n;
  return true;
}

}  // namespace

TPDFObject* ParseObject(TPDFStructure& Table, std::string_view Text, size_t& Consumed) {
  TObjectParser p(Table, Text);
  return p.ParseTop(Consumed);
}

bool FindStreamData(const TLengthResolver& Resolver, std::string_view Rest, int64_t& Start, int64_t& Count) {
  if (Rest.find("stream") == std::string_view::npos) return false;
  TPDFStructure scratch;
  size_t consumed = 0;
  TPDFObject* obj = ParseObject(scratch, Rest, consumed);
  if (static_cast<int64_t>(Rest.size()) - static_cast<int64_t>(consumed) - 1 < 13) return false;
  TPDFDictionary* d = As<TPDFDictionary>(obj);
  if (!d) return false;
  return LocateStreamData(Resolver, Rest, consumed, d->Get("Length"), Start, Count);
}

namespace {

// Reads "ObjNum GenNum obj" off the start of T; false when the header names
// another object or is not one.
bool TakeObjectHeader(std::string_view& t, int32_t ObjNum, int32_t GenNum) {
  int64_t a = TakeHeaderNumber(t);
  int64_t b = TakeHeaderNumber(t);
  if (a != ObjNum || b != GenNum) return false;
  while (t.size() > 1 && IsPDFWhitespace(static_cast<unsigned char>(t[0]))) t.remove_prefix(1);
  bool glued = t.starts_with("obj(") || t.starts_with("obj<<") || t.starts_with("obj[") || t.starts_with("obj/");
  std::string_view keyword;
  if (glued) {
    keyword = t.substr(0, 3);
  } else {
    size_t ws = 0;
    while (ws < t.size() && !IsPDFWhitespace(static_cast<unsigned char>(t[ws]))) ++ws;
    keyword = ws < t.size() ? t.substr(0, ws) : std::string_view();
  }
  if (keyword != "obj") return false;
  t.remove_prefix(keyword.size());
  while (!t.empty() && IsPDFWhitespace(static_cast<unsigned char>(t[0]))) t.remove_prefix(1);
  return true;
}

}  // namespace

bool IndirectHeaderMatches(std::string_view Text, int32_t ObjNum, int32_t GenNum) {
  return TakeObjectHeader(Text, ObjNum, GenNum);
}

TPDFObject* ReadIndirectObject(TPDFStructure& Table, const TLengthResolver& Resolver, std::string_view Text,
                               int32_t ObjNum, int32_t GenNum, TStreamData Data) {
  std::string_view t = Text;
  if (!TakeObjectHeader(t, ObjNum, GenNum)) return Table.CreateNull();
  std::string_view rest = t;

  size_t consumed = 0;
  TPDFObject* v = ParseObject(Table, rest, consumed);
  TPDFObject* result = v;
  if (TPDFDictionary* d = As<TPDFDictionary>(v)) {
    int64_t start = 0, count = 0;
    // The dictionary just parsed is what a scratch parse of Rest would give, so its
    // extent and /Length serve the stream search directly.
    if (rest.find("stream") != std::string_view::npos &&
        LocateStreamData(Resolver, rest, consumed, d->Get("Length"), start, count)) {
      std::string_view data;
      if (count > 0 && start < static_cast<int64_t>(rest.size())) {
        int64_t avail = static_cast<int64_t>(rest.size()) - start;
        data = rest.substr(static_cast<size_t>(start), static_cast<size_t>(count < avail ? count : avail));
      }
      TPDFStream* s = Table.CreateStream(std::string(), false);
      if (Data == TStreamData::Borrowed)
        s->BorrowRawData(data);
      else
        s->SetRawData(std::string(data));
      s->Dictionary->AssignEntries(d);
      s->Dictionary->SetValue("Length", Table.CreateNumeric(static_cast<double>(data.size())));
      result = s;
    }
  }
  result->MarkIndirect(ObjNum, GenNum);
  return result;
}

std::string_view NameTokenKey(std::string_view Token, std::string& Storage) {
  if (!Token.empty() && Token[0] == '/') Token.remove_prefix(1);
  if (Token.find('#') == std::string_view::npos) return Token;
  Storage.clear();
  for (size_t k = 0; k < Token.size();) {
    if (Token[k] == '#' && k + 2 < Token.size()) {
      int h = HexValue(static_cast<unsigned char>(Token[k + 1]));
      int l = HexValue(static_cast<unsigned char>(Token[k + 2]));
      if (h >= 0 && l >= 0) {
        Storage += static_cast<char>(h << 4 | l);
        k += 3;
        continue;
      }
    }
    Storage += Token[k++];
  }
  return Storage;
}

std::string DecodeLiteralString(std::string_view Token) {
  std::string out;
  if (Token.size() < 2) return out;
  std::string_view s = Token.substr(1, Token.size() - 2);
  // Most shown strings hold no escape at all.
  size_t first = s.find('\\');
  if (first == std::string_view::npos) return std::string(s);
  out.reserve(s.size());
  out.append(s.substr(0, first));
  size_t n = s.size();
  for (size_t i = first; i < n;) {
    char c = s[i];
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      ++i;  // a trailing backslash is dropped
      continue;
    }
    char e = s[i + 1];
    switch (e) {
      case 'b':
        out += '\b';
        i += 2;
        continue;
      case 't':
        out += '\t';
        i += 2;
        continue;
      case 'n':
        out += '\n';
        i += 2;
        continue;
      case 'f':
        out += '\f';
        i += 2;
        continue;
      case 'r':
        out += '\r';
        i += 2;
        continue;
      case '(':
      case ')':
      case '\\':
        out += e;
        i += 2;
        continue;
      case '\r':
        i += 2;
        if (i < n && s[i] == '\n') ++i;
        continue;
      case '\n': i += 2; continue;
      default: break;
    }
    if (e >= '0' && e <= '7') {
      unsigned v = 0;
      size_t j = i + 1;
      for (int k = 0; k < 3 && j < n && s[j] >= '0' && s[j] <= '7'; ++k, ++j) v = v * 8 + (s[j] - '0');
      out += static_cast<char>(v & 0xFF);
      i = j;
      continue;
    }
    ++i;  // unknown escape: the backslash is dropped
  }
  return out;
}

}  // namespace pagelore
