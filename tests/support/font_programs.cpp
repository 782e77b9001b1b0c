#include "support/font_programs.h"

#include <algorithm>

namespace pagelore::test {

namespace {

void Put16(std::string& S, uint32_t V) {
  S += static_cast<char>((V >> 8) & 0xFF);
  S += static_cast<char>(V & 0xFF);
}

void Put32(std::string& S, uint32_t V) {
  Put16(S, V >> 16);
  Put16(S, V & 0xFFFF);
}

std::string Eexec(const std::string& Plain) {
  std::string out;
  uint16_t r = 55665;
  for (unsigned char p : std::string(4, 'x') + Plain) {
    const unsigned char c = static_cast<unsigned char>(p ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    out += static_cast<char>(c);
  }
  return out;
}

std::string CFFIndex(const std::vector<std::string>& Items) {
  std::string out;
  Put16(out, static_cast<uint32_t>(Items.size()));
  if (Items.empty()) return out;
  out += '\4';  // offSize
  uint32_t offset = 1;
  Put32(out, offset);
  for (const std::string& s : Items) Put32(out, offset += static_cast<uint32_t>(s.size()));
  for (const std::string& s : Items) out += s;
  return out;
}

std::string CFFInt(int32_t V) {
  std::string out(1, '\x1D');
  Put32(out, static_cast<uint32_t>(V));
  return out;
}

}  // namespace

std::string Type1Program(const std::vector<std::pair<int, std::string>>& Codes, int& Length1, int& Length2) {
  std::string clear =
      "%!PS-AdobeFont-1.0: Test 001\n12 dict begin\n/FontName /Test def\n/FontType 1 def\n"
      "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n";
  if (Codes.empty()) {
    clear += "/Encoding StandardEncoding def\n";
  } else {
    clear += "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
    for (const auto& [code, name] : Codes) clear += "dup " + std::to_string(code) + " /" + name + " put\n";
    clear += "readonly def\n";
  }
  clear += "currentdict end\ncurrentfile eexec\n";
  const std::string encrypted = Eexec(
      "dup /Private 2 dict dup begin /MinFeature {16 16} def end\n2 index /CharStrings 1 dict dup begin\n"
      "/.notdef 0 RD  ND\nend end\nmark currentfile closefile\n");
  Length1 = static_cast<int>(clear.size());
  Length2 = static_cast<int>(encrypted.size());
  return clear + encrypted;
}

std::string CFFProgram(const TCFFFont& Font) {
  const bool cid = !Font.CIDs.empty();
  const size_t glyphs = (cid ? Font.CIDs.size() : Font.Names.size()) + 1;
  std::vector<std::string> strings = Font.Names;
  for (const auto& s : Font.Supplements) strings.push_back(s.second);
  if (cid) strings = {"Adobe", "Identity"};
  std::string glyph(std::max<size_t>(Font.GlyphBytes, 1), '\x8B');  // operands, then endchar
  glyph.back() = '\x0E';
  std::string charStrings = CFFIndex(std::vector<std::string>(glyphs, glyph));
  std::string charset(1, '\0');
  for (size_t g = 1; g < glyphs; ++g) Put16(charset, cid ? uint32_t(Font.CIDs[g - 1]) : uint32_t(390 + g));
  std::string encoding;
  if (!cid) {
    encoding += static_cast<char>(Font.Supplements.empty() ? 0 : 0x80);
    encoding += static_cast<char>(Font.Codes.size());
    for (int c : Font.Codes) encoding += static_cast<char>(c);
    if (!Font.Supplements.empty()) {
      encoding += static_cast<char>(Font.Supplements.size());
      for (size_t k = 0; k < Font.Supplements.size(); ++k) {
        encoding += static_cast<char>(Font.Supplements[k].first);
        Put16(encoding, static_cast<uint32_t>(391 + Font.Names.size() + k));
      }
    }
  }
  auto top = [&](size_t charStringsAt, size_t charsetAt, size_t encodingAt) {
    std::string d;
    if (cid) d += CFFInt(391) + CFFInt(392) + CFFInt(0) + "\x0C\x1E";
    d += CFFInt(static_cast<int32_t>(charStringsAt)) + "\x11";
    d += CFFInt(static_cast<int32_t>(charsetAt)) + "\x0F";
    if (!cid) d += CFFInt(static_cast<int32_t>(encodingAt)) + "\x10";
    return d;
  };
  const std::string head = std::string("\x01\x00\x04\x04", 4) + CFFIndex({"F"});
  const std::string tail = CFFIndex(strings) + CFFIndex({});
  const size_t start = head.size() + CFFIndex({top(0, 0, 0)}).size() + tail.size();
  if (Font.GlyphsLast) {
    const size_t encodingAt = start + charset.size(), charStringsAt = encodingAt + encoding.size();
    return head + CFFIndex({top(charStringsAt, start, encodingAt)}) + tail + charset + encoding + charStrings;
  }
  const size_t charsetAt = start + charStrings.size(), encodingAt = charsetAt + charset.size();
  return head + CFFIndex({top(start, charsetAt, encodingAt)}) + tail + charStrings + charset + encoding;
}

std::string SfntProgram(const TSfntFont& Font) {
  // cmap: the header, the records, then the subtables.
  std::string cmap, subtables;
  Put16(cmap, 0);
  Put16(cmap, static_cast<uint32_t>(Font.Cmaps.size()));
  const size_t recordsEnd = 4 + 8 * Font.Cmaps.size();
  for (const TSfntFont::TCmap& m : Font.Cmaps) {
    Put16(cmap, m.Platform);
    Put16(cmap, m.Encoding);
    Put32(cmap, static_cast<uint32_t>(recordsEnd + subtables.size()));
    std::string t;
    const bool wide = !m.Glyphs.empty() && m.Glyphs.rbegin()->first > 0xFFFF;
    if (m.Platform == 1) {
      Put16(t, 0);
      Put16(t, 262);
      Put16(t, 0);
      std::string glyphs(256, '\0');
      for (const auto& [code, glyph] : m.Glyphs)
        if (code < 256) glyphs[code] = static_cast<char>(glyph);
      t += glyphs;
    } else if (!wide) {
      // One segment per code, then the closing one.
      const size_t segments = m.Glyphs.size() + 1;
      Put16(t, 4);
      Put16(t, static_cast<uint32_t>(16 + 8 * segments));
      Put16(t, 0);
      Put16(t, static_cast<uint32_t>(2 * segments));
      Put16(t, 0);
      Put16(t, 0);
      Put16(t, 0);
      for (const auto& e : m.Glyphs) Put16(t, e.first);
      Put16(t, 0xFFFF);
      Put16(t, 0);
      for (const auto& e : m.Glyphs) Put16(t, e.first);
      Put16(t, 0xFFFF);
      for (const auto& [code, glyph] : m.Glyphs) Put16(t, (glyph - code) & 0xFFFF);
      Put16(t, 1);
      for (size_t k = 0; k < segments; ++k) Put16(t, 0);
    } else {
      Put16(t, 12);
      Put16(t, 0);
      Put32(t, static_cast<uint32_t>(16 + 12 * m.Glyphs.size()));
      Put32(t, 0);
      Put32(t, static_cast<uint32_t>(m.Glyphs.size()));
      for (const auto& [code, glyph] : m.Glyphs) {
        Put32(t, code);
        Put32(t, code);
        Put32(t, glyph);
      }
    }
    subtables += t;
  }
  cmap += subtables;
  std::string post;
  Put32(post, Font.PostNames.empty() ? 0x00030000 : 0x00020000);
  post += std::string(28, '\0');
  if (!Font.PostNames.empty()) {
    Put16(post, static_cast<uint32_t>(Font.PostNames.size()));
    for (size_t g = 0; g < Font.PostNames.size(); ++g) Put16(post, static_cast<uint32_t>(258 + g));
    for (const std::string& n : Font.PostNames) post += static_cast<char>(n.size()) + n;
  }
  std::string maxp;
  Put32(maxp, 0x00005000);
  Put16(maxp, Font.GlyphCount ? Font.GlyphCount : static_cast<uint32_t>(Font.PostNames.size()));
  std::vector<std::pair<std::string, std::string>> tables = {{"cmap", cmap}, {"maxp", maxp}, {"post", post}};
  if (!Font.CFF.empty()) tables.insert(tables.begin(), {"CFF ", Font.CFF});
  std::string out;
  Put32(out, Font.CFF.empty() ? 0x00010000 : 0x4F54544F);
  Put16(out, static_cast<uint32_t>(tables.size()));
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  size_t offset = 12 + 16 * tables.size();
  std::string data;
  for (const auto& [tag, bytes] : tables) {
    out += tag;
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(offset + data.size()));
    Put32(out, static_cast<uint32_t>(bytes.size()));
    data += bytes;
    while (data.size() % 4) data += '\0';
  }
  return out + data;
}

}  // namespace pagelore::test
