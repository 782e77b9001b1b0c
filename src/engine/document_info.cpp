// Document information: the header version and the /Info entries, with the
// two dates brought to one 23-character form.
#include "engine/engine.h"
#include "structure/text_string.h"

namespace pagelore {

namespace {

constexpr std::u16string_view kDateTemplate = u"0101000000-00'00'";

std::u16string VersionToText(std::string_view Bytes) {
  std::u16string out;
  out.reserve(Bytes.size());
  for (char c : Bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    out += b > 126 ? char16_t(0xFFFD) : char16_t(b);
  }
  return out;
}

}  // namespace

void TEngine::GetDocumentInfo(int32_t Kind, std::u16string& Text) {
  LastErrorCode = kErrorNone;
  Text.clear();
  if (!CurrentDocument_ || Kind < 0 || Kind > 8) return;
  if (Kind == 0) {
    Text = VersionToText(CurrentDocument_->VersionText());
    return;
  }
  static constexpr std::string_view kKeys[9] = {"",        "Author",   "Title",        "Subject", "Keywords",
                                                "Creator", "Producer", "CreationDate", "ModDate"};
  Text = DecodeTextString(CurrentDocument_->GetInfoEntry(kKeys[Kind]));
  if (Kind < 7) return;
  if (Text.size() < 2 || Text[0] != u'D' || Text[1] != u':') Text.insert(0, u"D:");
  size_t L = Text.size();
  if (L >= 6 && L <= 22) Text.append(kDateTemplate.substr(L - 6));
  if (Text.size() != 23) {
    Text.clear();
    LastErrorCode = kErrorBadDate;
  }
}

}  // namespace pagelore
