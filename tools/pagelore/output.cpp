#include "output.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/unicode.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pagelore::cli {

namespace {

// Bytes of the conversion buffer: pages pass through it a piece at a time.
constexpr size_t kConversionBytes = size_t(64) << 10;

// Spaces held back between pieces are written from here.
constexpr char kSpaces[] = "                                                                ";

// Converts Text from At on into Out (Room bytes, at least 4) and returns the
// bytes written; At moves past the units converted. Lone surrogates become
// U+FFFD; with Unix line ends the CR of a CR LF pair is left out.
size_t ConvertUtf8(std::u16string_view Text, size_t& At, TEol Eol, bool FormFeedsAsSpaces, char* Out, size_t Room) {
  const size_t n = Text.size();
  const bool dropCr = Eol == TEol::Unix;
  char* o = Out;
  // A unit gives at most three bytes, a pair of them four: one byte spare.
  size_t i = At;
  const size_t end = i + std::min(n - i, (Room - 1) / 3);
#ifdef __SSE2__
  // The only ASCII units that are not copied as they are: a CR that may be
  // dropped and a form feed that may become a space. A lane that can never
  // match (0xFFFF is past ASCII anyway) stands in for the case that is off.
  const __m128i cr = _mm_set1_epi16(static_cast<short>(dropCr ? u'\r' : 0xFFFF));
  const __m128i ff = _mm_set1_epi16(static_cast<short>(FormFeedsAsSpaces ? u'\f' : 0xFFFF));
  // The same as bytes (0x80 is a stop of its own).
  const __m128i crByte = _mm_set1_epi8(static_cast<char>(dropCr ? '\r' : 0x80));
  const __m128i ffByte = _mm_set1_epi8(static_cast<char>(FormFeedsAsSpaces ? '\f' : 0x80));
#endif
  while (i < end) {
#ifdef __SSE2__
    // Eight units at a time while they are all ASCII copied as they are
    // (records put a line end every few words, so line feeds pass here too).
    const auto specials = [&](__m128i v) {
      const __m128i past = _mm_subs_epu16(v, _mm_set1_epi16(0x7F));
      return _mm_or_si128(past, _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, ff)));
    };
    // Sixteen at a time through long plain runs; the CR of a CR LF that is
    // left out is stepped over here too (every line of records ends so).
    // The units are tested as the bytes they pack to: a unit past ASCII packs
    // to a byte with its top bit set, or to zero (from 0x8000 up), and zero
    // goes the unit-by-unit way as well.
    while (end - i >= 16) {
      const __m128i packed = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i + 8)));
      const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(packed, crByte), _mm_cmpeq_epi8(packed, ffByte)),
                                           _mm_cmpeq_epi8(packed, _mm_setzero_si128()));
      const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(packed, special)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
      if (stop == 0) {
        o += 16;
        i += 16;
        continue;
      }
      const int k = std::countr_zero(stop);
      o += k;
      i += k;
      if (!(Text[i] == u'\r' && dropCr && i + 1 < n && Text[i + 1] == u'\n')) break;
      ++i;
    }
    while (end - i >= 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i));
      const __m128i special = specials(v);
      const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(special, _mm_setzero_si128())));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      if (plain != 0xFFFF) {
        // The units before the first one that is not copied as it is stay written.
        const int k = std::countr_zero(~plain) / 2;
        o += k;
        i += k;
        break;
      }
      o += 8;
      i += 8;
    }
    if (i == end) break;
#endif
    uint32_t u = Text[i++];
    if (u < 0x80) {
      if (u == u'\r' && dropCr && i < n && Text[i] == u'\n') continue;
      if (u == u'\f' && FormFeedsAsSpaces) u = u' ';
      *o++ = static_cast<char>(u);
      continue;
    }
    o = PutUtf8(o, u, Text, i);
  }
  At = i;
  return static_cast<size_t>(o - Out);
}

// The letters of U+FB00 + i, as MakeSearchText writes them.
constexpr const char* kLigatureBytes[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};

// ConvertUtf8 of MakeSearchText's text, in the same pass (form feeds as
// spaces): ligatures as their letters, and the spaces before each CR, LF and
// the end of the text dropped (with LF line ends, a CR they came after then
// meets its LF and goes too). Only what this piece wrote can be taken back
// here: ReachedBy is set to the line end (CR or LF) or to 'E' for the end of
// the text when that took back everything written, so that what the piece
// before held back can go too.
size_t ConvertSearchUtf8(std::u16string_view Text, size_t& At, TEol Eol, char* Out, size_t Room, char& ReachedBy) {
  const size_t n = Text.size();
  const bool dropCr = Eol == TEol::Unix;
  char* o = Out;
  const auto takeBackSpaces = [&](char By) {
    while (o > Out && o[-1] == ' ') --o;
    if (o == Out && ReachedBy == 0) ReachedBy = By;
  };
  size_t i = At;
  // A unit gives at most three bytes (a ligature too), a pair of them four: one byte spare.
  const size_t end = i + std::min(n - i, (Room - 1) / 3);
  while (i < end) {
#ifdef __SSE2__
    // Sixteen units at a time while they are printable ASCII: the units are
    // tested as the bytes they pack to, which are below 0x20 or past 0x7F
    // (as signed bytes, below 0x20) for every other unit.
    while (end - i >= 16) {
      const __m128i packed = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + i + 8)));
      const unsigned stop =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(packed, _mm_set1_epi8(static_cast<char>(0x20)))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
      if (stop == 0) {
        o += 16;
        i += 16;
        continue;
      }
      const int k = std::countr_zero(stop);
      o += k;
      i += k;
      break;
    }
    if (i == end) break;
#endif
    uint32_t u = Text[i++];
    if (u >= 0x20 && u < 0x80) {
      *o++ = static_cast<char>(u);
      continue;
    }
    if (u == u'\r' || u == u'\n') {
      takeBackSpaces(static_cast<char>(u));
      if (u == u'\n' && dropCr && o > Out && o[-1] == '\r') --o;
      // A CR LF pair at once.
      if (u == u'\r' && i < n && Text[i] == u'\n') {
        if (!dropCr) *o++ = '\r';
        *o++ = '\n';
        ++i;
        continue;
      }
      *o++ = static_cast<char>(u);
      continue;
    }
    if (u < 0x80) {
      *o++ = u == u'\f' ? ' ' : static_cast<char>(u);
      continue;
    }
    if (u >= 0xFB00 && u <= 0xFB06) {
      for (const char* l = kLigatureBytes[u - 0xFB00]; *l; ++l) *o++ = *l;
      continue;
    }
    o = PutUtf8(o, u, Text, i);
  }
  At = i;
  if (i == n) takeBackSpaces('E');
  return static_cast<size_t>(o - Out);
}

// Text in its search form as UTF-8, converted a piece at a time through
// Buffer (Room bytes) and handed to Write. The spaces a piece ends with are
// held back until the next piece shows whether a line end follows them, and
// so is a CR it ends with where lines end with LF alone. Returns the last
// byte written, 0 when none was.
template <class TWrite>
char WriteSearchPieces(std::u16string_view Text, TEol Eol, char* Buffer, size_t Room, TWrite&& Write) {
  char last = 0;
  size_t spaces = 0;  // held back
  bool cr = false;    // held back before the spaces: an LF after them drops it
  const auto writeCr = [&] {
    if (!cr) return;
    Write(std::string_view("\r", 1));
    last = '\r';
    cr = false;
  };
  for (size_t at = 0; at < Text.size();) {
    char reachedBy = 0;
    const size_t n = ConvertSearchUtf8(Text, at, Eol, Buffer, Room, reachedBy);
    if (reachedBy != 0) {
      spaces = 0;
      if (reachedBy == '\n') cr = false;
      writeCr();
    }
    size_t body = n;
    while (body > 0 && Buffer[body - 1] == ' ') --body;
    if (body == 0) {
      spaces += n;
      continue;
    }
    writeCr();
    for (size_t k; spaces > 0; spaces -= k) {
      k = std::min(spaces, sizeof kSpaces - 1);
      Write(std::string_view(kSpaces, k));
      last = ' ';
    }
    const bool holdCr = Eol == TEol::Unix && Buffer[body - 1] == '\r';
    const size_t written = body - (holdCr ? 1 : 0);
    if (written > 0) {
      Write(std::string_view(Buffer, written));
      last = Buffer[written - 1];
    }
    cr = holdCr;
    spaces = n - body;
  }
  writeCr();
  return last;
}

}  // namespace

std::string Utf8WithEol(std::u16string_view Text, TEol Eol) {
  std::string out(Text.size() * 3 + 4, '\0');
  size_t at = 0;
  out.resize(ConvertUtf8(Text, at, Eol, false, out.data(), out.size()));
  return out;
}

std::string SearchUtf8WithEol(std::u16string_view Text, TEol Eol, size_t PieceBytes) {
  std::string out;
  std::string buffer(std::max<size_t>(PieceBytes, 4), '\0');
  WriteSearchPieces(Text, Eol, buffer.data(), buffer.size(), [&](std::string_view B) { out += B; });
  return out;
}

std::string WithEol(std::string_view Text, TEol Eol) {
  if (Eol == TEol::Unix) return std::string(Text);
  std::string r;
  r.reserve(Text.size() + Text.size() / 16);
  for (char c : Text) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

#ifdef _WIN32
std::string Utf8OfWide(const wchar_t* Text) {
  std::u16string w;
  for (; *Text; ++Text) w += static_cast<char16_t>(*Text);
  return Utf16ToUtf8(w);
}
#endif

bool IsTerminal(FILE* File) {
#ifdef _WIN32
  return _isatty(_fileno(File)) != 0;
#else
  return isatty(fileno(File)) != 0;
#endif
}

bool PasswordFromEnvironment(std::string& Password) {
  // Windows' environment is UTF-16; the narrow call would go through the ANSI code page.
#ifdef _WIN32
  const wchar_t* env = _wgetenv(L"PAGELORE_PASSWORD");
  if (!env) return false;
  Password = Utf8OfWide(env);
#else
  const char* env = std::getenv("PAGELORE_PASSWORD");
  if (!env) return false;
  Password = env;
#endif
  return true;
}

TOutput::~TOutput() {
  // Not finished: the old file stays as it was.
  if (File_ && File_ != stdout) Replacing_.Abandon(File_);
}

bool TOutput::Open(const std::string& Name) {
  if (Name.empty() || Name == "-") {
    File_ = stdout;
    return true;
  }
  Name_ = Name;
  File_ = Replacing_.Open(Name);
  if (!File_) {
    std::fprintf(stderr, "pagelore: %s: cannot write the output file (%s)\n", Name.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void TOutput::Write(std::string_view Bytes) {
  if (File_ && !Bytes.empty()) std::fwrite(Bytes.data(), 1, Bytes.size(), File_);
}

char TOutput::WriteUtf8(std::u16string_view Text, TEol Eol, bool FormFeedsAsSpaces) {
  if (!Buffer_) Buffer_ = std::make_unique_for_overwrite<char[]>(kConversionBytes);
  char last = 0;
  for (size_t at = 0; at < Text.size();) {
    const size_t n = ConvertUtf8(Text, at, Eol, FormFeedsAsSpaces, Buffer_.get(), kConversionBytes);
    if (n == 0) continue;
    last = Buffer_[n - 1];
    Write(std::string_view(Buffer_.get(), n));
  }
  return last;
}

char TOutput::WriteSearchUtf8(std::u16string_view Text, TEol Eol) {
  if (!Buffer_) Buffer_ = std::make_unique_for_overwrite<char[]>(kConversionBytes);
  return WriteSearchPieces(Text, Eol, Buffer_.get(), kConversionBytes, [&](std::string_view B) { Write(B); });
}

bool TOutput::Finish() {
  if (!File_) return false;
  bool ok = std::fflush(File_) == 0 && !std::ferror(File_);
  if (File_ != stdout) {
    if (ok)
      ok = Replacing_.Commit(File_);
    else
      Replacing_.Abandon(File_);
  }
  File_ = nullptr;
  if (!ok) std::fprintf(stderr, "pagelore: error writing the output%s%s\n", Name_.empty() ? "" : " to ", Name_.c_str());
  return ok;
}

}  // namespace pagelore::cli
