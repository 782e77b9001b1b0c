// UTF-8 <-> UTF-16 conversions (lone surrogates become U+FFFD on the way out).
#pragma once

#include <string>
#include <string_view>

namespace pagelore {

std::string Utf16ToUtf8(std::u16string_view Text);
std::u16string Utf8ToUtf16(std::string_view Text);

}  // namespace pagelore
