// The three commands of pagelore, on a document already open in the engine.
#pragma once

#include <string>

#include "cli_options.h"

namespace pagelore {
class TEngine;
}

namespace pagelore::cli {

int RunText(TEngine& Engine, TOptions& Options);
int RunInfo(TEngine& Engine, TOptions& Options);
// info --json: one object for the document, then one per page of the range.
int RunInfoJson(TEngine& Engine, TOptions& Options);
int RunBookmarks(TEngine& Engine, const TOptions& Options);

// A date of the information (the 23-character PDF date form) in ISO 8601:
// 2026-12-22T12:00:00Z or 2009-03-15T14:30:00+01:00. A text not of that
// form comes back unchanged.
std::string IsoDateOf(const std::string& PdfDate);

}  // namespace pagelore::cli
