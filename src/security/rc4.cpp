#include "security/rc4.h"

#include "security/wipe.h"

namespace pagelore {

TRC4::TRC4(std::string_view Key) : Active_(!Key.empty()) {
  for (int i = 0; i < 256; ++i) S_[i] = uint8_t(i);
  if (!Active_) return;  // the key schedule below would divide by zero
  uint8_t j = 0;
  for (size_t i = 0; i < 256; ++i) {
    j = uint8_t(j + S_[i] + uint8_t(Key[i % Key.size()]));
    uint8_t t = S_[i];
    S_[i] = S_[j];
    S_[j] = t;
  }
}

TRC4::~TRC4() {
  WipeBytes(S_, sizeof S_);
}

void TRC4::Apply(uint8_t* Data, size_t Length) {
  if (!Active_) return;
  uint8_t i = I_, j = J_;
  for (size_t k = 0; k < Length; ++k) {
    i = uint8_t(i + 1);
    j = uint8_t(j + S_[i]);
    uint8_t t = S_[i];
    S_[i] = S_[j];
    S_[j] = t;
    Data[k] ^= S_[uint8_t(S_[i] + S_[j])];
  }
  I_ = i;
  J_ = j;
}

std::string RC4(std::string_view Key, std::string_view Bytes) {
  std::string out(Bytes);
  TRC4(Key).Apply(reinterpret_cast<uint8_t*>(out.data()), out.size());
  return out;
}

}  // namespace pagelore
