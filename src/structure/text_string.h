// PDF text strings (document information, outline titles) to UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pagelore {

// UTF-16BE or UTF-16LE when the bytes start with a byte order mark, else PDFDocEncoding.
std::u16string DecodeTextString(std::string_view Bytes);

// The PDFDocEncoding byte-to-Unicode table.
uint16_t PDFDocToUnicode(uint8_t Byte);

// Text to PDFDocEncoding bytes; false when some character has no PDFDocEncoding byte.
bool EncodePDFDocText(std::u16string_view Text, std::string& Bytes);

// Text as a PDF text string: PDFDocEncoding when possible, else UTF-16BE with a byte order mark.
std::string EncodeTextString(std::u16string_view Text);

}  // namespace pagelore
