// libFuzzer entry: see RunInflate in pipeline.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  pagelore::fuzz::RunInflate(Data, Size);
  return 0;
}
