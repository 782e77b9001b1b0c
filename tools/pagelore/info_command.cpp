// pagelore info: the document information and what pdfinfo users look for.
#include <string>

#include "commands.h"
#include "engine/engine.h"
#include "open_document.h"
#include "output.h"
#include "platform/unicode.h"
#include "security/standard_security.h"
#include "structure/document.h"
#include "text/direct_extractor.h"

namespace pagelore::cli {

namespace {

bool Digits(const std::string& s, size_t at, size_t n, int lo, int hi) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  return v >= lo && v <= hi;
}

std::string Label(const std::string& Name) {
  std::string label = Name + ":";
  if (label.size() < 17) label.resize(17, ' ');
  return label;
}

std::string Encryption(TPDFDocument& doc) {
  if (doc.SecurityState() == 0) return "no";
  if (doc.SecurityState() == 3) return "yes (embedded files only)";
  const TEncryptParams& e = doc.EncryptParams();
  std::string cipher = e.Cipher == TCipher::RC4 ? "RC4" : e.Cipher == TCipher::None ? "unknown" : "AES";
  return "yes (" + cipher + ", " + std::to_string(KeyBytes(e) * 8) + "-bit key, revision " + std::to_string(e.R) + ")";
}

std::string PageSize(TEngine& engine, int Page) {
  engine.SelectPage(Page);
  return TwoDecimalText(engine.PageWidth()) + " x " + TwoDecimalText(engine.PageHeight()) + " pts";
}

}  // namespace

std::string IsoDateOf(const std::string& d) {
  // D:yyyymmddhhmmss followed by Z and six more characters, or by +HH'mm' or -HH'mm'.
  if (d.size() != 23 || d.compare(0, 2, "D:") != 0) return d;
  if (!Digits(d, 2, 4, 0, 9999) || !Digits(d, 6, 2, 1, 12) || !Digits(d, 8, 2, 1, 31) || !Digits(d, 10, 2, 0, 23) ||
      !Digits(d, 12, 2, 0, 59) || !Digits(d, 14, 2, 0, 60))
    return d;
  std::string iso = d.substr(2, 4) + "-" + d.substr(6, 2) + "-" + d.substr(8, 2) + "T" + d.substr(10, 2) + ":" +
                    d.substr(12, 2) + ":" + d.substr(14, 2);
  char sign = d[16];
  if (sign == 'Z') return iso + "Z";
  if ((sign != '+' && sign != '-') || !Digits(d, 17, 2, 0, 23) || d[19] != '\'' || !Digits(d, 20, 2, 0, 59) ||
      d[22] != '\'')
    return d;
  return iso + sign + d.substr(17, 2) + ":" + d.substr(20, 2);
}

int RunInfo(TEngine& engine, TOptions& o) {
  if (o.Json) return RunInfoJson(engine, o);
  const bool eachPage = o.First || o.Last;
  const int count = engine.PageCount();
  std::string error;
  if (!ResolvePageRange(o, count, error)) return UsageError(error);
  static const struct {
    int Kind;
    const char* Label;
  } kFields[] = {{2, "Title"},   {3, "Subject"},  {4, "Keywords"},     {1, "Author"},
                 {5, "Creator"}, {6, "Producer"}, {7, "CreationDate"}, {8, "ModDate"}};
  std::string out;
  for (const auto& f : kFields) {
    std::u16string v;
    engine.GetDocumentInfo(f.Kind, v);
    std::string value = Utf8WithEol(v, TEol::Unix);
    if (f.Kind >= 7 && !o.RawDates) value = IsoDateOf(value);
    out += Label(f.Label) + value + "\n";
  }
  TPDFDocument& doc = *engine.CurrentDocument();
  out += Label("Pages") + std::to_string(count) + "\n";
  out += Label("Encrypted") + Encryption(doc) + "\n";
  // Only a damaged file has the line: the others read as they always did.
  if (std::string repairs = RepairsText(engine); !repairs.empty()) out += Label("Repaired") + "yes (" + repairs + ")\n";
  if (eachPage) {
    for (int p = o.First; p <= o.Last; ++p) {
      std::string n = std::to_string(p);
      out +=
          Label("Page " + std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n + " size") + PageSize(engine, p) + "\n";
    }
  } else if (count > 0) {
    out += Label("Page size") + PageSize(engine, 1) + "\n";
  }
  out += Label("File size") + std::to_string(doc.FileSize()) + " bytes\n";
  out += Label("Outline") + (engine.FirstOutline() > 0 ? "yes" : "no") + "\n";
  std::u16string version;
  engine.GetDocumentInfo(0, version);
  out += Label("PDF version") + Utf16ToUtf8(version) + "\n";
  TOutput stdoutOutput;
  stdoutOutput.Open("-");
  stdoutOutput.Write(WithEol(out, o.Eol));
  return stdoutOutput.Finish() ? kExitOk : kExitOpen;
}

}  // namespace pagelore::cli
