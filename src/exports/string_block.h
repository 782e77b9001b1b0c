// Returned string blocks: (L + 1) x 2 zero-filled bytes holding L UTF-16 units
// and a terminating zero unit, owned by the host until FreePWideChar.
#pragma once

#include <string_view>

namespace pagelore {

// Nil only when memory is exhausted.
char16_t* MakeStringBlock(std::u16string_view Text);
void FreeStringBlock(char16_t* Block);

}  // namespace pagelore
