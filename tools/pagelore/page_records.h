// The records of page text modes 2 to 6 and 8 read back from the text the
// engine writes, field by field, for the JSON output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagelore::cli {

struct TPageRecord {
  std::u16string Text;  // unescaped
  std::u16string Font;
  std::string Colour;                // "#RRGGBB" whatever the mode (or eight CMYK digits as written)
  std::string Size;                  // number texts as written
  std::vector<std::string> Numbers;  // mode 2: x, y; modes 3 to 6: P1.x, P1.y ... P4.x, P4.y
  std::vector<std::string> Widths;   // modes 5 and 6
};

// Reads the text of one page in Mode (2 to 6 or 8) into Records. False when
// the text does not have the form of the mode (Records then holds the
// records read up to there).
bool ParsePageRecords(std::u16string_view Text, int Mode, std::vector<TPageRecord>& Records);

// Mode 2 writes its colour as blue, green, red: the same colour in RGB order.
std::string RgbOfMode2Colour(std::string_view Colour);

}  // namespace pagelore::cli
