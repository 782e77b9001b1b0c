#include "open_document.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "input_file.h"
#include "output.h"
#include "pages/page_tree.h"
#include "platform/file_bytes.h"
#include "platform/unicode.h"
#include "platform/wide_file_stream.h"
#include "structure/document.h"

namespace pagelore::cli {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& Utf8) {
#ifdef _WIN32
  std::u16string w = Utf8ToUtf16(Utf8);
  return fs::path(std::wstring(w.begin(), w.end()));
#else
  return fs::path(Utf8);
#endif
}

int Fail(const TOptions& o, const char* why) {
  std::fprintf(stderr, "pagelore: %s: %s\n", o.File.c_str(), why);
  return kExitOpen;
}

// Why a file that the engine refused could not be opened. The engine keeps
// one code for "not loadable" and one for "password"; the file itself tells
// the cases apart.
int ExplainRefusal(TEngine& engine, const TOptions& o, const std::string& password) {
  // A file the engine would not even hold (too large for this process).
  if (!engine.LoadFailureReason.empty()) return Fail(o, engine.LoadFailureReason.c_str());
  TFileBytes bytes;
  try {
    TWideFileStream stream(Utf8ToUtf16(o.File), 32);
    std::string reason;
    if (!stream.ReadWhole(engine.MaxFileBytes, bytes, reason)) return Fail(o, "cannot be read");
  } catch (...) {
    return Fail(o, "cannot be read");
  }
  if (engine.LastErrorCode == kErrorPassword) {
    TPDFDocument probe(&MakePageTree);
    probe.LoadFromBytes(std::move(bytes), Utf8ToUtf16(password));
    if (probe.UnsupportedEncryption()) return Fail(o, "is encrypted in a way this tool cannot read");
    if (password.empty())
      return Fail(o, "is encrypted and needs a password: give it with --password or in PAGELORE_PASSWORD");
    return Fail(o, "the password was not accepted");
  }
  // The load also looks for a header past junk at the start.
  if (!TPDFDocument::ShowsHeader(bytes)) return Fail(o, "is not a PDF file (it has no PDF header)");
  return Fail(o, "is a PDF file damaged beyond repair");
}

// Standard input, or a name the library cannot take: the tool reads the bytes
// and the engine loads them. What a refusal means is settled from the bytes
// before they go to the engine, which keeps them.
int LoadInputFile(TEngine& engine, const TOptions& o) {
  const std::string name = o.File == "-" ? "standard input" : o.File;
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "pagelore: %s: %s\n", name.c_str(), why.c_str());
    return kExitOpen;
  };
  if (o.File != "-") {
    std::error_code ec;
    fs::file_status status = fs::status(PathOf(o.File), ec);
    if (status.type() == fs::file_type::not_found) return fail("no such file");
    if (status.type() == fs::file_type::directory) return fail("is a directory, not a PDF file");
  }
  std::string password = o.Password;
  if (!o.HavePassword) PasswordFromEnvironment(password);
  TFileBytes bytes;
  std::string reason;
  if (!ReadInputFile(o.File, engine.MaxFileBytes, bytes, reason)) return fail(reason);
  if (bytes.Size() == 0) return fail("is empty, not a PDF file");
  const bool header = TPDFDocument::ShowsHeader(bytes);
  if (engine.LoadBytes(std::move(bytes), Utf8ToUtf16(password)) == 1) return kExitOk;
  if (!engine.LoadFailureReason.empty()) return fail(engine.LoadFailureReason);
  if (engine.LastErrorCode == kErrorPassword) {
    if (engine.LastLoadUnsupportedEncryption) return fail("is encrypted in a way this tool cannot read");
    if (password.empty())
      return fail("is encrypted and needs a password: give it with --password or in PAGELORE_PASSWORD");
    return fail("the password was not accepted");
  }
  return fail(header ? "is a PDF file damaged beyond repair" : "is not a PDF file (it has no PDF header)");
}

}  // namespace

std::string RepairsText(const TEngine& engine) {
  std::string text;
  for (const std::string& r : engine.Repairs()) text += (text.empty() ? "" : ", ") + r;
  return text;
}

// A repaired file reads on, but a user must be able to tell its pages from blank ones.
int WarnIfRepaired(const TEngine& engine, const TOptions& o) {
  if (std::string repairs = RepairsText(engine); !repairs.empty())
    std::fprintf(stderr, "pagelore: %s: warning: the file is damaged; rebuilt %s\n",
                 o.File == "-" ? "standard input" : o.File.c_str(), repairs.c_str());
  return kExitOk;
}

int OpenDocument(TEngine& engine, const TOptions& o) {
  if (NeedsInputRead(o.File)) {
    const int status = LoadInputFile(engine, o);
    return status == kExitOk ? WarnIfRepaired(engine, o) : status;
  }
  std::error_code ec;
  fs::file_status status = fs::status(PathOf(o.File), ec);
  if (status.type() == fs::file_type::not_found) return Fail(o, "no such file");
  if (status.type() == fs::file_type::directory) return Fail(o, "is a directory, not a PDF file");
  std::string password = o.Password;
  if (!o.HavePassword) PasswordFromEnvironment(password);
  engine.LastErrorCode = kErrorNone;
  if (engine.LoadFromFile(Utf8ToUtf16(o.File), Utf8ToUtf16(password)) == 1) return WarnIfRepaired(engine, o);
  if (engine.LastErrorCode == kErrorNone) return Fail(o, "cannot be read");
  return ExplainRefusal(engine, o, password);
}

}  // namespace pagelore::cli
