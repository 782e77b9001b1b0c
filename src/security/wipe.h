// Overwriting secrets (passwords, keys) before their memory is released.
#pragma once

#include <cstddef>
#include <string>

namespace pagelore {

// Writes zeros through a volatile pointer so the stores are not optimised away.
inline void WipeBytes(void* Data, size_t Length) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(Data);
  for (size_t i = 0; i < Length; ++i) p[i] = 0;
}

inline void WipeString(std::string& Text) {
  WipeBytes(Text.data(), Text.size());
  Text.clear();
}

}  // namespace pagelore
