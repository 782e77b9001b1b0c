// Inline images in text capture: the header after BI is read far enough to
// know how the data is encoded, and the data is skipped, never decoded, so
// that tokenising resumes after the EI that ends it.
#pragma once

#include <cstdint>

#include "content/content_tokenizer.h"

namespace pagelore {

// Inline Flate data inflated per page to find where images end.
constexpr uint64_t kMaxInlineInflatePerPage = uint64_t(1) << 30;

// Called with the tokenizer just after "BI"; leaves it after the closing
// "EI" (at the end of the content when there is none). Flate data is inflated
// to find its end while FlateBudget lasts (bytes, shared by a page's images),
// then searched for "EI" instead.
void SkipInlineImage(TContentTokenizer& Tokens, uint64_t& FlateBudget);

}  // namespace pagelore
