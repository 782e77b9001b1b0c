#include "structure/xref_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "structure/file_text.h"
#include "structure/parser.h"
#include "structure/pdf_structure.h"

namespace pagelore {

namespace {

// A /Prev chain longer than this is treated as broken (and sent to recovery).
constexpr int kMaxSectionDepth = 1000;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

int64_t Int64OrZero(std::string_view s) {
  int64_t v;
  return ParseInt64(s, v) ? v : 0;
}

// Decimal value of a fixed-width field; false when it is not a number.
bool FieldValue(std::string_view s, int64_t& v) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return ParseInt64(s, v);
}

// The same for a field of Width digits at P, the way writers write them all.
template <size_t Width>
bool DigitsValue(const char* P, int64_t& v) {
  int64_t value = 0;
  for (size_t i = 0; i < Width; ++i) {
    const unsigned d = static_cast<unsigned char>(P[i]) - unsigned('0');
    if (d > 9) return FieldValue(std::string_view(P, Width), v);
    value = value * 10 + d;
  }
  v = value;
  return true;
}

// The value of eight decimal digits at P, eight at once; false when one is not
// a digit.
bool EightDigits(const char* P, uint64_t& v) {
  if constexpr (std::endian::native != std::endian::little) {
    v = 0;
    for (int i = 0; i < 8; ++i) {
      const unsigned d = static_cast<unsigned char>(P[i]) - unsigned('0');
      if (d > 9) return false;
      v = v * 10 + d;
    }
    return true;
  } else {
    uint64_t x;
    std::memcpy(&x, P, 8);
    // Every byte 0x30..0x39: its high half is 3, and adding 6 keeps it 3.
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u;
    if ((x & kHigh) != kThrees || ((x + 0x0606060606060606u) & kHigh) != kThrees) return false;
    x -= kThrees;  // the first digit is the lowest byte
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFu;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFu;
    v = (x * 10000 + (x >> 32)) & 0xFFFFFFFFu;
    return true;
  }
}

// An entry's offset (ten digits at P) and generation (five digits at P + 11),
// as DigitsValue reads them.
bool EntryFields(const char* P, int64_t& Offset, int64_t& Gen) {
  uint64_t high;
  const unsigned d8 = static_cast<unsigned char>(P[8]) - unsigned('0');
  const unsigned d9 = static_cast<unsigned char>(P[9]) - unsigned('0');
  if (EightDigits(P, high) && d8 <= 9 && d9 <= 9)
    Offset = static_cast<int64_t>(high * 100 + d8 * 10 + d9);
  else if (!DigitsValue<10>(P, Offset))
    return false;
  if (std::memcmp(P + 11, "00000", 5) == 0) {
    Gen = 0;
    return true;
  }
  return DigitsValue<5>(P + 11, Gen);
}

bool IsEntrySpace(char c) {
  return c == '\n' || c == '\r' || c == ' ';
}

// Lines as a text list splits them: CR, LF, CR LF and NUL end a line; a final
// line break adds no empty line.
std::string_view LastLine(std::string_view s, bool& any) {
  any = false;
  std::string_view last;
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    while (i < s.size() && s[i] != '\r' && s[i] != '\n' && s[i] != '\0') ++i;
    last = s.substr(start, i - start);
    any = true;
    if (i < s.size()) {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      ++i;
    }
  }
  return last;
}

}  // namespace

std::string_view TPDFXRefReader::ReadBytes(int64_t Count, int64_t Position, std::string& Storage) const {
  const int64_t size = Text_.Size();
  if (Position < 0) Position = 0;
  if (Position >= size || Count < 1) return {};
  if (Count > size - Position) Count = size - Position;
  return Text_.Slice(Position, Count, Storage);
}

int64_t TPDFXRefReader::FindStartXRef() const {
  const int64_t size = Text_.Size();
  int64_t end = -1;  // the marker's position; the number lies before it
  std::string tailBytes, markBytes;
  std::string_view tail = ReadBytes(10, size - 10, tailBytes);
  size_t e = tail.find("%%E");
  const int64_t tailStart = size - static_cast<int64_t>(tail.size());
  if (e != std::string_view::npos &&
      Text_.Slice(tailStart + static_cast<int64_t>(e), 5, markBytes) != std::string_view("%%EOF")) {
    // A cut-off marker: the search ends one byte before the last "%%E" of the file.
    const int64_t last = Text_.RFind("%%E");
    if (last < 0) return 0;
    end = last > 0 ? last - 1 : 0;
  } else {
    const int64_t last = Text_.RFind("%%EOF");
    if (last < 0) return 0;
    end = last;
  }
  // The keyword must lie wholly before the marker.
  const int64_t s = Text_.RFind("startxref", end - 9);
  if (s < 0) return 0;
  bool any;
  std::string lineBytes;
  std::string_view line = LastLine(Text_.Slice(s + 9, end - (s + 9), lineBytes), any);
  if (!any) return 0;
  line = Trim(line);
  size_t pct = line.find('%');
  if (pct != std::string_view::npos) line = Trim(line.substr(0, pct));
  return Int64OrZero(line);
}

bool TPDFXRefReader::ReadXRefAt(int64_t Offset) {
  // No section lies before the file: a negative offset reads what offset 0
  // reads, and stays clear of the sign that marks a failed section.
  if (Offset < 0) Offset = 0;
  Sink_.OnSection(Offset);
  bool ok = false;
  if (Depth_ < kMaxSectionDepth && Visited_.insert(Offset).second) {
    ++Depth_;
    int64_t windowStart = Offset < 10 ? 0 : Offset - 10;
    std::string bytes;
    std::string_view w = ReadBytes(40, windowStart, bytes);
    size_t tx = w.find("txref");
    size_t xr = w.find("xref");
    size_t ob = w.find(" obj");
    if (xr != std::string_view::npos && tx != std::string_view::npos && xr == tx + 1) xr = std::string_view::npos;
    if (xr != std::string_view::npos && (ob == std::string_view::npos || xr < ob))
      ok = ReadXRefTable(windowStart + static_cast<int64_t>(xr) + 4);
    else if (ob != std::string_view::npos)
      ok = ReadXRefStream(windowStart + static_cast<int64_t>(ob) + 4);
    --Depth_;
  }
  if (!ok) Sink_.OnSection(-Offset);
  return ok;
}

bool TPDFXRefReader::ReadXRefTable(int64_t P) {
  const int64_t size = Text_.Size();
  // A file read in pieces has its entries read a stretch at a time.
  const int64_t stretch = Text_.Held() ? INT64_MAX : int64_t(256) << 10;
  std::string headBytes, entryBytes;
  for (;;) {
    std::string_view h = ReadBytes(20, P, headBytes);
    if (h.substr(0, 3).find('%') != std::string_view::npos || h.find("trailer") != std::string_view::npos) break;
    size_t i = 0;
    auto digit = [&](size_t k) { return k < h.size() && IsDigit(static_cast<unsigned char>(h[k])); };
    if (!digit(0))
      while (i < h.size() && !digit(i)) ++i;
    size_t firstStart = i;
    if (i < h.size()) ++i;
    while (digit(i)) ++i;
    std::string_view firstText = h.substr(firstStart, i - firstStart);
    while (i < h.size() && !digit(i)) ++i;
    size_t countStart = i;
    while (digit(i)) ++i;
    std::string_view countText = h.substr(countStart, i - countStart);
    if (i < h.size()) ++i;
    while (i < h.size() && !digit(i)) ++i;
    int64_t first, count;
    if (!ParseInt64(firstText, first)) first = -1;
    if (!ParseInt64(countText, count)) count = 0;
    if (first < 0 || count <= 0) break;
    P += static_cast<int64_t>(i);
    // Never more than the file holds, however large the declared count.
    int64_t want = count > size / 20 + 1 ? size + 20 : count * 20;
    Sink_.OnEntriesAhead(want / 20);
    const int64_t wantEnd = P + std::min(want, size - std::min(P, size));
    int64_t base = P;  // where e starts
    std::string_view e = ReadBytes(std::min(want, stretch), base, entryBytes);
    // True when e holds Need bytes from r, reading the next stretch if it must.
    size_t r = 0;  // start of the current entry in e
    auto holds = [&](size_t Need) {
      if (r + Need <= e.size()) return true;
      if (base + static_cast<int64_t>(e.size()) >= wantEnd) return false;
      base += static_cast<int64_t>(r);
      r = 0;
      e = ReadBytes(std::min(wantEnd - base, stretch), base, entryBytes);
      return r + Need <= e.size();
    };
    for (int64_t k = 0; k < count; ++k) {
      if (!holds(18)) break;
      int64_t offset, gen;
      if (!EntryFields(e.data() + r, offset, gen)) return false;
      char kind = e[r + 17];
      int64_t num = first + k;
      if (num <= INT32_MAX && gen >= INT32_MIN && gen <= INT32_MAX)
        Sink_.OnEntry(static_cast<int32_t>(num), static_cast<int32_t>(gen), kind, offset);
      r += 18;
      // The usual two-byte line end before the next entry, seen at once.
      if (r + 3 <= e.size() && IsEntrySpace(e[r]) && IsEntrySpace(e[r + 1]) && !IsEntrySpace(e[r + 2])) {
        r += 2;
        continue;
      }
      while (holds(1) && IsEntrySpace(e[r])) ++r;
    }
    P = base + static_cast<int64_t>(r);
  }
  if (P < 0) P = 0;
  const int64_t t = P < size ? Text_.Find("trailer", P) : TFileText::npos;
  if (t < 0) return false;
  std::string trailerBytes;
  std::string_view rest = ReadBytes(2048, t, trailerBytes).substr(7);
  if (rest.find("<<") == std::string_view::npos || rest.find(">>") == std::string_view::npos) return false;
  TPDFStructure scratch;
  TPDFDictionary* d = As<TPDFDictionary>(scratch.ParseText(rest));
  if (!d) return false;
  Sink_.OnTrailer(d->Text());
  if (TPDFNumeric* xs = As<TPDFNumeric>(d->Get("XRefStm"))) {
    Hybrid_ = true;
    ReadXRefAt(xs->AsInteger());
  }
  if (TPDFNumeric* prev = As<TPDFNumeric>(d->Get("Prev"))) {
    int64_t p = prev->AsInteger();
    if (p == LastPrev_) return false;
    LastPrev_ = p;
    return ReadXRefAt(p);
  }
  return true;
}

bool TPDFXRefReader::ReadXRefStream(int64_t P) {
  HasStream_ = true;
  const int64_t size = Text_.Size();
  if (P >= size) return false;
  // The window grows in 20 KB steps until it shows the dictionary and the
  // "stream" keyword after it (after the /Index array when there is one).
  // Each keyword is the first one after the one it follows; a search only
  // reads as far as the window reaches, since what lies beyond cannot count.
  struct TKeyword {
    std::string_view Needle;
    TKeyword* After;  // found first; nil: from the window's start
    int64_t Found = TFileText::npos;
    int64_t SearchedTo = -1;
  };
  const int64_t base = P;
  TKeyword a{"<<", nullptr}, idx{"/Index", &a}, lb{"[", &idx}, rb{"]", &lb}, sIdx{"stream", &rb}, sPlain{"stream", &a};
  auto within = [&](TKeyword& k, int64_t end) {
    if (k.Found < 0) {
      const int64_t from = k.After ? k.After->Found : base;
      if (k.After && from < 0) return false;
      const int64_t n = static_cast<int64_t>(k.Needle.size());
      const int64_t start = k.SearchedTo < 0 ? from : std::max(from, k.SearchedTo - n + 1);
      if (end > start) k.Found = Text_.Find(k.Needle, start, end);
      k.SearchedTo = std::max(k.SearchedTo, end);
    }
    return k.Found >= 0 && k.Found + static_cast<int64_t>(k.Needle.size()) <= end;
  };
  int64_t windowEnd = P;
  for (;;) {
    windowEnd += 20480;
    if (windowEnd >= size) {
      windowEnd = size;
      break;
    }
    if (!within(a, windowEnd)) continue;
    bool ready =
        within(idx, windowEnd) ? (within(rb, windowEnd) && within(sIdx, windowEnd)) : within(sPlain, windowEnd);
    if (ready) break;
  }
  std::string windowBytes;
  std::string_view window = Text_.Slice(base, windowEnd - P, windowBytes);
  TPDFStructure scratch;
  size_t consumed = 0;
  TPDFDictionary* d = As<TPDFDictionary>(scratch.ParseObject(window, consumed));
  if (!d || DictGetName(d, "Type") != "XRef" || !Is<TPDFNumeric>(d->Get("Size"))) return false;

  struct Sub {
    int64_t First, Count;
  };
  std::vector<Sub> subs;
  auto num = [](TPDFObject* o) -> int64_t {
    TPDFNumeric* n = As<TPDFNumeric>(o);
    return n ? n->AsInteger() : 0;
  };
  if (TPDFArray* index = As<TPDFArray>(d->Get("Index"))) {
    for (int32_t i = 0; i + 1 < index->Count(); i += 2)
      subs.push_back({num(index->Items(i)), num(index->Items(i + 1))});
  } else {
    subs.push_back({0, num(d->Get("Size"))});
  }
  int64_t prev = num(d->Get("Prev"));

  TPDFArray* w = As<TPDFArray>(d->Get("W"));
  if (w && w->Count() > 2) {
    int64_t w1 = std::clamp<int64_t>(num(w->Items(0)), 0, 64);
    int64_t w2 = std::clamp<int64_t>(num(w->Items(1)), 0, 64);
    int64_t w3 = std::clamp<int64_t>(num(w->Items(2)), 0, 64);
    const int64_t kw = Text_.Find("stream", base + static_cast<int64_t>(consumed));
    bool haveData = false;
    int64_t dataStart = 0;
    if (kw >= 0) {
      int64_t q = kw + 6;
      auto at = [&](int64_t i) { return Text_.ByteAt(i); };
      while (q < size && (at(q) == 0 || at(q) == 9 || at(q) == 12 || at(q) == 32)) ++q;
      if (q < size && at(q) == '\r') {
        ++q;
        if (q < size && at(q) == '\n') ++q;
        haveData = true;
      } else if (q < size && at(q) == '\n') {
        ++q;
        haveData = true;
      }
      dataStart = q;
    }
    TPDFNumeric* len = As<TPDFNumeric>(d->Get("Length"));
    if (haveData && len) {
      std::string dataBytes;
      TPDFStream* s = scratch.CreateStream(std::string(ReadBytes(len->AsInteger(), dataStart, dataBytes)), false);
      s->SetDictionary(d);
      std::string data = s->DecodeStream();
      const size_t entrySize = static_cast<size_t>(w1 + w2 + w3);
      size_t pos = 0;
      auto field = [&](int64_t width) -> uint32_t {
        uint64_t v = 0;
        for (int64_t i = 0; i < width; ++i) v = v << 8 | static_cast<unsigned char>(data[pos++]);
        return static_cast<uint32_t>(v);
      };
      bool stop = false;
      for (const Sub& sub : subs) {
        for (int64_t k = 0; k < sub.Count && !stop; ++k) {
          if (pos + entrySize > data.size() || entrySize == 0) {
            stop = true;
            break;
          }
          uint32_t type = w1 > 0 ? field(w1) : 1;
          uint32_t f2 = field(w2);
          uint32_t f3 = field(w3);
          int64_t n = sub.First + k;
          if (n < 0 || n > INT32_MAX) continue;
          int32_t obj = static_cast<int32_t>(n);
          switch (type) {
            case 0: Sink_.OnEntry(obj, static_cast<int32_t>(f3), 'f', f2); break;
            case 1: Sink_.OnEntry(obj, w3 > 0 ? static_cast<int32_t>(f3) : 0, 'n', f2); break;
            case 2: Sink_.OnEntry(obj, static_cast<int32_t>(f3), 'c', f2); break;
            default: Sink_.OnEntry(obj, 0, ' ', 0); break;
          }
        }
        if (stop) break;
      }
    }
  }
  Sink_.OnTrailer(d->Text());
  if (prev < 1) return true;
  return ReadXRefAt(prev);
}

}  // namespace pagelore
