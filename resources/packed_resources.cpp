// Placeholder until the packing script writes the real table.
#include "resources/packed_resources.h"

namespace pagelore::platform {

const TPackedResource kPackedResources[1] = {{0, nullptr, 0}};
const size_t kPackedResourceCount = 0;

}  // namespace pagelore::platform
