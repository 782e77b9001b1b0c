#include "fonts/sfnt.h"

namespace pagelore {

namespace {

uint32_t U32(std::string_view B, size_t At) {
  auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(B[At + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

}  // namespace

uint32_t CFFTableOffset(std::string_view Bytes) {
  if (Bytes.size() < 12) return 0;
  uint32_t version = U32(Bytes, 0);
  if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x74797031 /* typ1 */ &&
      version != 0x4F54544F /* OTTO */)
    return 0;
  size_t tables = size_t(static_cast<unsigned char>(Bytes[4])) << 8 | static_cast<unsigned char>(Bytes[5]);
  for (size_t i = 0; i < tables; ++i) {
    size_t record = 12 + 16 * i;
    if (record + 16 > Bytes.size()) break;
    if (Bytes.substr(record, 4) == "CFF ") return U32(Bytes, record + 8);
  }
  return 0;
}

}  // namespace pagelore
