// TPDFCMapList: the CMaps of one font collection (one page-text request):
// predefined ones loaded by name and embedded ones registered from their
// text. Names are unique in the list and compared byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/cmap.h"

namespace pagelore {

class TPDFCMapList {
 public:
  // Supplies the text of the predefined CMap at a 1-based position; empty
  // when there is none.
  using TPredefinedTextFn = std::string (*)(void* Context, int Position);

  TPDFCMapList() = default;
  TPDFCMapList(const TPDFCMapList&) = delete;
  TPDFCMapList& operator=(const TPDFCMapList&) = delete;

  // Index of the CMap registered as Name; otherwise Text is parsed and
  // registered under Name. -1 when the parse fails (nothing is registered).
  // The usecmap parent of a CMap added here is not followed.
  int32_t AddCMap(std::string_view Name, std::string_view Text);

  // Index of the CMap registered as Name; otherwise the predefined CMap of
  // that name is loaded, with its usecmap parent (and theirs). -1 when Name is
  // neither registered nor predefined.
  int32_t FindOrLoadCMap(std::string_view Name);

  // Code to CID (or first Unicode unit) through CMap Index, then through its
  // parent when the CMap itself gives -1; the parent's parent is not asked.
  // -1 for an index outside the list.
  int32_t CMapLookup(int32_t Index, uint32_t Code) const;

  // The codes of a shown string through CMap Index; empty for an index
  // outside the list. CMaps with one-byte sources take a byte on its own when
  // CMapLookup maps it and two bytes otherwise; all others take fixed
  // two-byte big-endian codes (an odd last byte is dropped).
  void SplitByCMap(int32_t Index, std::string_view Bytes, std::vector<uint16_t>& Codes) const;
  std::vector<uint16_t> SplitByCMap(int32_t Index, std::string_view Bytes) const;

  int32_t Count() const { return static_cast<int32_t>(CMaps_.size()); }
  // Nil for an index outside the list.
  const TCMap* At(int32_t Index) const;
  // Index of the CMap registered as Name, or -1.
  int32_t IndexOf(std::string_view Name) const;

  // Replaces the packed resources (and the process-wide cache of parsed
  // predefined CMaps) as the source of predefined texts; nil restores them.
  void SetPredefinedSource(TPredefinedTextFn Fn, void* Context) {
    PredefinedText_ = Fn;
    PredefinedContext_ = Context;
  }

 private:
  int32_t FindOrLoad(std::string_view Name, int Depth);
  int32_t Append(std::unique_ptr<TCMap> CMap);

  std::vector<std::unique_ptr<TCMap>> CMaps_;
  TPredefinedTextFn PredefinedText_ = nullptr;
  void* PredefinedContext_ = nullptr;
};

}  // namespace pagelore
