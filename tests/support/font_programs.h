// Small font programs for tests, holding just what the text path reads of
// them: the built-in encoding of a Type 1 program, the charset and encoding
// of a CFF program, the 'cmap' and 'post' tables of an sfnt.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pagelore::test {

// A Type 1 program: the cleartext with an /Encoding array holding Codes
// (StandardEncoding when empty), then the eexec-encrypted part, which names
// /CharStrings. Length1 and Length2 receive the sizes of the two parts.
std::string Type1Program(const std::vector<std::pair<int, std::string>>& Codes, int& Length1, int& Length2);

// A bare CFF program of one font: glyph 0 is .notdef and glyphs 1, 2, ... are
// named Names (all as custom strings). Codes give the custom encoding (format
// 0: the k-th code shows glyph k + 1), Supplements more codes by glyph name.
// CIDs make it CID-keyed instead: glyph k + 1 is CID CIDs[k] (no encoding).
struct TCFFFont {
  std::vector<std::string> Names;
  std::vector<int> Codes;
  std::vector<std::pair<int, std::string>> Supplements;
  std::vector<int> CIDs;
  size_t GlyphBytes = 1;    // the size of each glyph's program
  bool GlyphsLast = false;  // the CharStrings after the charset and encoding
};
std::string CFFProgram(const TCFFFont& Font);

// An sfnt with the tables the text path reads. Each cmap subtable maps codes
// to glyphs (written in format 0 for platform 1, else format 4 when every
// code fits in 16 bits, else format 12). Post names every glyph in order
// (format 2); without names the 'post' table is format 3. With CFF set the
// file is OpenType ("OTTO") and carries it as its 'CFF ' table.
struct TSfntFont {
  struct TCmap {
    uint16_t Platform, Encoding;
    std::map<uint32_t, uint16_t> Glyphs;
  };
  std::vector<TCmap> Cmaps;
  std::vector<std::string> PostNames;
  uint16_t GlyphCount = 0;
  std::string CFF;
};
std::string SfntProgram(const TSfntFont& Font);

}  // namespace pagelore::test
