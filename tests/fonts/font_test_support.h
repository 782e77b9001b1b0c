// Helpers shared by the font tests: the original predefined CMap files read
// straight from the system (until they are packed into the library), and the
// StandardEncoding glyph names.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fonts/cff_standard_strings.h"
#include "fonts/font_program.h"
#include "fonts/predefined_cmaps.h"
#include "platform/resources.h"

namespace pagelore::testing {

inline const char* kPredefinedCMapDir = "/usr/share/poppler/cMap";

inline std::string ReadWholeFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The original text of a predefined CMap, looked up in the collection folders; empty when absent.
inline std::string PredefinedCMapFile(std::string_view Name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path direct = fs::path(kPredefinedCMapDir) / std::string(Name);
  if (fs::is_regular_file(direct, ec)) return ReadWholeFile(direct);
  for (const char* collection : {"Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1", "Adobe-Korea1"}) {
    fs::path p = fs::path(kPredefinedCMapDir) / collection / std::string(Name);
    if (fs::is_regular_file(p, ec)) return ReadWholeFile(p);
  }
  return {};
}

// A source for TPDFCMapList::SetPredefinedSource.
inline std::string PredefinedFileSource(void*, int Position) {
  if (Position < 1 || Position > kPredefinedCMapCount) return {};
  return PredefinedCMapFile(kPredefinedCMapNames[size_t(Position - 1)]);
}

inline bool HavePredefinedFiles() {
  return !PredefinedCMapFile("Identity-H").empty();
}
inline bool HavePackedCMaps() {
  return !platform::LoadResource(kPredefinedCMapResourceBase + 1).empty();
}

// The CFF Standard Encoding is the same table as the Type 1 StandardEncoding.
inline const TGlyphNames& StandardEncodingNames() {
  static const TGlyphNames names = [] {
    TGlyphNames n;
    for (size_t c = 0; c < 256; ++c) n[c] = std::string(kCFFStandardStrings[kCFFStandardEncoding[c]]);
    return n;
  }();
  return names;
}

}  // namespace pagelore::testing
