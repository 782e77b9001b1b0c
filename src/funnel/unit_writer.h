// Page text written through a small buffer of units and appended to the
// result in bulk: a record is many short pieces (numbers, names, quotes), and
// appending each unit on its own costs more than writing it. The units are
// UTF-16 (the library's result) or UTF-8 bytes, for a caller that writes the
// records out as they are (with the line ends it writes).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "funnel/funnel_output.h"
#include "platform/unicode.h"
#include "structure/fixed_point_text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pagelore {

// The texts of 0 to 9999: the digits without leading zeros, the first in the
// lowest byte, and the length in the top byte.
inline constexpr auto kFourDigitTexts = [] {
  std::array<uint64_t, 10000> t{};
  for (uint32_t v = 0; v < 10000; ++v) {
    uint64_t text = 0;
    int n = 0;
    for (uint32_t p = v >= 1000 ? 1000 : v >= 100 ? 100 : v >= 10 ? 10 : 1; p > 0; p /= 10)
      text |= uint64_t('0' + v / p % 10) << (8 * n++);
    t[v] = text | uint64_t(n) << 56;
  }
  return t;
}();

// The point and four decimals of 0 to 9999 (as ten-thousandths), less the
// zeros they end with (none at all for 0), the point in the lowest byte and
// the length in the top byte.
inline constexpr auto kFourDecimalTexts = [] {
  std::array<uint64_t, 10000> t{};
  for (uint32_t v = 1; v < 10000; ++v) {
    uint64_t text = '.';
    int n = 1;
    for (uint32_t p = 1000, rest = v; rest != 0; p /= 10) {
      text |= uint64_t('0' + rest / p) << (8 * n++);
      rest %= p;
    }
    t[v] = text | uint64_t(n) << 56;
  }
  return t;
}();

// The text of a record number |Value x 10^4| = Magnitude below 10^8, as
// WriteFixedPoint writes it: the whole part and the decimals from tables.
// Out takes 16 bytes (more than the text).
inline size_t WriteSmallFixed4(bool Negative, uint32_t Magnitude, char* Out) {
  if constexpr (std::endian::native != std::endian::little) {
    return WriteFixedPoint(Negative, Magnitude, 4, Out);
  } else {
    if (Magnitude == 0) {
      Out[0] = '0';
      return 1;
    }
    const uint32_t whole = Magnitude / 10000, fraction = Magnitude - whole * 10000;
    char* o = Out;
    *o = '-';
    o += Negative ? 1 : 0;
    const uint64_t wholeText = kFourDigitTexts[whole];
    std::memcpy(o, &wholeText, 4);
    o += wholeText >> 56;
    const uint64_t fractionText = kFourDecimalTexts[fraction];
    std::memcpy(o, &fractionText, 8);
    o += fractionText >> 56;
    return static_cast<size_t>(o - Out);
  }
}

template <class TUnit>
class TRecordWriter {
  static_assert(std::is_same_v<TUnit, char16_t> || std::is_same_v<TUnit, char>);
  static constexpr bool kUtf8 = std::is_same_v<TUnit, char>;

 public:
  using TText = std::basic_string<TUnit>;
  using TTextView = std::basic_string_view<TUnit>;
  // The units a kept number text takes (the longest has 15).
  static constexpr size_t kNumberRoom = 16;

  explicit TRecordWriter(TText& Out, TUtf8RecordForm Form = {}) : Out_(Out), Form_(Form) {}
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;

  // An ASCII unit.
  void Unit(char16_t C) {
    if (N_ == kRoom) Flush();
    Buffer_[N_++] = static_cast<TUnit>(C);
  }
  // ASCII bytes, one unit each.
  void Bytes(std::string_view B) {
    while (!B.empty()) {
      if (N_ == kRoom) Flush();
      const size_t n = B.size() < kRoom - N_ ? B.size() : kRoom - N_;
      for (size_t i = 0; i < n; ++i) Buffer_[N_ + i] = static_cast<TUnit>(static_cast<unsigned char>(B[i]));
      N_ += n;
      B.remove_prefix(n);
    }
  }
  void Units(TTextView U) {
    if (U.size() > kRoom - N_) {
      Flush();
      Out_.append(U);
      return;
    }
    U.copy(Buffer_ + N_, U.size());
    N_ += U.size();
  }
  // CR LF, or LF alone where the UTF-8 form asks for it.
  void LineEnd() {
    if (kRoom - N_ < 2) Flush();
    if (!kUtf8 || !Form_.UnixLineEnds) Buffer_[N_++] = TUnit('\r');
    Buffer_[N_++] = TUnit('\n');
  }
  // Bytes of a name or a colour, each one a character (byte value = code
  // point), as the writer's units at Out (room for two a byte); returns
  // their end. With the UTF-8 form, the CR of a CR LF pair goes where lines
  // end with LF alone, and form feeds are written as it says.
  TUnit* WriteLatin1(std::string_view B, TUnit* Out) const {
    if constexpr (!kUtf8) {
      for (char c : B) *Out++ = static_cast<unsigned char>(c);
    } else {
      for (size_t i = 0; i < B.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(B[i]);
        if (c >= 0x80) {
          *Out++ = static_cast<char>(0xC0 | c >> 6);
          *Out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c == '\r' && Form_.UnixLineEnds && i + 1 < B.size() && B[i + 1] == '\n') {
          continue;
        } else {
          *Out++ = c == '\f' && Form_.FormFeedsAsSpaces ? ' ' : static_cast<char>(c);
        }
      }
    }
    return Out;
  }
  // A record number (see RecordNumberText). Records repeat their numbers (a
  // line its heights, a font its sizes and widths), so the texts of recent
  // ones are kept, found by their digits: the same width summed two ways
  // differs in its last bits only.
  void Number(double V, int Decimals) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!RecordNumberMagnitude(V, Decimals, negative, magnitude)) {
      WriteUncommon(V, Decimals);
      return;
    }
    if (kRoom - N_ < kRecentUnits) Flush();
    const TRecentNumber& r = Recent(negative, magnitude, Decimals);
    // The whole kept text is copied (a copy of fixed size costs less); only its length counts.
    std::memcpy(Buffer_ + N_, r.Text, sizeof r.Text);
    N_ += r.Length;
  }
  // A caller's own copy of a number's text, for numbers that come back at
  // once (the corners of upright text share their coordinates).
  struct TNumberMemo {
    uint64_t Bits = 0;
    int Decimals = INT32_MIN;  // none yet
    uint8_t Length = 0;
    TUnit Text[16];
  };
  // Number(V, Decimals), written from Memo when it holds V's text, else kept
  // there too. Coordinates mostly differ from the recent ones, so four
  // decimals below 10^4 are worked out at once.
  void Number(double V, int Decimals, TNumberMemo& Memo) {
    if (!KeepNumber(V, Decimals, Memo)) {
      WriteUncommon(V, Decimals);
      return;
    }
    static_assert(sizeof Memo.Text == kRecentUnits * sizeof(TUnit));
    if (kRoom - N_ < kRecentUnits) Flush();
    std::memcpy(Buffer_ + N_, Memo.Text, sizeof Memo.Text);
    N_ += Memo.Length;
  }
  // Writing many short pieces at once: Room(N) is where N units can go, and
  // Commit takes the end of what was written there. Through a local pointer,
  // nothing of the writer is read again after each unit (a char may alias it).
  TUnit* Room(size_t N) {
    if (kRoom - N_ < N) Flush();
    return Buffer_ + N_;
  }
  void Commit(TUnit* End) { N_ = static_cast<size_t>(End - Buffer_); }
  // Units of a coordinate pair and its commas: the room NumberAt needs for
  // the rest of one.
  static constexpr size_t kPairRoom = 2 * kNumberRoom + 2;
  // Number(V, Decimals, Memo) at O, which has kNumberRoom units of room;
  // returns its end. A number too long for that goes through the buffer, and
  // O is then where kPairRoom units can go.
  TUnit* NumberAt(TUnit* O, double V, int Decimals, TNumberMemo& Memo) {
    if (!KeepNumber(V, Decimals, Memo)) {
      Commit(O);
      WriteUncommon(V, Decimals);
      return Room(kPairRoom);
    }
    return MemoAt(O, Memo);
  }
  // Number(V, Decimals) at O, which has kNumberRoom units of room; returns
  // its end. A number too long for that goes through the buffer, and O is
  // then where Rest units can go (the room the caller needs for the rest).
  TUnit* NumberAt(TUnit* O, double V, int Decimals, size_t Rest) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!RecordNumberMagnitude(V, Decimals, negative, magnitude)) {
      Commit(O);
      WriteUncommon(V, Decimals);
      return Room(Rest);
    }
    const TRecentNumber& r = Recent(negative, magnitude, Decimals);
    std::memcpy(O, r.Text, sizeof r.Text);
    return O + r.Length;
  }
  // Memo made to hold the text Number(V, Decimals) writes; false (and Memo
  // left empty) for a number written as it is, which NumberAt writes.
  bool KeepNumber(double V, int Decimals, TNumberMemo& Memo) {
    const uint64_t bits = std::bit_cast<uint64_t>(V);
    if (Memo.Bits == bits && Memo.Decimals == Decimals) return true;
    bool negative = false;
    uint64_t magnitude = 0;
    if (!RecordNumberMagnitude(V, Decimals, negative, magnitude)) {
      Memo.Decimals = INT32_MIN;
      return false;
    }
    if (Decimals == 4 && magnitude < kSmallFixed4) {
      Memo.Length = static_cast<uint8_t>(WriteSmall(negative, static_cast<uint32_t>(magnitude), Memo.Text));
    } else {
      const TRecentNumber& r = Recent(negative, magnitude, Decimals);
      std::memcpy(Memo.Text, r.Text, sizeof r.Text);
      Memo.Length = r.Length;
    }
    Memo.Bits = bits;
    Memo.Decimals = Decimals;
    return true;
  }
  // A remembered memo's text at O, which has kNumberRoom units of room; returns its end.
  static TUnit* MemoAt(TUnit* O, const TNumberMemo& Memo) {
    std::memcpy(O, Memo.Text, sizeof Memo.Text);
    return O + Memo.Length;
  }
  // Appends the text Number writes for V to Text: for text made once and written many times.
  void AppendNumber(double V, int Decimals, TText& Text) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!RecordNumberMagnitude(V, Decimals, negative, magnitude)) {
      char text[kMaxRecordNumberText];
      const size_t n = RecordNumberText(V, Decimals, text);
      for (size_t i = 0; i < n; ++i) Text += static_cast<TUnit>(static_cast<unsigned char>(text[i]));
      return;
    }
    const TRecentNumber& r = Recent(negative, magnitude, Decimals);
    Text.append(r.Text, r.Length);
  }
  // Text with every carriage return as a space and a backslash before every
  // double quote; as UTF-8, lone surrogates as U+FFFD and form feeds as the
  // form says.
  void Escaped(std::u16string_view Text) {
    if constexpr (kUtf8) {
      // Most texts are a word or two of printable ASCII without a quote:
      // those go here, the rest from the first other unit on.
      if (Text.size() <= kShortText && kRoom - N_ >= kShortText) {
        char* o = Buffer_ + N_;
        size_t i = 0;
        for (; i < Text.size(); ++i) {
          const char16_t c = Text[i];
          if (static_cast<uint32_t>(c - 0x20) >= 0x60 || c == u'"') break;
          o[i] = static_cast<char>(c);
        }
        N_ += i;
        if (i == Text.size()) return;
        Text.remove_prefix(i);
      }
      EscapedUtf8(Text);
    } else {
      while (!Text.empty()) {
        if (kRoom - N_ < 2) Flush();
        // Two units at most for each one.
        const size_t n = Text.size() < (kRoom - N_) / 2 ? Text.size() : (kRoom - N_) / 2;
        char16_t* o = Buffer_ + N_;
        for (size_t i = 0; i < n; ++i) {
          const char16_t c = Text[i];
          if (c == u'\r') {
            *o++ = u' ';
          } else {
            if (c == u'"') *o++ = u'\\';
            *o++ = c;
          }
        }
        N_ = static_cast<size_t>(o - Buffer_);
        Text.remove_prefix(n);
      }
    }
  }
  // Text with every carriage return as a space, nothing else changed.
  void Plain(std::u16string_view Text) requires(!kUtf8) {
    while (!Text.empty()) {
      if (N_ == kRoom) Flush();
      const size_t n = Text.size() < kRoom - N_ ? Text.size() : kRoom - N_;
      char16_t* o = Buffer_ + N_;
      for (size_t i = 0; i < n; ++i) o[i] = Text[i] == u'\r' ? u' ' : Text[i];
      N_ += n;
      Text.remove_prefix(n);
    }
  }
  // Appends what is buffered; call it before the result is read.
  void Flush() {
    Out_.append(Buffer_, N_);
    N_ = 0;
  }

 private:
  struct TRecentNumber;
  static constexpr uint64_t kSmallFixed4 = 100000000;
  static constexpr size_t kShortText = 32;
  static constexpr size_t kRecentUnits = kNumberRoom;

  // WriteSmallFixed4's text as the writer's units (Out takes kRecentUnits).
  static size_t WriteSmall(bool Negative, uint32_t Magnitude, TUnit* Out) {
    if constexpr (kUtf8) {
      return WriteSmallFixed4(Negative, Magnitude, Out);
    } else {
      char text[kRecentUnits];
      const size_t n = WriteSmallFixed4(Negative, Magnitude, text);
      Widen(text, Out, n);
      return n;
    }
  }
  // kRecentUnits bytes (of which N count) widened into as many units.
  static void Widen(const char* Text, char16_t* Out, size_t N) {
#ifdef __SSE2__
    (void)N;
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_unpacklo_epi8(first, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 8), _mm_unpackhi_epi8(first, zero));
#else
    for (size_t i = 0; i < N; ++i) Out[i] = static_cast<unsigned char>(Text[i]);
#endif
  }
  // A halfway product, a huge or non-finite value: written as it is, not kept.
  [[gnu::noinline]] void WriteUncommon(double V, int Decimals) {
    char text[kMaxRecordNumberText];
    Bytes(std::string_view(text, RecordNumberText(V, Decimals, text)));
  }
  [[gnu::noinline]] void EscapedUtf8(std::u16string_view Text) {
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
      // Three bytes at most for each unit (four for a pair of two).
      if (kRoom - N_ < 4) Flush();
      const size_t end = i + std::min(n - i, (kRoom - N_) / 3);
      char* o = Buffer_ + N_;
      while (i < end) {
#ifdef __SSE2__
        // Printable ASCII other than a quote goes as it is, eight units at a
        // time: tested as the bytes the units pack to, which are below 0x20
        // as signed bytes for every unit past ASCII.
        while (end - i >= 8) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i));
          const __m128i packed = _mm_packus_epi16(v, v);
          const __m128i special =
              _mm_or_si128(_mm_cmplt_epi8(packed, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(packed, _mm_set1_epi8('"')));
          const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(special)) & 0xFF;
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packed);
          if (stop == 0) {
            o += 8;
            i += 8;
            continue;
          }
          const int k = std::countr_zero(stop);
          o += k;
          i += k;
          break;
        }
        if (i == end) break;
        // The unit the eight-unit steps stopped at, or the few left, one by one.
        const size_t stop = end - i >= 8 ? i + 1 : end;
#else
        const size_t stop = end;
#endif
        do {
          uint32_t u = Text[i++];
          if (u < 0x80) {
            if (u == '\r' || (u == '\f' && Form_.FormFeedsAsSpaces)) {
              u = ' ';
            } else if (u == '"') {
              *o++ = '\\';
            }
            *o++ = static_cast<char>(u);
            continue;
          }
          o = PutUtf8(o, u, Text, i);
        } while (i < stop);
      }
      N_ = static_cast<size_t>(o - Buffer_);
    }
  }
  const TRecentNumber& Recent(bool Negative, uint64_t Magnitude, int Decimals) {
    const uint64_t key = Magnitude << 1 | (Negative ? 1 : 0);  // Magnitude is below 2^41
    TRecentNumber& r = Recent_[static_cast<size_t>(((key + static_cast<uint64_t>(Decimals)) * 0x9E3779B97F4A7C15ull) >>
                                                   (64 - kRecentBits))];
    if (r.Key != key || r.Decimals != Decimals) Remember(Negative, Magnitude, Decimals, key, r);
    return r;
  }
  [[gnu::noinline]] void Remember(bool Negative, uint64_t Magnitude, int Decimals, uint64_t Key, TRecentNumber& R) {
    // At most 13 digits, a sign and a point: the text always fits.
    char text[FixedPointRoom(9)];
    static_assert(kRecentUnits >= 16 && FixedPointRoom(9) >= 32);
    const size_t n = Decimals == 4 && Magnitude < kSmallFixed4
                         ? WriteSmallFixed4(Negative, static_cast<uint32_t>(Magnitude), text)
                         : WriteFixedPoint(Negative, Magnitude, Decimals, text);
    R.Key = Key;
    R.Decimals = Decimals;
    R.Length = static_cast<uint8_t>(n);
    if constexpr (kUtf8)
      std::memcpy(R.Text, text, kRecentUnits);
    else
      Widen(text, R.Text, n);
  }

  static constexpr size_t kRoom = 4096;
  static constexpr int kRecentBits = 8;
  struct TRecentNumber {
    uint64_t Key = 0;
    int Decimals = -1;  // none yet
    uint8_t Length = 0;
    // Only its first Length units count: left unset, so that a writer costs no clearing.
    TUnit Text[kRecentUnits];
  };
  TText& Out_;
  TUtf8RecordForm Form_;
  size_t N_ = 0;
  TUnit Buffer_[kRoom];
  TRecentNumber Recent_[size_t(1) << kRecentBits];
};

// The library's UTF-16 records.
using TUnitWriter = TRecordWriter<char16_t>;
// UTF-8 records, for a caller that writes them out as they are.
using TUtf8Writer = TRecordWriter<char>;

}  // namespace pagelore
