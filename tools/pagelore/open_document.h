// Opening the document named on the command line, with a message that says
// why when it cannot be opened.
#pragma once

#include "cli_options.h"

namespace pagelore {
class TEngine;
}

namespace pagelore::cli {

// kExitOk when Options.File is open in Engine; otherwise the reason is
// printed (never the password) and kExitOpen returned.
int OpenDocument(TEngine& Engine, const TOptions& Options);

}  // namespace pagelore::cli
