// The Flate decoder against zlib: for every input and every size limit the
// bytes produced must be zlib's, damaged streams above all.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "filters/ascii85.h"
#include "filters/ascii_hex.h"
#include "filters/flate.h"
#include "platform/unicode.h"
#include "support/corpus.h"
#include "support/zlib_inflate.h"

namespace pagelore {
namespace {

using test::ZlibInflate;

// Ours against zlib's for the whole stream, for zlib given room a byte at a
// time, for every cut of the input and every size limit up to the output's.
void ExpectSameAsZlib(const std::string& Name, const std::string& Z, bool EveryCut = true) {
  const std::string full = ZlibInflate(Z, kMaxDecodedStreamSize).Out;
  ASSERT_TRUE(Inflate(Z) == full) << Name;
  ASSERT_TRUE(ZlibInflate(Z, kMaxDecodedStreamSize, 1).Out == full) << Name << ": zlib's room matters";
  if (!EveryCut) return;
  for (size_t cut = 0; cut < Z.size(); ++cut)
    ASSERT_TRUE(Inflate(Z.substr(0, cut)) == ZlibInflate(Z.substr(0, cut), kMaxDecodedStreamSize).Out)
        << Name << ": cut at " << cut;
  for (size_t limit = 1; limit <= full.size() + 1; ++limit)
    ASSERT_TRUE(Inflate(Z, limit) == full.substr(0, limit)) << Name << ": limit " << limit;
}

// Deflate bits, least significant first; Huffman codes most significant first.
struct TBits {
  std::string Bytes = "\x78\x9c";
  uint32_t Acc = 0;
  unsigned N = 0;
  TBits& Put(uint32_t V, unsigned K) {
    for (unsigned i = 0; i < K; ++i) {
      Acc |= ((V >> i) & 1u) << N;
      if (++N == 8) Bytes.push_back(static_cast<char>(Acc)), Acc = 0, N = 0;
    }
    return *this;
  }
  TBits& Code(uint32_t C, unsigned Len) {
    for (unsigned i = Len; i-- > 0;) Put((C >> i) & 1u, 1);
    return *this;
  }
  TBits& Align() { return N ? Put(0, 8 - N) : *this; }
  TBits& Raw(const std::string& S) {
    Bytes += S;
    return *this;
  }
  std::string Done(const std::string& Tail = std::string(4, '\0')) { return Align().Bytes + Tail; }
};

// Canonical codes of a set of lengths (codes of unused symbols left 0).
std::vector<uint32_t> Canonical(const std::vector<uint8_t>& Lengths) {
  unsigned count[16] = {}, next[16] = {};
  for (uint8_t l : Lengths) ++count[l];
  count[0] = 0;
  for (unsigned len = 1, code = 0; len < 16; ++len) next[len] = code = (code + count[len - 1]) << 1;
  std::vector<uint32_t> codes(Lengths.size());
  for (size_t s = 0; s < Lengths.size(); ++s)
    if (Lengths[s]) codes[s] = next[Lengths[s]]++;
  return codes;
}

// Fixed-code symbols.
void FixedLiteral(TBits& B, unsigned Sym) {
  if (Sym < 144)
    B.Code(0x30 + Sym, 8);
  else if (Sym < 256)
    B.Code(0x190 + Sym - 144, 9);
  else if (Sym < 280)
    B.Code(Sym - 256, 7);
  else
    B.Code(0xC0 + Sym - 280, 8);
}
TBits& StoredBlock(TBits& B, bool Final, const std::string& S) {
  B.Put(Final, 1).Put(0, 2).Align();
  const unsigned n = static_cast<unsigned>(S.size());
  return B.Put(n, 16).Put(~n & 0xFFFF, 16).Raw(S);
}

// A dynamic block header: counts, code-length code lengths, then the given
// code-length symbols (symbol, extra bits value).
struct TDynamic {
  unsigned NLen = 257, NDist = 1;
  std::vector<uint8_t> CodeLengths = std::vector<uint8_t>(19, 0);
  std::vector<std::pair<unsigned, unsigned>> Symbols;
};
void DynamicHeader(TBits& B, bool Final, const TDynamic& D) {
  static const unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  B.Put(Final, 1).Put(2, 2).Put(D.NLen - 257, 5).Put(D.NDist - 1, 5).Put(15, 4);
  for (unsigned i = 0; i < 19; ++i) B.Put(D.CodeLengths[kOrder[i]], 3);
  const std::vector<uint32_t> codes = Canonical(D.CodeLengths);
  for (auto [sym, extra] : D.Symbols) {
    B.Code(codes[sym], D.CodeLengths[sym]);
    if (sym == 16) B.Put(extra, 2);
    if (sym == 17) B.Put(extra, 3);
    if (sym == 18) B.Put(extra, 7);
  }
}
// A complete code-length code: symbols 0..12 of 4 bits, 13..18 of 5.
TDynamic DynamicOf(const std::vector<uint8_t>& Lit, const std::vector<uint8_t>& Dist) {
  TDynamic d;
  d.NLen = static_cast<unsigned>(Lit.size());
  d.NDist = static_cast<unsigned>(Dist.size());
  for (unsigned s = 0; s < 19; ++s) d.CodeLengths[s] = s < 13 ? 4 : 5;
  for (uint8_t l : Lit) d.Symbols.push_back({l, 0});
  for (uint8_t l : Dist) d.Symbols.push_back({l, 0});
  return d;
}
// Literal lengths: 'a'..'d', the end and lengths 3 and 4 (257, 258), all 3 bits;
// distances 1 and 2 of 1 bit: both complete.
std::vector<uint8_t> SmallLit() {
  std::vector<uint8_t> l(259, 0);
  for (unsigned s : {97u, 98u, 99u, 100u, 256u, 257u, 258u}) l[s] = 3;
  l[101] = 3;
  return l;
}
void Symbol(TBits& B, const std::vector<uint8_t>& Lengths, unsigned Sym) {
  B.Code(Canonical(Lengths)[Sym], Lengths[Sym]);
}

struct TCase {
  const char* Name;
  std::string Stream;
  bool DataError;  // zlib must report damage (the case shows what it is meant to)
};

std::vector<TCase> CraftedCases() {
  std::vector<TCase> cases;
  auto stored = [](bool final) {
    TBits b;
    StoredBlock(b, final, "prefix ");
    return b;
  };
  // Headers.
  cases.push_back({"check bits wrong", "\x78\x9d" + Deflate("abc").substr(2), true});
  cases.push_back({"method 7", std::string("\x77\x09") + "abc", true});
  cases.push_back({"window 64 KiB", std::string("\x88\x1c") + Deflate("abc").substr(2), true});
  {
    // A window of 256 bytes named, a match 300 back: the window is not enforced.
    std::string twice;
    for (int i = 0; i < 300; ++i) twice += static_cast<char>(i * 7 % 251);
    twice += twice;
    cases.push_back({"window 256 bytes", std::string("\x08\x1d") + Deflate(twice).substr(2), false});
  }
  cases.push_back({"preset dictionary", std::string("\x78\xbb") + "\0\0\0\1" + Deflate("abc").substr(2), false});
  // Stored blocks.
  {
    TBits b;
    StoredBlock(b, false, "");
    StoredBlock(b, false, "abc");
    cases.push_back({"stored", StoredBlock(b, true, "defgh").Done(), false});
  }
  {
    TBits b = stored(false);
    b.Put(1, 1).Put(0, 2).Align().Put(5, 16).Put(5, 16).Raw("abcde");
    cases.push_back({"stored lengths disagree", b.Done(), true});
  }
  cases.push_back({"stored block cut", stored(true).Bytes.substr(0, 9), false});
  cases.push_back({"no final block", stored(false).Bytes, false});
  cases.push_back({"trailing bytes", stored(true).Done("\x12\x34\x56\x78garbage after the end"), false});
  cases.push_back({"block type 3", stored(false).Put(1, 1).Put(3, 2).Done(), true});
  // Fixed codes.
  auto fixed = [&](std::initializer_list<unsigned> syms) {
    TBits b = stored(false);
    b.Put(1, 1).Put(1, 2);
    for (unsigned s : syms) FixedLiteral(b, s);
    return b;
  };
  cases.push_back({"length code 286", fixed({'x', 'y', 286}).Done(), true});
  cases.push_back({"length code 287", fixed({'x', 287}).Done(), true});
  cases.push_back({"distance code 30", fixed({'x', 257}).Code(30, 5).Done(), true});
  cases.push_back({"distance code 31", fixed({'x', 257}).Code(31, 5).Done(), true});
  // Eight bytes out; distance 9 reaches one too far, distance 8 just in.
  cases.push_back({"distance too far back", fixed({'x', 257}).Code(6, 5).Put(0, 2).Done(), true});
  {
    TBits b = fixed({'x', 258});
    b.Code(5, 5).Put(1, 1);  // distance 8
    FixedLiteral(b, 256);
    cases.push_back({"distance just in reach", b.Done(), false});
    TBits c = fixed({'x', 285});
    c.Code(0, 5);
    FixedLiteral(c, 285);
    c.Code(0, 5);
    FixedLiteral(c, 256);
    cases.push_back({"longest matches, distance 1", c.Done(), false});
  }
  {
    // Code 285 first (258 bytes, no extra) then a match with a cut distance.
    TBits b = fixed({'x', 285});
    b.Code(0, 5);
    FixedLiteral(b, 284);
    b.Put(31, 5).Code(29, 5).Put(0x1FFF, 13);
    cases.push_back({"distance past everything", b.Done(), true});
  }
  // Dynamic headers.
  const std::vector<uint8_t> lit = SmallLit(), dist = {1, 1};
  auto dynamic = [&](const TDynamic& d) {
    TBits b = stored(false);
    DynamicHeader(b, true, d);
    return b;
  };
  {
    TBits b = dynamic(DynamicOf(lit, dist));
    for (unsigned s : {97u, 98u, 257u}) Symbol(b, lit, s);
    b.Code(1, 1);  // distance 2
    Symbol(b, lit, 256);
    cases.push_back({"dynamic", b.Done(), false});
  }
  {
    // Too many codes, though all their lengths follow.
    std::vector<uint8_t> lit287 = lit, dist31 = dist;
    lit287.resize(287);
    dist31.resize(31);
    for (const auto& [l, dd, name] :
         {std::tuple{lit287, dist, "287 literal/length codes"}, std::tuple{lit, dist31, "31 distance codes"}}) {
      TBits b = dynamic(DynamicOf(l, dd));
      for (unsigned s : {97u, 98u, 256u}) Symbol(b, lit, s);
      cases.push_back({name, b.Done(), true});
    }
    TDynamic d = DynamicOf(lit, dist);
    d.CodeLengths[0] = 3;
    cases.push_back({"code-length code over-subscribed", dynamic(d).Done(), true});
    d.CodeLengths = std::vector<uint8_t>(19, 5);
    cases.push_back({"code-length code incomplete", dynamic(d).Done(), true});
    d.CodeLengths = std::vector<uint8_t>(19, 0);
    d.CodeLengths[0] = 1;
    d.Symbols.assign(300, {0, 0});
    cases.push_back({"code-length code of one code", dynamic(d).Done(), true});
    // No code-length codes: every length reads as 0 from one bit, and the end code has none.
    d.CodeLengths = std::vector<uint8_t>(19, 0);
    d.Symbols.clear();
    cases.push_back({"no code-length codes", dynamic(d).Done(std::string(64, '\0')), true});
    d = DynamicOf(lit, dist);
    d.Symbols.insert(d.Symbols.begin(), {16, 0});
    cases.push_back({"repeat with no previous length", dynamic(d).Done(), true});
    d = DynamicOf(lit, dist);
    d.Symbols.pop_back();
    d.Symbols.push_back({16, 0});
    cases.push_back({"repeat past the counts", dynamic(d).Done(), true});
    d = DynamicOf(lit, dist);
    d.Symbols.resize(d.Symbols.size() - 3);
    d.Symbols.push_back({18, 2});
    cases.push_back({"zeros past the counts", dynamic(d).Done(), true});
    // Repeats run on from the literal lengths into the distance lengths.
    const std::vector<uint8_t> dist8(8, 3);
    d = DynamicOf(lit, dist8);
    d.Symbols.resize(d.Symbols.size() - 10);
    d.Symbols.push_back({3, 0});
    d.Symbols.push_back({16, 3});
    d.Symbols.push_back({16, 0});
    TBits b = dynamic(d);
    for (unsigned s : {97u, 98u, 257u}) Symbol(b, lit, s);
    Symbol(b, dist8, 1);  // distance 2
    Symbol(b, lit, 256);
    cases.push_back({"repeat across into the distances", b.Done(), false});
  }
  {
    std::vector<uint8_t> noEnd = lit;
    noEnd[256] = 0;
    noEnd[102] = 3;
    cases.push_back({"no end-of-block code", dynamic(DynamicOf(noEnd, dist)).Done(), true});
    std::vector<uint8_t> over = lit;
    over[103] = 3;
    cases.push_back({"literal code over-subscribed", dynamic(DynamicOf(over, dist)).Done(), true});
    std::vector<uint8_t> under = lit;
    under[101] = 0;
    cases.push_back({"literal code incomplete", dynamic(DynamicOf(under, dist)).Done(), true});
    cases.push_back({"distance code incomplete", dynamic(DynamicOf(lit, {2, 1, 0})).Done(), true});
    cases.push_back({"distance code over-subscribed", dynamic(DynamicOf(lit, {1, 1, 1})).Done(), true});
  }
  {
    // The end code alone, of one bit: allowed; its missing twin is an error.
    std::vector<uint8_t> endOnly(257, 0);
    endOnly[256] = 1;
    TBits b = stored(false);
    DynamicHeader(b, false, DynamicOf(endOnly, {0}));
    b.Code(0, 1);
    DynamicHeader(b, true, DynamicOf(endOnly, {0}));
    b.Code(1, 1);
    cases.push_back({"single literal code", b.Done(), true});
  }
  {
    // One distance code of one bit: its twin is an error; no distance codes at all: any match is.
    TBits b = dynamic(DynamicOf(lit, {0, 1}));
    for (unsigned s : {97u, 98u, 257u}) Symbol(b, lit, s);
    b.Code(0, 1);
    Symbol(b, lit, 258);
    b.Code(1, 1);
    cases.push_back({"single distance code", b.Done(), true});
    TBits c = dynamic(DynamicOf(lit, {0}));
    for (unsigned s : {97u, 98u, 99u, 257u}) Symbol(c, lit, s);
    cases.push_back({"no distance codes", c.Done(), true});
  }
  {
    // Codes of 15 bits, deep below the primary tables, and a long run of them.
    std::vector<uint8_t> deep(286, 0), deepDist(30, 0);
    for (unsigned s = 0; s < 286; ++s) deep[s] = s < 14 ? static_cast<uint8_t>(s + 1) : 0;
    deep[14] = 15;  // 1..14 then 15, 15: complete
    deep[256] = 15;
    for (unsigned s = 0; s < 30; ++s) deepDist[s] = s < 14 ? static_cast<uint8_t>(s + 1) : 0;
    deepDist[14] = 15;
    deepDist[29] = 15;
    deep[285] = 0;
    TDynamic d = DynamicOf(deep, deepDist);
    TBits b = stored(false);
    DynamicHeader(b, true, d);
    for (int i = 0; i < 40; ++i) Symbol(b, deep, static_cast<unsigned>(i % 15));
    Symbol(b, deep, 256);
    cases.push_back({"codes of 15 bits", b.Done(), false});
  }
  return cases;
}

TEST(InflateAgainstZlib, CraftedStreams) {
  for (const TCase& c : CraftedCases()) {
    test::TZlibResult z = ZlibInflate(c.Stream, kMaxDecodedStreamSize);
    EXPECT_EQ(z.Code == Z_DATA_ERROR, c.DataError) << c.Name << ": zlib says " << z.Code;
    ExpectSameAsZlib(c.Name, c.Stream);
  }
}

// Data of several kinds: text, random bytes, long runs, short repeats.
std::string RandomData(std::mt19937& Rng, size_t N) {
  std::string s;
  std::uniform_int_distribution<int> kind(0, 3), byte(0, 255), len(1, 300);
  while (s.size() < N) {
    const int k = kind(Rng), n = len(Rng);
    for (int i = 0; i < n; ++i) {
      if (k == 0) s += "BT /F1 12 Tf (words) Tj ET\n"[static_cast<size_t>(i) % 27];
      if (k == 1) s += static_cast<char>(byte(Rng));
      if (k == 2) s += 'z';
      if (k == 3) s += "ab\0cd"[i % (1 + n % 5)];
    }
  }
  s.resize(N);
  return s;
}

std::string Compress(const std::string& Data, int Level, int Strategy, int WindowBits, int MemLevel) {
  z_stream z{};
  deflateInit2(&z, Level, Z_DEFLATED, WindowBits, MemLevel, Strategy);
  std::string out(deflateBound(&z, static_cast<uLong>(Data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  z.avail_in = static_cast<uInt>(Data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(InflateAgainstZlib, RandomStreamsDamagedAndCut) {
  std::mt19937 rng(27);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  std::uniform_int_distribution<int> level(0, 9), strategy(0, 4), window(9, 15), mem(1, 9), damage(0, 5);
  for (int round = 0; round < 3000; ++round) {
    const size_t n = std::uniform_int_distribution<size_t>(0, round % 100 == 0 ? 300'000 : 5000)(rng);
    const std::string data = RandomData(rng, n);
    std::string z = Compress(data, level(rng), strategies[strategy(rng)], window(rng), mem(rng));
    ASSERT_TRUE(Inflate(z) == data) << round;
    // Damage: flipped bits, overwritten bytes, a cut, a spliced copy.
    const int kind = damage(rng);
    std::uniform_int_distribution<size_t> at(0, z.size() - 1);
    if (kind <= 1) {
      for (int i = 0, flips = 1 + kind * 8; i < flips; ++i) z[at(rng)] ^= static_cast<char>(1 << (rng() % 8));
    } else if (kind == 2) {
      const size_t from = at(rng);
      for (size_t i = from; i < std::min(z.size(), from + 1 + rng() % 16); ++i) z[i] = static_cast<char>(rng());
    } else if (kind == 3) {
      z.resize(at(rng));
    } else if (kind == 4) {
      const size_t from = at(rng), to = at(rng);
      z.insert(to, z.substr(from, rng() % 64));
    }
    // Headers kept now and then, so that the damage lands in the data.
    if (rng() % 2 && z.size() >= 2) z[0] = '\x78', z[1] = '\x9c';
    const std::string ref = ZlibInflate(z, kMaxDecodedStreamSize).Out;
    ASSERT_TRUE(Inflate(z) == ref) << "round " << round << " damage " << kind;
    const size_t limit = std::uniform_int_distribution<size_t>(1, ref.size() + 1)(rng);
    ASSERT_TRUE(Inflate(z, limit) == ref.substr(0, limit)) << "round " << round << " limit " << limit;
    if (round % 50 == 0 && z.size() < 2000) ExpectSameAsZlib("round " + std::to_string(round), z);
  }
}

// Every stream of every shared file, as it lies (a stream's data up to its
// endstream, ASCII85 undone where it ends so), decoded as zlib does.
TEST(InflateAgainstZlib, EveryStreamOfTheSharedFiles) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  size_t streams = 0, decoded = 0;
  for (const test::TCorpusFile& f : files) {
    const std::string pdf = test::ReadFileText(f.Path);
    for (size_t at = pdf.find("stream"); at != std::string::npos; at = pdf.find("stream", at + 6)) {
      size_t start = at + 6;
      if (start < pdf.size() && pdf[start] == '\r') ++start;
      if (start < pdf.size() && pdf[start] == '\n') ++start;
      size_t end = pdf.find("endstream", start);
      if (end == std::string::npos) end = pdf.size();
      std::string data = pdf.substr(start, end - start);
      if (data.find("~>") != std::string::npos) data = DecodeASCII85(data);
      ++streams;
      const std::string ref = ZlibInflate(data, kMaxDecodedStreamSize).Out;
      decoded += !ref.empty();
      ASSERT_TRUE(Inflate(data) == ref) << f.Path << " at " << start;
    }
  }
  EXPECT_GT(decoded, 1000u) << streams << " streams";
}

// Every Flate stream of every shared file as the engine reads it (decrypted,
// earlier ASCII filters undone): fonts, object streams, images, contents.
TEST(InflateAgainstZlib, EveryFlateStreamTheEngineReads) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  size_t streams = 0;
  for (const test::TCorpusFile& f : files) {
    TEngine engine;
    if (engine.LoadFromFile(Utf8ToUtf16(f.Path.string()), Utf8ToUtf16(f.UserPassword)) != 1) continue;
    TPDFDocument* doc = engine.CurrentDocument();
    // Object numbers until a long run of absent ones.
    for (int32_t n = 1, misses = 0; misses < 5000; ++n) {
      TPDFStream* s = As<TPDFStream>(doc->ObjectByNumber(n));
      misses = s || doc->FindIndObj(n) ? 0 : misses + 1;
      if (!s) continue;
      std::vector<std::string> names;
      TPDFObject* filter = DictGet(s->Dictionary, "Filter", true);
      if (TPDFName* one = As<TPDFName>(filter)) names.push_back(one->Value);
      if (TPDFArray* list = As<TPDFArray>(filter))
        for (TPDFObject* o : list->ItemVector())
          if (TPDFName* one = As<TPDFName>(o)) names.push_back(one->Value);
      std::string bytes(s->RawData());
      for (const std::string& name : names) {
        if (name == "FlateDecode" || name == "Fl") {
          ++streams;
          ASSERT_TRUE(Inflate(bytes) == ZlibInflate(bytes, kMaxDecodedStreamSize).Out) << f.Path << " object " << n;
          break;
        }
        if (name == "ASCII85Decode" || name == "A85") bytes = DecodeASCII85(bytes);
        if (name == "ASCIIHexDecode" || name == "AHx") bytes = DecodeHexString("<" + bytes + ">");
      }
    }
  }
  EXPECT_GT(streams, 1000u);
  std::printf("%zu Flate streams compared\n", streams);
}

}  // namespace
}  // namespace pagelore
