// Opening the document named on the command line, with a message that says
// why when it cannot be opened.
#pragma once

#include <string>

#include "cli_options.h"

namespace pagelore {
class TEngine;
}

namespace pagelore::cli {

// kExitOk when Options.File is open in Engine; otherwise the reason is
// printed (never the password) and kExitOpen returned.
int OpenDocument(TEngine& Engine, const TOptions& Options);

// What the load had to rebuild, comma-separated ("cross-reference table,
// page tree"); empty for a sound file.
std::string RepairsText(const TEngine& Engine);

}  // namespace pagelore::cli
