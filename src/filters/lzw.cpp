#include "filters/lzw.h"

#include <algorithm>

#include "filters/predictor.h"

namespace pagelore {

namespace {

// Real streams keep at most 4096 live entries; only crafted code sequences
// (reading stale slots after a clear) can make more reachable.
constexpr size_t kMaxLiveNodes = size_t(1) << 20;
constexpr size_t kCompactSlack = 65536;

}  // namespace

uint32_t TPDFLZWDecompressor::ReadCode() {
  // Only a code whose bits all lie inside the input counts; the padding bits
  // of the last byte never make a code.
  const uint64_t bit = static_cast<uint64_t>(InputPos) * 8 + static_cast<uint64_t>(BitPos);
  if (bit + static_cast<uint64_t>(CodeSize) > static_cast<uint64_t>(Input.size()) * 8) return EOICode;
  uint32_t w = 0;
  for (size_t i = 0; i < 3; ++i)
    w = (w << 8) | (InputPos + i < Input.size() ? static_cast<unsigned char>(Input[InputPos + i]) : 0u);
  const uint32_t code = (w >> (24 - BitPos - CodeSize)) & BitMask;
  BitPos += CodeSize;
  InputPos += static_cast<size_t>(BitPos >> 3);
  BitPos &= 7;
  return code;
}

void TPDFLZWDecompressor::ResetCodeWidth() {
  CodeSize = InitialCodeSize;
  BitMask = (1u << CodeSize) - 1;
  ChangeCode = EarlyChange ? BitMask - 1 : BitMask;
}

uint32_t TPDFLZWDecompressor::Append(uint32_t Entry, uint8_t Byte) {
  if (Entry == kEmpty) return Byte;  // the single-byte entry
  const TNode& p = Nodes[Entry];
  Nodes.push_back(TNode{Entry, p.Length + 1, Byte, p.First});
  return static_cast<uint32_t>(Nodes.size() - 1);
}

void TPDFLZWDecompressor::AddEntry(uint32_t Entry) {
  Table[NextCode] = Entry;
  if (NextCode == ChangeCode && CodeSize < 12) {
    ++CodeSize;
    BitMask = (1u << CodeSize) - 1;
    ChangeCode = EarlyChange ? BitMask - 1 : BitMask;
  }
  // The last slot is overwritten by every further entry.
  if (NextCode < kTableSize - 1) ++NextCode;
}

bool TPDFLZWDecompressor::Emit(uint32_t Entry) {
  if (Entry == kEmpty) return true;
  const size_t len = Nodes[Entry].Length;
  const size_t take = std::min(len, MaxOutput - OutputLen);
  if (OutputLen + take > Output.size())
    Output.resize(std::min(MaxOutput, std::max(Output.size() * 2, OutputLen + take)));
  uint32_t n = Entry;
  for (size_t skip = len - take; skip > 0; --skip) n = Nodes[n].Parent;
  char* dst = Output.data() + OutputLen;
  for (size_t i = take; i > 0; --i) {
    dst[i - 1] = static_cast<char>(Nodes[n].Byte);
    n = Nodes[n].Parent;
  }
  OutputLen += take;
  return OutputLen < MaxOutput;
}

bool TPDFLZWDecompressor::Compact() {
  // Mark what the slots reach, then slide the marked nodes down in order:
  // a parent is always older than its child, so its new index is known.
  constexpr uint32_t kUnmarked = kEmpty;
  std::vector<uint32_t> remap(Nodes.size(), kUnmarked);
  for (uint32_t s : Table)
    for (uint32_t n = s; n != kEmpty && n >= 256 && remap[n] == kUnmarked; n = Nodes[n].Parent) remap[n] = 0;
  uint32_t next = 256;
  for (size_t n = 256; n < Nodes.size(); ++n) {
    if (remap[n] == kUnmarked) continue;
    TNode node = Nodes[n];
    if (node.Parent != kEmpty && node.Parent >= 256) node.Parent = remap[node.Parent];
    remap[n] = next;
    Nodes[next++] = node;
  }
  Nodes.resize(next);
  for (uint32_t& s : Table)
    if (s != kEmpty && s >= 256) s = remap[s];
  CompactAt = std::max<size_t>(2 * Nodes.size(), Nodes.size() + kCompactSlack);
  return Nodes.size() <= kMaxLiveNodes;
}

std::string TPDFLZWDecompressor::Decode(std::string_view Bytes, const TPDFLZWParms& Parms, size_t MaxSize) {
  EarlyChange = Parms.EarlyChange == 1;
  Input = Bytes;
  InputPos = 0;
  BitPos = 0;
  ClearCode = 256;
  EOICode = 257;
  NextCode = 258;
  ResetCodeWidth();
  Nodes.clear();
  Nodes.reserve(256 + std::min<size_t>(kCompactSlack, Bytes.size()));
  for (uint32_t b = 0; b < 256; ++b)
    Nodes.push_back(TNode{kEmpty, 1, static_cast<uint8_t>(b), static_cast<uint8_t>(b)});
  Table.fill(kEmpty);
  for (uint32_t b = 0; b < 256; ++b) Table[b] = b;
  CompactAt = 256 + kCompactSlack;
  MaxOutput = MaxSize;
  OutputLen = 0;
  Output.clear();
  if (MaxSize == 0) return {};
  Output.resize(std::min(MaxSize, std::max<size_t>(4096, Bytes.size() <= MaxSize / 3 ? Bytes.size() * 3 : MaxSize)));

  uint32_t code = ReadCode();
  if (code == ClearCode) code = ReadCode();
  if (code != EOICode) {
    bool room = Emit(Table[code]);
    uint32_t prev = code;
    while (room) {
      code = ReadCode();
      if (code == EOICode) break;
      if (code == ClearCode) {
        // The next entry lands in slot 257 and can never be read back.
        ResetCodeWidth();
        NextCode = 257;
        continue;
      }
      if (Nodes.size() >= CompactAt && !Compact()) break;
      if (code < NextCode) {
        const uint32_t entry = Table[code];
        room = Emit(entry);
        if (entry != kEmpty) AddEntry(Append(Table[prev], Nodes[entry].First));
      } else {
        // A code not yet in the table: the previous string plus its own first byte.
        const uint32_t p = Table[prev];
        const uint32_t x = p == kEmpty ? kEmpty : Append(p, Nodes[p].First);
        room = Emit(x);
        AddEntry(x);
      }
      prev = code;
    }
  }
  Output.resize(OutputLen);
  std::string out = std::move(Output);
  Output = std::string();
  Nodes = std::vector<TNode>();

  if (Parms.Predictor == 2) {
    // Whole rows only; bytes of a last, partial row stay as they are.
    TPDFFlateParms fp{Parms.Predictor, Parms.Colors, Parms.BitsPerComponent, Parms.Columns};
    if (fp.Colors > 0 && fp.BitsPerComponent > 0 && fp.Columns > 0) {
      const uint64_t rowBits = static_cast<uint64_t>(fp.Colors) * static_cast<uint64_t>(fp.BitsPerComponent);
      const uint64_t rowBytes = rowBits > (uint64_t(1) << 62) / static_cast<uint64_t>(fp.Columns)
                                    ? (uint64_t(1) << 59)
                                    : (rowBits * static_cast<uint64_t>(fp.Columns) + 7) / 8;
      std::vector<uint8_t> scratch;
      uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
      for (uint64_t start = 0; rowBytes > 0 && start + rowBytes <= out.size(); start += rowBytes)
        DecodeTIFFRow(o + start, static_cast<size_t>(rowBytes), static_cast<uint64_t>(fp.Colors), fp.BitsPerComponent,
                      static_cast<uint64_t>(fp.Columns), scratch);
    }
  } else if (Parms.Predictor >= 10) {
    TPDFFlateParms fp{Parms.Predictor, Parms.Colors, Parms.BitsPerComponent, Parms.Columns};
    return UndoPredictor(out, fp, MaxSize);
  }
  return out;
}

}  // namespace pagelore
