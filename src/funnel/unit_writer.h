// Page text written through a small buffer of UTF-16 units and appended to
// the result in bulk: a record is many short pieces (numbers, names, quotes),
// and appending each unit on its own costs more than writing it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "structure/fixed_point_text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pagelore {

class TUnitWriter {
 public:
  explicit TUnitWriter(std::u16string& Out) : Out_(Out) {}
  TUnitWriter(const TUnitWriter&) = delete;
  TUnitWriter& operator=(const TUnitWriter&) = delete;

  void Unit(char16_t C) {
    if (N_ == kRoom) Flush();
    Buffer_[N_++] = C;
  }
  // Bytes widened one to one (byte value = unit).
  void Bytes(std::string_view B) {
    while (!B.empty()) {
      if (N_ == kRoom) Flush();
      const size_t n = B.size() < kRoom - N_ ? B.size() : kRoom - N_;
      for (size_t i = 0; i < n; ++i) Buffer_[N_ + i] = static_cast<unsigned char>(B[i]);
      N_ += n;
      B.remove_prefix(n);
    }
  }
  void Units(std::u16string_view U) {
    if (U.size() > kRoom - N_) {
      Flush();
      Out_.append(U);
      return;
    }
    U.copy(Buffer_ + N_, U.size());
    N_ += U.size();
  }
  // A record number (see RecordNumberText). Records repeat their numbers
  // (the corners of upright text share their coordinates, a line its
  // heights, a font its sizes and widths), so the texts of recent ones are
  // kept, found by their digits: the same width summed two ways differs in
  // its last bits only.
  void Number(double V, int Decimals) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!RecordNumberMagnitude(V, Decimals, negative, magnitude)) {
      WriteUncommon(V, Decimals);
      return;
    }
    const TRecentNumber& r = Recent(negative, magnitude, Decimals);
    // The whole kept text is copied (a copy of fixed size costs less); only its length counts.
    if (kRoom - N_ < kRecentUnits) Flush();
    std::memcpy(Buffer_ + N_, r.Text, sizeof r.Text);
    N_ += r.Length;
  }
  // A caller's own copy of a number's text, for numbers that come back at
  // once (the corners of upright text share their coordinates).
  struct TNumberMemo {
    uint64_t Bits = 0;
    int Decimals = INT32_MIN;  // none yet
    uint8_t Length = 0;
    char16_t Text[16];
  };
  // Number(V, Decimals), written from Memo when it holds V's text, else kept there too.
  void Number(double V, int Decimals, TNumberMemo& Memo) {
    const uint64_t bits = std::bit_cast<uint64_t>(V);
    if (Memo.Bits != bits || Memo.Decimals != Decimals) {
      bool negative = false;
      uint64_t magnitude = 0;
      if (!RecordNumberMagnitude(V, Decimals, negative, magnitude)) {
        Memo.Decimals = INT32_MIN;
        WriteUncommon(V, Decimals);
        return;
      }
      const TRecentNumber& r = Recent(negative, magnitude, Decimals);
      static_assert(sizeof Memo.Text == sizeof r.Text);
      std::memcpy(Memo.Text, r.Text, sizeof r.Text);
      Memo.Length = r.Length;
      Memo.Bits = bits;
      Memo.Decimals = Decimals;
    }
    if (kRoom - N_ < kRecentUnits) Flush();
    std::memcpy(Buffer_ + N_, Memo.Text, sizeof Memo.Text);
    N_ += Memo.Length;
  }
  // Appends the text Number writes for V to Text: for text made once and written many times.
  void AppendNumber(double V, int Decimals, std::u16string& Text) {
    bool negative = false;
    uint64_t magnitude = 0;
    if (!RecordNumberMagnitude(V, Decimals, negative, magnitude)) {
      char text[kMaxRecordNumberText];
      const size_t n = RecordNumberText(V, Decimals, text);
      for (size_t i = 0; i < n; ++i) Text += static_cast<unsigned char>(text[i]);
      return;
    }
    const TRecentNumber& r = Recent(negative, magnitude, Decimals);
    Text.append(r.Text, r.Length);
  }
  // Text with every carriage return as a space and a backslash before every double quote.
  void Escaped(std::u16string_view Text) {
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
  // Text with every carriage return as a space, nothing else changed.
  void Plain(std::u16string_view Text) {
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
  // A halfway product, a huge or non-finite value: written as it is, not kept.
  [[gnu::noinline]] void WriteUncommon(double V, int Decimals) {
    char text[kMaxRecordNumberText];
    Bytes(std::string_view(text, RecordNumberText(V, Decimals, text)));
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
    const size_t n = WriteFixedPoint(Negative, Magnitude, Decimals, text);
    R.Key = Key;
    R.Decimals = Decimals;
    R.Length = static_cast<uint8_t>(n);
#ifdef __SSE2__
    // Widened sixteen bytes at a time (the buffer is longer than the text).
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(R.Text), _mm_unpacklo_epi8(first, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(R.Text + 8), _mm_unpackhi_epi8(first, zero));
#else
    for (size_t i = 0; i < n; ++i) R.Text[i] = static_cast<unsigned char>(text[i]);
#endif
  }

  static constexpr size_t kRoom = 4096;
  static constexpr int kRecentBits = 8;
  static constexpr size_t kRecentUnits = 16;  // the longest kept text has 15
  struct TRecentNumber {
    uint64_t Key = 0;
    int Decimals = -1;  // none yet
    uint8_t Length = 0;
    // Only its first Length units count: left unset, so that a writer costs no clearing.
    char16_t Text[kRecentUnits];
  };
  std::u16string& Out_;
  size_t N_ = 0;
  char16_t Buffer_[kRoom];
  TRecentNumber Recent_[size_t(1) << kRecentBits];
};

}  // namespace pagelore
