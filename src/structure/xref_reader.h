// TPDFXRefReader: reads the cross-reference sections of a file (classic
// tables, cross-reference streams, hybrids, /Prev chains) and reports each
// entry, trailer and section offset to its owner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace pagelore {

class TXRefSink {
 public:
  virtual ~TXRefSink() = default;
  // Kind: 'n' in use, 'f' free, 'c' compressed, ' ' another stream entry type.
  virtual void OnEntry(int32_t ObjNum, int32_t Data, char Kind, int64_t Offset) = 0;
  virtual void OnTrailer(const std::string& Text) = 0;
  // The offset of a section about to be read; negated when reading it failed.
  virtual void OnSection(int64_t Offset) = 0;
  // About Count entries follow (room for them can be made at once).
  virtual void OnEntriesAhead(int64_t Count) { (void)Count; }
};

class TFileText;

class TPDFXRefReader {
 public:
  TPDFXRefReader(const TFileText& Text, TXRefSink& Sink) : Text_(Text), Sink_(Sink) {}

  // The offset after the last "startxref", or 0.
  int64_t FindStartXRef() const;
  // Reads the section at Offset and, through /Prev and /XRefStm, the older ones.
  bool ReadXRefAt(int64_t Offset);

  bool HasStream() const { return HasStream_; }
  bool IsHybrid() const { return Hybrid_; }

  // Up to Count bytes at Position (a negative position reads from 0), a view
  // of the text or of Storage.
  std::string_view ReadBytes(int64_t Count, int64_t Position, std::string& Storage) const;

 private:
  bool ReadXRefTable(int64_t Position);
  bool ReadXRefStream(int64_t Position);

  const TFileText& Text_;
  TXRefSink& Sink_;
  bool HasStream_ = false;
  bool Hybrid_ = false;
  int64_t LastPrev_ = -1;
  int Depth_ = 0;
  std::unordered_set<int64_t> Visited_;
};

}  // namespace pagelore
