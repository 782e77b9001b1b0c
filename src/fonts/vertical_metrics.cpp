#include "fonts/vertical_metrics.h"

#include <algorithm>

#include "structure/pdf_object.h"

namespace pagelore {

namespace {

int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool IsCMapSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

}  // namespace

bool IsVerticalCMapName(std::string_view Name) {
  return Name.size() >= 2 && Name.substr(Name.size() - 2) == "-V";
}

bool CMapTextSetsVerticalMode(std::string_view Text) {
  for (size_t at = Text.find("/WMode"); at != std::string_view::npos; at = Text.find("/WMode", at + 6)) {
    size_t k = at + 6;
    while (k < Text.size() && IsCMapSpace(Text[k])) ++k;
    if (k < Text.size() && Text[k] == '1' && (k + 1 == Text.size() || !(Text[k + 1] >= '0' && Text[k + 1] <= '9')))
      return true;
  }
  return false;
}

void ReadCIDVerticalMetrics(const TPDFArray* W2, TCIDVerticalMetrics& Metrics) {
  if (!W2) return;
  const int32_t n = W2->Count();
  // Ranges could name every CID many times over; no font needs more than a few passes.
  int64_t budget = int64_t(1) << 20;
  auto number = [](TPDFObject* o, int64_t& v) {
    TPDFNumeric* num = As<TPDFNumeric>(ResolveOnce(o));
    if (!num) return false;
    v = num->AsInteger();
    return true;
  };
  int32_t a = 0;
  while (a < n - 1 && budget > 0) {
    int64_t first;
    if (!number(W2->Items(a), first) || first < 0) break;
    TPDFObject* next = ResolveOnce(W2->Items(a + 1));
    if (TPDFArray* list = As<TPDFArray>(next)) {
      // Triples w1y vx vy for first, first + 1, ...
      const int32_t m = list->Count();
      int64_t cid = first;
      for (int32_t k = 0; k + 2 < m && cid <= 0xFFFF && budget > 0; k += 3, ++cid, --budget) {
        int64_t w, vx, vy;
        if (!number(list->Items(k), w) || !number(list->Items(k + 1), vx) || !number(list->Items(k + 2), vy)) break;
        Metrics.Add(static_cast<uint32_t>(cid), {ToInt32(w), ToInt32(vx), ToInt32(vy)});
      }
      a += 2;
      continue;
    }
    int64_t last, w, vx, vy;
    if (a + 4 >= n || !number(next, last) || !number(W2->Items(a + 2), w) || !number(W2->Items(a + 3), vx) ||
        !number(W2->Items(a + 4), vy))
      break;
    const int64_t top = std::min<int64_t>(last, 0xFFFF);
    for (int64_t cid = first; cid <= top && budget > 0; ++cid, --budget)
      Metrics.Add(static_cast<uint32_t>(cid), {ToInt32(w), ToInt32(vx), ToInt32(vy)});
    a += 5;
  }
}

}  // namespace pagelore
