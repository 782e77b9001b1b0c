// The records of a page as the package's objects: blocks, words and their
// characters taken from the page's funnel (no record text is written or
// read), and the mode 2 records read from their text. Every value is the
// one that the record text gives back: the numbers as written (four
// decimals, the sizes two), each character's box along the baseline.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "funnel/funnel_output.h"

namespace pagelore::python {

// What the record text of Value (RecordNumberText) reads back as.
double RecordValue(double Value, int Decimals);

// The blocks of one page request, gathered while the engine works (without
// the interpreter lock): plain data, turned into objects afterwards.
class TPageBlocks final : public TBlockRecordSink {
 public:
  explicit TPageBlocks(bool WithChars) : WithChars_(WithChars) {}
  void TakeBlocks(TPDFTextFunnel& Funnel) override;
  void Clear();

  // A list of TextBlock (with their chars when gathered with them), or of
  // every Char when Flat; null with an exception set.
  PyObject* Objects(bool Flat) const;

 private:
  struct TBlock {
    uint32_t Font, Colour;
    double Size;
    double Corners[8];
    uint32_t TextAt, TextLength;
    uint32_t CharsAt, CharCount;
  };
  struct TChar {
    uint32_t At;     // into Units_
    uint32_t Units;  // 1, or 2 for a surrogate pair
    double Advance;
    double Corners[8];
  };
  // Names of a page (fonts or colours), each once.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view S) const { return std::hash<std::string_view>{}(S); }
  };
  struct TNames {
    std::vector<std::string> List;
    std::unordered_map<std::string, uint32_t, TNameHash, std::equal_to<>> Index;
    uint32_t Last = 0;
  };
  static uint32_t NameIndex(TNames& Names, std::string_view Name);
  void AddChars(TBlock& B, const std::vector<double>& Widths);

  bool WithChars_;
  TNames Fonts_, Colours_;
  std::vector<TBlock> Blocks_;
  std::vector<char16_t> Units_;  // every block's text, carriage returns as spaces
  std::vector<TChar> Chars_;
};

// The mode 2 records of Text as a list of TextRecord (null with an exception set).
PyObject* RecordObjects(std::u16string_view Text);

// UTF-16 as a str, each lone surrogate as U+FFFD (null with an exception set).
PyObject* TextObject(const char16_t* Units, size_t Count);

}  // namespace pagelore::python
