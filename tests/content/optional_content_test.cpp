// Optional content on built pages: the default configuration turns groups
// off, membership dictionaries decide by policy or visibility expression,
// and hidden marked content, forms and annotations give no text.
#include <gtest/gtest.h>

#include "platform/unicode.h"
#include "support/positional_pages.h"

namespace pagelore {
namespace {

using test::PageText;
using test::Ref;

// Groups A (objects a) and B (b), with the configuration Config (its entries
// may name "A" and "B"); Content shows text inside marked content. The
// properties /MA and /MB name the groups, /MD the membership Membership.
std::string LayerPage(const std::string& Config, const std::string& Membership, const std::string& Content,
                      const std::string& AnnotOC = "") {
  test::TPdfBuilder b;
  int f1 = test::AddHelvetica(b);
  int a = b.Add("<< /Type /OCG /Name (A) >>"), g = b.Add("<< /Type /OCG /Name (B) >>");
  auto refs = [&](std::string text) {
    for (auto [name, num] : {std::pair{std::string("A"), a}, std::pair{std::string("B"), g}})
      for (size_t at; (at = text.find("@" + name)) != std::string::npos;) text.replace(at, 2, Ref(num));
    return text;
  };
  int md = b.Add(refs("<< /Type /OCMD " + Membership + " >>"));
  int form = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 500 500] /OC " + Ref(a),
                         "BT /F1 12 Tf 72 400 Td (FormA) Tj ET");
  std::string annots;
  if (!AnnotOC.empty()) {
    int ap = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 100 20]", "BT /F1 10 Tf 2 5 Td (Note) Tj ET");
    annots = "/Annots [" +
             Ref(b.Add(refs("<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 120] /OC " + AnnotOC +
                            " /AP << /N " + Ref(ap) + " >> >>"))) +
             "]";
  }
  int catalog = b.Reserve(), pages = b.Reserve(), page = b.Reserve();
  int content = b.AddStream("", Content);
  b.Set(page, "<< /Type /Page /Parent " + Ref(pages) + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                  Ref(f1) + " >> /XObject << /FA " + Ref(form) + " >> /Properties << /MA " + Ref(a) + " /MB " + Ref(g) +
                  " /MD " + Ref(md) + " >> >> /Contents " + Ref(content) + " " + annots + " >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + Ref(page) + "] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + Ref(pages) + " /OCProperties << /OCGs [" + Ref(a) + " " + Ref(g) +
                     "] /D << " + refs(Config) + " >> >> >>");
  b.Root = catalog;
  return b.Build();
}

std::string Plain(const std::u16string& T) {
  std::string s = Utf16ToUtf8(T);
  std::string out;
  for (char c : s)
    if (c != '\r') out += c == '\n' ? ' ' : c;
  return out;
}

// The words of a text, in order.
std::vector<std::string> Words(const std::string& Text) {
  std::vector<std::string> words;
  std::string w;
  for (char c : Text + " ") {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return words;
}

TEST(OptionalContent, WhatTheDefaultConfigurationShows) {
  const std::string marked =
      "/OC /MA BDC BT /F1 12 Tf 72 700 Td (InA) Tj ET EMC /OC /MB BDC BT /F1 12 Tf 72 680 Td (InB) Tj ET EMC "
      "BT /F1 12 Tf 72 660 Td (Plain) Tj ET /FA Do";
  const std::string md = "/OC /MD BDC BT /F1 12 Tf 72 700 Td (Member) Tj ET EMC BT /F1 12 Tf 72 660 Td (Plain) Tj ET";
  struct {
    const char* what;
    std::string config, membership, content;
    std::string expected;
  } cases[] = {
      {"everything on", "", "/OCGs @A", marked, "InA InB Plain FormA "},
      {"A off", "/OFF [@A]", "/OCGs @A", marked, "InB Plain "},
      {"base off, B on", "/BaseState /OFF /ON [@B]", "/OCGs @A", marked, "InB Plain "},
      {"base off", "/BaseState /OFF", "/OCGs @A", marked, "Plain "},
      // With the base on, /ON says nothing; with it off, /OFF says nothing.
      {"base on, A listed on", "/BaseState /ON /ON [@A] /OFF [@B]", "/OCGs @A", marked, "InA Plain FormA "},
      // Memberships: A off, B on.
      {"any on", "/OFF [@A]", "/OCGs [@A @B]", md, "Member Plain "},
      {"all on", "/OFF [@A]", "/OCGs [@A @B] /P /AllOn", md, "Plain "},
      {"any off", "/OFF [@A]", "/OCGs [@A @B] /P /AnyOff", md, "Member Plain "},
      {"all off", "/OFF [@A]", "/OCGs [@A @B] /P /AllOff", md, "Plain "},
      {"all off, both off", "/OFF [@A @B]", "/OCGs [@A @B] /P /AllOff", md, "Member Plain "},
      {"one group, not an array", "/OFF [@A]", "/OCGs @A", md, "Plain "},
      // Without a group a membership has no effect; a policy no one knows is AnyOn.
      {"no groups", "/OFF [@A]", "/OCGs []", md, "Member Plain "},
      {"odd policy", "/OFF [@A]", "/OCGs [@A] /P /Sometimes", md, "Plain "},
      // A visibility expression decides before the groups.
      {"expression", "/OFF [@A]", "/OCGs [@A] /VE [/Or @A [/Not @A]]", md, "Member Plain "},
      {"expression and", "/OFF [@A]", "/VE [/And @B [/Not @A]]", md, "Member Plain "},
      {"expression off", "/OFF [@A]", "/VE [/And @B @A]", md, "Plain "},
      {"broken expression", "/OFF [@A]", "/OCGs [@B] /VE [/Xor @A]", md, "Member Plain "},
      // Shown content inside hidden content stays hidden.
      {"nested", "/OFF [@A]", "/OCGs @A",
       "/OC /MA BDC /OC /MB BDC BT /F1 12 Tf 72 700 Td (Inner) Tj ET EMC (x) Tj EMC BT /F1 12 Tf 72 660 Td (Plain) Tj "
       "ET",
       "Plain "},
  };
  for (auto& c : cases) {
    const std::string pdf = LayerPage(c.config, c.membership, c.content);
    EXPECT_EQ(Plain(PageText(pdf, 8)), c.expected) << c.what;
    // The direct scan of modes 0 and 2 shows and hides the same.
    EXPECT_EQ(Words(Utf16ToUtf8(PageText(pdf, 0))), Words(c.expected)) << c.what << " (mode 0)";
    const std::u16string records = PageText(pdf, 2);
    for (const std::string& w : Words(c.expected))
      EXPECT_NE(Utf16ToUtf8(records).find(",\"" + w + "\""), std::string::npos) << c.what << " (mode 2): " << w;
  }
}

TEST(OptionalContent, HiddenTextKeepsItsPlaceAndAnnotationsHide) {
  // The hidden run still moves the text matrix: the next one starts after it.
  std::string pdf =
      LayerPage("/OFF [@A]", "/OCGs @A", "BT /F1 10 Tf 100 700 Td /OC /MA BDC (Hidden) Tj EMC (Shown) Tj ET");
  std::u16string t = PageText(pdf, 3);
  EXPECT_EQ(t.substr(0, 33), u"\"Arial\",#000000,10,131.68,697.93,") << Utf16ToUtf8(t);
  // An annotation in a group that is off shows nothing; one in a group that is on shows its text.
  EXPECT_EQ(PageText(LayerPage("/OFF [@A]", "/OCGs @A", "", "@A"), 8), u"");
  EXPECT_EQ(PageText(LayerPage("/OFF [@A]", "/OCGs @A", "", "@B"), 8), u"Note\r\n");
  EXPECT_EQ(PageText(LayerPage("/OFF [@A]", "/OCGs @A", "", "@A"), 0), u"");
  EXPECT_EQ(PageText(LayerPage("/OFF [@A]", "/OCGs @A", "", "@B"), 0), u"\r\nNote");
  // Mode 0: the spaces and line breaks of hidden text go with it; text after
  // the section still parts from the text before it.
  EXPECT_EQ(PageText(LayerPage("/OFF [@A]", "/OCGs @A",
                               "BT /F1 10 Tf 100 700 Td (One) Tj 0 -20 Td /OC /MA BDC (Hidden) Tj EMC 0 -20 Td (Two) "
                               "Tj ET"),
                     0),
            u"\r\n\r\nOne \r\nTwo");
}

}  // namespace
}  // namespace pagelore
