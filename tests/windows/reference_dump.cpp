// Writes what the Linux library answers for every case of a case list, one
// record file per case, for the Windows host to compare its DLL with.
// Usage: pagelore_reference_dump CASES OUTDIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/engine.h"
#include "host_protocol.h"
#include "platform/unicode.h"

namespace {

using namespace pagelore::hosttest;

bool ReadFile(const std::string& Path, std::string& Out) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  Out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  return static_cast<bool>(out);
}

// The pages to ask for: an engine of its own tells them (1, the blank
// document's page, after a failed load, where GetPDFPageCount says 0).
int32_t PageCountOf(const std::u16string& Name, const std::u16string& Password) {
  pagelore::TEngine probe;
  probe.LoadFromFile(Name, Password);
  return probe.PageCount();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CASES OUTDIR\n", argv[0]);
    return 2;
  }
  std::string list;
  if (!ReadFile(argv[1], list)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const TExports exports{&BeginPDFFile,   &EndPDFFile,    &GetPDFPageText, &GetPDFInfo,
                         &ExportBookmark, &FreePWideChar, &GetPDFPageCount};
  for (const TCase& c : ParseCases(list)) {
    std::u16string name = pagelore::Utf8ToUtf16(c.Path);
    std::u16string password = pagelore::Utf8ToUtf16(c.Password);
    int32_t pages = PageCountOf(name, password);
    std::string file;
    AppendRecord(file, "pages", AsciiText(std::to_string(pages)));
    RunSequence(exports, name.c_str(), c.Password.empty() ? nullptr : password.c_str(), pages,
                [&](const std::string& Label, const std::u16string& Value) { AppendRecord(file, Label, Value); });
    std::string out = std::string(argv[2]) + "/" + c.Name + ".ref";
    if (!WriteFile(out, file)) {
      std::fprintf(stderr, "cannot write %s\n", out.c_str());
      return 1;
    }
  }
  return 0;
}
