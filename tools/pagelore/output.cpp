#include "output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/unicode.h"

namespace pagelore::cli {

std::string Utf8WithEol(std::u16string_view Text, TEol Eol) {
  std::string out = Utf16ToUtf8(Text);
  if (Eol == TEol::Dos) return out;
  std::string r;
  r.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    r += out[i];
  }
  return r;
}

std::string WithEol(std::string_view Text, TEol Eol) {
  if (Eol == TEol::Unix) return std::string(Text);
  std::string r;
  r.reserve(Text.size() + Text.size() / 16);
  for (char c : Text) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

#ifdef _WIN32
std::string Utf8OfWide(const wchar_t* Text) {
  std::u16string w;
  for (; *Text; ++Text) w += static_cast<char16_t>(*Text);
  return Utf16ToUtf8(w);
}
#endif

bool IsTerminal(FILE* File) {
#ifdef _WIN32
  return _isatty(_fileno(File)) != 0;
#else
  return isatty(fileno(File)) != 0;
#endif
}

bool PasswordFromEnvironment(std::string& Password) {
  // Windows' environment is UTF-16; the narrow call would go through the ANSI code page.
#ifdef _WIN32
  const wchar_t* env = _wgetenv(L"PAGELORE_PASSWORD");
  if (!env) return false;
  Password = Utf8OfWide(env);
#else
  const char* env = std::getenv("PAGELORE_PASSWORD");
  if (!env) return false;
  Password = env;
#endif
  return true;
}

TOutput::~TOutput() {
  if (File_ && File_ != stdout) std::fclose(File_);
}

bool TOutput::Open(const std::string& Name) {
  if (Name.empty() || Name == "-") {
    File_ = stdout;
    return true;
  }
  Name_ = Name;
#ifdef _WIN32
  std::u16string w = Utf8ToUtf16(Name);
  File_ = _wfopen(std::wstring(w.begin(), w.end()).c_str(), L"wb");
#else
  File_ = std::fopen(Name.c_str(), "wb");
#endif
  if (!File_) {
    std::fprintf(stderr, "pagelore: %s: cannot write the output file (%s)\n", Name.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void TOutput::Write(std::string_view Bytes) {
  if (File_ && !Bytes.empty()) std::fwrite(Bytes.data(), 1, Bytes.size(), File_);
}

bool TOutput::Finish() {
  if (!File_) return false;
  bool ok = std::fflush(File_) == 0 && !std::ferror(File_);
  if (File_ != stdout) ok = std::fclose(File_) == 0 && ok;
  File_ = nullptr;
  if (!ok) std::fprintf(stderr, "pagelore: error writing the output%s%s\n", Name_.empty() ? "" : " to ", Name_.c_str());
  return ok;
}

}  // namespace pagelore::cli
