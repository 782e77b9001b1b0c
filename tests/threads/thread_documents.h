// Documents for the tests that read from several threads: built ones that
// touch the process-wide tables (standard fonts, glyph names, predefined
// CMaps, CID-to-Unicode tables), plus a few shared corpus files when present.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/pdf_builder.h"

namespace pagelore::test {

struct TThreadDocument {
  std::string Name;
  std::string Path;
  std::string Password;
};

class TThreadDocuments {
 public:
  TThreadDocuments();
  // The first one uses every process-wide table.
  const std::vector<TThreadDocument>& All() const { return Documents_; }

 private:
  std::vector<std::unique_ptr<TTempFile>> Files_;
  std::vector<TThreadDocument> Documents_;
};

// Three pages of Helvetica text with colour, TJ kerning, an outline and /Info.
std::string OutlinedTextDocument();
// Non-embedded CID fonts read through predefined CMaps (Japanese and
// Chinese), and a standard font without widths.
std::string PredefinedCMapDocument();

}  // namespace pagelore::test
