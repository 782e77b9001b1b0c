#include "content/actual_text.h"

#include "structure/parser.h"
#include "structure/text_string.h"

namespace pagelore {

bool InlineActualText(std::string_view Dict, std::u16string& Text) {
  size_t at = Dict.find("/ActualText");
  if (at == std::string_view::npos) return false;
  at += 11;
  while (at < Dict.size() && IsPDFWhitespace(static_cast<unsigned char>(Dict[at]))) ++at;
  if (at >= Dict.size()) return false;
  size_t end = at;
  if (Dict[at] == '(') {
    int depth = 0;
    for (; end < Dict.size(); ++end) {
      if (Dict[end] == '\\') {
        ++end;
      } else if (Dict[end] == '(') {
        ++depth;
      } else if (Dict[end] == ')' && --depth == 0) {
        break;
      }
    }
    if (end >= Dict.size()) return false;
    Text = DecodeTextString(DecodeLiteralString(Dict.substr(at, end - at + 1)));
    return true;
  }
  if (Dict[at] == '<') {
    end = Dict.find('>', at);
    if (end == std::string_view::npos) return false;
    Text = DecodeTextString(DecodeHexString(Dict.substr(at, end - at + 1)));
    return true;
  }
  return false;
}

bool NamedActualText(TPDFObject* Properties, std::u16string& Text) {
  TPDFString* text = As<TPDFString>(DictGet(As<TPDFDictionary>(ResolveOnce(Properties)), "ActualText", true));
  if (!text) return false;
  Text = DecodeTextString(text->Value);
  return true;
}

}  // namespace pagelore
