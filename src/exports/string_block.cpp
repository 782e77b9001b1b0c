#include "exports/string_block.h"

#include <cstring>

#include "platform/platform.h"

namespace pagelore {

char16_t* MakeStringBlock(std::u16string_view Text) {
  size_t bytes = (Text.size() + 1) * sizeof(char16_t);
  auto* block = static_cast<char16_t*>(platform::AllocateBlock(bytes));
  if (!block) return nullptr;
  if (!Text.empty()) std::memcpy(block, Text.data(), Text.size() * sizeof(char16_t));
  return block;
}

void FreeStringBlock(char16_t* Block) {
  if (Block) platform::FreeBlock(Block);
}

}  // namespace pagelore
