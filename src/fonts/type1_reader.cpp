#include "fonts/type1_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "filters/flate.h"
#include "structure/numbers.h"
#include "structure/parser.h"
#include "structure/pdf_structure.h"
#include "structure/stream_decode.h"

namespace pagelore {

namespace {

bool IsPSWhitespace(unsigned char c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
bool IsPSDelimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
bool IsDigitByte(unsigned char c) {
  return c >= '0' && c <= '9';
}
int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

enum class TPSKind : uint8_t { Number, String, Hex, Literal, Executable, Delimiter };

struct TPSToken {
  TPSKind Kind;
  std::string_view Text;  // as written; hex strings without "<" ">"
};

// "123", "-1.5", ".5", "1e-3", "16#FF": PostScript number syntax.
bool IsPSNumber(std::string_view T) {
  size_t i = 0;
  if (i < T.size() && (T[i] == '+' || T[i] == '-')) ++i;
  size_t digits = 0, fraction = 0;
  while (i < T.size() && IsDigitByte(T[i])) ++i, ++digits;
  if (i < T.size() && T[i] == '#' && digits > 0 && T[0] != '+' && T[0] != '-') {
    size_t j = i + 1;
    if (j >= T.size()) return false;
    for (; j < T.size(); ++j)
      if (!std::isalnum(static_cast<unsigned char>(T[j]))) return false;
    return true;
  }
  if (i < T.size() && T[i] == '.') {
    ++i;
    while (i < T.size() && IsDigitByte(T[i])) ++i, ++fraction;
  }
  if (digits + fraction == 0) return false;
  if (i < T.size() && (T[i] == 'e' || T[i] == 'E')) {
    ++i;
    if (i < T.size() && (T[i] == '+' || T[i] == '-')) ++i;
    size_t exp = 0;
    while (i < T.size() && IsDigitByte(T[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == T.size();
}

// A PostScript tokenizer for Type 1 program text. Binary data after "n RD" or
// "n -|" is skipped, so charstrings cannot be mistaken for tokens.
class TPSTokenizer {
 public:
  explicit TPSTokenizer(std::string_view Text) : S_(Text) {}

  bool Next(TPSToken& T) {
    for (;;) {
      while (P_ < S_.size() && IsPSWhitespace(Byte(P_))) ++P_;
      if (P_ >= S_.size()) return false;
      if (Byte(P_) != '%') break;
      while (P_ < S_.size() && Byte(P_) != '\r' && Byte(P_) != '\n') ++P_;
    }
    size_t start = P_;
    unsigned char c = Byte(P_);
    if (c == '[' || c == ']' || c == '{' || c == '}') {
      ++P_;
      return Emit(T, TPSKind::Delimiter, start, P_);
    }
    if (c == '(') return String(T);
    if (c == '<' || c == '>') {
      if (P_ + 1 < S_.size() && Byte(P_ + 1) == c) {
        P_ += 2;
        return Emit(T, TPSKind::Delimiter, start, P_);
      }
      if (c == '>' || (P_ + 1 < S_.size() && Byte(P_ + 1) == '~')) {
        // A stray ">" or an ASCII85 string: nothing the encoding needs.
        size_t end = c == '>' ? P_ + 1 : S_.find("~>", P_ + 2);
        P_ = end == std::string_view::npos ? S_.size() : (c == '>' ? end : end + 2);
        return Emit(T, TPSKind::Delimiter, start, start);
      }
      size_t end = S_.find('>', P_ + 1);
      if (end == std::string_view::npos) end = S_.size();
      T = {TPSKind::Hex, S_.substr(P_ + 1, end - P_ - 1)};
      P_ = std::min(end + 1, S_.size());
      Previous_ = T;
      return true;
    }
    if (c == ')') {
      ++P_;
      return Emit(T, TPSKind::Delimiter, start, start);
    }
    bool literal = c == '/';
    if (literal) ++P_;
    if (literal && P_ < S_.size() && Byte(P_) == '/') ++P_;  // an immediately evaluated name
    while (P_ < S_.size() && !IsPSWhitespace(Byte(P_)) && !IsPSDelimiter(Byte(P_))) ++P_;
    std::string_view text = S_.substr(start, P_ - start);
    TPSKind kind = literal ? TPSKind::Literal : IsPSNumber(text) ? TPSKind::Number : TPSKind::Executable;
    if (kind == TPSKind::Executable && (text == "RD" || text == "-|") && Previous_.Kind == TPSKind::Number) {
      // "n RD" is followed by one separator byte and n bytes of binary data.
      int64_t n = 0;
      if (ParseInt64(Previous_.Text, n) && n >= 0) {
        size_t skip = 1 + static_cast<size_t>(std::min<int64_t>(n, int64_t(S_.size())));
        P_ = S_.size() - P_ < skip ? S_.size() : P_ + skip;
      }
    }
    T = {kind, text};
    Previous_ = T;
    return true;
  }

 private:
  unsigned char Byte(size_t I) const { return static_cast<unsigned char>(S_[I]); }

  bool Emit(TPSToken& T, TPSKind Kind, size_t Start, size_t End) {
    T = {Kind, S_.substr(Start, End - Start)};
    Previous_ = T;
    return true;
  }

  // Balanced parentheses with backslash escapes; an unterminated string runs to the end.
  bool String(TPSToken& T) {
    size_t start = P_++;
    int depth = 1;
    while (P_ < S_.size() && depth > 0) {
      unsigned char c = Byte(P_++);
      if (c == '\\') {
        if (P_ < S_.size()) ++P_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      }
    }
    T = {TPSKind::String, S_.substr(start, P_ - start)};
    if (depth > 0) T.Text = {};  // unterminated: nothing usable
    Previous_ = T;
    return true;
  }

  std::string_view S_;
  size_t P_ = 0;
  TPSToken Previous_{TPSKind::Delimiter, {}};
};

// A number in the plain decimal form the object parser reads.
void AppendNumber(std::string& Out, std::string_view T) {
  bool plain = true;
  for (char c : T)
    if (c == 'e' || c == 'E' || c == '#') plain = false;
  if (plain) {
    if (!T.empty() && T.front() == '+') T.remove_prefix(1);
    Out.append(T);
    return;
  }
  double v = 0;
  size_t hash = T.find('#');
  if (hash != std::string_view::npos) {
    int base = std::atoi(std::string(T.substr(0, hash)).c_str());
    if (base >= 2 && base <= 36)
      v = static_cast<double>(std::strtoll(std::string(T.substr(hash + 1)).c_str(), nullptr, base));
  } else {
    v = std::strtod(std::string(T).c_str(), nullptr);
  }
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  Out += s;
}

bool IsExecutable(const TPSToken& T, std::string_view Name) {
  return T.Kind == TPSKind::Executable && T.Text == Name;
}

}  // namespace

std::string Type1CleartextToObjectSyntax(std::string_view Cleartext) {
  std::vector<TPSToken> tokens;
  TPSTokenizer tokenizer(Cleartext);
  for (TPSToken t; tokenizer.Next(t);)
    if (!t.Text.empty() || t.Kind == TPSKind::Hex) tokens.push_back(t);
  const size_t n = tokens.size();
  std::vector<bool> dropped(n, false);
  // Replacements for single tokens; empty means "as tokenized".
  std::vector<std::string_view> replaced(n);
  bool dictPending = false;
  size_t encodingClose = n;  // the readonly/def that closes an /Encoding array

  for (size_t i = 0; i < n; ++i) {
    const TPSToken& t = tokens[i];
    if (dropped[i]) continue;
    if (i == encodingClose) {
      replaced[i] = "]";
      continue;
    }
    if (IsExecutable(t, "FontDirectory")) {
      size_t j = i;
      while (j < n && !IsExecutable(tokens[j], "dict")) dropped[j++] = true;
      i = j - 1;
      continue;
    }
    if (IsExecutable(t, "dict")) {
      dropped[i] = true;
      if (i > 0) dropped[i - 1] = true;
      dictPending = true;
      continue;
    }
    if (IsExecutable(t, "begin") && dictPending) {
      replaced[i] = "<<";
      dictPending = false;
      continue;
    }
    if (IsExecutable(t, "end")) {
      replaced[i] = ">>";
      continue;
    }
    if (t.Kind == TPSKind::Delimiter && (t.Text == "{" || t.Text == "}")) {
      replaced[i] = t.Text == "{" ? "[" : "]";
      continue;
    }
    if (IsExecutable(t, "readonly") || IsExecutable(t, "def") || IsExecutable(t, "currentdict") ||
        IsExecutable(t, "currentfile") || IsExecutable(t, "dup") || IsExecutable(t, "put")) {
      dropped[i] = true;
      continue;
    }
    if (t.Kind == TPSKind::Literal && t.Text == "/Encoding" && i + 1 < n) {
      if (IsExecutable(tokens[i + 1], "StandardEncoding")) {
        replaced[i + 1] = "/StandardEncoding";
        ++i;
        continue;
      }
      if (i + 2 < n && IsExecutable(tokens[i + 2], "array")) {
        replaced[i + 1] = "[";
        size_t j = i + 2;
        while (j < n && !IsExecutable(tokens[j], "dup")) dropped[j++] = true;
        for (size_t k = j; k < n; ++k)
          if (IsExecutable(tokens[k], "readonly") || IsExecutable(tokens[k], "def")) {
            encodingClose = k;
            break;
          }
        i = j == n ? n : j - 1;
        if (j < n) dropped[j] = true;
        // The size token is the array's "[": step past it.
        continue;
      }
    }
  }

  std::string out;
  out.reserve(Cleartext.size() + Cleartext.size() / 4);
  for (size_t i = 0; i < n; ++i) {
    if (dropped[i]) continue;
    const TPSToken& t = tokens[i];
    if (!out.empty()) out += ' ';
    if (!replaced[i].empty()) {
      out.append(replaced[i]);
      continue;
    }
    switch (t.Kind) {
      case TPSKind::Number: AppendNumber(out, t.Text); break;
      case TPSKind::Hex:
        out += '<';
        out.append(t.Text);
        out += '>';
        break;
      case TPSKind::Executable:
        out += "/ps:";
        out.append(t.Text);
        break;
      default: out.append(t.Text); break;
    }
  }
  return out;
}

std::string DecryptEexec(std::string_view Part) {
  size_t word = Part.find("eexec");
  size_t start = word == std::string_view::npos ? 0 : word + 6;
  if (start >= Part.size()) return {};
  std::string_view data = Part.substr(start);

  // Hexadecimal form: the first four non-blank bytes are hex digits.
  std::string cipher;
  size_t first = 0;
  while (first < data.size() && IsPSWhitespace(static_cast<unsigned char>(data[first]))) ++first;
  bool hex = data.size() - first >= 4;
  for (size_t i = first; hex && i < first + 4; ++i) hex = HexDigit(static_cast<unsigned char>(data[i])) >= 0;
  if (hex) {
    cipher.reserve((data.size() - first) / 2);
    int high = -1;
    for (size_t i = first; i < data.size(); ++i) {
      int h = HexDigit(static_cast<unsigned char>(data[i]));
      if (h < 0) {
        if (IsPSWhitespace(static_cast<unsigned char>(data[i]))) continue;
        break;
      }
      if (high < 0) {
        high = h;
      } else {
        cipher.push_back(static_cast<char>(high << 4 | h));
        high = -1;
      }
    }
    data = cipher;
  }

  std::string plain;
  if (data.size() <= 4) return plain;
  plain.resize(data.size() - 4);
  uint16_t r = 55665;
  for (size_t i = 0; i < data.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(data[i]);
    uint8_t p = static_cast<uint8_t>(c ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    if (i >= 4) plain[i - 4] = static_cast<char>(p);
  }
  return plain;
}

bool HasCharStringsName(std::string_view Decrypted) {
  TPSTokenizer tokenizer(Decrypted);
  for (TPSToken t; tokenizer.Next(t);)
    if (t.Kind == TPSKind::Literal && t.Text == "/CharStrings") return true;
  return false;
}

TGlyphNames Type1BuiltinEncoding(std::string_view Cleartext, const TGlyphNames& StandardNames) {
  TGlyphNames names = StandardNames;
  if (Cleartext.empty()) return names;
  TPDFStructure table;
  const TPDFDictionary* dict = As<TPDFDictionary>(table.ParseText(Type1CleartextToObjectSyntax(Cleartext)));
  const TPDFArray* encoding = As<TPDFArray>(DictGet(dict, "Encoding", false));
  if (!encoding) return names;
  int64_t code = 0;
  for (const TPDFObject* item : encoding->ItemVector()) {
    if (const TPDFNumeric* n = As<TPDFNumeric>(item)) {
      code = n->AsInteger();
    } else if (const TPDFName* name = As<TPDFName>(item)) {
      if (code >= 0 && code <= 255) names[size_t(code)] = name->Value;
    }
  }
  return names;
}

namespace {

std::unique_ptr<TPDFType1Decoder> Finish(std::string Cleartext, std::string Encrypted, std::string Trailer,
                                         const TGlyphNames& StandardNames) {
  auto program = std::make_unique<TPDFType1Decoder>(TFontProgramKind::Type1);
  program->MutableEncoding() = Type1BuiltinEncoding(Cleartext, StandardNames);
  program->Decrypted = DecryptEexec(Encrypted);
  program->HasCharStrings = HasCharStringsName(program->Decrypted);
  program->Cleartext = std::move(Cleartext);
  program->EncryptedPart = std::move(Encrypted);
  program->Trailer = std::move(Trailer);
  return program;
}

}  // namespace

std::unique_ptr<TPDFType1Decoder> ReadType1FromStream(const TPDFStream& Stream, const TGlyphNames& StandardNames) {
  size_t budget = kMaxDecodedStreamSize;
  return ReadType1FromStream(Stream, StandardNames, budget);
}

std::unique_ptr<TPDFType1Decoder> ReadType1FromStream(const TPDFStream& Stream, const TGlyphNames& StandardNames,
                                                      size_t& Budget) {
  const int64_t length1 = DictGetInteger(Stream.Dictionary, "Length1", 0);
  const int64_t length2 = DictGetInteger(Stream.Dictionary, "Length2", 0);
  const int64_t length3 = DictGetInteger(Stream.Dictionary, "Length3", 0);
  std::string clear, encrypted, trailer;
  const std::string data = DecodeStream(&Stream, Budget);
  Budget -= data.size();
  if (data.size() >= 6 && static_cast<unsigned char>(data[0]) == 0x80 && data[1] == 1) {
    // A segmented program that its writer did not unpack.
    std::unique_ptr<TPDFType1Decoder> program = ReadType1FromSegments(data, StandardNames);
    return program->HasCharStrings ? std::move(program) : nullptr;
  }
  std::string_view rest = data;
  auto take = [&](int64_t n) {
    size_t k = n > 0 ? static_cast<size_t>(std::min<int64_t>(n, int64_t(rest.size()))) : 0;
    std::string part(rest.substr(0, k));
    rest.remove_prefix(k);
    return part;
  };
  const size_t eexec = std::string_view(data).find("eexec");
  if (length1 > 0 && length2 > 0 && eexec != std::string_view::npos && eexec < size_t(length1)) {
    clear = take(length1);
    encrypted = take(length2);
    trailer = take(length3);
  } else if (eexec != std::string_view::npos) {
    // Lengths that do not split the program where it says: the cleartext
    // ends with "eexec" and the blanks after it.
    size_t end = eexec + 5;
    while (end < data.size() && (data[end] == '\r' || data[end] == '\n' || data[end] == ' ' || data[end] == '\t'))
      ++end;
    clear = take(static_cast<int64_t>(end));
    encrypted = std::string(rest);
  }
  std::unique_ptr<TPDFType1Decoder> program =
      Finish(std::move(clear), std::move(encrypted), std::move(trailer), StandardNames);
  if (!program->HasCharStrings) return nullptr;
  return program;
}

std::unique_ptr<TPDFType1Decoder> ReadType1FromSegments(std::string_view Bytes, const TGlyphNames& StandardNames) {
  std::string parts[3];
  size_t count = 0, at = 0;
  while (count < 3 && Bytes.size() - at >= 6 && static_cast<unsigned char>(Bytes[at]) == 0x80) {
    unsigned type = static_cast<unsigned char>(Bytes[at + 1]);
    if (type != 1 && type != 2) break;
    uint32_t length = 0;
    for (int k = 3; k >= 0; --k) length = length << 8 | static_cast<unsigned char>(Bytes[at + 2 + size_t(k)]);
    if (Bytes.size() - at - 6 < length) break;
    parts[count++] = std::string(Bytes.substr(at + 6, length));
    at += 6 + size_t(length);
  }
  return Finish(std::move(parts[0]), std::move(parts[1]), std::move(parts[2]), StandardNames);
}

}  // namespace pagelore
