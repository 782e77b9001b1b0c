#include "structure/stream_decode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>

#include "filters/flate.h"
#include "structure/pdf_structure.h"

namespace pagelore {
namespace {

// A table whose references resolve to objects registered by number.
struct Fixture {
  TPDFStructure Table;
  std::map<int32_t, TPDFObject*> Objects;

  Fixture() {
    Table.ResolveContext = this;
    Table.OnResolveRef = [](void* ctx, TPDFIndRef*, int32_t obj, int32_t) -> TPDFObject* {
      auto& objs = static_cast<Fixture*>(ctx)->Objects;
      auto it = objs.find(obj);
      return it == objs.end() ? nullptr : it->second;
    };
  }
  // A stream with the given dictionary text and stored bytes.
  const TPDFStream* Stream(std::string_view Dict, std::string Raw) {
    TPDFStream* s = Table.CreateStream(std::move(Raw), false);
    if (auto* d = As<TPDFDictionary>(Table.ParseText(Dict))) s->Dictionary->AssignEntries(d);
    return s;
  }
  std::string Decode(std::string_view Dict, std::string Raw) { return DecodeStream(Stream(Dict, std::move(Raw))); }
};

std::string ASCII85(std::string_view In) {
  std::string out;
  size_t i = 0;
  for (; i + 4 <= In.size(); i += 4) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(In[i + k]);
    if (v == 0) {
      out += 'z';
      continue;
    }
    char g[5];
    for (int k = 4; k >= 0; --k, v /= 85) g[k] = static_cast<char>('!' + v % 85);
    out.append(g, 5);
  }
  if (size_t n = In.size() - i) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (i + k < In.size() ? static_cast<uint8_t>(In[i + k]) : 0u);
    char g[5];
    for (int k = 4; k >= 0; --k, v /= 85) g[k] = static_cast<char>('!' + v % 85);
    out.append(g, n + 1);
  }
  // Line breaks, as writers put them, are dropped by the decoder.
  std::string lines;
  for (size_t k = 0; k < out.size(); k += 70) lines.append(out, k, 70).append("\n");
  return lines + "~>";
}

std::string Hex(std::string_view In) {
  std::string out;
  for (unsigned char c : In) {
    out += "0123456789ABCDEF"[c >> 4];
    out += "0123456789ABCDEF"[c & 15];
  }
  return out;
}

// Cross-reference rows of 4 bytes with the Up filter, the usual layout.
std::string UpRows(const std::string& Raw) {
  std::string out;
  for (size_t r = 0; r < Raw.size(); r += 4) {
    out += '\x02';
    for (size_t i = 0; i < 4; ++i) out += static_cast<char>(Raw[r + i] - (r ? Raw[r - 4 + i] : 0));
  }
  return out;
}

const std::string kText = "BT /F1 12 Tf 72 712 Td (Stream decoding) Tj ET\n";

TEST(DecodeStream, NoFilterOrUnknownFilters) {
  Fixture f;
  EXPECT_EQ(f.Decode("<< >>", "raw bytes"), "raw bytes");
  EXPECT_EQ(f.Decode("<< /Filter 12 >>", "raw bytes"), "raw bytes");
  EXPECT_EQ(f.Decode("<< /Filter /DCTDecode >>", "\xFF\xD8\xFF\xE0jpeg"), "\xFF\xD8\xFF\xE0jpeg");
  // Image codecs and the abbreviations that are not decoded pass the bytes on.
  for (const char* name : {"AHx", "LZW", "RL", "CCF", "DCT", "JPXDecode", "JBIG2Decode", "RunLengthDecode", "Crypt",
                           "CCITTFaxDecode", "flatedecode"})
    EXPECT_EQ(f.Decode(std::string("<< /Filter /") + name + " >>", "414243>"), "414243>") << name;
  EXPECT_EQ(f.Decode("<< /Filter [/DCTDecode /FlateDecode] >>", Deflate(kText)), kText);
  EXPECT_EQ(DecodeStream(nullptr), "");
}

TEST(DecodeStream, EachFilterAndItsAbbreviation) {
  Fixture f;
  EXPECT_EQ(f.Decode("<< /Filter /FlateDecode >>", Deflate(kText)), kText);
  EXPECT_EQ(f.Decode("<< /Filter /Fl >>", Deflate(kText)), kText);
  EXPECT_EQ(f.Decode("<< /Filter /ASCII85Decode >>", ASCII85(kText)), kText);
  EXPECT_EQ(f.Decode("<< /Filter /A85 >>", ASCII85(kText)), kText);
  EXPECT_EQ(f.Decode("<< /Filter /ASCIIHexDecode >>", "48 65 6c6C 6F>"), "Hello");
  EXPECT_EQ(f.Decode("<< /Filter /LZWDecode >>", std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9)), "-----A---B");
  // Late code-width change reads the same sequence differently only past 511 codes.
  EXPECT_EQ(f.Decode("<< /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >> >>",
                     std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9)),
            "-----A---B");
}

TEST(DecodeStream, ChainsApplyInOrderWithParametersByPosition) {
  Fixture f;
  std::string raw;
  for (int i = 0; i < 40; ++i) raw += static_cast<char>(i * 13);
  std::string rows = UpRows(raw);
  // Both layers, the predictor on the second.
  EXPECT_EQ(f.Decode("<< /Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 4 >>] >>",
                     ASCII85(Deflate(rows))),
            raw);
  // /DP stands in for a missing /DecodeParms.
  std::string rows5;
  for (size_t r = 0; r < 40; r += 5) rows5.append(1, '\0').append(raw, r, 5);
  EXPECT_EQ(f.Decode("<< /Filter /FlateDecode /DP << /Predictor 12 /Columns 5 >> >>", Deflate(rows5)), raw);
  // A single dictionary goes with the first filter only.
  EXPECT_EQ(f.Decode("<< /Filter [/FlateDecode] /DecodeParms << /Predictor 12 /Columns 4 >> >>", Deflate(rows)), raw);
  EXPECT_EQ(f.Decode("<< /Filter [/FlateDecode /ASCIIHexDecode] /DecodeParms << /Predictor 12 /Columns 4 >> >>",
                     Deflate(UpRows(Hex(raw)))),
            raw);
  EXPECT_EQ(f.Decode("<< /Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms << /Predictor 12 /Columns 4 >> >>",
                     Hex(Deflate(kText))),
            kText);
  // Two Flate layers inflate twice.
  EXPECT_EQ(f.Decode("<< /Filter [/FlateDecode /Fl] >>", Deflate(Deflate(kText))), kText);
  // Items that are not names drop out, shifting the pairing with parameters.
  EXPECT_EQ(
      f.Decode("<< /Filter [/ASCIIHexDecode 3 /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 4 >>] >>",
               Hex(Deflate(rows))),
      raw);
  // Parameters that are not direct dictionaries, or beyond the filters, do nothing.
  EXPECT_EQ(f.Decode("<< /Filter [/FlateDecode] /DecodeParms [7 0 R << /Predictor 12 >>] >>", Deflate(kText)), kText);
  EXPECT_EQ(
      f.Decode("<< /Filter /FlateDecode /DecodeParms [<< /Predictor 1 >> << /Predictor 12 >>] >>", Deflate(kText)),
      kText);
  // /Predictor below 2 is plain Flate.
  EXPECT_EQ(f.Decode("<< /Filter /FlateDecode /DecodeParms << /Predictor 1 /Columns 4 >> >>", Deflate(kText)), kText);
}

TEST(DecodeStream, ReferencesResolveOnceAndNumbersRound) {
  Fixture f;
  std::string raw;
  for (int i = 0; i < 40; ++i) raw += static_cast<char>(i * 29);
  std::string rows = UpRows(raw);
  f.Objects[5] = f.Table.ParseText("/FlateDecode");
  f.Objects[6] = f.Table.ParseText("<< /Predictor 12 /Columns 8 0 R >>");
  f.Objects[7] = f.Table.ParseText("[/ASCII85Decode /FlateDecode]");
  f.Objects[8] = f.Table.ParseText("3.6");  // rounds to 4
  f.Objects[9] = f.Table.ParseText("5 0 R");
  EXPECT_EQ(f.Decode("<< /Filter 5 0 R /DecodeParms 6 0 R >>", Deflate(rows)), raw);
  // Array items are taken as they stand: a reference is no parameter dictionary.
  EXPECT_EQ(f.Decode("<< /Filter 7 0 R /DecodeParms [null 6 0 R] >>", ASCII85(Deflate(rows))), rows);
  EXPECT_EQ(f.Decode("<< /Filter /Fl /DecodeParms << /Predictor 11.5 /Columns 4.4 >> >>", Deflate(rows)), raw);
  // One level only: a reference to a reference is not followed.
  EXPECT_EQ(f.Decode("<< /Filter 9 0 R >>", Deflate(kText)), Deflate(kText));
  // A reference to nothing: no filters.
  EXPECT_EQ(f.Decode("<< /Filter 99 0 R >>", "abc"), "abc");
  // A missing /DecodeParms object falls back to /DP.
  EXPECT_EQ(f.Decode("<< /Filter /Fl /DecodeParms 99 0 R /DP << /Predictor 12 /Columns 4 >> >>", Deflate(rows)), raw);
}

TEST(DecodeStream, DamagedStreamsKeepWhatDecoded) {
  Fixture f;
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "BT (" + std::to_string(i * 7919 % 10007) + ") Tj ET\n";
  std::string z = Deflate(text);
  std::string cut = f.Decode("<< /Filter /FlateDecode >>", z.substr(0, z.size() / 2));
  ASSERT_GT(cut.size(), 1000u);
  ASSERT_LT(cut.size(), text.size());
  EXPECT_TRUE(cut == text.substr(0, cut.size()));
  EXPECT_EQ(f.Decode("<< /Filter /FlateDecode >>", "garbage"), "");
  EXPECT_EQ(f.Decode("<< /Filter /ASCII85Decode >>", "87cURD]i,\"Ebo80"), "");
  // Decoding goes on over what an earlier stage left.
  EXPECT_EQ(f.Decode("<< /Filter [/ASCII85Decode /FlateDecode] >>", "87cURD]i,\"Ebo80"), "");
}

// zlib data for MiB mebibytes of zeros: one mebibyte as deflate blocks that
// end on a byte boundary, repeated, then a final empty block and the checksum.
std::string ZeroBomb(size_t MiB) {
  std::string zeros(size_t(1) << 20, '\0'), blocks(size_t(1) << 16, '\0');
  z_stream s{};
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_RLE);
  s.next_in = reinterpret_cast<Bytef*>(zeros.data());
  s.avail_in = static_cast<uInt>(zeros.size());
  s.next_out = reinterpret_cast<Bytef*>(blocks.data());
  s.avail_out = static_cast<uInt>(blocks.size());
  deflate(&s, Z_SYNC_FLUSH);
  blocks.resize(blocks.size() - s.avail_out);
  deflateEnd(&s);
  uLong one = adler32(1, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  uLong sum = one;
  std::string out = "\x78\xDA";
  for (size_t i = 0; i < MiB; ++i) {
    out += blocks;
    if (i) sum = adler32_combine(sum, one, static_cast<z_off_t>(zeros.size()));
  }
  out += std::string("\x03\x00", 2);
  for (int k = 3; k >= 0; --k) out += static_cast<char>((sum >> (8 * k)) & 0xFF);
  return out;
}

// A bound on the result cuts only the last stage: an earlier stage's output
// can be larger than the result (hex text before its decoding).
TEST(DecodeStream, ASizeBoundCutsOnlyTheResult) {
  Fixture f;
  std::string text(50000, 'x');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  std::string hex;
  for (unsigned char c : text) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  const TPDFStream* s = f.Stream("<< /Filter [/FlateDecode /ASCIIHexDecode] >>", Deflate(hex + ">"));
  EXPECT_EQ(DecodeStream(s, text.size()), text);  // the hex stage is twice as large as the bound
  EXPECT_EQ(DecodeStream(s, 1000), text.substr(0, 1000));
  EXPECT_EQ(DecodeStream(f.Stream("<< >>", "plain bytes"), 5), "plain");
  EXPECT_EQ(DecodeStream(f.Stream("<< /Filter /Unknown >>", "plain bytes"), 5), "plain");
}

// Appending to text already there gives that text and what DecodeStream
// gives, under any bound: a chain that ends in a plain inflate appends its
// last stage straight, the others through a result of their own.
TEST(DecodeStream, AppendedChainsAreTheDecodedChains) {
  Fixture f;
  std::string text(30000, 'y');
  for (size_t i = 0; i < text.size(); i += 5) text[i] = static_cast<char>('a' + i % 26);
  const std::string rows = UpRows(std::string("\x01\x00\x10\x00\x01\x02\x00\x00", 8));
  const std::pair<const char*, std::string> cases[] = {
      {"<< /Filter [/ASCII85Decode /FlateDecode] >>", ASCII85(Deflate(text))},
      {"<< /Filter [/A85 /Fl] >>", ASCII85(Deflate(text))},
      {"<< /Filter [/ASCIIHexDecode /FlateDecode /Unknown] >>", Hex(Deflate(text)) + ">"},
      {"<< /Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 4 >>] >>",
       ASCII85(Deflate(rows))},
      {"<< /Filter [/FlateDecode /ASCIIHexDecode] >>", Deflate(Hex(text) + ">")},
      {"<< /Filter [/ASCII85Decode /FlateDecode] >>", ASCII85(Deflate(text).substr(0, 900))},  // cut short
      {"<< /Filter [/ASCII85Decode /FlateDecode] >>", "87cURD]i,\"Ebo80"},
      {"<< /Filter /FlateDecode >>", Deflate(text)},
  };
  for (const auto& [dict, raw] : cases) {
    const TPDFStream* s = f.Stream(dict, raw);
    for (size_t bound : {size_t(1), size_t(4096), text.size(), kMaxDecodedStreamSize}) {
      std::string out = "before ";
      DecodeStreamInto(s, bound, out);
      EXPECT_EQ(out, "before " + DecodeStream(s, bound)) << dict << ", bound " << bound;
    }
  }
}

TEST(DecodeStream, BombsStopAtTheSizeLimit) {
  Fixture f;
  std::string small = ZeroBomb(3);
  ASSERT_EQ(Inflate(small), std::string(size_t(3) << 20, '\0'));
  // About 300 KiB that would inflate to 300 MiB.
  std::string bomb = ZeroBomb(300);
  ASSERT_LT(bomb.size(), 400'000u);
  std::string out = f.Decode("<< /Filter /FlateDecode >>", bomb);
  EXPECT_EQ(out.size(), kMaxDecodedStreamSize);
  EXPECT_EQ(out.find_first_not_of('\0'), std::string::npos);
}

}  // namespace
}  // namespace pagelore
