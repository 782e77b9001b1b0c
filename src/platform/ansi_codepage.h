// Windows-1252 in both directions (characters it lacks become '?').
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore::platform {

char16_t Cp1252ToUnicode(uint8_t Byte);
// The byte of Ch, or -1 when Windows-1252 has none.
int UnicodeToCp1252(char16_t Ch);
std::string Cp1252FromWide(std::u16string_view Text);
std::u16string Cp1252ToWide(std::string_view Bytes);

}  // namespace pagelore::platform
