// One-page documents for the page text tests of modes 3 to 8, and the text
// of their page in a mode, with the document's options or others.
#pragma once

#include <string>
#include <vector>

#include "content/content_interpreter.h"
#include "engine/engine.h"
#include "support/pdf_builder.h"
#include "text/positional_text.h"

namespace pagelore::test {

// Every second CR LF line of T, starting with the first (Odd false: the
// records of a mode 5 or 6 text) or the second (Odd true: its widths lines).
inline std::u16string AlternateLines(const std::u16string& T, bool Odd) {
  std::u16string out;
  bool keep = !Odd;
  for (size_t pos = 0; pos < T.size();) {
    size_t end = T.find(u"\r\n", pos);
    end = end == std::u16string::npos ? T.size() : end + 2;
    if (keep) out.append(T, pos, end - pos);
    keep = !keep;
    pos = end;
  }
  return out;
}

inline std::string Ref(int N) {
  return std::to_string(N) + " 0 R";
}

// Helvetica without a descriptor: the standard metrics (Ascent 718, Descent
// -207), WinAnsi codes, reported as "Arial".
inline int AddHelvetica(TPdfBuilder& B) {
  return B.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
}

// A page of Contents (one stream each) with Resources (the entries inside the
// resource dictionary) and PageExtra (more page entries). Objects the page
// refers to are added to B first.
inline std::string OnePage(TPdfBuilder& B, const std::vector<std::string>& Contents, const std::string& Resources,
                           const std::string& PageExtra = "", const std::string& MediaBox = "[0 0 612 792]") {
  int catalog = B.Reserve(), pages = B.Reserve(), page = B.Reserve();
  std::string refs;
  for (const std::string& c : Contents) refs += Ref(B.AddStream("", c)) + " ";
  B.Set(page, "<< /Type /Page /Parent " + Ref(pages) + " /MediaBox " + MediaBox + " /Resources << " + Resources +
                  " >> /Contents [" + refs + "] " + PageExtra + " >>");
  B.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + Ref(page) + "] >>");
  B.Set(catalog, "<< /Type /Catalog /Pages " + Ref(pages) + " >>");
  B.Root = catalog;
  return B.Build();
}

// A page of one content stream showing text with /F1 (Helvetica).
inline std::string HelveticaPage(const std::string& Content, const std::string& MoreResources = "") {
  TPdfBuilder b;
  int f1 = AddHelvetica(b);
  return OnePage(b, {Content}, "/Font << /F1 " + Ref(f1) + " >> " + MoreResources);
}

inline std::u16string PageText(const std::string& Pdf, int Mode) {
  TEngine e;
  if (e.LoadBytes(Pdf, u"") != 1) return u"(not loaded)";
  e.SelectPage(1);
  std::u16string t;
  e.GetPageText(Mode, t);
  return t;
}

// The same request with another option set than the document's fixed one.
inline std::u16string PageTextWith(const std::string& Pdf, int Mode, const TTextOptions& Options) {
  TEngine e;
  if (e.LoadBytes(Pdf, u"") != 1) return u"(not loaded)";
  e.SelectPage(1);
  TInterpreterFonts fonts;
  std::u16string t;
  ExtractPositionalText(*e.CurrentDocument(), fonts, Options, Mode, t);
  return t;
}

}  // namespace pagelore::test
