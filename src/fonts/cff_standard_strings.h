// The CFF standard strings and the CFF Standard Encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pagelore {

constexpr int kCFFStandardStringCount = 391;

// String identifiers 0 to 390 (".notdef", "space", ... "Semibold").
extern const std::array<std::string_view, kCFFStandardStringCount> kCFFStandardStrings;
// The string identifier that the Standard Encoding assigns to each code (0: none).
extern const std::array<uint16_t, 256> kCFFStandardEncoding;

}  // namespace pagelore
