// What the Linux reference writer and the Windows host share: the case list,
// the calls a host makes on one document in one fixed order (so both libraries
// answer the same questions in the same state), and the record file between them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PageloreLib.h"

namespace pagelore::hosttest {

// One line of the case list: NAME, PATH, PASSWORD and FLAGS separated by tabs
// (UTF-8). Flags: "corpus" (skipped when the file is absent), "copy" (also
// opened under a non-ASCII name).
struct TCase {
  std::string Name, Path, Password, Flags;
  bool Has(std::string_view Flag) const {
    std::string_view rest = Flags;
    while (!rest.empty()) {
      size_t space = rest.find(' ');
      if (rest.substr(0, space) == Flag) return true;
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    return false;
  }
};

inline std::vector<TCase> ParseCases(std::string_view Text) {
  std::vector<TCase> cases;
  while (!Text.empty()) {
    size_t eol = Text.find('\n');
    std::string_view line = Text.substr(0, eol);
    Text = eol == std::string_view::npos ? std::string_view() : Text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    std::string fields[4];
    for (int i = 0; i < 4; ++i) {
      size_t tab = i < 3 ? line.find('\t') : std::string_view::npos;
      fields[i] = std::string(line.substr(0, tab));
      line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    }
    cases.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  return cases;
}

// A record file: label and value of each answer, each a NUL-terminated
// UTF-16LE string (returned blocks end at their first NUL, so none holds one).
inline void AppendRecord(std::string& File, std::string_view Label, std::u16string_view Value) {
  auto put = [&](char16_t c) {
    File += static_cast<char>(c & 0xFF);
    File += static_cast<char>(c >> 8);
  };
  for (char c : Label) put(static_cast<unsigned char>(c));
  put(0);
  for (char16_t c : Value) put(c);
  put(0);
}

struct TRecord {
  std::string Label;
  std::u16string Value;
};

inline std::vector<TRecord> ParseRecords(std::string_view File) {
  std::vector<TRecord> records;
  std::u16string units;
  for (size_t i = 0; i + 1 < File.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(File[i]) | static_cast<unsigned char>(File[i + 1]) << 8);
  std::vector<std::u16string> strings;
  size_t start = 0;
  for (size_t i = 0; i < units.size(); ++i)
    if (units[i] == 0) {
      strings.push_back(units.substr(start, i - start));
      start = i + 1;
    }
  for (size_t i = 0; i + 1 < strings.size(); i += 2)
    records.push_back({std::string(strings[i].begin(), strings[i].end()), strings[i + 1]});
  return records;
}

struct TExports {
  decltype(&BeginPDFFile) Begin = nullptr;
  decltype(&EndPDFFile) End = nullptr;
  decltype(&GetPDFPageText) PageText = nullptr;
  decltype(&GetPDFInfo) Info = nullptr;
  decltype(&ExportBookmark) Bookmarks = nullptr;
  decltype(&FreePWideChar) Free = nullptr;
  decltype(&GetPDFPageCount) PageCount = nullptr;
};

// Every mode and kind, and one out of range on each side.
inline constexpr int32_t kModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1};
inline constexpr int32_t kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1};

inline std::u16string AsciiText(std::string_view Text) {
  return std::u16string(Text.begin(), Text.end());
}

// Opens FileName, asks for its page count, every page in every mode (then
// page 0 and one past the last, which answer with the page selected before),
// every information kind and the bookmark listing, and closes it (the count
// is asked once more then). Record(Label, Value) gets each
// answer; a nil block is recorded as an empty value with " nil" on the label.
template <class TRecord>
void RunSequence(const TExports& X, const char16_t* FileName, const char16_t* Password, int32_t PageCount,
                 TRecord&& Record) {
  auto take = [&](const std::string& Label, char16_t* Block) {
    if (!Block) {
      Record(Label + " nil", std::u16string());
      return;
    }
    Record(Label, std::u16string(Block));
    X.Free(Block);
  };
  Record("begin", AsciiText(std::to_string(X.Begin(FileName, Password))));
  Record("count", AsciiText(std::to_string(X.PageCount())));
  std::vector<int32_t> pages;
  for (int32_t p = 1; p <= PageCount; ++p) pages.push_back(p);
  pages.push_back(0);
  pages.push_back(PageCount + 1);
  for (int32_t p : pages)
    for (int32_t m : kModes) take("page " + std::to_string(p) + " mode " + std::to_string(m), X.PageText(p, m));
  for (int32_t k : kKinds) take("info " + std::to_string(k), X.Info(k));
  take("bookmarks", X.Bookmarks());
  Record("end", AsciiText(std::to_string(X.End())));
  Record("end count", AsciiText(std::to_string(X.PageCount())));
}

}  // namespace pagelore::hosttest
