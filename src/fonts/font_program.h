// Font programs as the text path sees them: the built-in encoding (256 glyph
// names) and the glyph-scale factor of text advances. TFontProgram is the
// base of every program a font record can hold; TPDFType1Decoder is the one
// for embedded Type 1 and CFF programs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pagelore {

using TGlyphNames = std::array<std::string, 256>;

enum class TFontProgramKind : uint8_t { Type1, CFF, TrueType, Type3 };

class TFontProgram {
 public:
  explicit TFontProgram(TFontProgramKind Kind) : Kind_(Kind) {}
  virtual ~TFontProgram() = default;
  TFontProgram(const TFontProgram&) = delete;
  TFontProgram& operator=(const TFontProgram&) = delete;

  TFontProgramKind Kind() const { return Kind_; }
  // One glyph name per code; empty names where the program names none.
  const TGlyphNames& BuiltinEncoding() const { return Encoding_; }
  // The factor text advances are scaled by; 1.0 unless a CFF FontMatrix says otherwise.
  double GlyphScale() const { return GlyphScale_; }

 protected:
  TGlyphNames Encoding_;
  double GlyphScale_ = 1.0;

 private:
  TFontProgramKind Kind_;
};

inline const TGlyphNames& BuiltinEncoding(const TFontProgram& Program) {
  return Program.BuiltinEncoding();
}
// 1.0 when there is no program.
inline double GlyphScale(const TFontProgram* Program) {
  return Program ? Program->GlyphScale() : 1.0;
}

// An embedded Type 1 (FontFile, or segments inside FontFile2) or CFF
// (FontFile3, OpenType-CFF) program, filled by ReadType1FromStream,
// ReadType1FromSegments or ReadCFF.
class TPDFType1Decoder final : public TFontProgram {
 public:
  explicit TPDFType1Decoder(TFontProgramKind Kind) : TFontProgram(Kind) {}

  // Type 1: the three parts of the program, and the decrypted private part.
  std::string Cleartext;
  std::string EncryptedPart;
  std::string Trailer;
  std::string Decrypted;
  bool HasCharStrings = false;

  // CFF: whether the header and the Top DICT could be read, the font is
  // CID-keyed, and the name of each glyph index from the charset.
  bool Readable = false;
  bool IsCIDKeyed = false;
  std::vector<std::string> GlyphNamesByIndex;

  // For the readers that fill the program.
  TGlyphNames& MutableEncoding() { return Encoding_; }
  void SetGlyphScale(double Scale) { GlyphScale_ = Scale; }
};

}  // namespace pagelore
