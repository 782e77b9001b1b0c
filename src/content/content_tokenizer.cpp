/*
 * Finds where the string tokens of content text end, and turns such tokens into the bytes they
 * stand for. The end finders read raw text and decode nothing; escapes and hexadecimal digits are
 * decoded when a token's bytes are asked for.
 */
#include "content/content_tokenizer.h"

#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "filters/ascii_hex.h"
#include "structure/parser.h"

namespace pagelore {

size_t LiteralStringEnd(std::string_view C, size_t Pos) {
  const size_t L = C.size();
  const char* d = C.data();
  // The usual string holds neither a nested "(" nor a backslash before its ")".
#ifdef __SSE2__
  // The first of the three, sixteen bytes at a time.
  {
    const __m128i close = _mm_set1_epi8(')'), open = _mm_set1_epi8('('), escape = _mm_set1_epi8('\\');
    size_t i = Pos + 1;
    // Pos is that of the "(", below L, so i starts at L at most and the unsigned L - i cannot
    // wrap.
    for (; L - i >= 16; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, open)), _mm_cmpeq_epi8(v, escape))));
      if (found != 0) {
        // Bit n of the mask stands for byte n of the block: a mask of 0x0008 moves i on by three.
        i += static_cast<size_t>(std::countr_zero(found));
        break;
      }
    }
    for (; i < L && d[i] != ')' && d[i] != '(' && d[i] != '\\'; ++i) {
    }
    if (i < L && d[i] == ')') return i + 1;
  }
#else
  if (const void* close = std::memchr(d + Pos + 1, ')', L - Pos - 1)) {
    size_t end = static_cast<size_t>(static_cast<const char*>(close) - d);
    size_t n = end - Pos - 1;
    if (!std::memchr(d + Pos + 1, '(', n) && !std::memchr(d + Pos + 1, '\\', n)) return end + 1;
  }
#endif
  // A nested bracket, an escape or a missing ")" leads here, where the depth is counted from the
  // start: "(a(b)c)" at 0 ends at 7.
  int depth = 1;
  ++Pos;
  while (Pos < L && depth > 0) {
    char c = d[Pos];
    if (c == '\\') {
      // The byte after a backslash cannot open or close anything. A backslash as the last byte
      // takes Pos one past L, which the return cuts back.
      Pos += 2;
      continue;
    }
    if (c == '(')
      ++depth;
    else if (c == ')')
      --depth;
    ++Pos;
  }
  return Pos > L ? L : Pos;
}

size_t HexStringEnd(std::string_view C, size_t Pos) {
  const void* gt = std::memchr(C.data() + Pos, '>', C.size() - Pos);
  return gt ? static_cast<size_t>(static_cast<const char*>(gt) - C.data()) + 1 : C.size();
}

std::string_view StringTokenBytes(std::string_view Token, std::string& Scratch) {
  if (Token.empty() || Token[0] != '(') {
    DecodeHexStringInto(Token, Scratch);
    return Scratch;
  }
  if (Token.size() < 2) return {};
  // As DecodeLiteralString reads it: the text between the first and the last byte.
  const std::string_view inner = Token.substr(1, Token.size() - 2);
  // The view points into Token here and into Scratch below, so it lasts no longer than either.
  if (inner.find('\\') == std::string_view::npos) return inner;
  Scratch = DecodeLiteralString(Token);
  return Scratch;
}

void StringTokenInto(std::string_view Token, std::string& Out) {
  const std::string_view bytes = StringTokenBytes(Token, Out);
  // Decoded bytes already lie in Out; a view into Token still has to be copied.
  if (bytes.data() != Out.data()) Out.assign(bytes);
}

}  // namespace pagelore
