#include "filters/ascii85.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pagelore {

namespace {

// Digit values of the kept characters: '!'..'u' and '~' (which stays in the
// text and counts as a digit before the end marker); 'z' stands for five '!'.
constexpr int8_t kDrop = -1;
constexpr int8_t kZ = -2;

constexpr std::array<int8_t, 256> MakeDigits() {
  std::array<int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = kDrop;
  for (int c = '!'; c <= 'u'; ++c) t[c] = static_cast<int8_t>(c - '!');
  t['~'] = static_cast<int8_t>('~' - '!');
  t['z'] = kZ;
  return t;
}

constexpr std::array<int8_t, 256> kDigit = MakeDigits();

// Length of the input prefix whose kept characters precede the final "~>",
// or npos when the kept text does not end with "~>".
size_t DataEnd(std::string_view s) {
  // The last "~>" written together: the kept text is cut right after it.
  for (size_t i = s.size(); i >= 2; --i)
    if (s[i - 2] == '~' && s[i - 1] == '>') return i - 2;
  // Otherwise the last two kept characters must be '~' then '>' (whatever
  // dropped bytes lie between them).
  size_t i = s.size();
  auto prevKept = [&](size_t& k) {
    while (k > 0) {
      --k;
      if (kDigit[static_cast<unsigned char>(s[k])] != kDrop) return true;
    }
    return false;
  };
  if (!prevKept(i) || s[i] != '>') return std::string_view::npos;
  if (!prevKept(i) || s[i] != '~') return std::string_view::npos;
  return i;
}

}  // namespace

std::string DecodeASCII85(std::string_view Bytes, size_t MaxSize) {
  std::string out;
  size_t end = DataEnd(Bytes);
  if (end == std::string_view::npos || MaxSize == 0) return out;
  std::string_view data = Bytes.substr(0, end);
  // Some writers open the data with the PostScript "<~"; it is no data.
  size_t lead = 0;
  while (lead < data.size() && kDigit[static_cast<unsigned char>(data[lead])] == kDrop && data[lead] != 'z') ++lead;
  if (data.substr(lead, 2) == "<~") data.remove_prefix(lead + 2);
  // Room for plain groups; 'z' (four bytes from one character) grows it.
  out.resize(std::min(MaxSize, data.size() / 5 * 4 + 4));
  size_t n = 0;
  uint64_t value = 0;
  int count = 0;
  auto emit = [&](uint64_t v, size_t k) {
    k = std::min(k, MaxSize - n);
    if (out.size() - n < k) out.resize(std::min(MaxSize, std::max(out.size() * 2, n + 4)));
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    std::memcpy(out.data() + n, b, k);
    n += k;
    return n < MaxSize;
  };
  auto push = [&](int digit) {
    value = value * 85 + static_cast<uint64_t>(digit);
    if (++count < 5) return true;
    uint64_t v = value > 0xFFFFFFFFu ? 0 : value;
    value = 0;
    count = 0;
    return emit(v, 4);
  };
  bool room = true;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  for (size_t i = 0; i < size && room;) {
    if (count == 0) {
      // Whole groups, four bytes at a time, until a break, a 'z' or the end.
      const unsigned char* q = p + i;
      char* o = out.data() + n;
      for (size_t groups = std::min((size - i) / 5, (out.size() - n) / 4); groups > 0; --groups) {
        const int d0 = kDigit[q[0]], d1 = kDigit[q[1]], d2 = kDigit[q[2]], d3 = kDigit[q[3]], d4 = kDigit[q[4]];
        if ((d0 | d1 | d2 | d3 | d4) < 0) break;
        // 85^4, 85^3 and 85^2: the digits weigh in side by side.
        const uint64_t v = static_cast<uint64_t>(d0) * 52200625u + static_cast<uint64_t>(d1) * 614125u +
                           static_cast<uint32_t>(d2 * 7225 + d3 * 85 + d4);
        const uint32_t w = v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
        const unsigned char b[4] = {static_cast<unsigned char>(w >> 24), static_cast<unsigned char>(w >> 16),
                                    static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(w)};
        std::memcpy(o, b, 4);
        q += 5;
        o += 4;
      }
      i = static_cast<size_t>(q - p);
      n = static_cast<size_t>(o - out.data());
      if (n == MaxSize) room = false;
      if (i >= size || !room) break;
    }
    const int d = kDigit[p[i++]];
    if (d >= 0) {
      room = push(d);
    } else if (d == kZ) {
      for (int k = 0; k < 5 && room; ++k) room = push(0);
    }
  }
  if (room && count >= 2) {
    int kept = count;
    while (count < 5) {
      value = value * 85 + ('u' - '!');
      ++count;
    }
    emit(value >= 0xFFFFFFFFu ? 0 : value, static_cast<size_t>(kept - 1));
  }
  out.resize(n);
  return out;
}

}  // namespace pagelore
