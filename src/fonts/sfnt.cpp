#include "fonts/sfnt.h"

namespace pagelore {

namespace {

uint32_t U32(std::string_view B, size_t At) {
  auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(B[At + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

uint16_t U16(std::string_view B, size_t At) {
  return static_cast<uint16_t>(static_cast<unsigned char>(B[At]) << 8 | static_cast<unsigned char>(B[At + 1]));
}

uint32_t TagOf(std::string_view Tag) {
  uint32_t t = 0;
  for (size_t i = 0; i < 4; ++i) t = t << 8 | (i < Tag.size() ? static_cast<unsigned char>(Tag[i]) : ' ');
  return t;
}

bool IsSfntVersion(uint32_t Version) {
  return Version == 0x00010000 || Version == 0x74727565 /* true */ || Version == 0x74797031 /* typ1 */ ||
         Version == 0x4F54544F /* OTTO */;
}

}  // namespace

uint32_t CFFTableOffset(std::string_view Bytes) {
  if (Bytes.size() < 12) return 0;
  if (!IsSfntVersion(U32(Bytes, 0))) return 0;
  size_t tables = U16(Bytes, 4);
  for (size_t i = 0; i < tables; ++i) {
    size_t record = 12 + 16 * i;
    if (record + 16 > Bytes.size()) break;
    if (Bytes.substr(record, 4) == "CFF ") return U32(Bytes, record + 8);
  }
  return 0;
}

TSfntFile::TSfntFile(std::string_view Bytes) : Bytes_(Bytes) {
  if (Bytes.size() < 12 || !IsSfntVersion(U32(Bytes, 0))) return;
  const size_t tables = U16(Bytes, 4);
  for (size_t i = 0; i < tables; ++i) {
    const size_t record = 12 + 16 * i;
    if (record + 16 > Bytes.size()) break;
    Tables_.push_back({U32(Bytes, record), U32(Bytes, record + 8), U32(Bytes, record + 12)});
  }
}

std::string_view TSfntFile::Table(std::string_view Tag) const {
  const uint32_t tag = TagOf(Tag);
  for (const TEntry& e : Tables_) {
    if (e.Tag != tag) continue;
    if (e.Offset >= Bytes_.size()) return {};
    // A length past the end is cut to the bytes there are: subsetters get it wrong.
    return Bytes_.substr(e.Offset, e.Length);
  }
  return {};
}

uint16_t TCmapSubtable::U16(size_t At) const {
  return At + 2 <= D_.size() ? pagelore::U16(D_, At) : 0;
}

uint32_t TCmapSubtable::U32(size_t At) const {
  return At + 4 <= D_.size() ? pagelore::U32(D_, At) : 0;
}

TCmapSubtable TCmapSubtable::Find(std::string_view Cmap, uint16_t Platform, uint16_t Encoding) {
  TCmapSubtable t;
  if (Cmap.size() < 4) return t;
  const size_t count = pagelore::U16(Cmap, 2);
  for (size_t i = 0; i < count; ++i) {
    const size_t record = 4 + 8 * i;
    if (record + 8 > Cmap.size()) break;
    if (pagelore::U16(Cmap, record) != Platform || pagelore::U16(Cmap, record + 2) != Encoding) continue;
    const uint32_t offset = pagelore::U32(Cmap, record + 4);
    // Not offset + 4: a 32-bit sum wraps for offsets near 2^32.
    if (offset > Cmap.size() || Cmap.size() - offset < 4) continue;
    std::string_view d = Cmap.substr(offset);
    const uint16_t format = pagelore::U16(d, 0);
    // In 64 bits: counts from the file must not wrap where size_t has 32.
    uint64_t need = 0;
    if (format == 0) {
      need = 6 + 256;
    } else if (format == 4 && d.size() >= 14) {
      need = 16 + 8 * uint64_t(pagelore::U16(d, 6) / 2);
    } else if (format == 6 && d.size() >= 10) {
      need = 10 + 2 * uint64_t(pagelore::U16(d, 8));
    } else if (format == 12 && d.size() >= 16) {
      need = 16 + 12 * uint64_t(pagelore::U32(d, 12));
    } else {
      continue;  // a form the text path does not read, or cut short
    }
    if (d.size() < need) continue;
    t.D_ = d;
    t.Format_ = format;
    return t;
  }
  return t;
}

uint32_t TCmapSubtable::Glyph(uint32_t Code) const {
  switch (Format_) {
    case 0: return Code < 256 ? static_cast<unsigned char>(D_[6 + Code]) : 0;
    case 4: {
      if (Code > 0xFFFF) return 0;
      const size_t segments = U16(6) / 2;
      // Segments ascend by their end code: the first that ends at or after Code.
      size_t lo = 0, hi = segments;
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (U16(14 + 2 * mid) < Code)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo == segments) return 0;
      const size_t startAt = 16 + 2 * segments + 2 * lo, deltaAt = startAt + 2 * segments,
                   rangeAt = deltaAt + 2 * segments;
      if (U16(startAt) > Code) return 0;
      const uint16_t delta = U16(deltaAt), range = U16(rangeAt);
      if (range == 0) return static_cast<uint16_t>(Code + delta);
      const size_t at = rangeAt + range + 2 * (Code - U16(startAt));
      const uint16_t g = U16(at);
      return g == 0 ? 0 : static_cast<uint16_t>(g + delta);
    }
    case 6: {
      const uint32_t first = U16(6), count = U16(8);
      return Code >= first && Code - first < count ? U16(10 + 2 * (Code - first)) : 0;
    }
    case 12: {
      const uint32_t groups = U32(12);
      size_t lo = 0, hi = groups;
      while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (U32(16 + mid * 12 + 4) < Code)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo == groups) return 0;
      const size_t at = 16 + lo * 12;
      const uint32_t start = U32(at);
      return Code >= start ? U32(at + 8) + (Code - start) : 0;
    }
    default: return 0;
  }
}

}  // namespace pagelore
