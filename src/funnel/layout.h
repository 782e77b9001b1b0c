// Page text mode 7: blocks linked into visual lines (AnalyseLayout) and the
// lines written on a character grid (FormatLayout), so that text keeps
// roughly its place on the page.
#pragma once

#include <string>

namespace pagelore {

class TPDFTextFunnel;

void AnalyseLayout(TPDFTextFunnel& Funnel);
// Follows AnalyseLayout without another PrepareBlocks.
void FormatLayout(TPDFTextFunnel& Funnel, std::u16string& Text);

// Hostile coordinates cannot make the grid wide or the page long: columns
// beyond the first are dropped, rows beyond the last are written there, and
// the text stops growing at the output limit.
constexpr int64_t kMaxLayoutColumns = 20000;
constexpr int64_t kMaxLayoutRow = 20000;
constexpr size_t kMaxLayoutOutput = size_t(32) << 20;

}  // namespace pagelore
