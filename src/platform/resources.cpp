#include "platform/resources.h"

#include <algorithm>

#include "filters/flate.h"
#include "resources/packed_resources.h"

namespace pagelore::platform {

bool FindResource(int Id, std::string_view& Data) {
  const TPackedResource* begin = kPackedResources;
  const TPackedResource* end = kPackedResources + kPackedResourceCount;
  const TPackedResource* it =
      std::lower_bound(begin, end, Id, [](const TPackedResource& r, int id) { return r.Id < id; });
  if (it == end || it->Id != Id) return false;
  Data = std::string_view(reinterpret_cast<const char*>(it->Data), it->Size);
  return true;
}

std::string LoadResource(int Id) {
  std::string_view data;
  if (!FindResource(Id, data)) return {};
  return Inflate(data);
}

}  // namespace pagelore::platform
