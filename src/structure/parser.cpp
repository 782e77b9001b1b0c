#include "structure/parser.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

namespace {

// The value of a number token with a point, its characters already checked:
// digits, the point, a minus in front at most. The fraction counts to nine
// digits.
double PointedTokenValue(std::string_view Token) {
  const bool negative = Token.front() == '-';
  const size_t dot = Token.find('.');
  std::string_view intPart = Token.substr(0, dot);
  if (negative) intPart.remove_prefix(1);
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

}  // namespace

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
  return PointedTokenValue(Token);
}

namespace {

class TObjectParser {
 public:
  TObjectParser(TPDFStructure& table, std::string_view text, std::vector<TPDFObject*>& stack)
      : T(table), S(text), L(text.size()), Stack(stack) {}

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

  // Containers gather what they hold on the parser's stack and take it in
  // one go: their room is had once, at its size.
  TPDFObject* ScanDictionary() {
    if (TooDeep()) return SkipTooDeep();
    ++Depth;
    Pos += 2;
    TPDFDictionary* d = T.CreateDictionary();
    const size_t base = Stack.size();
    for (;;) {
      SkipBlanks();
      TPDFObject* k = ScanObject();
      if (Failed) break;
      SkipBlanks();
      TPDFObject* v = ScanObject();
      if (Failed) break;
      TPDFName* key = As<TPDFName>(k);
      if (!key || !v) break;
      Stack.push_back(key);
      Stack.push_back(v);
    }
    // Repeated keys take one entry: past a plain dictionary's size the room grows as it fills.
    d->ReserveEntries(std::min<size_t>((Stack.size() - base) / 2, 256));
    for (size_t i = base; i < Stack.size(); i += 2) d->PutParsed(static_cast<TPDFName*>(Stack[i]), Stack[i + 1]);
    Stack.resize(base);
    if (!Failed && Pos + 1 < L && At(Pos) == '>' && At(Pos + 1) == '>') Pos += 2;
    --Depth;
    return d;
  }

  TPDFObject* ScanArray() {
    if (TooDeep()) return SkipTooDeep();
    ++Depth;
    Pos += 1;
    TPDFArray* a = T.CreateArray();
    const size_t base = Stack.size();
    for (;;) {
      SkipBlanks();
      TPDFObject* item = ScanObject();
      if (Failed || !item) break;
      Stack.push_back(item);
    }
    a->Reserve(static_cast<int32_t>(std::min<size_t>(Stack.size() - base, INT32_MAX)));
    for (size_t i = base; i < Stack.size(); ++i) a->Add(Stack[i]);
    Stack.resize(base);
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

  // The value ParseRealToken gives the token (a leading or trailing point
  // read as "0." and ".0"), read in place.
  static double TokenValue(std::string_view token, bool hasPoint) {
    const bool negative = token.front() == '-';
    if (!hasPoint) {
      int64_t v = 0;
      if (token.size() > 8) return ParseInt64(token, v) ? static_cast<double>(v) : 0.0;
      size_t i = negative ? 1 : 0;
      if (i == token.size()) return 0;
      for (; i < token.size(); ++i) v = v * 10 + (token[i] - '0');
      return static_cast<double>(negative ? -v : v);
    }
    return PointedTokenValue(token);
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
  // What the open containers have read so far, innermost last.
  std::vector<TPDFObject*>& Stack;
  size_t Pos = 0;
  int Depth = 0;
  bool Failed = false;
};

}  // namespace

TPDFObject* ParseObject(TPDFStructure& Table, std::string_view Text, size_t& Consumed) {
  // Kept with its room from one object to the next; a parse that meets
  // another (none does today) takes the stack above it.
  thread_local std::vector<TPDFObject*> tStack;
  TObjectParser p(Table, Text, tStack);
  TPDFObject* obj = p.ParseTop(Consumed);
  // A huge container's room is not kept.
  if (tStack.empty() && tStack.capacity() > (size_t(1) << 12)) std::vector<TPDFObject*>().swap(tStack);
  return obj;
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
