// Packed data linked into the library image, read by integer identifier.
#pragma once

#include <string>
#include <string_view>

namespace pagelore::platform {

// The stored (zlib-compressed) bytes of resource Id; false when there is none.
bool FindResource(int Id, std::string_view& Data);

// The resource inflated; empty when absent.
std::string LoadResource(int Id);

}  // namespace pagelore::platform
