// Limits on what one page's content may cost, shared by both extractors.
#pragma once

#include <cstddef>

namespace pagelore {

// The decoded content streams of one page, together, are read up to this size.
constexpr size_t kMaxPageContentSize = size_t(256) << 20;

// q without Q saves at most this many states (the bounds on forms are those of nested_content.h).
constexpr size_t kMaxStateDepth = 4096;

}  // namespace pagelore
