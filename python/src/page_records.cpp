#include "page_records.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include "record_types.h"
#include "structure/fixed_point_text.h"

namespace pagelore::python {

namespace {

// References owned for the length of a scope.
class TOwned {
 public:
  TOwned() = default;
  explicit TOwned(PyObject* O) : O_(O) {}
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  TOwned(TOwned&& Other) noexcept : O_(Other.release()) {}
  TOwned& operator=(TOwned&& Other) noexcept {
    if (this != &Other) {
      Py_XDECREF(O_);
      O_ = Other.release();
    }
    return *this;
  }
  ~TOwned() { Py_XDECREF(O_); }
  PyObject* get() const { return O_; }
  PyObject* release() {
    PyObject* o = O_;
    O_ = nullptr;
    return o;
  }
  // A new reference to the object.
  PyObject* share() const {
    Py_INCREF(O_);
    return O_;
  }

 private:
  PyObject* O_ = nullptr;
};

bool IsHighSurrogate(char16_t C) {
  return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(char16_t C) {
  return C >= 0xDC00 && C <= 0xDFFF;
}

// The units of the character at I: a surrogate pair is one.
uint32_t CharacterUnits(const char16_t* Text, size_t I, size_t Count) {
  return IsHighSurrogate(Text[I]) && I + 1 < Count && IsLowSurrogate(Text[I + 1]) ? 2 : 1;
}

// The str of one character: a lone surrogate is U+FFFD, as in every text.
PyObject* CharacterObject(const char16_t* Units, uint32_t Count) {
  Py_UCS4 c = Units[0];
  if (Count == 2)
    c = 0x10000 + ((static_cast<Py_UCS4>(Units[0]) - 0xD800) << 10) + (static_cast<Py_UCS4>(Units[1]) - 0xDC00);
  else if (c >= 0xD800 && c <= 0xDFFF)
    c = 0xFFFD;
  return PyUnicode_FromOrdinal(static_cast<int>(c));
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// The low 32 bits of hexadecimal Digits; false when one is not a digit or there are none.
bool HexBits(std::string_view Digits, uint32_t& Value) {
  if (Digits.empty()) return false;
  uint32_t v = 0;
  for (char c : Digits) {
    const int h = HexValue(c);
    if (h < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(h);
  }
  Value = v;
  return true;
}

// A block's colour from its text: "#RRGGBB", or eight digits C M Y K (a
// byte each) turned plainly into red, green and blue; black when neither.
PyObject* BlockColour(std::string_view Text) {
  const bool rgb = !Text.empty() && Text[0] == '#';
  uint32_t v = 0;
  if (!HexBits(rgb ? Text.substr(1) : Text, v)) return Py_BuildValue("(iii)", 0, 0, 0);
  if (rgb) return Py_BuildValue("(iii)", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  const int k = static_cast<int>(v & 0xFF);
  auto part = [&](int shift) {
    const int x = static_cast<int>((v >> shift) & 0xFF);
    // Python's round of the quotient: halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>((255 - x) * (255 - k)) / 255.0));
  };
  return Py_BuildValue("(iii)", part(24), part(16), part(8));
}

// Floats of a page that repeat (sizes), made once each.
class TFloatCache {
 public:
  ~TFloatCache() {
    for (auto& [bits, o] : Made_) Py_DECREF(o);
  }
  PyObject* Get(double V) {
    const uint64_t bits = std::bit_cast<uint64_t>(V);
    if (Last_ && bits == LastBits_) {
      Py_INCREF(Last_);
      return Last_;
    }
    auto [at, added] = Made_.try_emplace(bits, nullptr);
    if (added) {
      at->second = PyFloat_FromDouble(V);
      if (!at->second) {
        Made_.erase(at);
        return nullptr;
      }
    }
    Last_ = at->second;
    LastBits_ = bits;
    Py_INCREF(Last_);
    return Last_;
  }

 private:
  std::unordered_map<uint64_t, PyObject*> Made_;
  PyObject* Last_ = nullptr;  // one of Made_
  uint64_t LastBits_ = 0;
};

// Latin-1 (the record text widens a name's bytes one to one) or ASCII strs, one per name.
class TNameObjects {
 public:
  explicit TNameObjects(const std::vector<std::string>& Names) {
    Objects_.reserve(Names.size());
    for (const std::string& n : Names) {
      Objects_.emplace_back(PyUnicode_DecodeLatin1(n.data(), static_cast<Py_ssize_t>(n.size()), nullptr));
      if (!Objects_.back().get()) Failed = true;
    }
  }
  PyObject* Share(uint32_t I) const { return Objects_[I].share(); }
  bool Failed = false;

 private:
  std::vector<TOwned> Objects_;
};

}  // namespace

double RecordValue(double Value, int Decimals) {
  static constexpr double kPowers[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const int d = Decimals < 0 ? 0 : Decimals > 9 ? 9 : Decimals;
#if FLT_EVAL_METHOD == 0
  // The record text's own first step (see RecordNumberText): where it
  // rounds one product to the integer n, the text is n / 10^d, and below
  // 2^53 one division gives the double nearest to that, as reading the
  // text does.
  const double a = std::fabs(Value) * kPowers[d];
  if (a < 0x1p40) {
    const uint64_t k = static_cast<uint64_t>(a);
    const double f = a - static_cast<double>(k);
    if (f != 0.5) {
      const uint64_t n = k + (f > 0.5 ? 1 : 0);
      if (n == 0) return 0.0;  // written "0", whatever the sign
      const double r = static_cast<double>(n) / kPowers[d];
      return std::signbit(Value) ? -r : r;
    }
  }
#endif
  char text[kMaxRecordNumberText];
  const size_t n = RecordNumberText(Value, Decimals, text);
  double r = 0;
  std::from_chars(text, text + n, r);
  return r;
}

PyObject* TextObject(const char16_t* Units, size_t Count) {
  char16_t top = 0;
  for (size_t i = 0; i < Count; ++i) top |= Units[i];
  if (top < 0x80) {
    // Most words are ASCII: one pass to see it, one to copy.
    PyObject* s = PyUnicode_New(static_cast<Py_ssize_t>(Count), 0x7F);
    if (!s) return nullptr;
    Py_UCS1* out = PyUnicode_1BYTE_DATA(s);
    for (size_t i = 0; i < Count; ++i) out[i] = static_cast<Py_UCS1>(Units[i]);
    return s;
  }
  for (size_t i = 0; i < Count; ++i) {
    if ((Units[i] & 0xF800) == 0xD800) {
      int order = std::endian::native == std::endian::little ? -1 : 1;
      return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(Units), static_cast<Py_ssize_t>(Count * 2), "replace",
                                   &order);
    }
  }
  return PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, Units, static_cast<Py_ssize_t>(Count));
}

void TPageBlocks::Clear() {
  Fonts_ = {};
  Colours_ = {};
  Blocks_.clear();
  Units_.clear();
  Chars_.clear();
}

uint32_t TPageBlocks::NameIndex(TNames& Names, std::string_view Name) {
  // Runs of one font and colour follow each other.
  if (Names.Last < Names.List.size() && Names.List[Names.Last] == Name) return Names.Last;
  auto at = Names.Index.find(Name);
  if (at == Names.Index.end()) {
    at = Names.Index.emplace(std::string(Name), static_cast<uint32_t>(Names.List.size())).first;
    Names.List.emplace_back(Name);
  }
  Names.Last = at->second;
  return Names.Last;
}

void TPageBlocks::TakeBlocks(TPDFTextFunnel& Funnel) {
  const size_t count = OrderBlockRecords(Funnel);
  Blocks_.reserve(Blocks_.size() + count);
  TBlockRecord r;
  std::vector<double> widths;
  for (size_t i = 0; i < count; ++i) {
    BlockRecordAt(Funnel, i, r);
    TBlock b{};
    b.Font = NameIndex(Fonts_, r.FontName);
    b.Colour = NameIndex(Colours_, r.ColorText);
    b.Size = RecordValue(r.FontSize, 2);
    // Upright corners share their coordinates: each value is read once.
    for (int k = 0; k < 8; ++k) {
      int same = k - 2;
      while (same >= 0 && r.Corners[same] != r.Corners[k]) same -= 2;
      b.Corners[k] = same >= 0 ? b.Corners[same] : RecordValue(r.Corners[k], 4);
    }
    b.TextAt = static_cast<uint32_t>(Units_.size());
    b.TextLength = static_cast<uint32_t>(r.Text.size());
    Units_.resize(Units_.size() + r.Text.size());
    char16_t* units = Units_.data() + b.TextAt;
    for (char16_t c : r.Text) *units++ = c == u'\r' ? u' ' : c;
    b.CharsAt = static_cast<uint32_t>(Chars_.size());
    if (WithChars_) {
      BlockRecordWidths(Funnel, i, widths);
      for (double& w : widths) w = RecordValue(w, 4);
      AddChars(b, widths);
    }
    Blocks_.push_back(b);
  }
}

// Each character's box along the baseline, from the advances of the widths
// line. The advances are measured along x (the engine places characters by
// their x positions), which for upright and rotated text alike is the same
// share of the baseline; a block that runs along y is divided evenly.
void TPageBlocks::AddChars(TBlock& B, const std::vector<double>& Widths) {
  const double* q = B.Corners;
  const double span = q[2] - q[0];
  const char16_t* text = Units_.data() + B.TextAt;
  const size_t count = B.TextLength;
  size_t at = 0;
  double offset = 0.0;
  while (at < count) {
    const uint32_t n = CharacterUnits(text, at, count);
    if (at + n > Widths.size()) break;
    double advance = 0.0;
    for (uint32_t k = 0; k < n; ++k) advance += Widths[at + k];
    double t0, t1;
    if (std::fabs(span) >= 1e-3) {  // the numbers have four decimals
      t0 = offset / span;
      t1 = (offset + advance) / span;
    } else {
      t0 = static_cast<double>(at) / static_cast<double>(count);
      t1 = static_cast<double>(at + n) / static_cast<double>(count);
    }
    TChar c;
    c.At = B.TextAt + static_cast<uint32_t>(at);
    c.Units = n;
    c.Advance = advance;
    // From A towards B by T.
    auto along = [&](int A, int Bi, double T, double* Out) {
      Out[0] = q[A] + (q[Bi] - q[A]) * T;
      Out[1] = q[A + 1] + (q[Bi + 1] - q[A + 1]) * T;
    };
    along(0, 2, t0, c.Corners);      // on P1 to P2
    along(0, 2, t1, c.Corners + 2);  // on P1 to P2
    along(6, 4, t1, c.Corners + 4);  // on P4 to P3
    along(6, 4, t0, c.Corners + 6);  // on P4 to P3
    Chars_.push_back(c);
    ++B.CharCount;
    at += n;
    offset += advance;
  }
}

PyObject* TPageBlocks::Objects(bool Flat) const {
  if (!RecordClassesKnown()) return nullptr;
  const TRecordClasses& classes = RecordClasses();
  TNameObjects fonts(Fonts_.List), colourTexts(Colours_.List);
  if (fonts.Failed || colourTexts.Failed) return nullptr;
  std::vector<TOwned> colours;
  colours.reserve(Colours_.List.size());
  for (const std::string& c : Colours_.List) {
    colours.emplace_back(BlockColour(c));
    if (!colours.back().get()) return nullptr;
  }
  TFloatCache sizes;
  TOwned noChars(PyTuple_New(0));
  if (!noChars.get()) return nullptr;

  // A Char object for Chars_[I].
  auto charObject = [&](const TChar& c) -> PyObject* {
    TFieldsObject* o = NewRecord(classes.Char);
    if (!o) return nullptr;
    TOwned owned(reinterpret_cast<PyObject*>(o));
    o->Fields[kCharText] = CharacterObject(Units_.data() + c.At, c.Units);
    o->Fields[kCharAdvance] = PyFloat_FromDouble(c.Advance);
    if (!o->Fields[kCharText] || !o->Fields[kCharAdvance]) return nullptr;
    std::memcpy(o->Corners, c.Corners, sizeof o->Corners);
    o->HasCorners = true;
    return owned.release();
  };

  if (Flat) {
    TOwned list(PyList_New(static_cast<Py_ssize_t>(Chars_.size())));
    if (!list.get()) return nullptr;
    for (size_t i = 0; i < Chars_.size(); ++i) {
      PyObject* c = charObject(Chars_[i]);
      if (!c) return nullptr;
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), c);
    }
    return list.release();
  }

  TOwned list(PyList_New(static_cast<Py_ssize_t>(Blocks_.size())));
  if (!list.get()) return nullptr;
  for (size_t i = 0; i < Blocks_.size(); ++i) {
    const TBlock& b = Blocks_[i];
    TFieldsObject* o = NewRecord(classes.TextBlock);
    if (!o) return nullptr;
    // The list owns it from here, whatever is still to fill.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), reinterpret_cast<PyObject*>(o));
    o->Fields[kBlockText] = TextObject(Units_.data() + b.TextAt, b.TextLength);
    o->Fields[kBlockFont] = fonts.Share(b.Font);
    o->Fields[kBlockSize] = sizes.Get(b.Size);
    o->Fields[kBlockColour] = colours[b.Colour].share();
    o->Fields[kBlockColourText] = colourTexts.Share(b.Colour);
    std::memcpy(o->Corners, b.Corners, sizeof o->Corners);
    o->HasCorners = true;
    if (!o->Fields[kBlockText] || !o->Fields[kBlockSize]) return nullptr;
    if (!WithChars_) {
      o->Fields[kBlockChars] = noChars.share();
      continue;
    }
    PyObject* chars = PyTuple_New(b.CharCount);
    if (!chars) return nullptr;
    o->Fields[kBlockChars] = chars;
    for (uint32_t k = 0; k < b.CharCount; ++k) {
      PyObject* c = charObject(Chars_[b.CharsAt + k]);
      if (!c) return nullptr;
      PyTuple_SET_ITEM(chars, k, c);
    }
    // Chars are not followed by the collector; neither is their tuple.
    PyObject_GC_UnTrack(chars);
  }
  return list.release();
}

// Mode 2 records from their text -------------------------------------------

namespace {

// A decimal digit of any script at I (Python's \d), its value and units;
// -1 for none. A lone surrogate reads as U+FFFD, no digit.
int DigitAt(std::u16string_view T, size_t I, size_t& Units) {
  Units = 1;
  const char16_t c = T[I];
  if (c < 0x80) return c >= u'0' && c <= u'9' ? c - u'0' : -1;
  Py_UCS4 cp = c;
  if (IsHighSurrogate(c)) {
    if (I + 1 >= T.size() || !IsLowSurrogate(T[I + 1])) return -1;
    cp = 0x10000 + ((static_cast<Py_UCS4>(c) - 0xD800) << 10) + (static_cast<Py_UCS4>(T[I + 1]) - 0xDC00);
    Units = 2;
  } else if (IsLowSurrogate(c)) {
    return -1;
  }
  return Py_UNICODE_ISDECIMAL(cp) ? Py_UNICODE_TODECIMAL(cp) : -1;
}

// -?\d+(\.\d*)? at I, moved past it; its digits as ASCII in Ascii.
bool MatchNumber(std::u16string_view T, size_t& I, std::string& Ascii) {
  Ascii.clear();
  size_t at = I;
  if (at < T.size() && T[at] == u'-') {
    Ascii += '-';
    ++at;
  }
  auto digits = [&] {
    size_t n = 0, units;
    for (int d; at < T.size() && (d = DigitAt(T, at, units)) >= 0; at += units, ++n)
      Ascii += static_cast<char>('0' + d);
    return n;
  };
  if (digits() == 0) return false;
  if (at < T.size() && T[at] == u'.') {
    Ascii += '.';
    ++at;
    digits();
  }
  I = at;
  return true;
}

bool UnitAt(std::u16string_view T, size_t& I, char16_t C) {
  if (I >= T.size() || T[I] != C) return false;
  ++I;
  return true;
}

// The start of a mode 2 line: x,y,#colour,size," .
struct TRecordHead {
  std::string X, Y, Size;
  std::string Colour;  // with its "#"
  size_t End = 0;      // after the opening quote of the font name
};

bool MatchHead(std::u16string_view T, size_t Pos, TRecordHead& H) {
  size_t i = Pos;
  if (!MatchNumber(T, i, H.X) || !UnitAt(T, i, u',') || !MatchNumber(T, i, H.Y) || !UnitAt(T, i, u',') ||
      !UnitAt(T, i, u'#'))
    return false;
  H.Colour = "#";
  while (i < T.size() && T[i] < 0x80 && HexValue(static_cast<char>(T[i])) >= 0) H.Colour += static_cast<char>(T[i++]);
  if (H.Colour.size() == 1 || !UnitAt(T, i, u',') || !MatchNumber(T, i, H.Size) || !UnitAt(T, i, u',') ||
      !UnitAt(T, i, u'"'))
    return false;
  H.End = i;
  return true;
}

size_t Find(std::u16string_view T, std::u16string_view What, size_t From) {
  return From > T.size() ? std::u16string_view::npos : T.find(What, From);
}

struct TRecordColour {
  TOwned Tuple, Text;
};

// The colours of the records, one tuple and one str for each text.
class TRecordColours {
 public:
  const TRecordColour* Get(const std::string& Text) {
    auto [at, added] = Made_.try_emplace(Text);
    if (added) {
      uint32_t v = 0;
      HexBits(std::string_view(Text).substr(1), v);
      // The fast scan writes blue in the high byte and red in the low byte.
      at->second.Tuple = TOwned(Py_BuildValue("(iii)", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
      at->second.Text = TOwned(PyUnicode_FromStringAndSize(Text.data(), static_cast<Py_ssize_t>(Text.size())));
    }
    if (!at->second.Tuple.get() || !at->second.Text.get()) {
      Made_.erase(at);
      return nullptr;
    }
    return &at->second;
  }

 private:
  std::unordered_map<std::string, TRecordColour> Made_;
};

double NumberOf(const std::string& Ascii) {
  double v = 0;
  std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), v);
  return v;
}

}  // namespace

// A shown string may itself hold line breaks, so a record ends at the first
// quote and line break that is followed by the next record or by the end.
PyObject* RecordObjects(std::u16string_view T) {
  if (!RecordClassesKnown()) return nullptr;
  const TRecordClasses& classes = RecordClasses();
  TOwned list(PyList_New(0));
  if (!list.get()) return nullptr;
  TRecordColours colours;
  TFloatCache numbers;
  TRecordHead head, next;
  std::u16string unescaped;
  const size_t end = T.size();
  size_t pos = 0;
  while (pos < end) {
    const bool matched = MatchHead(T, pos, head);
    const size_t fontEnd = matched ? Find(T, u"\",\"", head.End) : std::u16string_view::npos;
    if (fontEnd == std::u16string_view::npos) {
      // A damaged line: on from the next.
      const size_t at = Find(T, u"\r\n", pos);
      pos = at == std::u16string_view::npos ? end : at + 2;
      continue;
    }
    const size_t start = fontEnd + 3;
    size_t search = start, close;
    while (true) {
      close = Find(T, u"\"\r\n", search);
      if (close == std::u16string_view::npos) {
        close = !T.empty() && T.back() == u'"' && end - 1 >= start ? end - 1 : end;
        pos = end;
        break;
      }
      if (close + 3 >= end || MatchHead(T, close + 3, next)) {
        pos = close + 3;
        break;
      }
      search = close + 1;
    }
    // Every double quote of the text was written with a backslash before it; nothing else was escaped.
    unescaped.clear();
    for (size_t i = start; i < close; ++i) {
      if (T[i] == u'\\' && i + 1 < close && T[i + 1] == u'"') ++i;
      unescaped += T[i];
    }
    const TRecordColour* colour = colours.Get(head.Colour);
    if (!colour) return nullptr;
    TFieldsObject* o = NewRecord(classes.TextRecord);
    if (!o) return nullptr;
    TOwned record(reinterpret_cast<PyObject*>(o));
    o->Fields[kRecordText] = TextObject(unescaped.data(), unescaped.size());
    o->Fields[kRecordFont] = TextObject(T.data() + head.End, fontEnd - head.End);
    o->Fields[kRecordSize] = numbers.Get(NumberOf(head.Size));
    o->Fields[kRecordX] = PyFloat_FromDouble(NumberOf(head.X));
    o->Fields[kRecordY] = PyFloat_FromDouble(NumberOf(head.Y));
    o->Fields[kRecordColour] = colour->Tuple.share();
    o->Fields[kRecordColourText] = colour->Text.share();
    for (PyObject* f : o->Fields)
      if (!f) return nullptr;
    if (PyList_Append(list.get(), record.get()) < 0) return nullptr;
  }
  return list.release();
}

}  // namespace pagelore::python
