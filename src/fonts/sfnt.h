// The parts of an sfnt (TrueType or OpenType) file the text path needs:
// where its 'CFF ' table starts, which glyph each code of a 'cmap' subtable
// selects, and the glyph names of its 'post' table. Every read is bounded by
// the bytes given; a damaged table reads as an absent one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pagelore {

// Offset of the 'CFF ' table from the table directory; 0 when the data is not
// an sfnt (version 0x00010000, "true", "typ1" or "OTTO") or has no such table.
uint32_t CFFTableOffset(std::string_view Bytes);

// The table directory of an sfnt over its bytes (not owned); no tables when
// the bytes are not an sfnt.
class TSfntFile {
 public:
  explicit TSfntFile(std::string_view Bytes);
  // The bytes of the table tagged Tag ("cmap"); empty when absent or cut short.
  std::string_view Table(std::string_view Tag) const;
  bool HasTables() const { return !Tables_.empty(); }

 private:
  struct TEntry {
    uint32_t Tag, Offset, Length;
  };
  std::string_view Bytes_;
  std::vector<TEntry> Tables_;
};

// One subtable of a 'cmap' table: code to glyph index (formats 0, 4, 6 and 12).
class TCmapSubtable {
 public:
  TCmapSubtable() = default;
  // The subtable for Platform and Encoding in Cmap; empty when there is none.
  static TCmapSubtable Find(std::string_view Cmap, uint16_t Platform, uint16_t Encoding);
  bool Empty() const { return Format_ == 0 && D_.empty(); }
  // The glyph Code selects; 0 (the missing glyph) when none.
  uint32_t Glyph(uint32_t Code) const;
  // Calls Visit(Code, Glyph) for the codes that select a glyph, in the
  // subtable's order, at most Limit of them.
  template <class TVisit>
  void ForEach(TVisit Visit, size_t Limit) const;

 private:
  uint16_t U16(size_t At) const;
  uint32_t U32(size_t At) const;
  std::string_view D_;
  uint16_t Format_ = 0;
};

// Glyph names of a 'post' table (formats 1 and 2; the others name none).
class TPostNames {
 public:
  explicit TPostNames(std::string_view Post);
  // Empty when the table does not name the glyph.
  std::string_view Name(uint32_t Glyph) const;
  bool Names() const { return Format_ != 0; }
  // How many glyphs the table names (at most).
  size_t Count() const { return Format_ == 1 ? 258 : Indexes_.size(); }

 private:
  std::string_view Post_;
  int Format_ = 0;
  std::vector<uint16_t> Indexes_;
  std::vector<std::string_view> Names_;
};

template <class TVisit>
void TCmapSubtable::ForEach(TVisit Visit, size_t Limit) const {
  auto visit = [&](uint32_t Code, uint32_t Glyph) {
    if (Limit == 0) return false;
    --Limit;
    if (Glyph != 0) Visit(Code, Glyph);
    return true;
  };
  if (Format_ == 0) {
    for (uint32_t c = 0; c < 256 && 6 + c < D_.size(); ++c)
      if (!visit(c, static_cast<unsigned char>(D_[6 + c]))) return;
  } else if (Format_ == 4) {
    const size_t segments = U16(6) / 2;
    for (size_t s = 0; s < segments; ++s) {
      const uint32_t end = U16(14 + 2 * s), start = U16(16 + 2 * segments + 2 * s);
      if (start > end) continue;
      for (uint32_t c = start; c <= end; ++c)
        if (!visit(c, Glyph(c))) return;
    }
  } else if (Format_ == 6) {
    const uint32_t first = U16(6), count = U16(8);
    for (uint32_t k = 0; k < count; ++k)
      if (!visit(first + k, U16(10 + 2 * k))) return;
  } else if (Format_ == 12) {
    const uint32_t groups = U32(12);
    for (uint32_t g = 0; g < groups; ++g) {
      const size_t at = 16 + size_t(g) * 12;
      const uint32_t start = U32(at), end = std::min<uint32_t>(U32(at + 4), 0x10FFFF), glyph = U32(at + 8);
      for (uint32_t c = start; c <= end && c >= start; ++c)
        if (!visit(c, glyph + (c - start))) return;
    }
  }
}

}  // namespace pagelore
