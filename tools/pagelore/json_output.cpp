#include "json_output.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/unicode.h"
#include "structure/numbers.h"

namespace pagelore::cli {

namespace {

using TJson = nlohmann::ordered_json;

// A number as the text output writes it: whole numbers stay integers, the
// others keep their decimals (the shortest form of a double gives them back).
TJson Number(const std::string& Text) {
  if (Text.find('.') == std::string::npos) return TJson(std::strtoll(Text.c_str(), nullptr, 10));
  return TJson(std::strtod(Text.c_str(), nullptr));
}

std::string Line(const TJson& Object) {
  // The texts are valid UTF-8 already (lone surrogates became U+FFFD); replace guards the rest.
  return Object.dump(-1, ' ', false, TJson::error_handler_t::replace) + "\n";
}

}  // namespace

std::string JsonOfRecords(const std::vector<TPageRecord>& Records, int Mode, int Page) {
  std::string out;
  for (const TPageRecord& r : Records) {
    TJson o;
    o["page"] = Page;
    o["text"] = Utf16ToUtf8(r.Text);
    if (Mode != 8) {
      o["font"] = Utf16ToUtf8(r.Font);
      o["size"] = Number(r.Size);
      o["colour"] = r.Colour;
    }
    if (Mode == 2) {
      o["x"] = Number(r.Numbers[0]);
      o["y"] = Number(r.Numbers[1]);
    } else if (Mode != 8) {
      TJson corners = TJson::array();
      for (size_t i = 0; i + 1 < r.Numbers.size(); i += 2)
        corners.push_back(TJson::array({Number(r.Numbers[i]), Number(r.Numbers[i + 1])}));
      o["corners"] = corners;
    }
    if (Mode == 5 || Mode == 6) {
      TJson widths = TJson::array();
      for (const std::string& w : r.Widths) widths.push_back(Number(w));
      o["widths"] = widths;
    }
    out += Line(o);
  }
  return out;
}

std::string JsonOfBookmark(const TBookmarkEntry& Entry) {
  TJson o;
  o["level"] = Entry.Depth;
  o["title"] = Utf16ToUtf8(Entry.Title);
  o["page"] = Entry.Page;
  return Line(o);
}

std::string JsonOfPage(int Page, const TPageGeometry& g) {
  // The four decimals of the record coordinates.
  auto number = [](double v) { return Number(DecimalText(v, 4)); };
  TJson o;
  o["page"] = Page;
  o["width"] = number(g.Width);
  o["height"] = number(g.Height);
  o["rotate"] = g.Rotate;
  o["box"] = TJson::array({number(g.X0), number(g.Y0), number(g.X1), number(g.Y1)});
  return Line(o);
}

std::string JsonOfInfo(const std::vector<TInfoField>& Fields) {
  TJson o = TJson::object();
  for (const TInfoField& f : Fields) {
    switch (f.Kind) {
      case TInfoField::TKind::Text: o[f.Name] = f.Text; break;
      case TInfoField::TKind::Integer: o[f.Name] = f.Integer; break;
      case TInfoField::TKind::Boolean: o[f.Name] = f.Boolean; break;
    }
  }
  return Line(o);
}

}  // namespace pagelore::cli
