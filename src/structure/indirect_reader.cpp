#include "structure/indirect_reader.h"

#include <algorithm>

#include "structure/file_text.h"
#include "structure/parser.h"

namespace pagelore {

namespace {

// A piece of an object's text is read as the whole text would be only when
// what the parser looked at ends this far before the piece does.
constexpr int64_t kPieceMargin = 16;

// The text after an object's header as the stream search reads it: the bytes
// in memory, and past them (an object read in pieces) the file's.
class TRestText {
 public:
  TRestText(std::string_view Head, const TFileText* File, int64_t FileOffset, int64_t Size)
      : Head_(Head), File_(File), FileOffset_(FileOffset), Size_(File ? Size : static_cast<int64_t>(Head.size())) {}

  int64_t Size() const { return Size_; }
  // The byte at I (0-based), -1 outside.
  int At(int64_t I) const {
    if (I < 0 || I >= Size_) return -1;
    if (I < static_cast<int64_t>(Head_.size())) return static_cast<unsigned char>(Head_[static_cast<size_t>(I)]);
    return File_->ByteAt(FileOffset_ + I);
  }
  // The first Needle starting at or after From, -1 when none.
  int64_t Find(std::string_view Needle, int64_t From) const {
    const int64_t n = static_cast<int64_t>(Needle.size());
    const int64_t head = static_cast<int64_t>(Head_.size());
    if (From < 0) From = 0;
    if (From + n <= head) {
      const size_t f = Head_.find(Needle, static_cast<size_t>(From));
      if (f != std::string_view::npos) return static_cast<int64_t>(f);
    }
    if (!File_ || From + n > Size_) return -1;
    const int64_t r = File_->Find(Needle, FileOffset_ + std::max(From, head - n + 1), FileOffset_ + Size_);
    return r < 0 ? -1 : r - FileOffset_;
  }
  bool StartsWith(int64_t I, std::string_view Needle) const {
    if (I < 0 || I + static_cast<int64_t>(Needle.size()) > Size_) return false;
    for (size_t k = 0; k < Needle.size(); ++k)
      if (At(I + static_cast<int64_t>(k)) != static_cast<unsigned char>(Needle[k])) return false;
    return true;
  }

 private:
  std::string_view Head_;
  const TFileText* File_;
  int64_t FileOffset_;
  int64_t Size_;
};

bool IsStreamPad(unsigned char c) {
  return c == 0 || c == 9 || c == 12 || c == 32;
}

// The two numbers of an object header, as the indirect-object reader takes them.
int64_t TakeHeaderNumber(std::string_view& text) {
  while (text.size() > 1 && !(IsDigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) text.remove_prefix(1);
  size_t run = 0;
  while (run + 1 < text.size() && (IsDigit(static_cast<unsigned char>(text[run])) || text[run] == '.')) ++run;
  std::string_view tok = text.substr(0, run);
  text.remove_prefix(run);
  if (tok.empty() || tok.find('.') != std::string_view::npos) return 0;
  int64_t v;
  return ParseInt64(tok, v) ? v : 0;
}

// Stream extent once the dictionary at the start of Rest is known to cover
// DictEnd bytes; Length is its /Length entry (not resolved).
bool LocateStreamData(const TLengthResolver& Resolver, const TRestText& Rest, size_t DictEnd, TPDFObject* Length,
                      int64_t& Start, int64_t& Count) {
  const int64_t L = Rest.Size();
  // 1-based positions, as the rules are stated.
  auto at = [&](int64_t p) -> int { return Rest.At(p - 1); };
  auto startsAt = [&](int64_t p, std::string_view kw) { return p >= 1 && Rest.StartsWith(p - 1, kw); };
  int64_t p = static_cast<int64_t>(DictEnd) + 1;
  if (L - p < 13) return false;
  const int64_t kw = Rest.Find("stream", p - 1);
  if (kw < 0) return false;
  int64_t q = static_cast<int64_t>(kw) + 1 + 6;
  while (at(q) >= 0 && IsStreamPad(static_cast<unsigned char>(at(q)))) ++q;
  if (at(q) == '\r') {
    ++q;
    if (at(q) == '\n') ++q;
  } else if (at(q) == '\n') {
    ++q;
  } else {
    return false;
  }
  int64_t start = q;
  // Without a usable length (none, one that does not resolve, or one that is
  // the stream's own object, which is not read yet), or with one that misses
  // the end: the data ends before the first "endstream", and the line end
  // that goes with it.
  // Only a "stream" keyword right after the dictionary makes it a stream then.
  int64_t after = static_cast<int64_t>(DictEnd);
  while (after < L && IsPDFWhitespace(static_cast<unsigned char>(Rest.At(after)))) ++after;
  const bool adjacent = after == kw;
  auto endAtKeyword = [&]() {
    if (!adjacent) return false;
    const int64_t f = Rest.Find("endstream", start - 1);
    if (f < 0) return false;
    int64_t end = f;  // 0-based, one past the data
    if (end > start - 1 && Rest.At(end - 1) == '\n') --end;
    if (end > start - 1 && Rest.At(end - 1) == '\r') --end;
    Start = start - 1;
    Count = end - Start;
    return true;
  };
  if (TPDFIndRef* ref = As<TPDFIndRef>(Length))
    Length = Resolver.Fetch ? Resolver.Fetch(Resolver.Context, ref->ObjNum) : nullptr;
  TPDFNumeric* num = As<TPDFNumeric>(Length);
  if (!num) return endAtKeyword();
  int64_t n = num->AsInteger();
  // Keep the arithmetic below clear of overflow on absurd lengths.
  if (n > (int64_t(1) << 40)) n = int64_t(1) << 40;
  if (n < -(int64_t(1) << 40)) n = -(int64_t(1) << 40);
  int64_t e = start + n;
  // A length past the object's text: its first "endstream" ends the data.
  if (e > L && endAtKeyword()) return true;
  if (e > L) {
    int64_t found = L - 21;
    for (int64_t s = L - 1; s >= L - 20; --s)
      if (startsAt(s, "endstream")) {
        found = s;
        break;
      }
    e = found;
  }
  q = e;
  if (at(q) >= 0 && IsStreamPad(static_cast<unsigned char>(at(q)))) ++q;
  if (at(q) == 'n') --q;
  if (at(q) == '\r') ++q;
  if (at(q) == '\n') ++q;
  int64_t k = 0;
  bool found = false;
  const int64_t f = Rest.Find("endstream", q >= 1 ? q - 1 : 0);
  if (f >= 0) {
    k = f + 1 - q + 1;
    found = true;
  } else {
    for (int64_t s = q - 1; s >= q - 11; --s)
      if (startsAt(s, "endstream")) {
        k = s - q + 1;
        found = true;
        break;
      }
  }
  if (!found) return endAtKeyword();
  Start = start - 1;
  Count = k > 1 ? n + k - 1 : n;
  return true;
}

// Reads "ObjNum GenNum obj" off the start of T; false when the header names
// another object or is not one.
bool TakeObjectHeader(std::string_view& t, int32_t ObjNum, int32_t GenNum) {
  int64_t a = TakeHeaderNumber(t);
  int64_t b = TakeHeaderNumber(t);
  if (a != ObjNum || b != GenNum) return false;
  while (t.size() > 1 && IsPDFWhitespace(static_cast<unsigned char>(t[0]))) t.remove_prefix(1);
  bool glued = t.starts_with("obj(") || t.starts_with("obj<<") || t.starts_with("obj[") || t.starts_with("obj/");
  std::string_view keyword;
  if (glued) {
    keyword = t.substr(0, 3);
  } else {
    size_t ws = 0;
    while (ws < t.size() && !IsPDFWhitespace(static_cast<unsigned char>(t[ws]))) ++ws;
    keyword = ws < t.size() ? t.substr(0, ws) : std::string_view();
  }
  if (keyword != "obj") return false;
  t.remove_prefix(keyword.size());
  while (!t.empty() && IsPDFWhitespace(static_cast<unsigned char>(t[0]))) t.remove_prefix(1);
  return true;
}

// The object of an indirect object's text; nil when Head (not all of the
// text) is too short to tell. Stream data: a view or copy of Head, or when
// the text lies in File, read from there when first asked for.
TPDFObject* ReadObjectText(TPDFStructure& Table, const TLengthResolver& Resolver, std::string_view Head,
                           const TFileText* File, int64_t Offset, int64_t Length, int32_t ObjNum, int32_t GenNum,
                           TStreamData Data) {
  const bool whole = !File || static_cast<int64_t>(Head.size()) >= Length;
  std::string_view t = Head;
  if (!TakeObjectHeader(t, ObjNum, GenNum)) return whole ? Table.CreateNull() : nullptr;
  if (!whole && static_cast<int64_t>(t.size()) < kPieceMargin) return nullptr;
  std::string_view rest = t;
  const int64_t restAt = static_cast<int64_t>(Head.size() - rest.size());

  size_t consumed = 0;
  TPDFObject* v = ParseObject(Table, rest, consumed);
  // A number may have looked past its end for a reference, and a value that
  // ends near the end of the piece may go on past it.
  if (!whole && (Is<TPDFNumeric>(v) || Is<TPDFNull>(v) ||
                 static_cast<int64_t>(consumed) + kPieceMargin > static_cast<int64_t>(rest.size()))) {
    Table.FreeUnheld(v);
    return nullptr;
  }
  TPDFObject* result = v;
  if (TPDFDictionary* d = As<TPDFDictionary>(v)) {
    const TRestText text(rest, File, Offset + restAt, Length - restAt);
    int64_t start = 0, count = 0;
    // The dictionary just parsed is what a scratch parse of Rest would give, so its
    // extent and /Length serve the stream search directly.
    if (text.Find("stream", 0) >= 0 && LocateStreamData(Resolver, text, consumed, d->Get("Length"), start, count)) {
      int64_t size = 0;
      if (count > 0 && start < text.Size()) size = std::min(count, text.Size() - start);
      // The dictionary just parsed becomes the stream's own: no copy of its entries.
      TPDFStream* s = Table.CreateStreamOf(d);
      if (File) {
        s->DeferRawData(Offset + restAt + start, size);
      } else {
        const std::string_view data = rest.substr(size ? static_cast<size_t>(start) : 0, static_cast<size_t>(size));
        if (Data == TStreamData::Borrowed)
          s->BorrowRawData(data);
        else
          s->SetRawData(std::string(data));
      }
      s->Dictionary->SetValue("Length", Table.CreateNumeric(static_cast<double>(size)));
      result = s;
    }
  }
  result->MarkIndirect(ObjNum, GenNum);
  return result;
}

}  // namespace

bool FindStreamData(const TLengthResolver& Resolver, std::string_view Rest, int64_t& Start, int64_t& Count) {
  if (Rest.find("stream") == std::string_view::npos) return false;
  TPDFStructure scratch;
  size_t consumed = 0;
  TPDFObject* obj = ParseObject(scratch, Rest, consumed);
  if (static_cast<int64_t>(Rest.size()) - static_cast<int64_t>(consumed) - 1 < 13) return false;
  TPDFDictionary* d = As<TPDFDictionary>(obj);
  if (!d) return false;
  return LocateStreamData(Resolver, TRestText(Rest, nullptr, 0, 0), consumed, d->Get("Length"), Start, Count);
}

bool IndirectHeaderMatches(std::string_view Text, int32_t ObjNum, int32_t GenNum) {
  return TakeObjectHeader(Text, ObjNum, GenNum);
}

TPDFObject* ReadIndirectObject(TPDFStructure& Table, const TLengthResolver& Resolver, std::string_view Text,
                               int32_t ObjNum, int32_t GenNum, TStreamData Data) {
  return ReadObjectText(Table, Resolver, Text, nullptr, 0, static_cast<int64_t>(Text.size()), ObjNum, GenNum, Data);
}

TPDFObject* ReadIndirectObject(TPDFStructure& Table, const TLengthResolver& Resolver, const TObjectRegion& Text,
                               int32_t ObjNum, int32_t GenNum) {
  return ReadObjectText(Table, Resolver, Text.Head, Text.File, Text.Offset, Text.Length, ObjNum, GenNum,
                        TStreamData::Copied);
}

}  // namespace pagelore
