#include "fonts/cff_reader.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "fonts/cff_standard_strings.h"
#include "fonts/sfnt.h"

namespace pagelore {

namespace {

// A CFF INDEX, read in place: only its offsets are looked at until an item is asked for.
class TCFFIndex {
 public:
  // False when the INDEX header or its offset array does not fit in Data.
  // Short, when given, is set whenever the end of Data decided something.
  bool Read(std::string_view Data, size_t At, bool* Short = nullptr) {
    D_ = Data;
    Short_ = Short;
    if (At > D_.size() || D_.size() - At < 2) return Cut();
    Count_ = U16(At);
    if (Count_ == 0) {
      End_ = At + 2;
      return true;
    }
    if (D_.size() - At < 3) return Cut();
    OffSize_ = Byte(At + 2);
    if (OffSize_ < 1 || OffSize_ > 4) return false;
    OffsetsAt_ = At + 3;
    size_t offsetBytes = (size_t(Count_) + 1) * OffSize_;
    if (D_.size() - OffsetsAt_ < offsetBytes) return Cut();
    DataBase_ = OffsetsAt_ + offsetBytes - 1;  // offsets count from 1
    End_ = DataBase_ + Offset(Count_);
    return true;
  }

  uint32_t Count() const { return Count_; }
  // Where the next structure starts (may lie past the data when it is cut short).
  size_t End() const { return End_; }
  // Item I; empty when out of range or outside the data.
  std::string_view Item(uint32_t I) const {
    if (I >= Count_) return {};
    size_t a = DataBase_ + Offset(I), b = DataBase_ + Offset(I + 1);
    if (Offset(I) < 1 || b < a) return {};
    if (b > D_.size()) {
      Cut();
      return {};
    }
    return D_.substr(a, b - a);
  }

 private:
  unsigned Byte(size_t At) const { return static_cast<unsigned char>(D_[At]); }
  uint32_t U16(size_t At) const { return Byte(At) << 8 | Byte(At + 1); }
  size_t Offset(uint32_t I) const {
    size_t v = 0;
    size_t at = OffsetsAt_ + size_t(I) * OffSize_;
    for (unsigned k = 0; k < OffSize_; ++k) v = v << 8 | Byte(at + k);
    return v;
  }

  bool Cut() const {
    if (Short_) *Short_ = true;
    return false;
  }

  std::string_view D_;
  bool* Short_ = nullptr;
  uint32_t Count_ = 0;
  unsigned OffSize_ = 0;
  size_t OffsetsAt_ = 0;
  size_t DataBase_ = 0;
  size_t End_ = 0;
};

// The Top DICT operators the text path uses.
struct TTopDict {
  bool HasROS = false;
  std::vector<double> FontMatrix;
  std::optional<double> CharStrings, Charset, Encoding;
};

constexpr int kMaxDictOperands = 48;

// A real operand: nibbles until 0xF; nil when it is cut short.
std::optional<double> ReadReal(std::string_view D, size_t& At) {
  static constexpr const char* kNibble[] = {"0", "1", "2", "3", "4",  "5", "6", "7",
                                            "8", "9", ".", "E", "E-", "",  "-", ""};
  std::string text;
  while (At < D.size()) {
    unsigned b = static_cast<unsigned char>(D[At++]);
    for (unsigned n : {b >> 4, b & 0xF}) {
      if (n == 0xF) return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
      if (text.size() < 64) text += kNibble[n];
    }
  }
  return std::nullopt;
}

TTopDict ReadTopDict(std::string_view D) {
  TTopDict dict;
  std::vector<double> operands;
  size_t at = 0;
  auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(D[i])); };
  auto push = [&](double v) {
    if (operands.size() < kMaxDictOperands) operands.push_back(v);
  };
  auto first = [&]() -> std::optional<double> {
    if (operands.empty()) return std::nullopt;
    return operands.front();
  };
  while (at < D.size()) {
    unsigned b0 = byte(at++);
    if (b0 >= 32 && b0 <= 246) {
      push(int(b0) - 139);
    } else if (b0 >= 247 && b0 <= 250) {
      if (at + 1 > D.size()) break;
      push((int(b0) - 247) * 256 + int(byte(at++)) + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      if (at + 1 > D.size()) break;
      push(-(int(b0) - 251) * 256 - int(byte(at++)) - 108);
    } else if (b0 == 28) {
      if (at + 2 > D.size()) break;
      push(static_cast<int16_t>(byte(at) << 8 | byte(at + 1)));
      at += 2;
    } else if (b0 == 29) {
      if (at + 4 > D.size()) break;
      push(static_cast<int32_t>(byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3)));
      at += 4;
    } else if (b0 == 30) {
      std::optional<double> v = ReadReal(D, at);
      if (!v) break;
      push(*v);
    } else {
      unsigned op = b0;
      if (b0 == 12) {
        if (at >= D.size()) break;
        op = 1200 + byte(at++);
      }
      switch (op) {
        case 1230: dict.HasROS = true; break;
        case 1207: dict.FontMatrix = operands; break;
        case 17: dict.CharStrings = first(); break;
        case 15: dict.Charset = first(); break;
        case 16: dict.Encoding = first(); break;
        default: break;
      }
      operands.clear();
    }
  }
  return dict;
}

// A DICT offset operand as a position in the data; nil when it cannot be one.
std::optional<size_t> OffsetOf(double V, size_t Size) {
  if (!(V >= 0) || V >= double(Size)) return std::nullopt;
  return static_cast<size_t>(V);
}

class TCFFRead {
 public:
  TCFFRead(std::string_view Data, TPDFType1Decoder& Program, bool& Short) : D_(Data), P_(Program), Short_(Short) {}

  void Run() {
    if (D_.size() < 4) {
      Short_ = true;
      return;
    }
    TCFFIndex names, tops;
    if (!names.Read(D_, Byte(2), &Short_) || !tops.Read(D_, names.End(), &Short_) || tops.Count() == 0) return;
    // A damaged String INDEX only costs the custom glyph names.
    if (!Strings_.Read(D_, tops.End(), &Short_)) Strings_ = TCFFIndex();
    TTopDict top = ReadTopDict(tops.Item(0));
    P_.Readable = true;
    P_.IsCIDKeyed = top.HasROS;
    if (!top.FontMatrix.empty()) {
      double scale = top.FontMatrix.front() * 1000;
      P_.SetGlyphScale(scale == 0 || !std::isfinite(scale) ? 1.0 : scale);
    }
    uint32_t glyphs = 0;
    if (top.CharStrings)
      if (std::optional<size_t> at = Offset(*top.CharStrings)) {
        TCFFIndex charStrings;
        if (charStrings.Read(D_, *at, &Short_)) glyphs = charStrings.Count();
      }
    ReadCharset(top.Charset.value_or(0), glyphs);
    ReadEncoding(top.Encoding.value_or(0));
  }

 private:
  unsigned Byte(size_t At) const {
    if (At < D_.size()) return static_cast<unsigned char>(D_[At]);
    Short_ = true;
    return 0;
  }
  bool Has(size_t At, size_t N) const {
    if (At <= D_.size() && D_.size() - At >= N) return true;
    Short_ = true;
    return false;
  }
  std::optional<size_t> Offset(double V) const {
    if (V >= double(D_.size())) Short_ = true;
    return OffsetOf(V, D_.size());
  }
  uint32_t U16(size_t At) const { return Byte(At) << 8 | Byte(At + 1); }

  std::string SIDName(uint32_t SID) const {
    if (SID < uint32_t(kCFFStandardStringCount)) return std::string(kCFFStandardStrings[SID]);
    return std::string(Strings_.Item(SID - kCFFStandardStringCount));
  }

  // A glyph's name from the charset: the SID's string, or "CID:" and the CID
  // in a CID-keyed font. Predefined charsets name standard strings only.
  std::string CharsetName(uint32_t Value, bool Predefined) const {
    if (P_.IsCIDKeyed) return "CID:" + std::to_string(Value);
    if (Predefined) return Value < uint32_t(kCFFStandardStringCount) ? SIDName(Value) : std::string();
    return SIDName(Value);
  }

  void ReadCharset(double Charset, uint32_t Glyphs) {
    std::vector<std::string>& names = P_.GlyphNamesByIndex;
    names.assign(Glyphs, std::string());
    if (Glyphs == 0) return;
    if (Charset == 0) {
      for (uint32_t g = 0; g < Glyphs; ++g) names[g] = CharsetName(g, true);
      return;
    }
    if (Charset == 1 || Charset == 2) {
      for (uint32_t g = 0; g < Glyphs; ++g) names[g] = CharsetName(g + 1, true);
      return;
    }
    names[0] = CharsetName(0, true);
    std::optional<size_t> start = Offset(Charset);
    if (!start) return;
    size_t at = *start + 1;
    unsigned format = Byte(*start);
    uint32_t g = 1;
    if (format == 0) {
      for (; g < Glyphs && Has(at, 2); ++g, at += 2) names[g] = CharsetName(U16(at), false);
    } else if (format == 1 || format == 2) {
      size_t entry = format == 1 ? 3 : 4;
      for (; g < Glyphs && Has(at, entry); at += entry) {
        uint32_t sid = U16(at);
        uint32_t left = format == 1 ? Byte(at + 2) : U16(at + 2);
        for (uint32_t k = 0; k <= left && g < Glyphs; ++k, ++g) names[g] = CharsetName(sid + k, false);
      }
    }
  }

  std::string GlyphName(uint32_t Glyph) const {
    const std::vector<std::string>& names = P_.GlyphNamesByIndex;
    return Glyph < names.size() ? names[Glyph] : std::string();
  }

  void ReadEncoding(double Encoding) {
    TGlyphNames& enc = P_.MutableEncoding();
    if (Encoding == 0) {
      for (size_t c = 0; c < 256; ++c) enc[c] = SIDName(kCFFStandardEncoding[c]);
      return;
    }
    if (Encoding == 1) return;
    for (std::string& n : enc) n = ".notdef";
    std::optional<size_t> start = Offset(Encoding);
    if (!start) return;
    const unsigned format = Byte(*start) & 0x7F;
    const bool supplement = (Byte(*start) & 0x80) != 0;
    size_t at = *start + 1;
    if (format == 0) {
      unsigned codes = Byte(at++);
      for (unsigned j = 1; j <= codes && Has(at, 1); ++j, ++at) enc[Byte(at)] = GlyphName(j);
    } else if (format == 1) {
      unsigned ranges = Byte(at++);
      uint32_t glyph = 1;
      for (unsigned r = 0; r < ranges && Has(at, 2); ++r, at += 2) {
        unsigned first = Byte(at), left = Byte(at + 1);
        for (unsigned code = first; code <= first + left; ++code, ++glyph)
          if (code < 256) enc[code] = GlyphName(glyph);
      }
    } else {
      return;
    }
    // Further codes of glyphs that have one already, by their names: TeX fonts
    // show a glyph such as "ff" at two codes.
    if (!supplement || !Has(at, 1)) return;
    const unsigned count = Byte(at++);
    for (unsigned k = 0; k < count && Has(at, 3); ++k, at += 3) enc[Byte(at)] = SIDName(U16(at + 1));
  }

  std::string_view D_;
  TPDFType1Decoder& P_;
  // Set when the end of the data decided something: more of it could change the result.
  bool& Short_;
  TCFFIndex Strings_;
};

}  // namespace

std::unique_ptr<TPDFType1Decoder> ReadCFF(std::string_view Bytes) {
  bool cut = false;
  return ReadCFF(Bytes, cut);
}

std::unique_ptr<TPDFType1Decoder> ReadCFF(std::string_view Bytes, bool& Short) {
  auto program = std::make_unique<TPDFType1Decoder>(TFontProgramKind::CFF);
  std::string_view data = Bytes;
  if (data.substr(0, 4) == "OTTO") {
    // Its tables lie anywhere: only the whole file answers.
    Short = true;
    uint32_t offset = CFFTableOffset(data);
    data = (offset == 0 || offset >= data.size()) ? std::string_view() : data.substr(offset);
  }
  TCFFRead(data, *program, Short).Run();
  return program;
}

}  // namespace pagelore
